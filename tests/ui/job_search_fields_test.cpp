// The job form's suggestion fields over the real editor container on a provisioned
// shop: what typing, choosing and leaving them does to the editor's state, the fault
// chips and prices, the repair-price cell and the buttons beside the fields.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <condition_variable>

#include "components/buttons.h"
#include "components/price_box.h"
#include "components/text_field.h"
#include "core/logger.h"
#include "features/jobs/screens/job_editor/job_search_fields.h"
#include "packages/customer_repository/appwrite_customer_repository.h"
#include "packages/device_repository/appwrite_device_repository.h"
#include "support/test_env.h"
#include "ui/add_job_bloc_fixture.h"
#include "ui/ui_fixture.h"

namespace korvanto::test {
namespace {

using namespace std::chrono_literals;

// The real device search, held back for one text until released.
class JobSearchGatedDevices : public AppwriteDeviceRepository {
 public:
  using AppwriteDeviceRepository::AppwriteDeviceRepository;
  PagedResult<Device> queryDevices(const std::string& text, long long offset) override {
    {
      std::unique_lock lock(mutex);
      if (!hold.empty() && text == hold) {
        held = true;
        released.wait(lock, [&] { return hold.empty(); });
      }
    }
    return AppwriteDeviceRepository::queryDevices(text, offset);
  }
  void release() {
    std::lock_guard lock(mutex);
    hold.clear();
    released.notify_all();
  }
  bool isHeld() {
    std::lock_guard lock(mutex);
    return held;
  }
  std::mutex mutex;
  std::condition_variable released;
  std::string hold;
  bool held = false;
};

class JobSearchFieldsTest : public AddJobEditor {
 protected:
  std::unique_ptr<QWidget> window;
  std::unique_ptr<JobSearchFields> fields;
  QLineEdit* other = nullptr;
  AddJobState rendered;
  QString limit;

  void TearDown() override {
    fields.reset();
    window.reset();
    CustomTextField::waitForSuggestions();
    AddJobEditor::TearDown();
  }

  void show(JobEditorContext context = {}) {
    applyTheme(*qApp, Theme::make(ThemeMode::light));
    window = std::make_unique<QWidget>();
    context.bloc = bloc;
    context.store = store;
    context.user = me;
    context.workers = workers;
    fields = std::make_unique<JobSearchFields>(context, window.get());
    fields->approvalLimit = [this] { return limit; };
    auto* column = new QVBoxLayout(window.get());
    for (QWidget* w : std::vector<QWidget*>{
             fields->customer(), fields->status(), fields->storagePlace(), fields->device(),
             fields->condition(), fields->errorsRow(), fields->process()})
      column->addWidget(w);
    other = new QLineEdit(window.get());
    column->addWidget(other);
    bloc->bind(window.get(), [this](const AddJobState& s) {
      rendered = s;
      fields->render(s);
    });
    window->resize(900, 1000);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }

