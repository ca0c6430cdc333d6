// The shell's form follows the window's width alone: the desktop frame from 600 px up and
// the phone layout below, on every page and editor, whatever the lists hold, after any
// way through pages and widths; the window goes no narrower than 480 px. Walked in the
// real window on a shop whose records have the long values real ones have.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "../../tools/korvanto-screens/dialog_fit.h"
#include "app/main_window.h"
#include "components/layout_mode.h"
#include "components/page_host.h"
#include "features/home/blocs/home_bloc.h"
#include "features/home/screens/home_content.h"
#include "features/home/screens/home_frame.h"
#include "features/home/screens/home_page.h"
#include "features/home/screens/home_screen.h"
#include "packages/customer_repository/models/customer.h"
#include "packages/job_repository/models/job.h"
#include "packages/repository_frame/repository_frame.h"
#include "ui/program_fixture.h"
#include "ui/shell_checks.h"
#include "ui/ui_fixture.h"

namespace korvanto::test {
namespace {

constexpr const char* kShellPassword = "passwort123";

// Where the user can be: a page of the side bar, or an editor opened from its list.
struct ShellStop {
  const char* name;
  HomeStatus entry;
  const char* add = nullptr;   // the list's add button that opens the editor
  const char* back = nullptr;  // the editor's back arrow
};
const ShellStop kShellStops[] = {
    {"dashboard", HomeStatus::dashboard},
    {"customers", HomeStatus::customers},
    {"jobs", HomeStatus::jobs},
    {"invoices", HomeStatus::invoices},
    {"inventory", HomeStatus::inventory},
    {"maintenance", HomeStatus::maintenance},
    {"settings", HomeStatus::settings},
    {"job editor", HomeStatus::jobs, "jobs.add", "job.back"},
    {"invoice editor", HomeStatus::invoices, "invoices.add", "invoice.back"},
    {"customer editor", HomeStatus::customers, "customers.add", "addCustomer.back"},
};

class ShellForm : public ProgramTest {
 protected:
  HomeScreen* home = nullptr;
  const ShellStop* inEditor = nullptr;

  void TearDown() override {
    ProgramTest::TearDown();
    setMobileMode(false);
  }

  // The shop with customers, a firm among them, and their jobs, every value as long as it
  // is in a real shop; the window opened on it at width.
  void openLongShop(int width) {
    const Json shop = provisionShop({"Handy Klinik", "chef@example.de", "Inhaber", kShellPassword},
                                    Json{{"FirstTime", false}, {"coffeeMode", true}});
    const std::string db = shop.value("storeSpecificDatabase", std::string());
    struct Person {
      const char *first, *last, *firm, *street, *plz, *city, *email, *phone, *mobile;
    };
    const Person people[] = {
        {"Annemarie", "Krause-Hoffmann", "Bäckerei Schulz GmbH & Co. KG", "Industriestraße 45a",
         "14482", "Potsdam-Babelsberg", "annemarie.krause-hoffmann@baeckerei-schulz.de",
         "0331 70412345", "0170 5512345"},
        {"Maximilian", "Schwarzenberger", "Autohaus Berger & Söhne GmbH",
         "Karl-Liebknecht-Straße 128", "14482", "Potsdam-Babelsberg",
         "m.schwarzenberger@autohaus-berger-soehne.de", "+49 331 7041234", "+49 170 55123456"},
        {"Sophie", "Müller-Lüdenscheidt", "", "Friedrich-Ebert-Straße 7", "10117", "Berlin",
         "sophie.mueller-luedenscheidt@example.de", "030 12345678", ""},
    };
    int number = 0;
    for (const Person& p : people) {
      Customer c = Customer::empty();
      c.number = std::to_string(23001 + number);
      c.firstName = p.first;
      c.lastName = p.last;
      c.firm = *p.firm ? std::optional<std::string>(p.firm) : std::nullopt;
      c.category = "Kunde";
      c.street = p.street;
      c.plz = p.plz;
      c.city = p.city;
      c.email = p.email;
      c.telephone = p.phone;
      if (*p.mobile) c.mobile = p.mobile;
      server->createDocument(db, ids::customers, "unique()", c.toEntity().toJson(), std::nullopt);
      Job job;
      job.number = std::to_string(124001 + number);
      job.modell = "Samsung Galaxy S23 Ultra Enterprise Edition";
      job.customer = std::string(p.first) + " " + p.last;
      server->createDocument(db, ids::jobs, "unique()", job.toEntity().toJson(), std::nullopt);
      ++number;
    }
    keepSession("chef@example.de", kShellPassword);
    setMobileMode(false);
    AppDeps deps = programDeps();
    deps.makeHome = [](const HomeDeps& d, QWidget* parent) { return makeHomePage(d, parent); };
    showWindow(std::move(deps), width, 800);
    ASSERT_TRUE(waitFor([&] { return (home = window->findChild<HomeScreen*>("home")) != nullptr; }));
    ASSERT_TRUE(waitFor([&] { return home->isVisible(); }));
  }

