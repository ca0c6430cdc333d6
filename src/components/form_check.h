#pragma once
// A form's check before it saves: every field shows its message, and the first field
// with one (in the order given, top to bottom) is scrolled into view and takes the
// focus, so the user starts where the form first needs something.
#include <vector>

namespace korvanto {

class CustomTextField;

// True when every field passed.
bool checkForm(const std::vector<CustomTextField*>& fields);

}  // namespace korvanto
