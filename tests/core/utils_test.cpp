/*
 * Checks small helpers that shape texts, version comparisons, colours, job pins and file names,
 * and those that save CSV files and pictures. Most give the same result for the same arguments and
 * are checked by tables. The saving helpers write into config::downloadsDir(), which a test can
 * redirect through the environment, and their files are read back to compare the content. CSV file
 * names also depend on the current clock, so that test sets a manual one first.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/clock.h"
#include "core/config.h"
#include "core/date_time.h"
#include "core/utils/address_line.h"
#include "core/utils/colors.h"
#include "core/utils/device_name.h"
#include "core/utils/file_names.h"
#include "core/utils/job_pin.h"
#include "core/utils/messages.h"
#include "core/utils/pz.h"
#include "core/utils/save_csv_file.h"
#include "core/utils/save_local_image.h"
#include "core/utils/versions.h"
#include "support/test_env.h"

using namespace korvanto;

TEST(Utils, TwoDigitParts) {
  EXPECT_EQ(pZ(0), "00");
  EXPECT_EQ(pZ(9), "09");
  EXPECT_EQ(pZ(10), "10");
  // Two digits are a minimum width; longer numbers are not cut.
  EXPECT_EQ(pZ(2024), "2024");
  EXPECT_EQ(dateText(DateTime::local(2024, 3, 5, 23, 59)), "05.03.2024");
}

TEST(Utils, ErrorMessages) {
  // The blank at the end belongs to the message even when no detail follows it.
  const std::string head = "beim Speichern des Auftrags ist ein Fehler aufgetreten ";
  EXPECT_EQ(generateErrorMessage("Auftrags", "x", false), head + "(x)");
  EXPECT_EQ(generateErrorMessage("Auftrags", std::nullopt, false), head);
  EXPECT_EQ(generateErrorMessage("Auftrags", "x"), head + "(x)");  // none counts as false
  // With true as the third argument the detail replaces the whole sentence, so a missing detail
  // leaves an empty text.
  EXPECT_EQ(generateErrorMessage("Auftrags", "Alles gesagt.", true), "Alles gesagt.");
  EXPECT_EQ(generateErrorMessage("Auftrags", std::nullopt, true), "");
  // The fourth argument is the article before the noun; without it the message says "des".
  EXPECT_EQ(generateErrorMessage("Rechnung", std::nullopt, false, "der"),
            "beim Speichern der Rechnung ist ein Fehler aufgetreten ");
}

TEST(Utils, FaultListInWords) {
  // The list function needs only a name member, so a local type will do. One element takes the
  // singular wording, several the plural.
  struct Fault {
    std::string name;
  };
  EXPECT_EQ(errorListToString(std::vector<Fault>{{"Display"}}), "des Fehlers: \"Display\"");
  EXPECT_EQ(errorListToString(std::vector<Fault>{{"Display"}, {"Akku"}, {"Kamera"}}),
            "der Fehler: \"Display\", \"Akku\", \"Kamera\"");
}

TEST(Utils, JobPinsHaveSixDigitsFromOneToEight) {
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    const int pin = generateJobPin();
    ASSERT_GE(pin, 111111);
    ASSERT_LE(pin, 888888);
    // The range alone would let 119999 through, so the digits are checked one by one.
    for (char c : std::to_string(pin)) ASSERT_TRUE(c >= '1' && c <= '8') << pin;
    seen.insert(pin);
  }
  // Six digits from 1 to 8 give 8^6 = 262144 pins. 2000 even draws repeat about 8 times, so the
  // limit of 1900 leaves ample room for chance.
  EXPECT_GT(seen.size(), 1900u);  // not a fixed sequence
}

// The maker once, also when the model's name begins with it; a maker that is only the start
// of the model's first word still stands before it.
TEST(Utils, MakerAndModelNameTheMakerOnce) {
  // Upper and lower case do not matter in the comparison, and the model's spelling is the one
  // shown. Blanks around both parts are dropped, and an empty part leaves no stray blank.
  struct Case {
    const char *maker, *model, *shown;
  } cases[] = {
      {"Apple", "Apple Watch 8", "Apple Watch 8"},
      {"Apple", "iPhone 13", "Apple iPhone 13"},
      {"apple", "Apple Watch", "Apple Watch"},
      {"Sam", "Samsung A5", "Sam Samsung A5"},
      {"Google", "Google", "Google"},
      {"", "Pixel 7", "Pixel 7"},
      {"Zeta", "", "Zeta"},
      {" Apple ", " Apple Watch ", "Apple Watch"},
  };
  for (const auto& c : cases) EXPECT_EQ(makerAndModel(c.maker, c.model), c.shown) << c.model;
}

TEST(Utils, AddressLineHasItsCommaOnlyBetweenStreetAndPlace) {
  struct Case {
    const char *street, *plz, *city, *line;
  } cases[] = {
      {"Hauptstraße 1", "10115", "Berlin", "Hauptstraße 1, 10115 Berlin"},
      {"Hauptstraße 1", "", "Berlin", "Hauptstraße 1, Berlin"},
      {"", "10115", "Berlin", "10115 Berlin"},
      {"Hauptstraße 1", "", "", "Hauptstraße 1"},
      {"", "", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(addressLine(c.street, c.plz, c.city), c.line) << c.line;
}

TEST(Utils, CompareVersions) {
  // The argument is compared with 2.0.10, as the case with result 0 shows. Parts count as numbers,
  // so 2.0.9 is older although "9" sorts after "10" as text. A missing part makes a version older,
  // an extra one newer, and text that is no version counts as older.
  struct Case {
    const char* version;
    int result;
  } cases[] = {{"2.0.10", 0},     {"2.0.9", -1}, {"2.1", 1},     {"2.0.10.1", 1},
               {"2.0", -1},       {"3", 1},      {"1.9.99", -1}, {"2.0.11", 1},
               {"2.1.0-beta", 1}, {"abc", -1},   {"", -1},       {"2.0.x", -1}};
  for (const auto& c : cases) EXPECT_EQ(compareVersions(c.version), c.result) << c.version;
}

TEST(Utils, ColourShadingAndGrid) {
  EXPECT_EQ(darkenColor(0xFF4042E2, 0.9), 0xFF3A3BCBu);  // 57.6->58, 59.4->59, 203.4->203
  // Alpha stays as it is; only the colour channels are scaled: 255 * 0.95 = 242.25, which gives
  // 242 or F2.
  EXPECT_EQ(darkenColor(0x80FFFFFF, 0.95), 0x80F2F2F2u);
  EXPECT_EQ(lightenColor(0xFF000000, 0.2), 0xFF333333u);
  // Each channel moves the given share of its way to 255: 64 + 0.4 * 191 = 140.4 gives 8C, 66 +
  // 0.4 * 189 = 141.6 gives 8E, and 226 + 0.4 * 29 = 237.6 gives EE.
  EXPECT_EQ(lightenColor(0xFF4042E2, 0.4), 0xFF8C8EEEu);
  EXPECT_EQ(getGridWidth(529), 1);
  EXPECT_EQ(getGridWidth(1060), 2);
  // Even a width of zero yields one column.
  EXPECT_EQ(getGridWidth(0), 1);
}

TEST(Utils, SafeFileNames) {
  // Leading dots go, then slashes, backslashes and control characters become "_":
  // "../../etc/passwd" loses its first two dots and keeps the later pair. A name with nothing left
  // becomes "_".
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"Auftrag_120001.pdf", "Auftrag_120001.pdf"},
               {"Rechnung Müller 2024.pdf", "Rechnung Müller 2024.pdf"},
               {"../../etc/passwd", "_.._etc_passwd"},
               {"a/b\\c", "a_b_c"},
               {".hidden", "hidden"},
               {"...", "_"},
               {"", "_"},
               {"zeile\nzwei\t", "zeile_zwei_"}};
  for (const auto& c : cases) EXPECT_EQ(safeFileName(c.in), c.out) << c.in;
}

TEST(Utils, CsvTextQuotesOnlyWhatNeedsIt) {
  // Semicolons, quotes and line breaks make a cell need quotes. Rows are joined by CR LF with none
  // after the last, and an empty row remains as an empty line.
  EXPECT_EQ(csvText({{"Nr", "Name"}, {"42", "a;b"}, {"x\"y", "z"}, {}, {"zeile\neins"}}),
            "Nr;Name\r\n42;\"a;b\"\r\n\"x\"\"y\";z\r\n\r\n\"zeile\neins\"");
  EXPECT_EQ(csvText({}), "");
}

TEST(Utils, SaveCsvFileNamesTheFileByTheClock) {
  // Local time, every field two digits (the year four), "_" between date and time and
  // "-" within them: names sort by time and hold no ":".
  struct Case {
    int year, month, day, hour, minute, second;
    const char* file;
  } cases[] = {{2024, 3, 5, 9, 7, 3, "Kunden_2024-03-05_09-07-03.csv"},
               {2026, 12, 16, 14, 21, 12, "Kunden_2026-12-16_14-21-12.csv"},
               {2026, 1, 1, 0, 0, 0, "Kunden_2026-01-01_00-00-00.csv"},
               {2025, 12, 31, 23, 59, 59, "Kunden_2025-12-31_23-59-59.csv"}};
  for (const Case& c : cases) {
    // The clock has to be set before saving, because the file name is built from the time at that
    // moment.
    ManualClock clock(DateTime::local(c.year, c.month, c.day, c.hour, c.minute, c.second)
                          .microsecondsSinceEpoch());
    const std::string path = saveCsvFile("Kunden", {{"a", "b"}, {"1", "2"}});
    EXPECT_EQ(path, config::downloadsDir() + "/" + c.file);
    EXPECT_EQ(test::readFile(path), "a;b\r\n1;2");
  }
  // A name from user text stays inside the Downloads folder.
  const std::string evil = saveCsvFile("../../x", {{"1"}});
  EXPECT_EQ(evil.rfind(config::downloadsDir() + "/", 0), 0u);
  // The search starts behind the folder's own slash, so any hit would mean a further folder level.
  EXPECT_EQ(evil.find('/', config::downloadsDir().size() + 1), std::string::npos) << evil;
}

TEST(Utils, SaveLocalImageNamesPicturesByJob) {
  // The third picture has the same bytes as the first and gets its path instead of a file numbered
  // 2. Missing ids are written as "ungesichert".
  auto paths = saveLocalImage(std::nullopt, std::nullopt, {"png-a", "png-b", "png-a"});
  ASSERT_EQ(paths.size(), 3u);
  EXPECT_EQ(paths[0], config::downloadsDir() + "/historie_ungesichert_ungesichert_0.png");
  EXPECT_EQ(paths[1], config::downloadsDir() + "/historie_ungesichert_ungesichert_1.png");
  EXPECT_EQ(paths[2], paths[0]);
  paths = saveLocalImage("120001", "35/../1", {"png-c"});
  // Slashes in an id become "_", so it cannot add folder levels to the path.
  EXPECT_EQ(paths[0], config::downloadsDir() + "/historie_120001_35_.._1_0.png");
  EXPECT_EQ(test::readFile(paths[0]), "png-c");
  EXPECT_TRUE(saveLocalImage("1", "2", {}).empty());
}

// The ending says what the picture is, by its first bytes: a photo is a ".jpg" whatever
// name it was stored under.
TEST(Utils, SaveLocalImageEndsByTheContent) {
  const struct {
    // Lengths are given explicitly where the bytes contain a zero, since a plain literal would end
    // there. The Exif literal is split because its E would extend the hex escape.
    std::string bytes;
    const char* ending;
  } cases[] = {
      {std::string("\x89PNG\r\n\x1a\n", 8) + "rest", ".png"},
      {std::string("\xFF\xD8\xFF\xE0\0\x10JFIF", 10), ".jpg"},
      {std::string("\xFF\xD8\xFF\xE1\0\x10" "Exif", 10), ".jpg"},
      {"GIF89a....", ".gif"},
      {std::string("RIFF\0\0\0\0WEBPVP8 ", 16), ".webp"},
      {"RIFF", ".png"},            // too short to be a WebP
      {"\xFF\xD8", ".png"},        // not a whole JPEG start
      {"kein Bild", ".png"},       // unknown: as always
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    const auto paths = saveLocalImage("7", "1", {c.bytes});
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0], config::downloadsDir() + "/historie_7_1_0" + c.ending);
    EXPECT_EQ(test::readFile(paths[0]), c.bytes);
  }
  // Each picture of a list by its own content.
  const auto mixed = saveLocalImage("8", "1", {cases[1].bytes, cases[0].bytes});
  EXPECT_EQ(mixed, (std::vector<std::string>{config::downloadsDir() + "/historie_8_1_0.jpg",
                                             config::downloadsDir() + "/historie_8_1_1.png"}));
}

TEST(Utils, SavingIntoAMissingFolderFailsWithAGermanMessage) {
  test::TempDir dir;
  // A plain file stands where a folder is needed, so "blocker/sub" cannot be created and saving
  // has to fail.
  test::writeFile(dir.file("blocker"), "x");
  test::ScopedEnv env("KORVANTO_DOWNLOADS_DIR", dir.file("blocker/sub"));
  try {
    saveCsvFile("Kunden", {{"a"}});
    // Without this line a save that succeeded would let the test pass.
    FAIL() << "expected a failure";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("konnte nicht gespeichert werden"), std::string::npos);
  }
}