  // The container is idle and its last state is on the screen.
  void sync() {
    bloc->waitUntilIdle();
    ASSERT_TRUE(waitFor([&] { return rendered == bloc->state(); }));
  }
  // The lookup answered and its list drawn.
  void settle(CustomTextField* f) {
    ASSERT_TRUE(waitFor([&] { return !f->suggestionsPending(); }));
    settled([&] { return std::pair(f->suggestionsShown(), f->rowCount()); });
  }
  void focus(CustomTextField* f) {
    f->editor()->setFocus(Qt::TabFocusReason);
    settle(f);
  }
  void type(CustomTextField* f, const QString& text) {
    QTest::keyClicks(f->input(), text);
    settle(f);
  }
  void key(CustomTextField* f, Qt::Key k) { QTest::keyClick(f->input(), k); }
  QStringList rows(CustomTextField* f) {
    QStringList out;
    const QString name = f->input()->objectName();
    for (int i = 0; i < f->rowCount(); ++i)
      if (auto* row = window->findChild<QWidget*>(name + ".suggestion" + QString::number(i)))
        if (auto* label = row->findChild<QLabel*>()) out << label->property("fullText").toString();
    return out;
  }
  template <class W = QWidget>
  W* control(const QString& name) {
    return find<W>(window.get(), name);
  }
  // The price box of a fault row or chip (found by name: it has no meta-object of its own).
  static PriceBox* priceIn(QWidget* w) {
    return static_cast<PriceBox*>(w->findChild<QWidget*>("job.fehler.price"));
  }
  Error fault(const std::string& name) {
    Error e;
    e.name = name;
    return repos.error->createError(e);
  }
};

TEST_F(JobSearchFieldsTest, TypingClearsTheChoiceAndLeavingTakesTheMatchOrEmpties) {
  openNewJob();
  show();
  sync();
  auto* customerField = fields->customer();
  EXPECT_EQ(customerField->text(), QString::fromStdString(customer.toString()));
  EXPECT_TRUE(control("job.kunde.selected")->isVisible());
  EXPECT_EQ(control("job.kunde.selected")->toolTip(), "Es ist ein\nKunde ausgewählt");
  EXPECT_EQ(fields->storagePlace()->text(), "A1");
  // A new job: nothing to notify about, no parts yet; the customer can be edited.
  EXPECT_FALSE(control("job.status.notify")->isVisible());
  EXPECT_FALSE(control("job.verwendeteTeile")->isVisible());
  EXPECT_TRUE(control("job.kunde.edit")->isVisible());

  // One letter: the customer is gone from the state, the text stays with the letter.
  focus(customerField);
  key(customerField, Qt::Key_End);
  type(customerField, "x");
  sync();
  EXPECT_FALSE(bloc->state().customer);
  EXPECT_EQ(customerField->text(), QString::fromStdString(customer.toString()) + "x");
  EXPECT_FALSE(control("job.kunde.selected")->isVisible());
  EXPECT_FALSE(control("job.kunde.edit")->isVisible());

  // Typing clears the storage place; what was typed stays in the input.
  focus(fields->storagePlace());
  type(fields->storagePlace(), "A");
  sync();
  EXPECT_FALSE(bloc->state().storagePlace);
  EXPECT_EQ(fields->storagePlace()->text(), "A");
  EXPECT_FALSE(control("job.lagerfach.selected")->isVisible());

  // Leaving with a text that matches nothing: the device input is emptied ...
  focus(fields->device());
  type(fields->device(), "zzz");
  key(fields->device(), Qt::Key_Tab);
  sync();
  EXPECT_FALSE(bloc->state().device);
  EXPECT_EQ(fields->device()->text(), "");
  // ... the status keeps the typed text (typing already cleared the status).
  focus(fields->status());
  type(fields->status(), "zzz");
  key(fields->status(), Qt::Key_Tab);
  sync();
  EXPECT_FALSE(bloc->state().statusElement);
  EXPECT_EQ(fields->status()->text(), "zzz");
}

TEST_F(JobSearchFieldsTest, TabThroughAnUntouchedOptionalFieldTakesNothing) {
  Condition c;
  c.name = "Kratzer am Display";
  repos.condition->createCondition(c);
  openNewJob();
  show();
  sync();

  // The list offers the condition, highlighted is none: nothing was typed or chosen.
  focus(fields->condition());
  EXPECT_EQ(rows(fields->condition()).value(0), "Kratzer am Display");
  EXPECT_EQ(fields->condition()->highlightedRow(), -1);
  key(fields->condition(), Qt::Key_Tab);
  sync();
  EXPECT_FALSE(bloc->state().condition);
  EXPECT_EQ(fields->condition()->text(), "");

  // Typed text is still taken on the way out.
  focus(fields->condition());
  type(fields->condition(), "kratz");
  key(fields->condition(), Qt::Key_Tab);
  sync();
  ASSERT_TRUE(bloc->state().condition);
  EXPECT_EQ(bloc->state().condition->name, "Kratzer am Display");
}

// Leaving a field takes the highlighted match only when something was typed: a field
// emptied, or one whose list Escape dismissed, is left with no choice at all, not with
// the first record of the catalogue.
TEST_F(JobSearchFieldsTest, EmptiedOrEscapedFieldsChooseNoneTypedOnesTheFirstMatch) {
  // Records that would lead the unfiltered lists.
  Device d;
  d.group = "Smartphone";
  d.manufacturer = "Apple";
  d.modell = "iPhone 12";
  repos.device->createDevice(d);
  Condition scratch;
  scratch.name = "Kratzer";
  scratch = repos.condition->createCondition(scratch);
  Process pickUp;
  pickUp.name = "Abholung";
  repos.process->createProcess(pickUp);
  place(3, "A2", {"Smartphone"});

  using Chosen = std::function<std::optional<std::string>(const AddJobState&)>;
  const auto id = [](const auto& v) { return v ? std::optional(v->id) : std::nullopt; };
  struct Case {
    const char* name;
    std::function<CustomTextField*()> field;
    QString typed;
    std::string match;  // the id the typed letters take
    Chosen chosen;
  };
  const Case cases[] = {
      {"Kunde", [&] { return fields->customer(); }, "kunde", customer.id,
       [&](const AddJobState& s) { return id(s.customer); }},
      {"Status", [&] { return fields->status(); }, "abhol", ready.id,
       [&](const AddJobState& s) { return id(s.statusElement); }},
      {"Lagerfach", [&] { return fields->storagePlace(); }, "A1", phonePlace.id,
       [&](const AddJobState& s) { return id(s.storagePlace); }},
      {"Gerät", [&] { return fields->device(); }, "acme", phone.id,
       [&](const AddJobState& s) { return id(s.device); }},
      {"Zustand", [&] { return fields->condition(); }, "kratz", scratch.id,
       [&](const AddJobState& s) { return id(s.condition); }},
      {"Auftragsabwicklung", [&] { return fields->process(); }, "repa", mainProcess.id,
       [&](const AddJobState& s) { return id(s.process); }},
  };
  enum class Way { emptied, escaped, typed };
  for (const Case& c : cases) {
    for (const Way way : {Way::emptied, Way::escaped, Way::typed}) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(static_cast<int>(way)));
      openNewJob();
      bloc->add(ChangeData{.statusElement = accepted, .storagePlace = phonePlace,
                           .condition = scratch});
      show();
      sync();
      CustomTextField* f = c.field();
      ASSERT_TRUE(c.chosen(bloc->state()));
      focus(f);
      if (way == Way::emptied) {
        key(f, Qt::Key_Backspace);  // the whole text was selected on the way in
        settle(f);
        EXPECT_TRUE(f->suggestionsShown());  // every record is offered, none highlighted
        EXPECT_EQ(f->highlightedRow(), -1);
      } else {
        type(f, c.typed);
        if (way == Way::escaped) {
          ASSERT_TRUE(f->suggestionsShown());
          key(f, Qt::Key_Escape);
          EXPECT_FALSE(f->suggestionsShown());
        }
      }
      key(f, Qt::Key_Tab);
      sync();
      if (way == Way::typed) {
        EXPECT_EQ(c.chosen(bloc->state()), c.match);
        EXPECT_FALSE(f->text().isEmpty());
      } else {
        EXPECT_EQ(c.chosen(bloc->state()), std::nullopt);
        // Customer and device, which the field can create, are emptied with their
        // choice; the choices made in the settings keep what was typed in view.
        if (way == Way::emptied || f == fields->customer() || f == fields->device())
          EXPECT_EQ(f->text(), "");
        else
          EXPECT_EQ(f->text(), c.typed);
      }
    }
  }
}

