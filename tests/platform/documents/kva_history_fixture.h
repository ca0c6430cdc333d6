#pragma once
// A job with customer and shop as the cost estimate, history and delivery note tests
// print it, and text read-back helpers for their checks.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <functional>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/date_time.h"
#include "packages/customer_repository/models/customer.h"
#include "packages/job_repository/models/job.h"
#include "packages/store_repository/models/store.h"
#include "platform/documents/pdf_tools.h"
#include "support/test_env.h"

namespace korvanto::test {

// pdftotext -layout with every run of blanks made one blank: label and value of a row
// read as "Label: Wert".
inline std::string layoutText(const std::string& pdf) {
  QString t =
      QString::fromStdString(run("pdftotext", {"-layout", "-enc", "UTF-8", pdfFile(pdf), "-"}));
  t.replace(QRegularExpression("[ \\t]+"), " ");
  return t.toStdString();
}

inline std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Top edge in points of the first word equal to `word` on page 1; -1 when absent.
inline double wordTop(const std::string& pdf, const std::string& word) {
  const QString html = QString::fromStdString(
      run("pdftotext", {"-bbox", "-f", "1", "-l", "1", "-enc", "UTF-8", pdfFile(pdf), "-"}));
  const QRegularExpression re("<word xMin=\"[0-9.]+\" yMin=\"([0-9.]+)\"[^>]*>" +
                              QRegularExpression::escape(QString::fromStdString(word)) + "</word>");
  const auto m = re.match(html);
  return m.hasMatch() ? m.captured(1).toDouble() : -1;
}

// One change to a fixture and the texts it must show and must not show.
template <class Fixture>
struct TextCase {
  const char* what;
  std::function<void(Fixture&)> change;
  std::vector<std::string> shown;
  std::vector<std::string> hidden;
};

// Builds each case's document from a fresh fixture (Fixture::build gives the PDF) and
// checks its texts.
template <class Fixture>
void expectTexts(const std::vector<TextCase<Fixture>>& cases) {
  for (const TextCase<Fixture>& c : cases) {
    Fixture f;
    c.change(f);
    const std::string t = layoutText(f.build());
    for (const auto& s : c.shown) EXPECT_TRUE(has(t, s)) << c.what << ": " << s << "\n" << t;
    for (const auto& s : c.hidden) EXPECT_FALSE(has(t, s)) << c.what << ": " << s;
  }
}

inline Error fault(const std::string& id, const std::string& name) {
  Error e;
  e.id = id;
  e.name = name;
  return e;
}

// A setting for the scope; the settings read so far are forgotten on both ends.
class ScopedSetting {
 public:
  ScopedSetting(const std::string& key, const std::optional<std::string>& value) {
    env_.emplace("KORVANTO_" + key, value);
    config::reload();
  }
  ~ScopedSetting() {
    env_.reset();
    config::reload();
  }
  ScopedSetting(const ScopedSetting&) = delete;
  ScopedSetting& operator=(const ScopedSetting&) = delete;

 private:
  std::optional<ScopedEnv> env_;
};

struct JobDocumentFixture {
  // Documents of each case in a Downloads folder of their own.
  TempDir downloads;
  ScopedSetting downloadsSetting{"DOWNLOADS_DIR", downloads.path()};
  Job job;
  Customer customer = Customer::empty();
  Store store;

  JobDocumentFixture() {
    job.number = "12345";
    job.id = "65f1a2b3c4d5e6f7a8b9";
    job.createdAt = DateTime::local(2024, 3, 5, 14, 30);
    job.manufacturer = "Apfel";
    job.modell = "Telefon 15 Pro";
    job.imei = "351234567890123";
    job.condition = "Gebraucht";
    job.conditionNotes = "Kratzer";
    job.error = {fault("e1", "Display"), fault("e2", "Akku")};
    job.errorNotes = "flackert";
    customer.number = "100042";
    customer.anrede = "Herr";
    customer.firstName = "Jan";
    customer.lastName = "Brandt";
    customer.street = "Hauptstraße 12";
    customer.plz = "12345";
    customer.city = "Berlin";
    store.storeNumber = 1042;
  }
};

}  // namespace korvanto::test
