#pragma once
#include <string>

namespace korvanto {

// Repairs German letters and the euro sign in text that was decoded with the wrong
// character set (UTF-8 read as Windows-1252), e.g. "MÃ¼ller" -> "Müller", and drops
// the "â" that leads any other such misread sequence. A genuine "â" (as in
// "Château") is kept.
std::string cleanUtf(std::string text);

}  // namespace korvanto
