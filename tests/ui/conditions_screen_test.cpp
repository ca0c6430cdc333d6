// The condition list and editor pages, driven like a user drives them, on the real
// containers and repository over an embedded shop.
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

#include "components/message_bar.h"
#include "components/page_host.h"
#include "components/text_field.h"
#include "components/unsaved_changes.h"
#include "features/catalogue/screens/add_condition_screen.h"
#include "features/catalogue/screens/conditions_screen.h"
#include "ui/ui_fixture.h"

namespace korvanto::test {
namespace {

class ConditionsPage : public UiTest {
 protected:
  std::shared_ptr<AppwriteConditionRepository> repo;
  std::unique_ptr<StackedPageHost> host;
  std::shared_ptr<ConditionBloc> bloc;
  ConditionsScreen* list = nullptr;

  void SetUp() override {
    UiTest::SetUp();
    repo = conditionRepository();
  }
  void TearDown() override {
    host.reset();
    if (bloc) bloc->close();
    bloc.reset();
    UiTest::TearDown();
  }

  void seed(long long index, const std::string& name) {
    Condition c;
    c.index = index;
    c.name = name;
    repo->createCondition(c);
  }

  // The list page as the shell shows it, in a page host that takes the editor.
  void open() {
    host = std::make_unique<StackedPageHost>();
    bloc = startConditionBloc(repo);
    list = new ConditionsScreen(bloc, {});
    host->addWidget(list);
    host->resize(1100, 760);
    host->show();
    QVERIFY(QTest::qWaitForWindowExposed(host.get()));
    // Only the active window has a focused field, and a field in use keeps what was typed:
    // a window an earlier test left active must not decide that.
    host->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(host.get()));
  }

  QTableView* table() { return find<QTableView>(list, "conditions.table"); }
  int rows() { return table()->model()->rowCount(); }
  QString cell(int row, int column) {
    return table()->model()->index(row, column).data().toString();
  }
  QString count() { return text(list, "conditions.count"); }
  QString pageIndicator() { return find<QPushButton>(list, "conditions.pageIndicator")->text(); }
  QWidget* editor() { return host->currentWidget() == list ? nullptr : host->currentWidget(); }
  void click(const QWidget* root, const QString& name) {
    auto* w = find<QAbstractButton>(root, name);
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton);
  }
  void clickRow(int row) {
    const QRect r = table()->visualRect(table()->model()->index(row, 1));
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, r.center());
  }
};

TEST_F(ConditionsPage, ShowsPagesNarrowsBySearchAndFollowsOtherClients) {
  for (int i = 1; i <= 24; ++i) seed(i, "Gebraucht " + std::to_string(i));
  seed(25, "Kratzer am Display");
  seed(26, "Kratzer am Gehäuse");
  seed(12, "Kratzer 12 Rückseite");
  open();

  EXPECT_EVENTUALLY_EQ(rows(), 25);
  EXPECT_EQ(count(), "Zustände (27)");
  EXPECT_EQ(pageIndicator(), "1 / 2");
  EXPECT_EQ(cell(0, 0), "1");
  EXPECT_EQ(cell(0, 1), "Gebraucht 1");
  // Equal indexes are both listed.
  EXPECT_EQ(cell(11, 0), "12");
  EXPECT_EQ(cell(12, 0), "12");

  click(list, "conditions.nextPage");
  EXPECT_EVENTUALLY_EQ(pageIndicator(), QString("2 / 2"));
  EXPECT_EVENTUALLY_EQ(rows(), 2);
  EXPECT_EQ(cell(1, 1), "Kratzer am Gehäuse");
  click(list, "conditions.nextPage");  // on the last page: nothing happens
  ASSERT_TRUE(waitUntilHandled(bloc));
  EXPECT_EQ(bloc->state().offset, 25);

  // Typing searches on each character and starts at the first page.
  auto* search = find<QLineEdit>(list, "conditions.search");
  search->setFocus();
  QTest::keyClicks(search, "kratzer");
  EXPECT_EVENTUALLY_EQ(count(), QString("Zustände (3)"));
  EXPECT_EVENTUALLY_EQ(rows(), 3);
  EXPECT_EQ(bloc->state().offset, 0);
  EXPECT_EQ(bloc->state().query, "kratzer");
  EXPECT_EQ(cell(0, 1), "Kratzer 12 Rückseite");
  // A number matches the index as well as the name.
  search->clear();
  QTest::keyClicks(search, "12 kratzer");
  EXPECT_EVENTUALLY_EQ(rows(), 1);

  search->clear();
  QTest::keyClicks(search, "Kratzer");
  EXPECT_EVENTUALLY_EQ(rows(), 3);
  // Another window of the shop adds a matching condition and one that does not match.
  writeCondition(3, "Kratzer am Rahmen");
  writeCondition(4, "Wasserschaden");
  EXPECT_EVENTUALLY_EQ(rows(), 4);
  EXPECT_EQ(cell(0, 1), "Kratzer am Rahmen");
  EXPECT_EQ(count(), "Zustände (4)");
  // The search text stays as typed, and the field keeps the focus through every reload.
  EXPECT_EQ(search->text(), "Kratzer");
  EXPECT_TRUE(search->hasFocus());

  click(list, "conditions.reset");
  EXPECT_TRUE(search->text().isEmpty());
  EXPECT_EVENTUALLY_EQ(count(), QString("Zustände (29)"));
}

