#pragma once
#include <optional>
#include <string>
#include <vector>

namespace korvanto {

// Writes history pictures to the Downloads folder as historie_<number>_<imei>_<position>
// with the ending of their content (.jpg, .gif, .webp; .png for PNG and anything else);
// "ungesichert" stands for a missing number or IMEI. Equal pictures listed twice take the
// position of the first. Returns the paths.
std::vector<std::string> saveLocalImage(const std::optional<std::string>& jobNumber,
                                        const std::optional<std::string>& imei,
                                        const std::vector<std::string>& images);

}  // namespace korvanto
