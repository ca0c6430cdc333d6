/*
 * Hands PDF bytes to command-line programs and turns what they print or draw into values a test
 * can compare. The readers share one path: pdfFile puts the bytes on disk, run starts the program
 * and waits for it, and the output is then taken apart by regular expression, by columns or as an
 * image. Nothing is cached, so every call writes a new file and starts a new process. qrCodeBox
 * also needs the words pdfWords found in the same PDF, to tell text from other dark marks.
 */
#include "platform/documents/pdf_tools.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <atomic>

#include "support/test_env.h"

namespace korvanto::test {

// The exit code goes to callers that pass a pointer, and the pointer's target stays untouched when
// the program does not start. A caller that must tell a failed tool from one with nothing to print
// has to ask for it, as both can give an empty string.
std::string run(const std::string& program, const std::vector<std::string>& args, int* exitCode) {
  QProcess process;
  QStringList list;
  for (const auto& a : args) list << QString::fromStdString(a);
  process.start(QString::fromStdString(program), list);
  // ADD_FAILURE marks the test as failed but does not end it, so the caller goes on with an empty
  // string.
  if (!process.waitForStarted(10000)) {
    ADD_FAILURE() << program << " did not start";
    return {};
  }
  // QProcess gathers the output while it waits, so a long listing does not block the program and
  // can be read in one go afterwards.
  process.waitForFinished(60000);
  if (exitCode) *exitCode = process.exitCode();
  return process.readAllStandardOutput().toStdString();
}

// The counter gives every call its own name (doc1.pdf, doc2.pdf), so a path handed out earlier
// keeps its content. It is atomic so that two threads cannot get the same number.
std::string pdfFile(const std::string& bytes) {
  static QTemporaryDir dir;
  static std::atomic<int> counter{0};
  const std::string path = dir.path().toStdString() + "/doc" + std::to_string(++counter) + ".pdf";
  writeFile(path, bytes);
  return path;
}

std::string pdfText(const std::string& pdf) {
  // The final "-" sends the text to standard output, which is what run returns.
  return run("pdftotext", {"-enc", "UTF-8", pdfFile(pdf), "-"});
}

std::string pdfFonts(const std::string& pdf) {
  return run("pdffonts", {pdfFile(pdf)});
}

namespace {
std::string infoField(const std::string& pdf, const char* field) {
  const QString info = QString::fromStdString(run("pdfinfo", {pdfFile(pdf)}));
  // With the multiline option ^ and $ match at every line, so "Pages" finds the line "Pages:  3"
  // and gives "3". The field goes into the pattern unescaped and must hold no regex signs.
  const QRegularExpression re(QString("^%1:\\s*(.*)$").arg(field),
                              QRegularExpression::MultilineOption);
  const auto m = re.match(info);
  return m.hasMatch() ? m.captured(1).trimmed().toStdString() : std::string();
}
}  // namespace

int pdfPages(const std::string& pdf) {
  // The leading zero keeps stoi from throwing when the field is missing: "" becomes "0", while "3"
  // becomes "03" and still reads as 3.
  return std::stoi("0" + infoField(pdf, "Pages"));
}

std::string pdfPageSize(const std::string& pdf) {
  const std::string size = infoField(pdf, "Page size");
  // Cuts off the paper name that may follow: "595.276 x 841.89 pts (A4)" becomes "595.276 x 841.89
  // pts".
  return size.substr(0, size.find(" pts") + 4);
}

int pdfImageCount(const std::string& pdf) {
  // Rows of pictures drawn; their transparency masks have rows of their own.
  const QString list = QString::fromStdString(run("pdfimages", {"-list", pdfFile(pdf)}));
  int images = 0;
  for (const QString& line : list.split('\n', Qt::SkipEmptyParts)) {
    const QStringList cols = line.split(' ', Qt::SkipEmptyParts);
    // The third column is the type. The title row says "type" there and the dashed row is a single
    // column, so neither is counted.
    images += cols.size() > 2 && cols[2] == "image";
  }
  return images;
}

std::vector<PdfPicture> pdfPictures(const std::string& pdf) {
  // Both pdfimages runs read this one file, so the rows and the extracted pictures belong
  // together.
  const std::string file = pdfFile(pdf);
  QTemporaryDir dir;
  const QString prefix = dir.path() + "/picture";
  run("pdfimages", {"-png", file, prefix.toStdString()});
  // The list's rows follow the files' numbers; a soft mask follows its picture.
  const QString list = QString::fromStdString(run("pdfimages", {"-list", file}));
  std::vector<PdfPicture> pictures;
  int number = 0;
  for (const QString& line : list.split('\n', Qt::SkipEmptyParts)) {
    const QStringList cols = line.split(' ', Qt::SkipEmptyParts);
    // Drops the two heading rows. Fourteen columns are required because index 13 is read below.
    if (cols.size() < 14 || (cols[2] != "image" && cols[2] != "smask")) continue;
    // The number goes up for masks too. Rows image, smask, image read files 000, 001 and 002 and
    // give two pictures, the first with a mask.
    const QImage read(QString("%1-%2.png").arg(prefix).arg(number++, 3, 10, QChar('0')));
    if (cols[2] == "smask" && !pictures.empty()) {
      pictures.back().mask = read;
      continue;
    }
    pictures.push_back({read, QImage(), cols[12].toDouble(), cols[13].toDouble()});
  }
  return pictures;
}

std::vector<std::string> pdfLines(const std::string& pdf) {
  const QString html = QString::fromStdString(
      run("pdftotext", {"-bbox-layout", "-enc", "UTF-8", pdfFile(pdf), "-"}));
  std::vector<std::string> lines;
  // The words of a line stand on rows of their own in the markup, so the dot has to match line
  // breaks. The lazy match stops at the nearest closing tag.
  const QRegularExpression lineRe("<line[^>]*>(.*?)</line>",
                                  QRegularExpression::DotMatchesEverythingOption);
  const QRegularExpression wordRe("<word[^>]*>(.*?)</word>");
  for (auto it = lineRe.globalMatch(html); it.hasNext();) {
    const QString body = it.next().captured(1);
    QStringList words;
    for (auto w = wordRe.globalMatch(body); w.hasNext();) {
      QString word = w.next().captured(1);
      word.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"");
      // The ampersand comes last; otherwise a printed "&lt;", written as "&amp;lt;", would turn
      // into "<".
      words << word.replace("&apos;", "'").replace("&amp;", "&");
    }
    lines.push_back(words.join(' ').toStdString());
  }
  return lines;
}

