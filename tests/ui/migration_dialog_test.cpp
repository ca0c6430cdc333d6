// The migration dialog over the real migration function and statistics recalculation
// of a provisioned shop; the 5 s polls run on a manual scheduler.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <condition_variable>
#include <mutex>

#include "components/buttons.h"
#include "components/custom_dialog.h"
#include "components/theme.h"
#include "features/authentication/blocs/store/store_bloc.h"
#include "features/home/dialogs/migration_dialog.h"
#include "functions/migration_function.h"
#include "functions/shop_fixture.h"
#include "packages/customer_repository/entities/customer_entity.h"
#include "packages/statistics_repository/appwrite_statistics_repository.h"
#include "packages/store_repository/appwrite_store_repository.h"
#include "platform/bloc/scheduler.h"
#include "ui/ui_fixture.h"

namespace korvanto::test {
namespace {

// Runs the migration dialog against a provisioned shop and follows it through its bloc, which the
// test and the dialog share. open() builds the bloc, records its status texts and shows the
// dialog; start() clicks the button; runToEnd() then moves the manual clock until the bloc stops
// running. The migration function works on a thread of its own in real time, while the waits
// between polls pass only when the scheduler is advanced. The tests compare the recorded texts,
// the final state, the dialog's widgets and the shop document.
class MigrationRun : public ShopTest {
 protected:
  // The bloc keeps a pointer to this, so it is declared first and destroyed after the bloc.
  ManualScheduler scheduler;
  std::unique_ptr<QWidget> window;
  std::shared_ptr<MigrationBloc> bloc;
  // Turns null when the dialog is deleted, so TearDown can tell whether a test has already got rid
  // of it.
  QPointer<QWidget> dialog;
  // Stays empty until the dialog reports its closing, which keeps "not closed" apart from "closed
  // with false".
  std::optional<bool> result;
  // Guards texts, which the listener fills while a test may read or clear it.
  std::mutex textsMutex;
  std::vector<std::string> texts;  // every status text shown, in order