TEST_F(JobSearchFieldsTest, ChoosingMovesOnAndTabKeepsOrTakesTheFirstMatch) {
  Condition c;
  c.name = "Kratzer";
  repos.condition->createCondition(c);
  c.name = "Displaybruch";
  repos.condition->createCondition(c);
  openNewJob();
  show();
  sync();

  focus(fields->condition());
  type(fields->condition(), "disp");
  EXPECT_EQ(rows(fields->condition()), QStringList({"Displaybruch", "Kein Zustand"}));
  key(fields->condition(), Qt::Key_Return);
  sync();
  ASSERT_TRUE(bloc->state().condition);
  EXPECT_EQ(bloc->state().condition->name, "Displaybruch");
  EXPECT_EQ(fields->condition()->text(), "Displaybruch");
  // The pick closed the list and went on to the next field.
  EXPECT_FALSE(fields->condition()->suggestionsShown());
  EXPECT_TRUE(fields->errors()->editor()->hasFocus());

  // Tab through a chosen field: the choice, listed first, stays.
  focus(fields->process());
  EXPECT_EQ(rows(fields->process()).value(0), "Reparatur");
  key(fields->process(), Qt::Key_Tab);
  sync();
  ASSERT_TRUE(bloc->state().process);
  EXPECT_EQ(bloc->state().process->id, mainProcess.id);
  EXPECT_EQ(fields->process()->text(), "Reparatur");

  // A few letters and Tab: the first match is taken.
  focus(fields->status());
  type(fields->status(), "abhol");
  key(fields->status(), Qt::Key_Tab);
  sync();
  ASSERT_TRUE(bloc->state().statusElement);
  EXPECT_EQ(bloc->state().statusElement->id, ready.id);
  EXPECT_EQ(fields->status()->text(), "Abholbereit");

  // Text that matches nothing highlights no row: Enter keeps it; the none row, moved
  // to, clears the choice.
  focus(fields->condition());
  type(fields->condition(), "kein-treffer");
  ASSERT_EQ(rows(fields->condition()), QStringList({"Kein Zustand"}));
  key(fields->condition(), Qt::Key_Return);
  EXPECT_EQ(fields->condition()->text(), "kein-treffer");
  EXPECT_TRUE(fields->condition()->error().startsWith("Kein Zustand „kein-treffer“ gefunden."));
  key(fields->condition(), Qt::Key_Down);
  key(fields->condition(), Qt::Key_Return);
  sync();
  EXPECT_FALSE(bloc->state().condition);
  EXPECT_EQ(fields->condition()->text(), "");
}