TEST_F(ConditionsPage, CreatesEditsAndDeletesThroughTheEditor) {
  open();
  // "Zustände (0)" stands already while the first page loads; the empty text only once
  // it has loaded.
  ASSERT_TRUE(waitFor([&] { return find<QWidget>(list, "conditions.empty")->isVisible(); }));
  EXPECT_EQ(count(), QString("Zustände (0)"));

  click(list, "conditions.add");
  QWidget* page = editor();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(text(page, "addCondition.title"), "Zustand anlegen");
  EXPECT_FALSE(find<QToolButton>(page, "addCondition.delete")->isVisible());

  // Empty fields: both say so, nothing is written.
  click(page, "addCondition.save");
  EXPECT_EQ(text(page, "addCondition.indexError"), "Index kann nicht leer sein");
  EXPECT_EQ(text(page, "addCondition.nameError"), "Bezeichnung kann nicht leer sein");
  auto* index = find<QLineEdit>(page, "addCondition.index");
  auto* name = find<QLineEdit>(page, "addCondition.name");
  // Letters do not get in; a number beyond 64 bits is refused with a reason.
  QTest::keyClicks(index, "9x223372036854775808");
  EXPECT_EQ(index->text(), "9223372036854775808");
  QTest::keyClicks(name, "Displaybruch");
  click(page, "addCondition.save");
  EXPECT_TRUE(text(page, "addCondition.indexError").startsWith("Index ist zu groß"));
  EXPECT_TRUE(find<QWidget>(page, "addCondition.nameError")->isHidden());
  ASSERT_TRUE(waitUntilHandled(bloc));
  EXPECT_EQ(conditionCount(), 0);

  index->clear();
  index->setFocus();  // the user is in the field as the save answers
  QTest::keyClicks(index, "007");
  click(page, "addCondition.save");
  EXPECT_EVENTUALLY_EQ(text(page, "addCondition.title"), QString("Zustand bearbeiten"));
  auto* bar = MessageBar::shownIn(page);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->title(), "Gespeichert");
  EXPECT_EQ(bar->text(), "Der Zustand wurde erfolgreich gespeichert");
  EXPECT_TRUE(find<QToolButton>(page, "addCondition.delete")->isVisible());
  ASSERT_EQ(repo->listAllConditions().size(), 1u);
  EXPECT_EQ(repo->listAllConditions()[0].index, 7);  // leading zeros dropped
  EXPECT_EQ(index->text(), "007");                   // what was typed stays

  // The second save changes the stored record.
  QTest::keyClicks(name, " groß");
  click(page, "addCondition.save");
  EXPECT_EVENTUALLY_EQ(repo->listAllConditions()[0].name, std::string("Displaybruch groß"));
  EXPECT_EQ(conditionCount(), 1);

  // Back to the list once the page has the save's answer: the new record is there; a
  // click on it opens it again.
  ASSERT_TRUE(waitFor([&] { return !LeaveGuard::of(page)->dirty(); }));
  click(page, "addCondition.back");
  EXPECT_EQ(editor(), nullptr);
  EXPECT_EVENTUALLY_EQ(cell(0, 1), QString("Displaybruch groß"));
  EXPECT_EQ(rows(), 1);
  clickRow(0);
  page = editor();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(find<QLineEdit>(page, "addCondition.index")->text(), "7");
  EXPECT_EQ(find<QLineEdit>(page, "addCondition.name")->text(), "Displaybruch groß");

  // Delete: the confirmation first; cancelling keeps the record.
  click(page, "addCondition.delete");
  auto* dialog = find<QDialog>(page, "deleteDialog");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(text(dialog, "deleteDialog.heading"), "Zustand wirklich löschen?");
  click(dialog, "deleteDialog.cancel");
  EXPECT_EQ(editor(), page);
  click(page, "addCondition.delete");
  dialog = find<QDialog>(page, "deleteDialog");
  ASSERT_NE(dialog, nullptr);
  click(dialog, "deleteDialog.confirm");
  EXPECT_EVENTUALLY_EQ(editor(), nullptr);  // the page closes once the condition is gone
  EXPECT_EVENTUALLY_EQ(conditionCount(), 0);
  EXPECT_EVENTUALLY_EQ(rows(), 0);
  EXPECT_EVENTUALLY_EQ(count(), QString("Zustände (0)"));
}

