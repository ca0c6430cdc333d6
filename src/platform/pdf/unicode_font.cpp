/*
 * Finds the letter and symbol faces on the machine and reads from their character maps which
 * characters have a glyph. Font bytes pass through fontTables and mappedGlyphs and end as sorted
 * ranges for the letters or as a code table for the symbols; from that table preparedFile later
 * builds a new character map and writes the altered copy. Both installed() functions keep their
 * results, failures included, in process-wide maps behind a mutex, so the pointers they return
 * stay valid while the program runs.
 */
#include "platform/pdf/unicode_font.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "core/config.h"

namespace korvanto::pdf {
namespace {

// The position is the style key used by UnicodeFont::file: bit 0 is bold, bit 1 italic.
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

// Reads the big-endian numbers of a font file. A read outside the data gives 0 instead of failing,
// so the parsers can follow offsets from a damaged file. It only refers to the bytes, which must
// outlive it.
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

// Expects ranges in ascending order of their start and joins those that touch or overlap: after
// 0x41, adding 0x42 extends the range to 0x41..0x42, while 0x44 opens a new one.
void addRange(std::vector<std::pair<char32_t, char32_t>>& ranges, char32_t lo, char32_t hi) {
  if (!ranges.empty() && ranges.back().second + 1 >= lo)
    ranges.back().second = std::max(ranges.back().second, hi);
  else
    ranges.emplace_back(lo, hi);
}

struct FontTable {
  qsizetype offset, length;
};

// The tables of a TrueType file by their tag.
std::map<QByteArray, FontTable> fontTables(const QByteArray& data) {
  const Reader r(data);
  std::map<QByteArray, FontTable> tables;
  // The table count stands at byte 4, and the 16-byte records follow the 12-byte header. A record
  // or table that reaches past the end of the file is left out, so later code can slice the tables
  // without checking again.
  for (unsigned i = 0, n = r.u16(4); i < n; ++i) {
    const qsizetype rec = 12 + 16 * static_cast<qsizetype>(i);
    const FontTable t{static_cast<qsizetype>(r.u32(rec + 8)),
                      static_cast<qsizetype>(r.u32(rec + 12))};
    if (r.has(rec, 16) && r.has(t.offset, t.length)) tables[data.mid(rec, 4)] = t;
  }
  return tables;
}

// Each character the font's Unicode character map gives a glyph (formats 4 and 12), with
// its glyph, sorted.
std::vector<std::pair<char32_t, unsigned>> mappedGlyphs(const QByteArray& data) {
  const Reader r(data);
  std::vector<std::pair<char32_t, unsigned>> glyphs;
  const auto tables = fontTables(data);
  const auto found = tables.find("cmap");
  if (found == tables.end()) return glyphs;
  const qsizetype cmap = found->second.offset;
  if (!r.has(cmap, 4)) return glyphs;
  qsizetype best = -1;
  unsigned bestFormat = 0;
  for (unsigned i = 0, n = r.u16(cmap + 2); i < n; ++i) {
    const qsizetype rec = cmap + 4 + 8 * static_cast<qsizetype>(i);
    const unsigned platform = r.u16(rec), encoding = r.u16(rec + 2);
    const qsizetype sub = cmap + static_cast<qsizetype>(r.u32(rec + 4));
    const unsigned format = r.u16(sub);
    const bool unicode = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
    // Format 12 wins wherever it stands in the list, because format 4 holds only 16-bit codes and
    // would lose the pictographs. Among subtables of the same format the last one is taken.
    if (unicode && (format == 12 || (format == 4 && bestFormat != 12))) {
      best = sub;
      bestFormat = format;
    }
  }
  if (bestFormat == 12) {
    // Groups of 12 bytes (first code, last code, first glyph) follow a 16-byte header. The bounds
    // check ends the loop at the end of the data, whatever count the file claims.
    for (unsigned long g = 0, n = r.u32(best + 12); g < n && r.has(best + 16 + 12 * g, 12); ++g) {
      const qsizetype at = best + 16 + 12 * static_cast<qsizetype>(g);
      // The cap at the last Unicode code point also bounds the loop below when the file gives an
      // absurd end.
      const unsigned long first = r.u32(at), last = std::min(r.u32(at + 4), 0x10FFFFUL);
      for (unsigned long cp = first; cp <= last; ++cp) {
        const unsigned long glyph = r.u32(at + 8) + (cp - first);
        if (glyph != 0)
          glyphs.emplace_back(static_cast<char32_t>(cp), static_cast<unsigned>(glyph));
      }
    }
  } else if (bestFormat == 4) {
    // The file stores twice the segment count. Four parallel arrays follow: ends, starts, deltas
    // and offsets; the extra 2 in the position of the starts skips a padding word after the ends.
    const qsizetype segs = r.u16(best + 6) / 2;
    const qsizetype ends = best + 14, starts = ends + 2 * segs + 2;
    const qsizetype deltas = starts + 2 * segs, offsets = deltas + 2 * segs;
    for (qsizetype s = 0; s < segs; ++s) {
      const unsigned start = r.u16(starts + 2 * s), end = r.u16(ends + 2 * s);
      const unsigned delta = r.u16(deltas + 2 * s), offset = r.u16(offsets + 2 * s);
      // 0xFFFF belongs to the closing segment and is no character.
      for (unsigned cp = start; cp <= end && cp != 0xFFFF; ++cp) {
        unsigned glyph = 0;
        if (offset == 0) {
          // The sum wraps at 16 bits, which lets a delta act as a negative number: code 0x41 with
          // delta 0xFFE3 gives glyph 0x24.
          glyph = (cp + delta) & 0xFFFF;
        } else {
          // The offset counts from its own entry in the offsets array, not from the start of the
          // table. A 0 found there means no glyph, so the delta must not be added to it.
          glyph = r.u16(offsets + 2 * s + offset + 2 * (cp - start));
          if (glyph != 0) glyph = (glyph + delta) & 0xFFFF;
        }
        if (glyph != 0) glyphs.emplace_back(cp, glyph);
      }
    }
  }
  // addRange and the binary search in SymbolFont::codeOf rely on this order.
  std::sort(glyphs.begin(), glyphs.end());
  return glyphs;
}

// The characters the font's Unicode character map gives a glyph.
std::vector<std::pair<char32_t, char32_t>> mappedCharacters(const QByteArray& data) {
  std::vector<std::pair<char32_t, char32_t>> ranges;
  for (const auto& [cp, glyph] : mappedGlyphs(data)) addRange(ranges, cp, cp);
  return ranges;
}

// ---- the prepared copy of the symbol face ----

constexpr char32_t kPrivateFirst = 0xE000, kPrivateLast = 0xF8FF;

void putU16(QByteArray& out, unsigned v) {
  out.append(static_cast<char>((v >> 8) & 0xFF));
  out.append(static_cast<char>(v & 0xFF));
}

void putU32(QByteArray& out, std::uint32_t v) {
  putU16(out, v >> 16);
  putU16(out, v & 0xFFFF);
}

// The largest power of two not above n, and its exponent (the search fields of the
// font's binary search tables).
std::pair<unsigned, unsigned> powerBelow(unsigned n) {
  // For 5 this ends at 4 and 2. The result is never below 1 and 0.
  unsigned power = 1, exponent = 0;
  while (power * 2 <= n) {
    power *= 2;
    ++exponent;
  }
  return {power, exponent};
}

// A character map of one subtable (Windows, Unicode BMP; format 4) with the codes; empty
// when they do not fit the format.
QByteArray bmpCharacterMap(const std::map<char16_t, unsigned>& glyphs) {
  // Runs of consecutive codes, found in one pass because the map is ordered. Codes 0x41, 0x42 and
  // 0x2714 give two segments, and the closing one makes three.
  std::vector<std::pair<unsigned, unsigned>> segments;  // first and last code
  for (const auto& [code, glyph] : glyphs) {
    if (!segments.empty() && segments.back().second + 1 == code)
      segments.back().second = code;
    else
      segments.emplace_back(code, code);
  }
  segments.emplace_back(0xFFFF, 0xFFFF);
  const auto count = static_cast<unsigned>(segments.size());
  // 16 bytes of fixed fields, 8 per segment and 2 per glyph: 16 + 24 + 6 = 46 for three segments
  // and three glyphs. The format stores the length in 16 bits, so a longer table cannot be
  // written.
  const std::size_t length = 16 + 8 * std::size_t{count} + 2 * glyphs.size();
  if (length > 0xFFFF) return {};
  QByteArray sub;
  putU16(sub, 4);
  putU16(sub, static_cast<unsigned>(length));
  putU16(sub, 0);
  const auto [power, exponent] = powerBelow(count);
  putU16(sub, 2 * count);
  putU16(sub, 2 * power);
  putU16(sub, exponent);
  putU16(sub, 2 * count - 2 * power);
  for (const auto& s : segments) putU16(sub, s.second);
  putU16(sub, 0);
  for (const auto& s : segments) putU16(sub, s.first);
  // The real segments need no delta, as the glyph array holds final numbers. The closing one has
  // 1, so that 0xFFFF wraps round to glyph 0.
  for (unsigned i = 0; i < count; ++i) putU16(sub, i + 1 == count ? 1 : 0);
  // Every segment reads its glyphs from the array after the offsets.
  unsigned before = 0;
  for (unsigned i = 0; i < count; ++i) {
    if (i + 1 == count) {
      putU16(sub, 0);
      continue;
    }
    // The distance from this entry to the segment's first glyph: the offset entries still to come,
    // this one included, plus the glyphs of earlier segments. With segments 0x41..0x42, 0x2714 and
    // the closing one, the first gets 6 and the second 4 + 4 = 8.
    putU16(sub, 2 * (count - i) + 2 * before);
    before += segments[i].second - segments[i].first + 1;
  }
  for (const auto& [code, glyph] : glyphs) putU16(sub, glyph);
  QByteArray cmap;
  putU16(cmap, 0);
  putU16(cmap, 1);
  putU16(cmap, 3);
  putU16(cmap, 1);
  // The subtable starts right after the 4-byte header and its single 8-byte record.
  putU32(cmap, 12);
  return cmap + sub;
}

// Adds the table up as big-endian 32-bit words, wrapping on overflow and filling the last word
// with zeros: the bytes 01 02 03 04 05 give 0x06020304.
std::uint32_t tableChecksum(const QByteArray& table) {
  std::uint32_t sum = 0;
  for (qsizetype i = 0; i < table.size(); i += 4) {
    std::uint32_t word = 0;
    for (qsizetype k = 0; k < 4; ++k)
      word = (word << 8) | (i + k < table.size() ? static_cast<unsigned char>(table[i + k]) : 0);
    sum += word;
  }
  return sum;
}

// The font file with its character map replaced.
QByteArray withCharacterMap(const QByteArray& data, const QByteArray& cmap) {
  std::map<QByteArray, QByteArray> tables;
  // Glyph numbers stay valid in the copy because the other tables are taken over unchanged. The
  // map also sorts the tags, as the directory's binary search needs.
  for (const auto& [tag, t] : fontTables(data)) tables[tag] = data.mid(t.offset, t.length);
  tables["cmap"] = cmap;
  const auto count = static_cast<unsigned>(tables.size());
  QByteArray head, body;
  putU32(head, 0x00010000);
  putU16(head, count);
  const auto [power, exponent] = powerBelow(count);
  putU16(head, 16 * power);
  putU16(head, exponent);
  putU16(head, 16 * count - 16 * power);
  // Offsets count from the start of the file, so the tables begin behind the header and all
  // records: at byte 172 for ten tables.
  const qsizetype start = 12 + 16 * static_cast<qsizetype>(count);
  for (const auto& [tag, table] : tables) {
    head.append(tag);
    putU32(head, tableChecksum(table));
    putU32(head, static_cast<std::uint32_t>(start + body.size()));
    // The recorded length leaves out the padding added below, which lets the next table start at a
    // multiple of four.
    putU32(head, static_cast<std::uint32_t>(table.size()));
    body.append(table);
    while (body.size() % 4) body.append('\0');
  }
  return head + body;
}

// Where prepared copies are written; removed when the program ends.
QTemporaryDir& preparedFontFolder() {
  static QTemporaryDir folder(QDir::tempPath() + "/korvanto-fonts-XXXXXX");
  return folder;
}

constexpr const char* kSymbolFileNames[] = {"Symbola_hint.ttf", "Symbola.ttf"};

constexpr const char* kSymbolSystemFolders[] = {
    "/usr/share/fonts/truetype/ancient-scripts",  // Debian, Ubuntu
    "/usr/share/fonts/gdouros-symbola",           // Fedora
    "/usr/share/fonts/TTF",                       // Arch
    "/usr/local/share/fonts",
};

}  // namespace

const std::string& UnicodeFont::file(bool bold, bool italic) const {
  const int key = (bold ? 1 : 0) | (italic ? 2 : 0);
  if (!files_[key].empty()) return files_[key];
  // A missing bold italic falls back to bold when there is one, anything else to regular, which
  // load() guarantees to be set.
  return files_[bold && !files_[1].empty() ? 1 : 0];
}

bool UnicodeFont::hasGlyph(char32_t cp) const {
  // Finds the first range that starts after the character; only the one before it can contain it.
  // With 0x20..0x7E and 0xA0..0x17F, 0x90 lands on the second, and the first ends too early.
  const auto it = std::upper_bound(ranges_.begin(), ranges_.end(), std::pair(cp, U'\U0010FFFF'));
  return it != ranges_.begin() && std::prev(it)->second >= cp;
}

std::optional<UnicodeFont> UnicodeFont::load(const std::string& folder) {
  UnicodeFont font;
  for (int i = 0; i < 4; ++i) {
    const std::string path = folder + "/" + kFileNames[i];
    if (QFile::exists(QString::fromStdString(path))) font.files_[i] = path;
  }
  // Only the regular file is required. Other styles may stay empty, and file() then substitutes
  // for them.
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
  // A configured folder replaces the system folders; they are not searched as well when it holds
  // no font.
  if (const auto chosen = config::value("DOCUMENT_FONT_DIR"); chosen && !chosen->empty())
    folders.push_back(*chosen);
  else
    folders.assign(std::begin(kSystemFolders), std::end(kSystemFolders));
  const std::lock_guard lock(mutex);
  for (const std::string& folder : folders) {
    auto it = byFolder.find(folder);
    if (it == byFolder.end()) {
      // A failed load is stored as a null entry, so the folder is not read again; a font installed
      // later is noticed only after a restart.
      std::optional<UnicodeFont> font = load(folder);
      it =
          byFolder.emplace(folder, font ? std::make_unique<UnicodeFont>(std::move(*font)) : nullptr)
              .first;
    }
    if (it->second) return it->second.get();
  }
  return nullptr;
}

bool SymbolFont::hasGlyph(char32_t cp) const {
  return codeOf(cp) != 0;
}

char16_t SymbolFont::codeOf(char32_t cp) const {
  // 0 is the smallest code, so the search stops at the character's own entry if it has one.
  const auto it = std::lower_bound(codes_.begin(), codes_.end(), std::pair(cp, char16_t{0}));
  return it != codes_.end() && it->first == cp ? it->second : 0;
}

std::unique_ptr<SymbolFont> SymbolFont::load(const std::string& path) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) return nullptr;
  auto font = std::make_unique<SymbolFont>();
  font->path_ = path;
  // Private-use codes are handed out in character order. There are 6400 of them; once they run
  // out, further characters beyond 0xFFFF are skipped and count as missing from the face.
  char16_t next = kPrivateFirst;
  for (const auto& [cp, glyph] : mappedGlyphs(file.readAll())) {
    // The face's own private-use codes would stand for other characters in the copy.
    if (cp < 0x20 || (cp >= kPrivateFirst && cp <= kPrivateLast) || cp == 0xFFFE || cp == 0xFFFF)
      continue;
    char16_t code = static_cast<char16_t>(cp);
    if (cp > 0xFFFF) {
      if (next > kPrivateLast) continue;
      code = next++;
    }
    // The glyphs arrive sorted by character, so appending keeps codes_ ready for the search in
    // codeOf.
    font->codes_.emplace_back(cp, code);
    font->glyphs_[code] = glyph;
  }
  if (font->codes_.empty()) return nullptr;
  return font;
}

