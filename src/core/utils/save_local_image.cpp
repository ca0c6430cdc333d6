#include "core/utils/save_local_image.h"

#include <algorithm>
#include <string_view>

#include "core/utils/files.h"

namespace korvanto {

namespace {

// The ending by what the bytes are: a stored name may say ".png" of a photo.
const char* imageEnding(const std::string& bytes) {
  const auto starts = [&](std::string_view magic, std::size_t at = 0) {
    return bytes.size() >= at + magic.size() && bytes.compare(at, magic.size(), magic) == 0;
  };
  if (starts("\xFF\xD8\xFF")) return ".jpg";
  if (starts("GIF87a") || starts("GIF89a")) return ".gif";
  if (starts("RIFF") && starts("WEBP", 8)) return ".webp";
  return ".png";  // PNG, and what is not known: as before
}

}  // namespace

std::vector<std::string> saveLocalImage(const std::optional<std::string>& jobNumber,
                                        const std::optional<std::string>& imei,
                                        const std::vector<std::string>& images) {
  std::vector<std::string> paths;
  const std::string number = jobNumber.value_or("ungesichert");
  const std::string code = imei.value_or("ungesichert");
  for (std::size_t i = 0; i < images.size(); ++i) {
    const auto first = std::find(images.begin(), images.end(), images[i]) - images.begin();
    paths.push_back(writeDownload("historie_" + number + "_" + code + "_" +
                                      std::to_string(first) + imageEnding(images[i]),
                                  images[i]));
  }
  return paths;
}

}  // namespace korvanto
