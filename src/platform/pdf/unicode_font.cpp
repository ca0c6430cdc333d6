#include "platform/pdf/unicode_font.h"

#include <QFile>
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include "core/config.h"

namespace korvanto::pdf {
namespace {

constexpr const char* kFileNames[4] = {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf",
                                       "LiberationSans-Italic.ttf",
                                       "LiberationSans-BoldItalic.ttf"};

constexpr const char* kSystemFolders[] = {
    "/usr/share/fonts/truetype/liberation2",  // Debian, Ubuntu
    "/usr/share/fonts/truetype/liberation",
    "/usr/share/fonts/liberation-sans",  // Fedora
    "/usr/share/fonts/liberation",
    "/usr/share/fonts/TTF",  // Arch
    "/usr/local/share/fonts",
};

class Reader {
 public:
  explicit Reader(const QByteArray& data) : d_(data) {}
  bool has(qsizetype at, qsizetype n) const { return at >= 0 && n >= 0 && at + n <= d_.size(); }
  unsigned u16(qsizetype at) const {
    return has(at, 2)
               ? (static_cast<unsigned char>(d_[at]) << 8) | static_cast<unsigned char>(d_[at + 1])
               : 0;
  }
  unsigned long u32(qsizetype at) const {
    return (static_cast<unsigned long>(u16(at)) << 16) | u16(at + 2);
  }

 private:
  const QByteArray& d_;
};

void addRange(std::vector<std::pair<char32_t, char32_t>>& ranges, char32_t lo, char32_t hi) {
  if (!ranges.empty() && ranges.back().second + 1 >= lo)
    ranges.back().second = std::max(ranges.back().second, hi);
  else
    ranges.emplace_back(lo, hi);
}

// The characters the font's Unicode character map gives a glyph (formats 4 and 12).
std::vector<std::pair<char32_t, char32_t>> mappedCharacters(const QByteArray& data) {
  const Reader r(data);
  std::vector<std::pair<char32_t, char32_t>> ranges;
  qsizetype cmap = -1;
  const unsigned tables = r.u16(4);
  for (unsigned i = 0; i < tables; ++i) {
    const qsizetype rec = 12 + 16 * static_cast<qsizetype>(i);
    if (data.mid(rec, 4) == "cmap") cmap = static_cast<qsizetype>(r.u32(rec + 8));
  }
  if (cmap < 0 || !r.has(cmap, 4)) return ranges;
  qsizetype best = -1;
  unsigned bestFormat = 0;
  for (unsigned i = 0, n = r.u16(cmap + 2); i < n; ++i) {
    const qsizetype rec = cmap + 4 + 8 * static_cast<qsizetype>(i);
    const unsigned platform = r.u16(rec), encoding = r.u16(rec + 2);
    const qsizetype sub = cmap + static_cast<qsizetype>(r.u32(rec + 4));
    const unsigned format = r.u16(sub);
    const bool unicode = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
    if (unicode && (format == 12 || (format == 4 && bestFormat != 12))) {
      best = sub;
      bestFormat = format;
    }
  }
  if (bestFormat == 12) {
    for (unsigned long g = 0, n = r.u32(best + 12); g < n && r.has(best + 16 + 12 * g, 12); ++g) {
      const qsizetype at = best + 16 + 12 * static_cast<qsizetype>(g);
      if (r.u32(at + 8) != 0 || r.u32(at) != r.u32(at + 4))
        addRange(ranges, static_cast<char32_t>(r.u32(at)), static_cast<char32_t>(r.u32(at + 4)));
    }
  } else if (bestFormat == 4) {
    const qsizetype segs = r.u16(best + 6) / 2;
    const qsizetype ends = best + 14, starts = ends + 2 * segs + 2;
    const qsizetype deltas = starts + 2 * segs, offsets = deltas + 2 * segs;
    for (qsizetype s = 0; s < segs; ++s) {
      const unsigned start = r.u16(starts + 2 * s), end = r.u16(ends + 2 * s);
      const unsigned delta = r.u16(deltas + 2 * s), offset = r.u16(offsets + 2 * s);
      for (unsigned cp = start; cp <= end && cp != 0xFFFF; ++cp) {
        unsigned glyph = 0;
        if (offset == 0) {
          glyph = (cp + delta) & 0xFFFF;
        } else {
          glyph = r.u16(offsets + 2 * s + offset + 2 * (cp - start));
          if (glyph != 0) glyph = (glyph + delta) & 0xFFFF;
        }
        if (glyph != 0) addRange(ranges, cp, cp);
      }
    }
  }
  std::sort(ranges.begin(), ranges.end());
  return ranges;
}

}  // namespace

const std::string& UnicodeFont::file(bool bold, bool italic) const {
  const int key = (bold ? 1 : 0) | (italic ? 2 : 0);
  if (!files_[key].empty()) return files_[key];
  return files_[bold && !files_[1].empty() ? 1 : 0];
}

bool UnicodeFont::hasGlyph(char32_t cp) const {
  const auto it = std::upper_bound(ranges_.begin(), ranges_.end(), std::pair(cp, U'\U0010FFFF'));
  return it != ranges_.begin() && std::prev(it)->second >= cp;
}

std::optional<UnicodeFont> UnicodeFont::load(const std::string& folder) {
  UnicodeFont font;
  for (int i = 0; i < 4; ++i) {
    const std::string path = folder + "/" + kFileNames[i];
    if (QFile::exists(QString::fromStdString(path))) font.files_[i] = path;
  }
  if (font.files_[0].empty()) return std::nullopt;
  QFile file(QString::fromStdString(font.files_[0]));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  font.ranges_ = mappedCharacters(file.readAll());
  if (font.ranges_.empty()) return std::nullopt;
  return font;
}

const UnicodeFont* UnicodeFont::installed() {
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<UnicodeFont>> byFolder;
  std::vector<std::string> folders;
  if (const auto chosen = config::value("DOCUMENT_FONT_DIR"); chosen && !chosen->empty())
    folders.push_back(*chosen);
  else
    folders.assign(std::begin(kSystemFolders), std::end(kSystemFolders));
  const std::lock_guard lock(mutex);
  for (const std::string& folder : folders) {
    auto it = byFolder.find(folder);
    if (it == byFolder.end()) {
      std::optional<UnicodeFont> font = load(folder);
      it =
          byFolder.emplace(folder, font ? std::make_unique<UnicodeFont>(std::move(*font)) : nullptr)
              .first;
    }
    if (it->second) return it->second.get();
  }
  return nullptr;
}

}  // namespace korvanto::pdf