  QWidget* shown(const QString& name) const {
    for (auto* w : window->findChildren<QWidget*>(name))
      if (w->isVisible()) return w;
    return nullptr;
  }

  // Leaves an open editor and shows the stop's page (opening its editor), in whatever
  // form the window has.
  void go(const ShellStop& stop) {
    if (inEditor) {
      QWidget* back = shown(QString::fromLatin1(inEditor->back));
      ASSERT_NE(back, nullptr) << inEditor->name;
      QTest::mouseClick(back, Qt::LeftButton);
      ASSERT_TRUE(waitFor([&] { return shown(QString::fromLatin1(inEditor->back)) == nullptr; }));
      inEditor = nullptr;
    }
    home->homeBloc()->add(HomeChangeMenu{.status = stop.entry});
    ASSERT_TRUE(waitFor([&] { return home->content()->current() == stop.entry; }));
    ASSERT_TRUE(waitFor([&] { return !loadingIn(window.get()); }));  // its first records
    if (!stop.add) return;
    QWidget* add = nullptr;
    ASSERT_TRUE(waitFor([&] { return (add = shown(QString::fromLatin1(stop.add))) != nullptr; }));
    QTest::mouseClick(add, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return shown(QString::fromLatin1(stop.back)) != nullptr; }));
    ASSERT_TRUE(waitFor([&] { return !loadingIn(window.get()); }));  // the editor's first state
    settleLayout(window.get());
    inEditor = &stop;
  }

  // The page or editor the user looks at.
  QWidget* page() const {
    if (inEditor)
      if (QWidget* back = shown(QString::fromLatin1(inEditor->back))) {
        QWidget* w = back;
        while (w->parentWidget() && w->parentWidget() != window->pages()) w = w->parentWidget();
        return w;
      }
    return home->content()->screen();
  }

  // Where the shell's form is not the one the width says, one line per fault.
  std::string formFaults() const {
    const bool mobile = window->width() < kMobileWidth;
    std::string out;
    if (mobileMode() != mobile) out += "layout flag " + std::to_string(mobileMode()) + "\n";
    if (!inEditor) {
      if (home->sideBar()->isVisible() == mobile) out += "side bar shown " + std::to_string(!mobile) + "\n";
      if (home->header()->isVisible() == mobile) out += "header shown " + std::to_string(!mobile) + "\n";
      if (home->bottomBar()->isVisible() != mobile) out += "bottom bar shown " + std::to_string(mobile) + "\n";
    }
    if (QWidget* p = page(); p && p->minimumSizeHint().width() > p->width())
      out += "page needs " + std::to_string(p->minimumSizeHint().width()) + " of " +
             std::to_string(p->width()) + ": " + windowWidestChain(window.get()) + "\n";
    return out;
  }