TEST_F(JobSearchFieldsTest, FaultChipsToggleAndCarryTheDevicesPrices) {
  const Error display = fault("Display");
  const Error battery = fault("Akku");
  Device d;
  d.group = "Smartphone";
  d.manufacturer = "Acme";
  d.modell = "Two";
  d.errorPrices = std::vector<ErrorPrice>{{display.id, 89.9, true}, {battery.id, 0.0, true}};
  const Device priced = repos.device->createDevice(d);
  openNewJob();
  bloc->add(ChangeData{.createdDevice = priced});
  show();
  sync();
  auto* errors = fields->errors();

  focus(errors);
  type(errors, "disp");
  // The row offers the fault with its price.
  auto* row = control("job.fehler.suggestion0");
  ASSERT_NE(row, nullptr);
  auto* rowPrice = priceIn(row);
  ASSERT_NE(rowPrice, nullptr);
  EXPECT_EQ(row->findChild<QWidget*>("job.fehler.chosen"), nullptr);
  EXPECT_EQ(rowPrice->text(), "89,90 €");
  key(errors, Qt::Key_Return);
  sync();
  EXPECT_EQ(bloc->state().errors, std::vector<Error>{display});
  EXPECT_EQ(errors->text(), "");
  // A fault is a pick as any other: the focus goes on, the list opens again on typing.
  EXPECT_FALSE(errors->editor()->hasFocus());
  EXPECT_FALSE(errors->suggestionsShown());
  focus(errors);
  EXPECT_FALSE(errors->suggestionsShown());
  // No price of its own: the cell sums the device's prices.
  EXPECT_EQ(text(window.get(), "job.reparaturpreis.text"), "89,90 €");

  type(errors, "akku");
  key(errors, Qt::Key_Return);
  sync();
  ASSERT_EQ(errors->chips().size(), 2u);
  auto* first = control("job.fehler.chip0");
  auto* second = control("job.fehler.chip1");
  ASSERT_TRUE(first && second);
  ASSERT_NE(priceIn(first), nullptr);
  EXPECT_EQ(priceIn(first)->text(), "89,90 €");
  EXPECT_EQ(priceIn(second), nullptr);  // a price of 0 shows no box

  // A chosen fault is marked in the list; choosing it again removes it, and so does a
  // click on its chip.
  focus(errors);
  type(errors, "display");
  auto* chosenRow = control("job.fehler.suggestion0");
  ASSERT_NE(chosenRow, nullptr);
  EXPECT_NE(chosenRow->findChild<QWidget*>("job.fehler.chosen"), nullptr);
  ASSERT_NE(priceIn(chosenRow), nullptr);
  EXPECT_EQ(priceIn(chosenRow)->text(), "89,90 €");
  key(errors, Qt::Key_Return);
  sync();
  EXPECT_EQ(bloc->state().errors, std::vector<Error>{battery});
  QTest::mouseClick(control("job.fehler.chip0"), Qt::LeftButton);
  sync();
  EXPECT_TRUE(bloc->state().errors.empty());
  EXPECT_TRUE(errors->chips().empty());

  // Leaving the faults field only empties its input.
  focus(errors);
  type(errors, "akk");
  key(errors, Qt::Key_Tab);
  sync();
  EXPECT_TRUE(bloc->state().errors.empty());
  EXPECT_EQ(errors->text(), "");
}