TEST_F(ConditionsPage, AFailedLoadShowsTheReasonAndAnEmptyList) {
  seed(1, "Neu");
  // A client without a session may not read the shop.
  repo = std::make_shared<AppwriteConditionRepository>(guest());
  std::string reason;
  try {
    repo->listConditions(0);
  } catch (const std::exception& e) {
    reason = e.what();
  }
  ASSERT_FALSE(reason.empty());
  open();
  ASSERT_TRUE(waitFor([&] { return MessageBar::shownIn(list) != nullptr; }));
  auto* bar = MessageBar::shownIn(list);
  EXPECT_EQ(bar->title(), "Fehler");
  // In German by its code; the server's own words stay in the details.
  EXPECT_EQ(bar->text(), QStringLiteral("Die Anmeldung ist abgelaufen oder wurde abgelehnt."));
  EXPECT_TRUE(bar->toolTip().contains(QString::fromStdString(reason)));
  EXPECT_EQ(bar->kind(), MessageKind::error);
  EXPECT_EQ(rows(), 0);
  EXPECT_EQ(count(), "Zustände");  // no count for a list that could not be read
  // Not an empty catalogue: the list says it could not be read, and pages nothing.
  auto* empty = find<QLabel>(list, "conditions.empty");
  EXPECT_TRUE(empty->isVisible());
  EXPECT_TRUE(empty->text().startsWith("Zustände konnten nicht geladen werden"));
  EXPECT_FALSE(empty->text().contains("Keine"));
  EXPECT_FALSE(find<QPushButton>(list, "conditions.pageIndicator")->isVisible());
  EXPECT_FALSE(find<QToolButton>(list, "conditions.nextPage")->isVisible());
}

TEST_F(ConditionsPage, ExportWritesTheCatalogueAndSaysSo) {
  seed(2, "Kratzer; leicht");
  seed(1, "Neu");
  std::string savedName;
  std::vector<CsvRow> savedRows;
  host = std::make_unique<StackedPageHost>();
  bloc = startConditionBloc(repo);
  list = new ConditionsScreen(
      bloc, {.saveCsv = [&](const std::string& name, const std::vector<CsvRow>& rows) {
        savedName = name;
        savedRows = rows;
        return std::string("/tmp/x.csv");
      }});
  host->addWidget(list);
  host->show();
  EXPECT_EVENTUALLY_EQ(rows(), 2);
  click(list, "conditions.export");
  EXPECT_EVENTUALLY_EQ(savedName, std::string("Zustände"));
  ASSERT_EQ(savedRows.size(), 3u);
  EXPECT_EQ(savedRows[0], (CsvRow{"zustand-Index", "zustand-Bezeichnung", "zustand-ID"}));
  EXPECT_EQ(savedRows[1][1], "Neu");
  EXPECT_EQ(savedRows[2][1], "Kratzer; leicht");
  auto* bar = MessageBar::shownIn(list);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->title(), "Exportiert");
  EXPECT_EQ(rows(), 2);  // the page stays
}

}  // namespace
}  // namespace korvanto::test