  // Buttons, texts and fields of the page that stand partly right or left of the window,
  // also inside areas that scroll only up and down ("Bearbeiten" of the job editor's
  // customer, a card's pencil, a title).
  std::string partsOutside() const {
    std::string out;
    for (auto* b : page()->findChildren<QWidget*>()) {
      if (!b->isVisible() || !(qobject_cast<QAbstractButton*>(b) || qobject_cast<QLabel*>(b) ||
                               qobject_cast<QLineEdit*>(b)))
        continue;
      const QRect r(b->mapTo(window.get(), QPoint(0, 0)), b->size());
      if (r.left() < 0 || r.right() >= window->width())
        out += b->objectName().toStdString() + " at " + std::to_string(r.left()) + ".." +
               std::to_string(r.right()) + "\n";
    }
    return out;
  }
};

// At the common desktop widths, with the long records on the lists: the side bar and the
// header on every page and editor, nothing scrolling sideways; going from "Kunden" to any
// other page keeps the desktop frame.
TEST_F(ShellForm, TheDesktopFrameStaysAtCommonWidthsWhateverTheListsHold) {
  openLongShop(1280);
  for (const int width : {1280, 1440}) {
    window->resize(width, 800);
    for (const ShellStop& stop : kShellStops) {
      SCOPED_TRACE(std::string(stop.name) + " at " + std::to_string(width));
      go(kShellStops[1]);  // "Kunden" first
      EXPECT_EVENTUALLY_EQ(formFaults(), "");
      go(stop);
      QApplication::processEvents();
      EXPECT_EQ(window->width(), width);
      EXPECT_EVENTUALLY_EQ(formFaults(), "");
      EXPECT_EVENTUALLY_EQ(store->state().mobileMode, false);
      EXPECT_EQ(windowSidewaysScrolling(window.get()), "");
      EXPECT_EQ(screens::textFitProblems(window.get()), "");
    }
  }
}

// One resize each way and a drag in 40 px steps, from every page and editor: each width
// lands in the form it says, in both directions.
TEST_F(ShellForm, EveryWayThroughTheWidthsLandsInTheFormTheWidthSays) {
  openLongShop(1280);
  std::vector<int> drag;
  for (int w = 1280; w >= 480; w -= 40) drag.push_back(w);
  for (int w = 520; w <= 1280; w += 40) drag.push_back(w);
  for (const ShellStop& stop : kShellStops) {
    SCOPED_TRACE(stop.name);
    go(stop);
    for (const int width : {480, 1280, 480}) {
      SCOPED_TRACE(width);
      window->resize(width, 800);
      EXPECT_EQ(window->width(), width);
      QApplication::processEvents();
      EXPECT_EVENTUALLY_EQ(formFaults(), "");
      EXPECT_EVENTUALLY_EQ(store->state().mobileMode, width < kMobileWidth);
    }
    for (const int width : drag) {
      SCOPED_TRACE(width);
      window->resize(width, 800);
      QTest::qWait(2);
      EXPECT_EQ(window->width(), width);
      EXPECT_EVENTUALLY_EQ(formFaults(), "");
    }
    EXPECT_EVENTUALLY_EQ(store->state().mobileMode, false);
    EXPECT_EVENTUALLY_EQ(sideBarFaults(home), inEditor ? "no side bar" : "");
  }
}

// The window stops at 480 px, where every page and editor shows whole in its phone layout.
TEST_F(ShellForm, TheWindowStopsWhereEveryPageShowsWhole) {
  openLongShop(1280);
  window->resize(320, 800);
  EXPECT_EQ(window->width(), kLeastWindowWidth);
  EXPECT_EQ(window->minimumWidth(), kLeastWindowWidth);
  for (const ShellStop& stop : kShellStops) {
    SCOPED_TRACE(stop.name);
    go(stop);
    window->resize(300, 800);
    QApplication::processEvents();
    EXPECT_EQ(window->width(), kLeastWindowWidth);
    EXPECT_EVENTUALLY_EQ(formFaults(), "");
    EXPECT_EQ(windowSidewaysScrolling(window.get()), "");
    EXPECT_EQ(screens::textFitProblems(window.get()), "");
    EXPECT_EQ(partsOutside(), "");
  }
}

}  // namespace
}  // namespace korvanto::test