TEST_F(JobSearchFieldsTest, RepairPriceCellComparesWithTheApprovalLimitAndAsksForASave) {
  openExisting(storedJob(accepted));
  show();
  sync();
  const QString head =
      "Preis der Reparatur. (Klicken um zu bearbeiten)\nPreis wird auf dem Auftrag und online "
      "angezeigt\n\n";
  struct Case {
    double price;
    QString limit;
    QVariant fill;
    QString text, tooltipEnd;
  };
  const QColor red = currentTheme().danger;
  const QColor green(0x4C, 0xAF, 0x50);
  const Case cases[] = {
      {0, "", QVariant(), "0,00 €", ""},
      // Without a limit (none typed, or none that reads) there is nothing to be over.
      {120, "", QVariant(), "120,00 €", ""},
      {120, "120,00", green, "120,00 €", "Der aktuelle Preis ist unter der Freigabe"},
      {120, "119.99", red, "120,00 €", "Der aktuelle Preis ist höher als die Freigabe"},
      {120, "viel", QVariant(), "120,00 €", ""},
      {49.5, "50", green, "49,50 €", "Der aktuelle Preis ist unter der Freigabe"},
  };
  // The phone has no prices: with a fault chosen and no price typed, a line says where
  // prices are entered; a typed price or a priced fault hides it.
  auto* hint = control<QLabel>("job.reparaturpreis.hinweis");
  ASSERT_NE(hint, nullptr);
  EXPECT_FALSE(hint->isVisible());  // no fault yet
  Error battery;
  battery.id = "f-akku";
  battery.name = "Akku schwach";
  bloc->add(ChangeData{.jobSum = clear});
  bloc->add(AddErrorToList{battery});
  sync();
  fields->refreshRepairPrice();
  EXPECT_TRUE(hint->isVisible());
  EXPECT_TRUE(hint->text().contains(QStringLiteral("Gerätedatenbank → Gerät → Reparaturpreise")));
  // One fault is "dieser Fehler", several are "diese Fehler".
  EXPECT_TRUE(hint->text().startsWith(QStringLiteral("Für diesen Fehler ist")))
      << hint->text().toStdString();
  Error display;
  display.id = "f-display";
  display.name = "Display gebrochen";
  bloc->add(AddErrorToList{display});
  sync();
  fields->refreshRepairPrice();
  EXPECT_TRUE(hint->text().startsWith(QStringLiteral("Für diese Fehler ist")))
      << hint->text().toStdString();
  ASSERT_TRUE(bloc->state().device);
  Device priced = *bloc->state().device;
  priced.errorPrices = std::vector<ErrorPrice>{{battery.id, 39.0, true}};
  bloc->add(ChangeData{.createdDevice = priced});
  sync();
  fields->refreshRepairPrice();
  EXPECT_EQ(text(window.get(), "job.reparaturpreis.text"), "39,00 €");
  EXPECT_FALSE(hint->isVisible());
  bloc->add(ChangeData{.createdDevice = phone});
  bloc->add(ChangeData{.jobSum = 79.0});
  sync();
  fields->refreshRepairPrice();
  EXPECT_FALSE(hint->isVisible());

  for (const Case& c : cases) {
    SCOPED_TRACE(c.price);
    SCOPED_TRACE(c.limit.toStdString());
    limit = c.limit;
    bloc->add(ChangeData{.jobSum = c.price});
    sync();
    fields->refreshRepairPrice();
    auto* cell = control("job.reparaturpreis");
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->property("fill"), c.fill);
    EXPECT_EQ(text(window.get(), "job.reparaturpreis.text"), c.text);
    EXPECT_EQ(cell->toolTip(), head + c.tooltipEnd);
  }

  // The price set in its dialog; once it closes with the job there, the form is asked
  // to save.
  forgetSeen();
  QTest::mouseClick(control("job.reparaturpreis"), Qt::LeftButton);
  QDialog* dialog = nullptr;
  ASSERT_TRUE(waitFor([&] { return (dialog = window->findChild<QDialog*>("jobSumDialog")); }));
  auto* sum = dialog->findChild<CustomTextField*>("jobSumDialog.jobSumField");
  ASSERT_NE(sum, nullptr);
  sum->setText("95");
  QTest::mouseClick(dialog->findChild<QPushButton*>("jobSumDialog.adjust"), Qt::LeftButton);
  ASSERT_TRUE(eventually([&] { return scheduler.pending() == 1; }));
  scheduler.advance(500ms);
  EXPECT_TRUE(waitSeen(AddJobStatus::requestSave));
  EXPECT_EQ(bloc->state().jobSum, 95.0);
  sync();
  EXPECT_EQ(text(window.get(), "job.reparaturpreis.text"), "95,00 €");

  // The used parts: a dialog closed without an answer saves nothing.
  auto* parts = control<QPushButton>("job.verwendeteTeile");
  ASSERT_TRUE(parts && parts->isVisible());
  EXPECT_EQ(parts->toolTip(), "Verwendete Teile");
  forgetSeen();
  QTest::mouseClick(parts, Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return (dialog = window->findChild<QDialog*>("partDialog")); }));
  dialog->reject();
  ASSERT_TRUE(waitUntilHandled(bloc));
  EXPECT_EQ(scheduler.pending(), 0u);
  EXPECT_FALSE(wasSeen(AddJobStatus::requestSave));
}

