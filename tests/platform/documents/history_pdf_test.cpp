/*
 * Checks the printed repair history by building real PDF files and reading them back as text,
 * positions, codes and pictures. HistoryFixture holds the job, customer, store and loaded photos;
 * a test changes these and calls build(), which reads them afresh and returns the bytes of the
 * written file. Photos come from savedPng(), or are put together byte by byte in encodedPng() out
 * of pngChunk(), bigEndian() and pngCrc(). Where pixels are compared, the measure is the source
 * picture or Qt's own reading of the same PNG.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <array>
#include <cmath>
#include <filesystem>
#include <functional>

#include "pdf_api/pdf_api.h"
#include "platform/documents/kva_history_fixture.h"
#include "platform/documents/long_values.h"
#include "platform/pdf/pdf_document.h"
#include "support/test_env.h"

namespace korvanto {
namespace {

using test::has;

std::string photoPng() {
  return test::pngBytes(300, 100, 0xFF00008B);  // dark blue
}

// The private flag comes last, so an entry that is not public has to spell out its image list,
// even an empty one. The worker is the same for all entries unless a test overwrites it
// afterwards.
JobHistorie entry(DateTime datum, const std::string& message, std::vector<std::string> images = {},
                  bool isPublic = true) {
  JobHistorie h;
  h.datum = datum;
  h.worker = "Lena Vogt";
  h.message = message;
  h.imageIDs = std::move(images);
  h.isPublic = isPublic;
  return h;
}

struct HistoryFixture : test::JobDocumentFixture {
  // Keyed by the ids that entries carry in imageIDs. An id without a key here stands for a photo
  // that could not be loaded.
  std::map<std::string, std::string> images;
  std::string build() const {
    return test::readFile(
        PDFApi::generateHistoriePdf(job, customer, false, std::nullopt, store, images));
  }
};

TEST(RepairHistory, ListsPublicEntriesOldestFirstUnderHeaderAndTableHead) {
  HistoryFixture f;
  f.job.repairCost = "0.00";
  // The entries are given newest first with the private one between them, so printing them in
  // stored order, or without the filter, would fail the checks below.
  f.job.historie = std::vector<JobHistorie>{
      entry(DateTime::local(2024, 3, 9, 16, 45), "Akku getauscht, 49€"),
      entry(DateTime::local(2024, 3, 7, 8, 5), "Interne Notiz", {}, false),
      entry(DateTime::local(2024, 3, 6, 11, 0), "Gerät geprüft"),
  };
  const std::string path =
      PDFApi::generateHistoriePdf(f.job, f.customer, false, std::nullopt, f.store, {});
  EXPECT_EQ(std::filesystem::path(path).filename(), "Historie_12345.pdf");
  const std::string pdf = test::readFile(path);
  const std::string t = test::layoutText(pdf);
  // Each row is expected as one line of text, so a date, worker and message that drift into
  // different rows fail. The euro sign of the message is expected as the word "Euro".
  for (const char* line :
       {"Werkstattnummer 1042", "Datum: 05.03.2024", "Reparaturverlauf", "Hersteller: Apfel",
        "IMEI / Sn: 351234567890123", "Zustand: Gebraucht (Kratzer)",
        "Datum Mitarbeiter Beschreibung", "06.03.2024 Lena Vogt Gerät geprüft",
        "09.03.2024 Lena Vogt Akku getauscht, 49Euro"})
    EXPECT_TRUE(has(t, line)) << line << "\n" << t;
  // The first string belongs to the private entry, the second is the time of day of a public one:
  // rows show the day alone.
  for (const char* absent : {"Interne Notiz", "16:45", "Reparaturfreigabe"})
    EXPECT_FALSE(has(t, absent)) << absent;
  // find() gives the largest possible value for a missing date, which would let this pass if the
  // later one were absent; the loop above has already shown that both are there.
  EXPECT_LT(t.find("06.03.2024"), t.find("09.03.2024"));
  EXPECT_EQ(test::decodeCodes(pdf), std::vector<std::string>{"QR-Code:jb-65f1a2b3c4d5e6f7a8b9"});

  // Nothing public: the header item alone, without a table head over nothing.
  f.job.historie = std::nullopt;
  // Turning this off changes the label in front of the number from "IMEI / Sn" to "Seriennummer";
  // the number itself must still print.
  f.store.showIMEI = false;
  const std::string alone = test::layoutText(f.build());
  EXPECT_FALSE(has(alone, "Mitarbeiter"));
  EXPECT_TRUE(has(alone, "Seriennummer: 351234567890123"));
  EXPECT_FALSE(has(alone, "Lena Vogt"));
}

TEST(RepairHistory, PhotosThatArrivedArePrintedAndMissingOnesLeaveNoRoom) {
  HistoryFixture f;
  f.job.historie = std::vector<JobHistorie>{
      entry(DateTime::local(2024, 3, 6), "Erster", {"img-a", "img-lost"}),
      entry(DateTime::local(2024, 3, 7), "Zweiter"),
  };
  // The distance between the first words of two neighbouring entries is the full height of the
  // first one, with its gaps. Comparing distances keeps the test independent of where the table
  // starts on the page.
  const auto spacing = [](const std::string& pdf) {
    return test::wordTop(pdf, "Zweiter") - test::wordTop(pdf, "Erster");
  };

  // No photo of the job could be loaded: the entry with ids is as tall as one without.
  const double plain = spacing(f.build());
  // The build before this had two ids but an empty image map. Without ids the height must be the
  // same, so photos that failed to load reserve nothing.
  f.job.historie->at(0).imageIDs.clear();
  EXPECT_NEAR(spacing(f.build()), plain, 0.01);

  // One of two photos arrived: it is drawn in its 200 pt band, the other is skipped.
  f.job.historie->at(0).imageIDs = {"img-a", "img-lost"};
  f.images = {{"img-a", photoPng()}};
  const std::string pdf = f.build();
  EXPECT_EQ(test::pdfImageCount(pdf), 1);
  // The row grows by exactly 220 pt: the 200 pt band and two gaps of 10. Any height kept for the
  // lost photo would show up here.
  EXPECT_NEAR(spacing(pdf), plain + 10 + 200 + 10, 0.01);
  EXPECT_TRUE(has(test::layoutText(pdf), "Zweiter"));
}

// A picture with colour across and down and alpha from opaque (top half) to clear.
QImage photoPicture() {
  // This format keeps colour and alpha apart, without multiplying one into the other, so the
  // colour of a nearly clear pixel stays exact. Red runs from 0 at x = 0 to 255 at x = 159 and
  // green likewise over the 100 rows, so a swapped, shifted or mirrored picture differs. In the
  // lower half alpha changes from pixel to pixel: x = 0, y = 50 gives 150.
  QImage picture(160, 100, QImage::Format_ARGB32);
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      picture.setPixel(x, y,
                       qRgba(x * 255 / 159, y * 255 / 99, x < 80 ? 40 : 210,
                             y < 50 ? 255 : (x * 7 + y * 3) % 256));
  return picture;
}

// Qt picks the colour type and depth of the file from the format of the image, so callers choose a
// PNG form by converting the picture first. The buffer writes straight into the byte array, which
// therefore has to outlive it.
std::string savedPng(const QImage& picture) {
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(picture.save(&buffer, "PNG"));
  return out.toStdString();
}

// The forms Qt does not write (grey with alpha, interlaced, a transparent colour, small
// palettes with transparency), encoded here: one sample list per pixel, packed to depth.
struct PngForm {
  int colourType;  // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
  // Bits per sample, not per pixel: RGB at depth 8 takes 24 bits for each pixel.
  int depth;
  bool interlaced = false;
  std::string palette;       // PLTE data
  // With a palette this is one alpha byte per colour, in palette order. With grey or RGB it is the
  // one sample value or colour that counts as clear, two bytes per sample at any depth.
  std::string transparency;  // tRNS data
};

// The checksum is worked out bit by bit, without a table. Subtracting the lowest bit from zero
// gives a mask of all ones or all zeros, so the constant is mixed in only when that bit was set.
// Empty input gives 0.
std::uint32_t pngCrc(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const unsigned char c : bytes) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Writes the highest byte first: 160 in four bytes is 00 00 00 A0, and 255 in two bytes is 00 FF.
// The count may be 4 at most, since a larger one would shift past the width of the value; with
// fewer, higher bits are dropped.
std::string bigEndian(std::uint32_t v, int bytes) {
  std::string out;
  for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  return out;
}

std::uint32_t bigEndian32Of(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  // The cast is needed because a char may be signed: a byte from 0x80 up would be widened with
  // leading ones and overwrite the bytes already gathered. There is no range check, so four bytes
  // must exist from the given place on.
  for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

// The length counts the data alone, while the checksum also covers the type. An empty IEND chunk
// is thus four zero bytes, the four letters and the checksum AE 42 60 82.
std::string pngChunk(const std::string& type, const std::string& data) {
  return bigEndian(static_cast<std::uint32_t>(data.size()), 4) + type + data +
         bigEndian(pngCrc(type + data), 4);
}

std::string encodedPng(int width, int height, const PngForm& form,
                       const std::function<std::vector<int>(int, int)>& samples) {
  // The first pixel of a pass and its steps across and down.
  struct Pass {
    int x0, y0, dx, dy;
  };
  // The seven interlace passes together visit each pixel once: their shares are 1/64, 1/64, 1/32,
  // 1/16, 1/8, 1/4 and 1/2 of the picture. Without interlacing, one pass with steps of 1 covers
  // everything.
  const std::vector<Pass> passes =
      form.interlaced ? std::vector<Pass>{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                          {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}
                      : std::vector<Pass>{{0, 0, 1, 1}};
  std::string rows;
  for (const Pass& pass : passes) {
    // A pass that has no column in a narrow picture has no rows either; without this, its rows
    // would still add their filter bytes and shift all that follows. A pass that starts below the
    // picture ends by itself in the loop.
    if (pass.x0 >= width) continue;
    for (int y = pass.y0; y < height; y += pass.dy) {
      rows += '\0';  // no filter
      // Both start again for each row, because a row begins on a byte boundary.
      int bits = 0, filled = 0;
      for (int x = pass.x0; x < width; x += pass.dx)
        for (const int sample : samples(x, y)) {
          if (form.depth == 16) {
            rows += bigEndian(static_cast<std::uint32_t>(sample), 2);
            continue;
          }
          // Samples are packed from the high bits down: at depth 4, the values 3 and 10 make the
          // byte 0x3A. At depth 8, each sample fills a byte at once. A sample too large for the
          // depth would spill into its neighbour.
          bits = bits << form.depth | sample;
          if ((filled += form.depth) == 8) {
            rows += static_cast<char>(bits);
            bits = filled = 0;
          }
        }
      // Pads the last byte of a row with zeros on the right: a single 4-bit value 5 left over
      // becomes 0x50.
      if (filled > 0) rows += static_cast<char>(bits << (8 - filled));
    }
  }
  const QByteArray packed = qCompress(QByteArray::fromStdString(rows));
  std::string png = "\x89PNG\r\n\x1a\n";
  // The header data is 13 bytes: both sizes, depth, colour type, two zero bytes and the interlace
  // flag. The zeros are made by count because a literal of zero characters would be taken as an
  // empty string.
  png += pngChunk("IHDR", bigEndian(width, 4) + bigEndian(height, 4) +
                              static_cast<char>(form.depth) + static_cast<char>(form.colourType) +
                              std::string(2, '\0') + static_cast<char>(form.interlaced ? 1 : 0));
  // The palette has to come before the transparency that refers to it, and both before the image
  // data.
  if (!form.palette.empty()) png += pngChunk("PLTE", form.palette);
  if (!form.transparency.empty()) png += pngChunk("tRNS", form.transparency);
  png += pngChunk("IDAT", packed.mid(4).toStdString());  // without qCompress's length
  return png + pngChunk("IEND", "");
}

// Each form of a photo's PNG in a real history, read back out of the document: the same
// size, proportions and pixels as Qt reads from the file, the alpha as the soft mask.
TEST(RepairHistory, EveryFormOfAPngPhotoPrintsAsThePictureItIs) {
  const QImage picture = photoPicture();
  const int w = picture.width(), h = picture.height();
  const auto grey = [&](int x, int y) { return qGray(picture.pixel(x, y)); };
  const auto alpha = [&](int x, int y) { return qAlpha(picture.pixel(x, y)); };
  const auto rgb = [&](int x, int y) {
    const QRgb p = picture.pixel(x, y);
    return std::vector<int>{qRed(p), qGreen(p), qBlue(p)};
  };
  const auto rgba = [&](int x, int y) {
    std::vector<int> s = rgb(x, y);
    s.push_back(alpha(x, y));
    return s;
  };
  // Sixteen colours, the first opaque and the rest ever clearer.
  std::string palette16, alpha16;
  // The colour steps of 17 reach from 0 to exactly 255 at i = 15. The alphas are 255, then 15, 30
  // and so on up to 225, so fifteen of the sixteen entries let something through.
  for (int i = 0; i < 16; ++i) {
    palette16 += {static_cast<char>(i * 17), static_cast<char>(255 - i * 17), char(0x80)};
    alpha16 += static_cast<char>(i == 0 ? 255 : i * 15);
  }
  // The colour 255, 0, 200 that counts as clear, each sample in two bytes although the picture has
  // depth 8.
  const std::string keyRgb = bigEndian(255, 2) + bigEndian(0, 2) + bigEndian(200, 2);

  const std::vector<std::pair<std::string, std::string>> forms{
      {"RGBA 16", savedPng(picture.convertToFormat(QImage::Format_RGBA64))},
      {"RGB 16", savedPng(picture.convertToFormat(QImage::Format_RGBX64))},
      {"grey 16", savedPng(picture.convertToFormat(QImage::Format_Grayscale16))},
      {"palette with alpha", savedPng(picture.convertToFormat(QImage::Format_Indexed8))},
      {"grey 8", savedPng(picture.convertToFormat(QImage::Format_Grayscale8))},
      {"RGBA 8", savedPng(picture)},
      {"RGBA 8, opaque throughout",
       savedPng(
           picture.convertToFormat(QImage::Format_RGB32).convertToFormat(QImage::Format_ARGB32))},
      {"RGB 8", savedPng(picture.convertToFormat(QImage::Format_RGB888))},
      {"palette 1 bit", savedPng(picture.convertToFormat(QImage::Format_Mono))},
      {"grey and alpha 8", encodedPng(w, h, {4, 8},
                                      [&](int x, int y) {
                                        return std::vector<int>{grey(x, y), alpha(x, y)};
                                      })},
      {"grey and alpha 16",
       encodedPng(w, h, {4, 16},
                  [&](int x, int y) {
                    // Multiplying by 257 spreads 8 bits over 16, so 255 becomes 65535. The added x
                    // % 7 makes the low byte differ from the high one; the lightest grey of this
                    // picture is below 255, so the sum still fits in 16 bits.
                    return std::vector<int>{grey(x, y) * 257 + x % 7, alpha(x, y) * 257};
                  })},
      {"RGB 8 interlaced", encodedPng(w, h, {2, 8, true}, rgb)},
      {"RGBA 8 interlaced", encodedPng(w, h, {6, 8, true}, rgba)},
      {"palette 8 interlaced",
       encodedPng(w, h, {3, 8, true, palette16, alpha16},
                  [](int x, int y) { return std::vector<int>{(x + y) % 16}; })},
      {"palette 4 bit with alpha",
       encodedPng(w, h, {3, 4, false, palette16, alpha16},
                  [](int x, int y) { return std::vector<int>{(x + y) % 16}; })},
      {"RGB 8 with a transparent colour",
       encodedPng(w, h, {2, 8, false, {}, keyRgb},
                  [&](int x, int y) {
                    // The first nine columns take the clear colour. No other pixel can match it,
                    // since blue is 40 or 210 in the picture and never 200. The grey form that
                    // follows keeps 255 free in the same way, by taking its other values modulo
                    // 255.
                    return x < 9 ? std::vector<int>{255, 0, 200} : rgb(x, y);
                  })},
      {"grey 8 with a transparent grey",
       encodedPng(w, h, {0, 8, false, {}, bigEndian(255, 2)},
                  [&](int x, int y) { return std::vector<int>{x < 9 ? 255 : grey(x, y) % 255}; })},
  };
  for (const auto& [name, png] : forms) {
    SCOPED_TRACE(name);
    // Converting to 8 bits per channel with alpha gives all forms one shape to compare, whatever
    // their depth or palette.
    const QImage source =
        QImage::fromData(QByteArray::fromStdString(png)).convertToFormat(QImage::Format_ARGB32);
    // A PNG that Qt cannot read gives a null image, which ends the test here instead of reading
    // pixels that do not exist.
    ASSERT_EQ(source.size(), picture.size());
    HistoryFixture f;
    f.job.historie = std::vector<JobHistorie>{entry(DateTime::local(2024, 3, 6), "Foto", {"p"})};
    f.images = {{"p", png}};
    const auto pictures = test::pdfPictures(f.build());
    ASSERT_EQ(pictures.size(), 1u);
    const test::PdfPicture& printed = pictures.front();
    ASSERT_EQ(printed.image.size(), source.size());
    // Fitted into the 200 pt band with its proportions: 160 pixels over 320 pt.
    EXPECT_NEAR(printed.xPpi, 36, 1);
    // 100 pixels over 200 pt are 100 * 72 / 200 = 36 per inch, the same as 160 over 320 pt across;
    // a stretched picture would give two different values.
    EXPECT_NEAR(printed.yPpi, 36, 1);
    // The pixels decide, not the file's form: an RGBA file that is opaque throughout must print
    // without a mask.
    const bool clear = source.hasAlphaChannel() && [&] {
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          if (qAlpha(source.pixel(x, y)) < 255) return true;
      return false;
    }();
    ASSERT_EQ(!printed.mask.isNull(), clear);
    int worstColour = 0, worstAlpha = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const QRgb want = source.pixel(x, y), got = printed.image.pixel(x, y);
        const int a = printed.mask.isNull() ? 255 : qGray(printed.mask.pixel(x, y));
        // Alpha is compared before clear pixels are skipped, so a wrong mask is noticed there as
        // well.
        worstAlpha = std::max(worstAlpha, std::abs(qAlpha(want) - a));
        if (qAlpha(want) == 0) continue;  // a clear pixel's colour is nobody's
        worstColour =
            std::max({worstColour, std::abs(qRed(want) - qRed(got)),
                      std::abs(qGreen(want) - qGreen(got)), std::abs(qBlue(want) - qBlue(got))});
      }
    // A difference of 2 out of 255 leaves room for rounding where 16-bit samples become 8-bit
    // ones.
    EXPECT_LE(worstColour, 2);
    EXPECT_LE(worstAlpha, 2);
  }
}

// A cut-out product photo as shops send them: fine grain on a clear background, its edge
// feathered. The history stores it compressed, its mask too, and gives back its pixels.
TEST(RepairHistory, ATransparentPhotoKeepsTheHistorySmallAndReadsBackAsItIs) {
  const int w = 480, h = 360;
  QImage picture(w, h, QImage::Format_ARGB32);
  unsigned seed = 7;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double dx = (x - w / 2.0) / (w * 0.36), dy = (y - h / 2.0) / (h * 0.4);
      // The distance from an ellipse that reaches 144 pixels up and down: -144 in the centre, 0 on
      // the edge, positive outside.
      const double outside = (std::sqrt(dx * dx + dy * dy) - 1) * h * 0.4;
      // The last 12 units inside the edge fade out evenly: -12 gives 255, -6 gives 127 and 0 gives
      // a clear pixel.
      const int a = outside <= -12 ? 255 : outside >= 0 ? 0 : static_cast<int>(-outside * 255 / 12);
      // Unsigned arithmetic wraps around, so the grain is the same on every run. It is taken from
      // bit 16 because the lowest bits of such a generator repeat after a few steps.
      seed = seed * 1103515245u + 12345u;
      const int grain = static_cast<int>((seed >> 16) % 2);
      picture.setPixel(x, y,
                       a == 0 ? 0u : qRgba(60 + x / 4 + grain, 80 + y / 4 + grain, 150 + grain, a));
    }
  const std::string png = savedPng(picture);
  HistoryFixture f;
  f.job.historie = std::vector<JobHistorie>{entry(DateTime::local(2024, 3, 6), "Foto", {"p"})};
  f.images = {{"p", png}};
  const std::string pdf = f.build();
  // The raw pixels would take 480 * 360 * 4 = 691200 bytes. The limit follows the size of the PNG,
  // and the rest of the document has to fit under it too.
  EXPECT_LT(pdf.size(), 2 * png.size()) << "photo " << png.size() << " bytes";

  const auto pictures = test::pdfPictures(pdf);
  ASSERT_EQ(pictures.size(), 1u);
  const test::PdfPicture& printed = pictures.front();
  ASSERT_EQ(printed.image.size(), picture.size());
  ASSERT_FALSE(printed.mask.isNull());
  int wrong = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const QRgb want = picture.pixel(x, y);
      const int a = qGray(printed.mask.pixel(x, y));
      const QRgb got = printed.image.pixel(x, y);
      // Counts pixels that differ at all, with no tolerance; where the photo is clear, only the
      // alpha is compared.
      wrong += a != qAlpha(want) ||
               (qAlpha(want) > 0 && (qRed(got) != qRed(want) || qGreen(got) != qGreen(want) ||
                                     qBlue(got) != qBlue(want)));
    }
  EXPECT_EQ(wrong, 0);
}

// A photo file damaged after its header (a broken copy, a cut download) never takes the
// program down: the history prints without a wrong picture or says it cannot read it.
TEST(RepairHistory, ADamagedPngPhotoIsRefusedWithoutTakingTheProgramDown) {
  const std::string good = savedPng(photoPicture().convertToFormat(QImage::Format_RGB888));
  const std::size_t idat = good.find("IDAT");
  ASSERT_NE(idat, std::string::npos);
  // The length stands in the four bytes before the chunk type, the data in those after it.
  const std::size_t length = bigEndian32Of(good, idat - 4);
  const std::string data = good.substr(idat + 4, length);
  // Puts changed data into the first image chunk with a fitting length and checksum, so the damage
  // gets past the checksum and reaches the decoding. The 8 skips the type and the old checksum.
  const auto withData = [&](const std::string& changed) {
    return good.substr(0, idat - 4) + pngChunk("IDAT", changed) + good.substr(idat + 8 + length);
  };
  std::string flipped = data;
  for (std::size_t i = data.size() / 3; i < data.size() / 3 + 40; ++i) flipped[i] = ~flipped[i];
  std::string staleCrc = good;
  // These bytes change while the stored checksum stays, which is the opposite case to withData().
  for (std::size_t i = 0; i < 40; ++i) staleCrc[idat + 4 + data.size() / 2 + i] ^= 0x5A;
  // Rows of a valid stream whose filter bytes name no filter.
  std::string badFilters(std::size_t(100) * (1 + 160 * 3), '\x07');
  // The signature ends at byte 8 and the header chunk at 33. Its sizes take bytes 16 to 23, so the
  // five bytes from 24 on are kept. The checksum is made anew, and only the sizes are wrong: 60000
  // x 60000 RGB pixels would need over 10 GB.
  const auto withHeader = [&](std::uint32_t width, std::uint32_t height) {
    return good.substr(0, 8) +
           pngChunk("IHDR", bigEndian(width, 4) + bigEndian(height, 4) + good.substr(24, 5)) +
           good.substr(33);
  };
  const std::vector<std::pair<std::string, std::string>> damaged{
      {"header claiming 60000 x 60000 pixels", withHeader(60000, 60000)},
      {"header claiming no width", withHeader(0, 100)},
      {"PNG signature over text", "\x89PNG\r\n\x1a\nKein Bild, nur Text."},
      {"stream broken, checksum fitting", withData(flipped)},
      {"checksum wrong", staleCrc},
      {"cut in the image data", good.substr(0, idat + 4 + data.size() / 2)},
      {"image data too short", withData(data.substr(0, data.size() / 2))},
      {"unknown row filter",
       withData(qCompress(QByteArray::fromStdString(badFilters)).mid(4).toStdString())},
  };
  for (const auto& [name, png] : damaged) {
    SCOPED_TRACE(name);
    HistoryFixture f;
    f.job.historie = std::vector<JobHistorie>{entry(DateTime::local(2024, 3, 6), "Foto", {"p"})};
    f.images = {{"p", png}};
    // Both outcomes count: a document that still has the entry's text, or a PdfError with exactly
    // this message. An exception of another type fails the test.
    try {
      const auto pdf = f.build();
      EXPECT_TRUE(has(test::layoutText(pdf), "Foto"));
    } catch (const pdf::PdfError& e) {
      EXPECT_EQ(std::string(e.what()), "Bild konnte nicht gelesen werden.");
    }
  }
}

TEST(RepairHistory, MoreThanTwentyPagesFail) {
  HistoryFixture f;
  std::vector<JobHistorie> entries;
  for (int i = 0; i < 30; ++i)
    entries.push_back(entry(DateTime::local(2024, 3, 6), "Foto", {"img"}));
  f.images = {{"img", photoPng()}};
  f.job.historie = entries;
  // Thirty photo rows of at least 220 pt need several A4 pages, so this shows that page breaks
  // work before the limit is tried.
  EXPECT_GE(test::pdfPages(f.build()), 3);
  for (int i = 0; i < 80; ++i)
    entries.push_back(entry(DateTime::local(2024, 3, 7), "Foto", {"img"}));
  // The job holds a copy of the list, so it has to be assigned again. The 110 rows now need more
  // than 24000 pt, which is over 28 pages of 842 pt.
  f.job.historie = entries;
  EXPECT_THROW(f.build(), pdf::PdfError);
}

// Names print as typed: the customer's, the worker's and those in the entries.
TEST(RepairHistory, EveryLetterOfCustomerWorkerAndEntryPrints) {
  HistoryFixture f;
  test::giveForeignLetters(f.customer);
  // Set after the helper, so that this city stands whatever the helper filled in.
  f.customer.city = "Şişli";
  JobHistorie done =
      entry(DateTime::local(2024, 3, 6, 9), "Akku getauscht, Kunde Dvořákova informiert");
  done.worker = "Yılmaz-Schneider";
  f.job.historie = std::vector<JobHistorie>{done};
  const std::string pdf = f.build();
  const std::string t = test::flowText(pdf);
  for (const char* s : {"Frau Ayşe Yıldız-Łukasik", "28601 Şişli", "Yılmaz-Schneider",
                        "Akku getauscht, Kunde Dvořákova informiert"})
    EXPECT_TRUE(has(t, s)) << s << "\n" << t;
  // The second font has to be in the document, since the standard one lacks some of these letters.
  EXPECT_TRUE(has(test::pdfFonts(pdf), "LiberationSans"));
}

}  // namespace
}  // namespace korvanto
