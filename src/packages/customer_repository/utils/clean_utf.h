#pragma once
#include <string>

namespace korvanto {

// Repairs German letters and the euro sign in text that was decoded with the wrong
// character set (UTF-8 read as Windows-1252), e.g. "MÃ¼ller" -> "Müller". Every
// remaining "â" is removed, so genuine ones are lost too; the accounting service's
// texts are the only input.
std::string cleanUtf(std::string text);

}  // namespace korvanto
