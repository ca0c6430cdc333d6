#include "core/utils/save_local_image.h"

#include <algorithm>

#include "core/utils/files.h"

namespace korvanto {

std::vector<std::string> saveLocalImage(const std::optional<std::string>& jobNumber,
                                        const std::optional<std::string>& imei,
                                        const std::vector<std::string>& images) {
  std::vector<std::string> paths;
  const std::string number = jobNumber.value_or("ungesichert");
  const std::string code = imei.value_or("ungesichert");
  for (std::size_t i = 0; i < images.size(); ++i) {
    const auto first = std::find(images.begin(), images.end(), images[i]) - images.begin();
    paths.push_back(writeDownload(
        "historie_" + number + "_" + code + "_" + std::to_string(first) + ".png", images[i]));
  }
  return paths;
}

}  // namespace korvanto