std::string lineNotApart(const std::vector<std::string>& paper,
                         const std::vector<std::string>& typed) {
  std::size_t from = 0;
  for (const std::string& line : typed) {
    if (line.empty()) continue;  // an empty line prints as space, not as a line of text
    while (from < paper.size() && paper[from].find(line) == std::string::npos) ++from;
    if (from == paper.size()) return line;
    // Moves past the matched line so it cannot serve twice: "Name" and "Ort" typed apart but
    // printed as "Name Ort" give back "Ort".
    ++from;
  }
  return "";
}

std::string flowText(const std::string& pdf) {
  std::string out;
  for (const std::string& line : pdfLines(pdf)) {
    // The hyphen itself stays: "AB-" and "12" become "AB-12".
    if (!out.empty() && out.back() != '-') out += ' ';
    out += line;
  }
  return out;
}

double wordLeft(const std::string& pdf, const std::string& word) {
  const QString html = QString::fromStdString(
      run("pdftotext", {"-bbox", "-f", "1", "-l", "1", "-enc", "UTF-8", pdfFile(pdf), "-"}));
  const QRegularExpression re("<word xMin=\"([0-9.]+)\"[^>]*>" +
                              QRegularExpression::escape(QString::fromStdString(word)) + "</word>");
  const auto m = re.match(html);
  return m.hasMatch() ? m.captured(1).toDouble() : -1;
}

std::vector<PdfWord> pdfWords(const std::string& pdf) {
  const QString html = QString::fromStdString(
      run("pdftotext", {"-bbox", "-enc", "UTF-8", pdfFile(pdf), "-"}));
  std::vector<PdfWord> words;
  // The pattern matches page tags as well as words, in document order, so each word gets the
  // number of the page tag last seen.
  const QRegularExpression re(
      "<page |<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" "
      "yMax=\"([0-9.]+)\">(.*?)</word>");
  int page = 0;
  for (auto it = re.globalMatch(html); it.hasNext();) {
    const auto m = it.next();
    if (m.captured(0).startsWith("<page")) {
      ++page;
      continue;
    }
    QString text = m.captured(5);
    text.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"");
    text.replace("&apos;", "'").replace("&amp;", "&");
    words.push_back({page, m.captured(1).toDouble(), m.captured(2).toDouble(),
                     m.captured(3).toDouble(), m.captured(4).toDouble(), text.toStdString()});
  }
  return words;
}

// The pointer leads into the caller's vector and is valid as long as that vector is neither
// changed nor destroyed.
const PdfWord* findWord(const std::vector<PdfWord>& words, const std::string& text,
                        std::size_t from) {
  for (std::size_t i = from; i < words.size(); ++i)
    if (words[i].text == text) return &words[i];
  return nullptr;
}

