#pragma once
#include <string>

namespace korvanto {

// A device as people name it: maker and model, but the maker once when the model's name
// already begins with it ("Apple" "Apple Watch 8" is "Apple Watch 8", never "Apple Apple
// Watch 8"). Either part may be empty.
std::string makerAndModel(const std::string& maker, const std::string& model);

}  // namespace korvanto
