// Lines typed into the job editor's multi-line fields stay lines: in the field after the
// save and reopening, in the stored document, and on the paper.
#include <gtest/gtest.h>

#include <QFile>
#include <QTextDocument>
#include <map>
#include <mutex>

#include "components/historie_row.h"
#include "platform/documents/pdf_tools.h"
#include "platform/pdf/document_files.h"
#include "ui/add_job_screen_fixture.h"

namespace korvanto::test {
namespace {

class TypedLinesTest : public AddJobPage {
 protected:
  Error display;
  std::mutex openedMutex;
  std::vector<std::string> opened;

  void SetUp() override {
    AddJobPage::SetUp();
    Error e;
    e.name = "Display gebrochen";
    display = repos.error->createError(e);
    setOpenFileHandler([this](const std::string& path) {
      std::lock_guard lock(openedMutex);
      opened.push_back(path);
    });
  }
  void TearDown() override {
    setOpenFileHandler({});
    AddJobPage::TearDown();
  }

  HistorieRow* historyRow(const std::string& message) {
    const auto& entries = bloc->state().jobHistorie;
    for (std::size_t i = 0; i < entries.size(); ++i)
      if (entries[i].message == message)
        return find<HistorieRow>(QStringLiteral("job.history%1").arg(i));
    return nullptr;
  }
  // The lines of the paper a print button writes.
  std::vector<std::string> printed(const char* button) {
    dismissBar(screen);
    {
      std::lock_guard lock(openedMutex);
      opened.clear();
    }
    click(button);
    EXPECT_TRUE(waitFor([&] {
      std::lock_guard lock(openedMutex);
      return opened.size() == 1;
    })) << button;
    settle();
    std::lock_guard lock(openedMutex);
    if (opened.empty()) return {};
    QFile file(QString::fromStdString(opened[0]));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return pdfLines(file.readAll().toStdString());
  }
};

TEST_F(TypedLinesTest, MultiLineFieldsKeepTheirLinesThroughSaveReopenAndPaper) {
  QStringList faults;
  for (int i = 1; i <= 10; ++i) faults << QStringLiteral("Zeile %1: Punkt").arg(i);
  struct Case {
    const char* field;  // the job editor's input; empty: a new history entry
    const char* key;    // the stored key of the job document
    QStringList lines;
    const char* paper;  // the print button whose paper shows it; empty: none does
  };
  const Case cases[] = {
      {"job.notizen", "notes", {"Notiz Zeile eins", "Notiz Zeile zwei"}, ""},
      {"job.referenz", "reference", {"Ref Süd", "Ref Nord"}, "job.print"},
      {"job.zustandErgaenzung",
       "conditionNotes",
       {"Kratzer oben links", "", "Rahmen verbogen"},
       "job.print"},
      {"job.fehlerErgaenzung", "errorNotes", faults, "job.print"},
      {"", "historie", {"Kunde angerufen", "Rückruf morgen früh"}, "job.historyPrint"},
  };

  const Job job = storedJob(accepted, [&](Job& j) { j.error = {display}; });
  openPage({.jobId = job.id}, true);
  for (const Case& c : cases) {
    if (*c.field) {
      ASSERT_TRUE(field(c.field)) << c.field;
      typeLines(field(c.field)->editor(), c.lines);
      continue;
    }
    click("job.historyAdd");
    settle();
    HistorieRow* added = historyRow("");
    ASSERT_TRUE(added);
    typeLines(added->messageField()->editor(), c.lines);
  }
  // As typed: 150 characters, the nine line breaks counted.
  EXPECT_EQ(find<QWidget>("job.fehlerErgaenzungCounter")->property("text").toString(),
            QStringLiteral(" (150 / 500)"));
  click("job.title");  // the history text is handed over
  settle();
  forgetSeen();
  click("job.save");
  ASSERT_TRUE(waitSeen(AddJobStatus::saved)) << bloc->state().message.value_or("");
  settle();

  const Json stored = server->getDocument(shopDb, ids::jobs, job.id, {});
  openPage({.jobId = job.id}, true);
  std::map<std::string, std::vector<std::string>> papers;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const QString typed = c.lines.join(QLatin1Char('\n'));
    // The store holds the lines.
    std::string kept;
    if (*c.field) {
      ASSERT_TRUE(stored.at(c.key).is_string());
      kept = stored.at(c.key).get<std::string>();
    } else {
      for (const Json& entry : stored.at(c.key))
        if (const Json e = Json::parse(entry.get<std::string>());
            e.value("message", "").starts_with(c.lines[0].toStdString()))
          kept = e.at("message").get<std::string>();
    }
    EXPECT_EQ(QString::fromStdString(kept), typed);
    // The reopened field shows them as lines.
    CustomTextField* f = *c.field ? field(c.field) : nullptr;
    if (!*c.field) {
      HistorieRow* r = historyRow(typed.toStdString());
      ASSERT_TRUE(r);
      f = r->messageField();
    }
    ASSERT_TRUE(f && f->multilineInput());
    EXPECT_EQ(f->text(), typed);
    EXPECT_EQ(f->multilineInput()->document()->blockCount(), c.lines.size());
    // The paper prints them as lines.
    if (!*c.paper) continue;
    if (!papers.contains(c.paper)) papers[c.paper] = printed(c.paper);
    std::vector<std::string> lines;
    for (const QString& line : c.lines) lines.push_back(line.toStdString());
    EXPECT_EQ(lineNotApart(papers[c.paper], lines), "");
  }
  EXPECT_EQ(find<QWidget>("job.fehlerErgaenzungCounter")->property("text").toString(),
            QStringLiteral(" (150 / 500)"));
}

}  // namespace
}  // namespace korvanto::test