TEST_F(JobSearchFieldsTest, NotifyOnlyForTheStoredStatusAndCustomerRoutes) {
  openExisting(storedJob(accepted));
  std::vector<std::optional<Customer>> routed;
  Customer created = Customer::empty();
  created.firstName = "Neu";
  created.lastName = "Kundin";
  created.category = "Kunde";
  created = repos.customer->createCustomer(created);
  show({.routeToCustomer = [&](QWidget*, std::optional<Customer> c,
                               std::function<void(std::optional<Customer>)> done) {
    routed.push_back(c);
    // Editing saves a new name; creating hands back the new customer.
    if (c)
      server->updateDocument(shopDb, ids::customers, c->id, Json{{"lastName", "Neumann"}},
                             std::nullopt);
    done(c ? std::nullopt : std::optional<Customer>(created));
  }});
  sync();

  auto* notify = control<ContainerIconButton>("job.status.notify");
  ASSERT_TRUE(notify && notify->isVisible());
  EXPECT_EQ(notify->text(), "Benachrichtigen");
  EXPECT_TRUE(notify->isActive());
  EXPECT_EQ(notify->toolTip(), "Benachrichtigen Sie den\nKunden über den aktuellen Status");

  // Another status, not saved: grey, and pressing it does nothing.
  focus(fields->status());
  type(fields->status(), "abhol");
  key(fields->status(), Qt::Key_Return);
  sync();
  EXPECT_FALSE(notify->isActive());
  EXPECT_EQ(notify->toolTip(),
            "Speichern Sie den Auftrag,\ndamit Sie den Kunden\nbenachrichtigen können");
  forgetSeen();
  QTest::mouseClick(notify, Qt::LeftButton);
  bloc->waitUntilIdle();
  {
    std::lock_guard lock(seenMutex);
    EXPECT_TRUE(seen.empty());
  }

  // "Bearbeiten": the chosen customer goes to the route and is read again afterwards.
  QTest::mouseClick(control("job.kunde.edit"), Qt::LeftButton);
  sync();
  ASSERT_EQ(routed.size(), 1u);
  ASSERT_TRUE(routed[0]);
  EXPECT_EQ(routed[0]->id, customer.id);
  ASSERT_TRUE(bloc->state().customer);
  EXPECT_EQ(bloc->state().customer->lastName, "Neumann");
  EXPECT_TRUE(fields->customer()->text().contains("Neumann"));

  // "Kunde erstellen": the customer that route created is chosen, the focus returns.
  focus(fields->customer());
  const int createRow = fields->customer()->rowCount() - 2;
  for (int i = 0; i <= createRow; ++i) key(fields->customer(), Qt::Key_Down);
  ASSERT_EQ(rows(fields->customer()).value(createRow), "Kunde erstellen");
  key(fields->customer(), Qt::Key_Return);
  sync();
  ASSERT_EQ(routed.size(), 2u);
  EXPECT_FALSE(routed[1]);
  ASSERT_TRUE(bloc->state().customer);
  EXPECT_EQ(bloc->state().customer->id, created.id);
  EXPECT_EQ(fields->customer()->text(), QString::fromStdString(created.toString()));
  EXPECT_TRUE(fields->customer()->editor()->hasFocus());
  // Without an e-mail address there is nobody to notify.
  EXPECT_FALSE(notify->isVisible());
}