std::optional<Box> qrCodeBox(const std::string& pdf, const std::vector<PdfWord>& words) {
  // Follows from the 144 dpi below: 144 / 72 = 2. Change both together.
  constexpr double kScale = 2;  // pixels per point
  QTemporaryDir dir;
  const std::string prefix = dir.path().toStdString() + "/page";
  run("pdftoppm", {"-r", "144", "-gray", "-f", "1", "-l", "1", "-singlefile", "-png", pdfFile(pdf),
                   prefix});
  const QImage image = QImage(QString::fromStdString(prefix + ".png"))
                           .convertToFormat(QImage::Format_Grayscale8);
  if (image.isNull()) {
    ADD_FAILURE() << "page 1 did not render";
    return std::nullopt;
  }
  // Word boxes are widened by 1 pt on each side, so the rim of a letter still counts as text.
  const auto underWord = [&](double x, double y) {
    for (const PdfWord& w : words)
      if (w.page == 1 && x >= w.xMin - 1 && x <= w.xMax + 1 && y >= w.yMin - 1 && y <= w.yMax + 1)
        return true;
    return false;
  };
  // A4 width less a 54 pt margin is about 541.28 pt, so the search covers pixel columns 962 to
  // 1089 of the page.
  constexpr double kRightEdge = 595.2756 - 54;
  const int left = static_cast<int>((kRightEdge - 60) * kScale);
  const int right = std::min(image.width(), static_cast<int>((kRightEdge + 4) * kScale));
  // Rows with a dark mark no word explains; the code is the first run of them (gaps of a
  // light module row or two allowed) at least 40 pt tall.
  std::optional<Box> found;
  // This name hides the function run for the rest of the body.
  std::optional<Box> run;
  int lastDark = -100;
  for (int y = 0; y < image.height() && !found; ++y) {
    const uchar* line = image.constScanLine(y);
    for (int x = left; x < right; ++x) {
      if (line[x] > 80 || underWord(x / kScale, y / kScale)) continue;
      // A gap of more than 12 pixel rows starts a new run: after a dark row 100, row 112 still
      // belongs to it and row 113 does not.
      if (!run || y - lastDark > 6 * kScale) {
        if (run && run->y1 - run->y0 >= 40) found = run;
        run = Box{x / kScale, y / kScale, x / kScale, y / kScale};
      }
      // The right and lower edges take one pixel more, so the box covers whole pixels: dark
      // columns 1000 to 1049 give 500 to 525 pt.
      run->x0 = std::min(run->x0, x / kScale);
      run->x1 = std::max(run->x1, (x + 1) / kScale);
      run->y1 = (y + 1) / kScale;
      lastDark = y;
    }
  }
  // The last run on the page has no later mark to close it, so it is measured here.
  if (!found && run && run->y1 - run->y0 >= 40) found = run;
  return found;
}

std::string pngBytes(int width, int height, unsigned argb) {
  // The top byte is the alpha: 0xFF336699 is opaque and takes the format without alpha, 0x80336699
  // keeps its alpha.
  const bool opaque = (argb >> 24) == 0xFF;
  QImage img(width, height, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32);
  img.fill(QColor::fromRgba(argb));
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  img.save(&buffer, "PNG");
  return out.toStdString();
}

QImage renderedPage(const std::string& pdf, int dpi) {
  QTemporaryDir dir;
  const std::string prefix = dir.path().toStdString() + "/page";
  run("pdftoppm", {"-r", std::to_string(dpi), "-gray", "-f", "1", "-l", "1", "-singlefile", "-png",
                   pdfFile(pdf), prefix});
  // The image is loaded into memory before the temporary folder goes away on return.
  return QImage(QString::fromStdString(prefix + ".png")).convertToFormat(QImage::Format_Grayscale8);
}

std::vector<std::string> decodeCodes(const std::string& pdf) {
  QTemporaryDir dir;
  const std::string prefix = dir.path().toStdString() + "/page";
  run("pdftoppm", {"-r", "300", "-f", "1", "-l", "1", "-singlefile", "-png", pdfFile(pdf), prefix});
  // Code 39 is switched off, so bar codes of that kind do not appear in the result.
  const QString out = QString::fromStdString(run("zbarimg", {"--quiet", "-Scode39.disable", prefix + ".png"}));
  std::vector<std::string> codes;
  for (const QString& line : out.split('\n', Qt::SkipEmptyParts))
    codes.push_back(line.toStdString());
  return codes;
}

}  // namespace korvanto::test
