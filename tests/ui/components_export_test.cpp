// The first text of a widget and the CSV hand-off bar.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <stdexcept>

#include "components/csv_export.h"
#include "components/file_picker.h"
#include "components/message_bar.h"
#include "components/theme_fade.h"
#include "components/widget_text.h"
#include "core/config.h"
#include "ui/ui_fixture.h"

namespace korvanto {
namespace {

// A chain of plain containers `levels` deep with a label at the bottom.
QWidget* nestedLabel(int levels, const QString& text) {
  auto* top = new QWidget;
  QWidget* at = top;
  for (int i = 1; i < levels; ++i) {
    auto* inner = new QWidget(at);
    (new QVBoxLayout(at))->addWidget(inner);
    at = inner;
  }
  (new QVBoxLayout(at))->addWidget(new QLabel(text, at));
  return top;
}

TEST(WidgetTexts, FirstTextDepthFirstUpToDepthFive) {
  struct Case {
    int levels;
    std::optional<QString> expected;
  };
  // The label sits at depth `levels`: found up to 4, not at 5.
  for (const Case& c : {Case{0, QStringLiteral("a")}, Case{1, QStringLiteral("a")},
                        Case{4, QStringLiteral("a")}, Case{5, std::nullopt}}) {
    std::unique_ptr<QWidget> w(c.levels == 0 ? new QLabel(QStringLiteral("a"))
                                             : nestedLabel(c.levels, "a"));
    EXPECT_EQ(findFirstTextInWidget(w.get()), c.expected) << c.levels;
  }

  QWidget row;
  auto* layout = new QHBoxLayout(&row);
  auto* icon = new QToolButton(&row);  // an icon only: no text of its own
  layout->addWidget(icon);
  layout->addWidget(new QLabel(QString(), &row));
  layout->addWidget(new QLabel(QStringLiteral("später"), &row));
  // The empty label counts: a cell showing "" is an empty cell.
  EXPECT_EQ(findFirstTextInWidget(&row), QString());
  QWidget bare;
  EXPECT_EQ(findFirstTextInWidget(&bare), std::nullopt);
  EXPECT_EQ(findFirstTextInWidget(nullptr), std::nullopt);
}

// Every export's bar: where the file went, "Öffnen" for the file, "Ordner öffnen" for
// its folder.
TEST(CsvExports, SaysWhereTheFileIsAndOpensItOrItsFolder) {
  QTemporaryDir dir;
  const QString file = dir.path() + "/Aufträge.csv";
  struct Case {
    const char* button;
    QUrl opened;
  };
  for (const Case& c : {Case{"messageBar.action", QUrl::fromLocalFile(file)},
                        Case{"messageBar.action2", QUrl::fromLocalFile(dir.path())}}) {
    SCOPED_TRACE(c.button);
    QWidget window;
    window.resize(800, 600);
    window.show();
    std::vector<QUrl> opened;
    const std::string path = exportCsv(
        &window, "Aufträge", {{"a", "b"}},
        [&](const std::string& name, const std::vector<CsvRow>&) {
          return (dir.path() + "/" + QString::fromStdString(name) + ".csv").toStdString();
        },
        [&](const QUrl& url) {
          opened.push_back(url);
          return true;
        });
    EXPECT_EQ(QString::fromStdString(path), file);
    MessageBar* bar = MessageBar::shownIn(&window);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->title(), "Exportiert");
    EXPECT_EQ(bar->text(), "Die CSV-Datei wurde im Downloads-Ordner gespeichert:\nAufträge.csv\n"
                           "Ordner: " +
                               QDir::toNativeSeparators(dir.path()));
    EXPECT_EQ(bar->findChild<QPushButton*>("messageBar.action")->text(), "Öffnen");
    EXPECT_EQ(bar->findChild<QPushButton*>("messageBar.action2")->text(), "Ordner öffnen");
    bar->findChild<QPushButton*>(c.button)->click();
    EXPECT_EQ(opened, std::vector<QUrl>{c.opened});
  }
}

// All or none: a write that fails takes back the files of the same export written
// before it, and only the failure is said.
TEST(CsvExports, AFailedWriteIsNoSuccessAndLeavesNoHalfExport) {
  QTemporaryDir dir;
  for (int failing : {0, 1}) {
    SCOPED_TRACE(failing);
    QWidget window;
    window.resize(800, 600);
    window.show();
    int written = 0;
    const auto paths = exportCsvFiles(
        &window, {{"Produkte", {{"a"}}}, {"Produkte_Einzelteile", {{"b"}}}},
        [&](const std::string& name, const std::vector<CsvRow>& rows) -> std::string {
          if (written++ == failing)
            throw std::runtime_error("Die Datei konnte nicht geschrieben werden");
          const QString path = dir.path() + "/" + QString::fromStdString(name) + ".csv";
          QFile out(path);
          EXPECT_TRUE(out.open(QIODevice::WriteOnly));
          out.write(csvText(rows).c_str());
          return path.toStdString();
        });
    EXPECT_TRUE(paths.empty());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    MessageBar* bar = MessageBar::shownIn(&window);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->title(), "Fehler");
    EXPECT_EQ(bar->kind(), MessageKind::error);
    EXPECT_EQ(MessageBar::queuedIn(&window), 0);
  }
}

// Backups and CSV files are written to the Downloads folder: the system picker looks for
// them there; other files (letter paper, logo) in the documents folder.
TEST(FilePickers, BackupsAndCsvFilesArePickedFromDownloads) {
  const QString downloads = QDir(QString::fromStdString(config::downloadsDir())).absolutePath();
  struct Case {
    QStringList extensions;
    bool inDownloads;
  };
  for (const Case& c : {Case{{"kvx"}, true}, Case{{"csv"}, true}, Case{{"CSV"}, true},
                        Case{{"pdf"}, false}, Case{{"jpeg", "png", "jpg"}, false}}) {
    SCOPED_TRACE(c.extensions.join(',').toStdString());
    setFilePicker({});  // the system's dialog
    QWidget parent;
    pickFile(&parent, c.extensions, [](std::optional<QString>) {});
    auto* dialog = parent.findChild<QFileDialog*>(QStringLiteral("filePicker"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(QDir(dialog->directory()).absolutePath() == downloads, c.inDownloads)
        << dialog->directory().absolutePath().toStdString();
    if (!c.inDownloads) {
      EXPECT_EQ(filePickerStartFolder(c.extensions),
                QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    }
    dialog->reject();
  }
}

TEST(ThemeFades, AShownWindowFadesFromItsOldLook) {
  QWidget window;
  window.resize(400, 300);
  window.show();
  QWidget hidden;  // not shown: nothing to cover
  bool changed = false;
  fadeThemeChange([&] {
    // The cover is up before the new look is applied.
    EXPECT_NE(window.findChild<QLabel*>("themeFade"), nullptr);
    changed = true;
  });
  EXPECT_TRUE(changed);
  EXPECT_EQ(hidden.findChild<QLabel*>("themeFade"), nullptr);
  EXPECT_TRUE(test::waitFor([&] { return !window.findChild<QLabel*>("themeFade"); }));
}

}  // namespace
}  // namespace korvanto