TEST_F(JobSearchFieldsTest, CreateRowsTakeOnlyWhatTheirRouteSaved) {
  Device d;
  d.group = "Smartphone";
  d.manufacturer = "Acme";
  d.modell = "Neu";
  const Device newDevice = repos.device->createDevice(d);
  const Error newFault = fault("Lautsprecher");
  openNewJob();
  std::optional<Device> deviceAnswer;  // none: the route was left without saving
  int deviceRoutes = 0;
  show({.routeToDevice =
            [&](QWidget*, std::function<void(std::optional<Device>)> done) {
              ++deviceRoutes;
              done(deviceAnswer);
            },
        .routeToError = [&](QWidget*,
                            std::function<void(std::optional<Error>)> done) { done(newFault); }});
  sync();
  // Tabbed into afresh, the highlight walks down to the create row (typing would clear
  // the choice already). After a create the list opens again only on typing.
  auto chooseCreateRow = [&](CustomTextField* f, int rowsAfter, const QString& typed = {}) {
    other->setFocus(Qt::TabFocusReason);
    focus(f);
    EXPECT_EQ(f->suggestionsShown(), typed.isEmpty());
    if (!typed.isEmpty()) type(f, typed);
    const int createRow = f->rowCount() - 1 - rowsAfter;
    ASSERT_EQ(rows(f).value(createRow),
              f == fields->device() ? "Gerät erstellen" : "Fehler erstellen");
    for (int i = 0; i <= createRow; ++i) key(f, Qt::Key_Down);
    key(f, Qt::Key_Return);
    sync();
  };
  chooseCreateRow(fields->device(), 1);  // the none row follows
  EXPECT_EQ(deviceRoutes, 1);
  ASSERT_TRUE(bloc->state().device);  // still the phone the job had
  EXPECT_EQ(bloc->state().device->id, phone.id);
  EXPECT_TRUE(fields->device()->editor()->hasFocus());

  deviceAnswer = newDevice;
  chooseCreateRow(fields->device(), 1, "kein-treffer");
  ASSERT_TRUE(bloc->state().device);
  EXPECT_EQ(bloc->state().device->id, newDevice.id);
  EXPECT_EQ(fields->device()->text(), QString::fromStdString(newDevice.toString()));

  chooseCreateRow(fields->errors(), 0);
  EXPECT_EQ(bloc->state().errors, std::vector<Error>{newFault});
  EXPECT_EQ(fields->errors()->text(), "");
  EXPECT_TRUE(fields->errors()->editor()->hasFocus());
}