  void SetUp() override {
    ShopTest::SetUp();
    applyTheme(*qApp, Theme::make(ThemeMode::light));
    window = std::make_unique<QWidget>();
    window->resize(1100, 800);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
  // Dialog and bloc end before the window goes, and the posted deletions run before the shop is
  // taken down, so nothing still uses the shop afterwards.
  void TearDown() override {
    if (dialog) dialog->close();
    if (bloc) bloc->close();
    window.reset();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    ShopTest::TearDown();
  }

  // The client decides the rights of the run: user is signed in, guest() is not. The listener is
  // attached before the dialog appears, so no text of the run is missed.
  void open(std::shared_ptr<backend::EmbeddedBackend> client, MigrationOptions options = {}) {
    bloc = std::make_shared<MigrationBloc>(client,
                                           std::make_shared<AppwriteStatisticsRepository>(client),
                                           options, BlocOptions{.scheduler = &scheduler});
    bloc->listen([this](const MigrationState& s) {
      std::lock_guard lock(textsMutex);
      // A new state often changes something other than the text; only a text that differs from the
      // last one is added.
      if (texts.empty() || texts.back() != s.statusText) texts.push_back(s.statusText);
    });
    dialog = showMigrationDialog(window.get(), {.client = client, .bloc = bloc},
                                 [this](bool value) { result = value; });
    ASSERT_TRUE(waitFor([&] { return dialog->isVisible(); }));
  }

  ContainerIconButton* startButton() {
    return find<ContainerIconButton>(dialog, "migration.start");
  }
  void start() { QTest::mouseClick(startButton(), Qt::LeftButton); }

  // Moves the polls on until the run has ended.
  bool runToEnd(int rounds = 400) {
    // Each round gives the execution 5 ms of real time and the polls 5 s of manual time. The limit
    // on rounds turns a run that hangs into a false result instead of an endless loop.
    for (int i = 0; i < rounds; ++i) {
      bloc->waitUntilIdle();
      if (!bloc->state().running) break;
      QTest::qWait(5);  // the execution runs on its own thread
      scheduler.advance(std::chrono::milliseconds(5000));
    }
    bloc->waitUntilIdle();
    QApplication::processEvents();
    return !bloc->state().running;
  }

  // Returns a copy, so the caller can search or change it without holding the lock.
  std::vector<std::string> shownTexts() {
    std::lock_guard lock(textsMutex);
    return texts;
  }

  // The entity's JSON gets the shop's ID added before it is stored; the server assigns the
  // document ID, which is returned.
  std::string addCustomer(const std::string& number) {
    CustomerEntity c;
    c.number = number;
    c.firstName = "Kunde";
    c.lastName = number;
    c.category = "Kunde";
    Json data = c.toJson();
    data["storeID"] = storeId;
    return server->createDocument(shopDb, ids::customers, "unique()", data, std::nullopt)
        .at("$id")
        .get<std::string>();
  }

  // A device as an old version wrote it: without the model it cannot be read.
  std::string addOldDevice() {
    return server
        ->createDocument(
            shopDb, ids::devices, "unique()",
            Json{{"group", "Smartphone"}, {"manufacturer", "Fairfon"}, {"storeID", storeId}},
            std::nullopt)
        .at("$id")
        .get<std::string>();
  }

  // A shop document without the flag counts as not migrated.
  bool twoReady() { return storeDocument().value("2Ready", false); }
};

TEST_F(MigrationRun, AllCategoriesInOrderThenStatisticsThenTheShopIsMarked) {
  publishShop({{"2Ready", false}});  // records of an older version
  addCustomer("23001");
  addCustomer("23002");
  // The home header reads the flag from the shop state, which follows the document.
  auto store = std::make_shared<StoreBloc>(std::make_shared<AppwriteStatisticsRepository>(user),
                                           std::make_shared<AppwriteStoreRepository>(user));
  // Loaded before the run, so the flag seen at the end must have arrived as an update and not with
  // the first read.
  store->add(GetStore{});
  ASSERT_TRUE(waitFor([&] { return store->state().store.has_value(); }));
  EXPECT_FALSE(store->state().store->twoReady);

  open(user);
  EXPECT_FALSE(dialog->findChild<QWidget*>("migration.progress")->isVisible());
  start();
  EXPECT_EVENTUALLY_EQ(dialog->findChild<QWidget*>("migration.progress")->isVisible(), true);
  EXPECT_FALSE(startButton()->isActive());  // one run at a time
  ASSERT_TRUE(runToEnd());

  const MigrationState s = bloc->state();
  EXPECT_TRUE(s.finished);
  EXPECT_FALSE(s.failed);
  std::vector<std::string> expected;
  for (const char* c : {"Aufträgen", "Fußzeilen", "Teilen", "Geräten", "Rechnungen",
                        "Partneranbindungen", "Lagerfächern", "Wartungen", "Kunden"})
    expected.push_back(std::string("Migrieren von ") + c + "...");
  expected.push_back("Berechnung von Statistiken...");
  auto shown = shownTexts();
  // Empty texts belong to states without a message. They are removed from this copy only, which
  // matters for the count further down.
  shown.erase(std::remove(shown.begin(), shown.end(), ""), shown.end());
  EXPECT_EQ(shown, expected);
  // The two customers added above; -1 would mean that the field is missing.
  EXPECT_EQ(storeDocument().value("customerCount", -1), 2);  // recalculated
  EXPECT_TRUE(twoReady());

  EXPECT_EVENTUALLY_EQ(dialog->findChild<QWidget*>("migration.success")->isVisible(), true);
  EXPECT_EQ(text(dialog, "migration.success"), "Erfolgreich");
  EXPECT_FALSE(startButton()->isActive());  // finished is final
  start();
  bloc->waitUntilIdle();
  // Nine categories and the statistics make ten texts, plus the one empty text still in the
  // recording: 11. A second run would add more.
  EXPECT_EQ(shownTexts().size(), expected.size() + 1);  // nothing started again

  // The banner's flag arrives through the shop's realtime updates.
  EXPECT_EVENTUALLY_EQ(store->state().store && store->state().store->twoReady, true);
  store->close();

  QTest::mouseClick(find<QAbstractButton>(dialog, "migration.close"), Qt::LeftButton);
  // The dialog reports false on closing even after a successful run.
  EXPECT_EVENTUALLY_EQ(result, std::optional<bool>(false));
}

TEST_F(MigrationRun, AFailureAtTheDevicesStopsTheRunAndAllowsAnother) {
  // Devices are the fourth category, so three others run before the failure.
  const std::string device = addOldDevice();
  open(user);
  start();
  ASSERT_TRUE(runToEnd());

  const MigrationState s = bloc->state();
  EXPECT_TRUE(s.failed);
  EXPECT_FALSE(s.finished);
  const std::string head = "Migrieren von Geräten fehlgeschlagen:\n";
  // rfind with position 0 looks only at the start of the text, so this checks a prefix.
  EXPECT_EQ(s.statusText.rfind(head, 0), 0u) << s.statusText;
  EXPECT_NE(s.statusText.find("1 Dokument kann nicht gelesen werden"), std::string::npos)
      << s.statusText;
  EXPECT_NE(s.statusText.find(device), std::string::npos);
  auto shown = shownTexts();
  // Invoices follow the devices directly; neither they nor the statistics may begin after the
  // failure.
  EXPECT_EQ(std::count(shown.begin(), shown.end(), "Migrieren von Rechnungen..."), 0);
  EXPECT_EQ(std::count(shown.begin(), shown.end(), "Berechnung von Statistiken..."), 0);
  EXPECT_FALSE(twoReady());

  EXPECT_EVENTUALLY_EQ(dialog->findChild<QWidget*>("migration.error")->isVisible(), true);
  EXPECT_EQ(text(dialog, "migration.error").toStdString(), s.statusText);
  EXPECT_TRUE(startButton()->isActive());  // available for another run

  // Repaired, a new run starts again with the first category and gets through.
  server->updateDocument(shopDb, ids::devices, device, Json{{"modell", "F5"}}, std::nullopt);
  {
    // Cleared so that the texts checked below come from the second run alone.
    std::lock_guard lock(textsMutex);
    texts.clear();
  }
  start();
  ASSERT_TRUE(runToEnd());
  EXPECT_TRUE(bloc->state().finished);
  ASSERT_FALSE(shownTexts().empty());
  const auto again = shownTexts();
  // The first category's text shows that the run began again from the start and did not resume at
  // the devices.
  EXPECT_NE(std::find(again.begin(), again.end(), "Migrieren von Aufträgen..."), again.end());
  EXPECT_TRUE(twoReady());
}

TEST_F(MigrationRun, AFailedStartEndsTheRunWithItsText) {
  open(guest());  // no session: the server refuses the execution
  start();
  ASSERT_TRUE(runToEnd());
  const MigrationState s = bloc->state();
  EXPECT_FALSE(s.running);
  EXPECT_TRUE(s.failed);
  EXPECT_EQ(s.statusText.rfind("Migrieren von Aufträgen fehlgeschlagen:\nDie Migration konnte "
                               "nicht gestartet werden (",
                               0),
            0u)
      << s.statusText;
  EXPECT_EQ(scheduler.pending(), 0u);  // nothing left polling
  EXPECT_EVENTUALLY_EQ(startButton()->isActive(), true);
}

TEST_F(MigrationRun, ClosingTheDialogStopsTheRemainingCategories) {
  open(user);
  start();
  // One pending poll means the first execution was started and the run is now waiting, the moment
  // at which closing has to cancel something.
  ASSERT_TRUE(waitFor([&] { return scheduler.pending() == 1; }));  // the first poll waits
  QTest::mouseClick(find<QAbstractButton>(dialog, "migration.close"), Qt::LeftButton);
  EXPECT_EVENTUALLY_EQ(result, std::optional<bool>(false));
  EXPECT_TRUE(bloc->isClosed());
  EXPECT_EQ(scheduler.pending(), 0u);
  // 60 s would be time for twelve polls. The text must still name the first category, so no later
  // one was started.
  scheduler.advance(std::chrono::milliseconds(60000));
  bloc->waitUntilIdle();
  EXPECT_EQ(bloc->state().statusText, "Migrieren von Aufträgen...");
  EXPECT_FALSE(twoReady());
}

TEST_F(MigrationRun, AClickBesideTheDialogDoesNotCloseIt) {
  open(user);
  // A point in the corner of the 1100 x 800 window, away from the dialog.
  QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(5, 5));
  // Gives a wrongly triggered close time to take effect before the check.
  QTest::qWait(50);
  EXPECT_TRUE(dialog && dialog->isVisible());
  EXPECT_FALSE(result);
}

// A server whose execution never finishes: the run gives up after its polls.
TEST_F(MigrationRun, AnExecutionThatNeverEndsRunsIntoTheTimeLimit) {
  // Shared by the test and the registered function, because the held execution may still use it
  // after the test body has returned.
  struct Hold {
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
  };
  auto hold = std::make_shared<Hold>();
  // Whatever happens below, the real function comes back and the held run ends.
  struct Restore {
    std::shared_ptr<Hold> hold;
    // The real function is registered first, so no later call meets the holding one. The flag is
    // set under the lock, so a waiter cannot miss it between its check and its sleep.
    ~Restore() {
      registerMigrationFunction();
      {
        std::lock_guard lock(hold->m);
        hold->release = true;
      }
      hold->cv.notify_all();
    }
  } restore{hold};
  backend::FunctionRegistry::instance().add(kMigrationFunctionId,
                                            [hold](const backend::FunctionCall&) {
                                              std::unique_lock lock(hold->m);
                                              // The condition covers a release that came before
                                              // the wait as well as a wake-up without cause.
                                              hold->cv.wait(lock, [&] { return hold->release; });
                                              return std::string(R"({"stderr": ""})");
                                            });
  // Three polls of 5 s each give the 15 seconds named in the message.
  open(user, MigrationOptions{.maxPolls = 3});
  start();
  // Ten rounds are more than the three polls need; a run that ignored its limit would still be
  // running and fail here.
  ASSERT_TRUE(runToEnd(10));
  const MigrationState s = bloc->state();
  EXPECT_TRUE(s.failed);
  EXPECT_EQ(s.statusText,
            "Migrieren von Aufträgen fehlgeschlagen:\nDie Migration wurde nach 15 Sekunden nicht "
            "fertig.");
  EXPECT_EQ(scheduler.pending(), 0u);
}

}  // namespace
}  // namespace korvanto::test
