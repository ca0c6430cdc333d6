// The running program follows the shop's records and tells what it did: a worker made,
// renamed or removed anywhere is offered in an open job editor at once; a long branch
// name ends in "…" in the side bar; the profile menu's icons read in both themes.
#include <QComboBox>
#include <QMenu>

#include "components/elided_label.h"
#include "features/jobs/screens/jobs_screen.h"
#include "ui/home_screen_fixture.h"

namespace korvanto::test {
namespace {

QStringList workerChoices(QComboBox* box) {
  QStringList out;
  for (int i = 1; i < box->count(); ++i) out << box->itemText(i);  // 0: "Kein Mitarbeiter"
  return out;
}

// Made, renamed and removed through the worker repository (as the worker editor saves),
// while a new job's editor is open: its worker field follows each change at once and
// keeps the worker chosen.
TEST_F(HomeScreenTest, AnOpenJobEditorOffersTheWorkersAsTheyAreNow) {
  ASSERT_NO_FATAL_FAILURE(start());
  const Repositories& r = homeDeps.repositories;
  const Store shop = *store->state().store;
  change(HomeStatus::jobs);
  QWidget* add = widget("jobs.add");
  ASSERT_NE(add, nullptr);
  QTest::mouseClick(add, Qt::LeftButton);
  ASSERT_TRUE(
      waitFor([&] { return dynamic_cast<AddJobScreen*>(host->currentWidget()) != nullptr; }));
  auto* editor = static_cast<AddJobScreen*>(host->currentWidget());
  auto* box = find<QComboBox>(editor, "job.mitarbeiter");
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(waitFor([&] { return workerChoices(box) == QStringList{"Erika Muster"}; }));
  auto choose = [&](int index) {
    box->setCurrentIndex(index);
    Q_EMIT box->activated(index);
  };
  choose(1);
  ASSERT_TRUE(waitFor([&] {
    return editor->context().bloc->state().worker.value_or(Worker{}).id == userId;
  }));
  Worker made;
  made.firstName = "Konstantin";
  made.lastName = "Schulze-Wendelstein";
  made.email = "k.schulze-wendelstein@example.de";
  struct Step {
    const char* what;
    std::function<void()> change;
    QStringList offered;
  };
  const Step steps[] = {
      {"made",
       [&] { made = r.workers->createWorker(made, "geheim1234", shop, Branch{}, std::nullopt); },
       {"Erika Muster", "Konstantin Schulze-Wendelstein"}},
      {"renamed",
       [&] {
         made.firstName = "Konni";
         made = r.workers->updateWorker(made, shop, Branch{}, false, "", std::nullopt);
       },
       {"Erika Muster", "Konni Schulze-Wendelstein"}},
      {"removed", [&] { r.workers->deleteWorker(made); }, {"Erika Muster"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    EXPECT_EVENTUALLY_EQ(workerChoices(box), step.offered);
    EXPECT_EQ(box->currentText(), QStringLiteral("Erika Muster"));
    if (std::string(step.what) == "made") {
      // The new worker can be chosen at once, and the job takes it.
      choose(2);
      EXPECT_EVENTUALLY_EQ(editor->context().bloc->state().worker.value_or(Worker{}).id, made.id);
      choose(1);
      EXPECT_EVENTUALLY_EQ(editor->context().bloc->state().worker.value_or(Worker{}).id, userId);
    }
  }
  // The list the shop state holds is the one the editor shows: nothing reloaded twice,
  // nothing left behind.
  EXPECT_EQ(store->state().worker->size(), 1u);
  host->closePage(editor);
}

// The job list names the branches as they are now: one made, renamed or removed while
// the list is open is known to it at once, without a reload of the page.
TEST_F(HomeScreenTest, TheJobListKnowsTheBranchesAsTheyAreNow) {
  ASSERT_NO_FATAL_FAILURE(start());
  const Repositories& r = homeDeps.repositories;
  change(HomeStatus::jobs);
  JobsScreen* list = nullptr;
  for (QWidget* w : home->findChildren<QWidget*>())
    if (auto* jobs = dynamic_cast<JobsScreen*>(w)) list = jobs;
  ASSERT_NE(list, nullptr);
  auto names = [&] {
    QStringList out;
    for (const Branch& b : list->bloc()->state().branches.value_or(std::vector<Branch>{}))
      out << QString::fromStdString(b.name);
    return out;
  };
  ASSERT_TRUE(waitFor([&] { return list->bloc()->state().branches.has_value(); }));
  EXPECT_EQ(names(), QStringList{});
  Branch branch;
  branch.number = 1;
  branch.name = "Babelsberg";
  branch = r.branches->createBranch(branch, std::nullopt);
  EXPECT_EVENTUALLY_EQ(names(), QStringList{"Babelsberg"});
  branch.name = "Babelsberg-Süd";
  r.branches->updateBranch(branch, std::nullopt);
  EXPECT_EVENTUALLY_EQ(names(), QStringList{"Babelsberg-Süd"});
  r.branches->deleteBranch(branch);
  EXPECT_EVENTUALLY_EQ(names(), QStringList{});
}

// A branch name wider than the side bar ends in "…" (its start stays readable) and is
// whole in the tooltip, in a window of 1280 px and a maximised one.
TEST_F(HomeScreenTest, ALongBranchNameEndsInAnEllipsisWithTheWholeNameInItsTooltip) {
  ASSERT_NO_FATAL_FAILURE(start());
  const Repositories& r = homeDeps.repositories;
  const Store shop = *store->state().store;
  const QString name = QStringLiteral("Sandy Klinik Babelsberg – Hauptfiliale Werkstatt");
  Branch branch;
  branch.number = 1;
  branch.name = name.toStdString();
  branch = r.branches->createBranch(branch, std::nullopt);
  Worker owner;
  for (const Worker& w : r.workers->listWorkers(shop).items)
    if (w.id == userId) owner = w;
  r.workers->updateWorker(owner, shop, branch, false, "", std::nullopt);
  auto* label = find<ElidedLabel>(home, "home.branch");
  ASSERT_NE(label, nullptr);
  EXPECT_EVENTUALLY_EQ(label->fullText(), name);

  for (const QSize size : {QSize(1280, 800), QSize(1920, 1080)}) {
    SCOPED_TRACE(size.width());
    host->resize(size);
    EXPECT_EVENTUALLY_EQ(label->isVisible() && label->elided(), true);
    EXPECT_TRUE(label->text().startsWith(QStringLiteral("Sandy Klinik"))) << label->text().toStdString();
    EXPECT_TRUE(label->text().endsWith(QStringLiteral("…")));
    EXPECT_EQ(label->toolTip(), name);
    // The shortened name fits the label: nothing cut at either edge.
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width());
    EXPECT_LE(label->geometry().right(), label->parentWidget()->width());
  }

  // A short name reads whole, without tooltip.
  branch.name = "Mitte";
  r.branches->updateBranch(branch, std::nullopt);
  EXPECT_EVENTUALLY_EQ(label->text(), QStringLiteral("Mitte"));
  EXPECT_FALSE(label->elided());
  EXPECT_TRUE(label->toolTip().isEmpty());
}

// The profile menu's icons take the theme's text colour: readable on the menu in the
// light and the dark theme, also after a switch while the program runs.
TEST_F(HomeScreenTest, TheProfileMenusIconsReadInBothThemes) {
  ASSERT_NO_FATAL_FAILURE(start());
  auto* menu = find<QMenu>(home, "home.accountMenu.menu");
  ASSERT_NE(menu, nullptr);
  for (ThemeMode mode : {ThemeMode::dark, ThemeMode::light, ThemeMode::dark}) {
    SCOPED_TRACE(mode == ThemeMode::dark ? "dark" : "light");
    applyTheme(*qApp, Theme::make(mode));
    QApplication::processEvents();
    QTest::mouseClick(widget("home.accountMenu"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return menu->isVisible(); }));
    const QImage shot = menu->grab().toImage();
    for (const char* name : {"home.profile", "home.logout"}) {
      SCOPED_TRACE(name);
      QAction* action = menu->findChild<QAction*>(QString::fromLatin1(name));
      ASSERT_NE(action, nullptr);
      const QRect row = menu->actionGeometry(action);
      const QColor ground = shot.pixelColor(row.left() + 1, row.center().y());
      // The strongest pixel of the icon as drawn in the menu's icon column.
      const int iconEnd = row.left() + row.height() + 4;
      double best = 1.0;
      for (int y = row.top(); y <= row.bottom(); ++y)
        for (int x = row.left(); x < iconEnd && x < shot.width(); ++x)
          best = std::max(best, contrastRatio(shot.pixelColor(x, y), ground));
      EXPECT_GE(best, 4.5) << ground.name().toStdString();
    }
    menu->hide();
  }
  applyTheme(*qApp, Theme::make(ThemeMode::light));
}

}  // namespace
}  // namespace korvanto::test