TEST_F(JobSearchFieldsTest, LeavingAFieldChangesNothingWhileTheCustomerSigns) {
  openNewJob();
  bloc->add(form());
  ASSERT_TRUE(waitSeen(AddJobStatus::awaitingSignature));
  show();
  sync();
  const AddJobState before = bloc->state();

  focus(fields->status());
  key(fields->status(), Qt::Key_Down);
  key(fields->status(), Qt::Key_Down);
  key(fields->status(), Qt::Key_Tab);
  focus(fields->device());
  key(fields->device(), Qt::Key_Down);
  key(fields->device(), Qt::Key_Down);  // the none row
  key(fields->device(), Qt::Key_Tab);
  sync();
  EXPECT_EQ(bloc->state(), before);
  EXPECT_EQ(fields->device()->text(), QString::fromStdString(phone.toString()));
}

TEST_F(JobSearchFieldsTest, StoragePlacesFollowTheDeviceGroupAndOnlyFreeOnesAreOffered) {
  StoragePlace held;
  held.index = 3;
  held.name = "A2";
  held.allowedGroups = {"Smartphone"};
  held.jobID = "ein-anderer-auftrag";
  repos.storagePlace->createStoragePlace(held);
  Device d;
  d.group = "Laptop";
  d.manufacturer = "Lumen";
  d.modell = "Book";
  const Device laptop = repos.device->createDevice(d);
  openNewJob();
  show();
  sync();

  focus(fields->storagePlace());
  EXPECT_EQ(rows(fields->storagePlace()), QStringList({"A1", "Kein Lagerfach"}));
  key(fields->storagePlace(), Qt::Key_Tab);

  // Another device group: the editor picks a place of that group, the list follows.
  focus(fields->device());
  type(fields->device(), "lumen");
  key(fields->device(), Qt::Key_Return);
  sync();
  ASSERT_TRUE(bloc->state().device);
  EXPECT_EQ(bloc->state().device->id, laptop.id);
  EXPECT_EQ(fields->storagePlace()->text(), "B1");
  focus(fields->storagePlace());
  EXPECT_EQ(rows(fields->storagePlace()), QStringList({"B1", "Kein Lagerfach"}));
  key(fields->storagePlace(), Qt::Key_Tab);

  // A chosen place further down the list leads it, and is listed once.
  const StoragePlace later = place(4, "B2", {"Laptop"});
  bloc->add(ChangeData{.storagePlace = later});
  sync();
  EXPECT_EQ(fields->storagePlace()->text(), "B2");
  focus(fields->storagePlace());
  EXPECT_EQ(rows(fields->storagePlace()), QStringList({"B2", "B1", "Kein Lagerfach"}));
}

TEST_F(JobSearchFieldsTest, ALateAnswerIsNeverTakenAndAFailingCustomerSearchIsLogged) {
  auto gated = std::make_shared<JobSearchGatedDevices>(client);
  repos.device = gated;
  Device d;
  d.group = "Tablet";
  d.manufacturer = "Alpha";
  d.modell = "Max";
  repos.device->createDevice(d);
  openNewJob();
  show();
  sync();

  auto* device = fields->device();
  focus(device);
  device->input()->selectAll();
  {
    std::lock_guard lock(gated->mutex);
    gated->hold = "a";
  }
  QTest::keyClicks(device->input(), "a");
  ASSERT_TRUE(waitFor([&] { return gated->isHeld(); }));
  QTest::keyClicks(device->input(), "cme");  // waits behind the search for "a"
  gated->release();  // the answer for "a", with both devices, is dropped; "acme" follows
  settle(device);
  CustomTextField::waitForSuggestions();
  ASSERT_EQ(rows(device).value(0), QString::fromStdString(phone.toString()));
  EXPECT_EQ(device->shownResult()->entries.size(), 1u);
  key(device, Qt::Key_Tab);
  sync();
  ASSERT_TRUE(bloc->state().device);
  EXPECT_EQ(bloc->state().device->id, phone.id);

  // The customer search fails: logged, and only the create and none rows are offered.
  fields.reset();
  window.reset();
  repos.customer = std::make_shared<AppwriteCustomerRepository>(guest());
  open({});
  show();
  focus(fields->customer());
  EXPECT_EQ(rows(fields->customer()), QStringList({"Kunde erstellen", "Kein Kunde"}));
  logger().flush();
  EXPECT_NE(readFile(logger().filePath()).find("Fehler beim laden der Kunden im Textfeld "),
            std::string::npos);
}

}  // namespace
}  // namespace korvanto::test
