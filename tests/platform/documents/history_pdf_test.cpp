#include <gtest/gtest.h>

#include <filesystem>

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
  std::map<std::string, std::string> images;
  std::string build() const {
    return test::readFile(
        PDFApi::generateHistoriePdf(job, customer, false, std::nullopt, store, images));
  }
};

TEST(RepairHistory, ListsPublicEntriesOldestFirstUnderHeaderAndTableHead) {
  HistoryFixture f;
  f.job.repairCost = "0.00";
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
  for (const char* line :
       {"Werkstattnummer 1042", "Datum: 05.03.2024", "Reparaturverlauf", "Hersteller: Apfel",
        "IMEI / Sn: 351234567890123", "Zustand: Gebraucht (Kratzer)",
        "Datum Mitarbeiter Beschreibung", "06.03.2024 Lena Vogt Gerät geprüft",
        "09.03.2024 Lena Vogt Akku getauscht, 49Euro"})
    EXPECT_TRUE(has(t, line)) << line << "\n" << t;
  for (const char* absent : {"Interne Notiz", "16:45", "Reparaturfreigabe"})
    EXPECT_FALSE(has(t, absent)) << absent;
  EXPECT_LT(t.find("06.03.2024"), t.find("09.03.2024"));
  EXPECT_EQ(test::decodeCodes(pdf), std::vector<std::string>{"QR-Code:jb-65f1a2b3c4d5e6f7a8b9"});

  // Nothing public: the header item alone, without a table head over nothing.
  f.job.historie = std::nullopt;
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
  const auto spacing = [](const std::string& pdf) {
    return test::wordTop(pdf, "Zweiter") - test::wordTop(pdf, "Erster");
  };

  // No photo of the job could be loaded: the entry with ids is as tall as one without.
  const double plain = spacing(f.build());
  f.job.historie->at(0).imageIDs.clear();
  EXPECT_NEAR(spacing(f.build()), plain, 0.01);

  // One of two photos arrived: it is drawn in its 200 pt band, the other is skipped.
  f.job.historie->at(0).imageIDs = {"img-a", "img-lost"};
  f.images = {{"img-a", photoPng()}};
  const std::string pdf = f.build();
  EXPECT_EQ(test::pdfImageCount(pdf), 1);
  EXPECT_NEAR(spacing(pdf), plain + 10 + 200 + 10, 0.01);
  EXPECT_TRUE(has(test::layoutText(pdf), "Zweiter"));
}

TEST(RepairHistory, MoreThanTwentyPagesFail) {
  HistoryFixture f;
  std::vector<JobHistorie> entries;
  for (int i = 0; i < 30; ++i)
    entries.push_back(entry(DateTime::local(2024, 3, 6), "Foto", {"img"}));
  f.images = {{"img", photoPng()}};
  f.job.historie = entries;
  EXPECT_GE(test::pdfPages(f.build()), 3);
  for (int i = 0; i < 80; ++i)
    entries.push_back(entry(DateTime::local(2024, 3, 7), "Foto", {"img"}));
  f.job.historie = entries;
  EXPECT_THROW(f.build(), pdf::PdfError);
}

// Names print as typed: the customer's, the worker's and those in the entries.
TEST(RepairHistory, EveryLetterOfCustomerWorkerAndEntryPrints) {
  HistoryFixture f;
  test::giveForeignLetters(f.customer);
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
  EXPECT_TRUE(has(test::pdfFonts(pdf), "LiberationSans"));
}

}  // namespace
}  // namespace korvanto