std::string SymbolFont::preparedFile() const {
  // Held during the whole write, so threads that ask at the same time share one copy.
  const std::lock_guard lock(mutex_);
  // A copy a cleaner of temporary files removed is written again.
  if (prepared_ && QFile::exists(QString::fromStdString(*prepared_))) return *prepared_;
  // Forgotten before the attempt, so that after a failure the next call tries again.
  prepared_.reset();
  QFile source(QString::fromStdString(path_));
  const QByteArray cmap = bmpCharacterMap(glyphs_);
  QTemporaryDir& folder = preparedFontFolder();
  // mkpath brings the folder back if it was removed along with the copy.
  if (cmap.isEmpty() || !folder.isValid() || !QDir().mkpath(folder.path()) ||
      !source.open(QIODevice::ReadOnly))
    return {};
  // Shared by all faces, so every copy written by the process gets a name of its own.
  static std::atomic<int> counter = 0;
  const QString path = folder.filePath(QString("symbols-%1.ttf").arg(++counter));
  QFile out(path);
  // Flushing reveals write errors here and puts the bytes in the file before its path is handed
  // out.
  if (!out.open(QIODevice::WriteOnly) || out.write(withCharacterMap(source.readAll(), cmap)) <= 0 ||
      !out.flush())
    return {};
  prepared_ = path.toStdString();
  return *prepared_;
}

const SymbolFont* SymbolFont::installed() {
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<SymbolFont>> byPath;
  std::vector<std::string> folders;
  if (const auto chosen = config::value("DOCUMENT_FONT_DIR"); chosen && !chosen->empty())
    folders.push_back(*chosen);
  else
    folders.assign(std::begin(kSymbolSystemFolders), std::end(kSymbolSystemFolders));
  const std::lock_guard lock(mutex);
  for (const std::string& folder : folders) {
    // Both names are tried in one folder before the next folder is considered.
    for (const char* name : kSymbolFileNames) {
      const std::string path = folder + "/" + name;
      auto it = byPath.find(path);
      if (it == byPath.end()) {
        const bool exists = QFile::exists(QString::fromStdString(path));
        it = byPath.emplace(path, exists ? load(path) : nullptr).first;
      }
      if (it->second) return it->second.get();
    }
  }
  return nullptr;
}

}  // namespace korvanto::pdf
