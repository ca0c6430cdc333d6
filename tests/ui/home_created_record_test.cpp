// A record made on the fly belongs to the editor that asked for it: the next new job
// starts empty, while a customer just made on "Kunden" starts the next new job once.
#include <QAbstractButton>
#include <QLabel>

#include "core/utils/created_record.h"
#include "features/catalogue/screens/add_device_screen.h"
#include "packages/device_repository/appwrite_device_repository.h"
#include "packages/process_repository/process_repo.h"
#include "packages/status_repository/status_repo.h"
#include "ui/home_screen_fixture.h"
#include "ui/ui_fixture.h"

namespace korvanto::test {
namespace {

class CreatedRecords : public UiTest {
 protected:
  Device device(const std::string& modell) {
    Device d;
    d.group = "Smartphone";
    d.manufacturer = "Acme";
    d.modell = modell;
    return std::make_shared<AppwriteDeviceRepository>(user)->createDevice(d);
  }
};

TEST_F(CreatedRecords, ARouteLeftWithoutSavingHandsBackNothing) {
  device("Alt 1");  // made in another editor earlier; still in the cache
  CreatedRecord<Device> route("createdDevice");
  EXPECT_FALSE(route.take());
}

TEST_F(CreatedRecords, TheRecordMadeInTheRouteIsTakenOnce) {
  device("Alt 1");
  CreatedRecord<Device> route("createdDevice");
  const Device made = device("Neu 2");
  auto taken = route.take();
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->id, made.id);
  EXPECT_EQ(taken->modell, "Neu 2");
  EXPECT_FALSE(route.take());
}

constexpr const char* kCreatedKeys[] = {"createdCustomer", "createdDevice", "createdError"};

// The home page of a shop that can take in a job, its editors opened from the lists
// and their records made in the editors those open.
class NextJobsCustomer : public HomeScreenTest {
 protected:
  void SetUp() override {
    HomeScreenTest::SetUp();
    forgetCreated();
  }
  void TearDown() override {
    HomeScreenTest::TearDown();
    forgetCreated();
  }
  static void forgetCreated() {
    for (const char* key : kCreatedKeys) cache().remove(key);
  }
  static bool anyCreatedLeft() {
    for (const char* key : kCreatedKeys)
      if (cache().contains(key)) return true;
    return false;
  }

  void startShop() {
    ASSERT_NO_FATAL_FAILURE(start());
    const Repositories& r = homeDeps.repositories;
    Status first;
    first.name = "Angenommen";
    first.index = 0;
    r.statuses->createStatus(first);
    Status last;
    last.name = "Abgeholt";
    last.index = 9;
    r.statuses->createStatus(last);
    Process repair;
    repair.name = "Reparatur";
    repair.main = true;
    r.processes->createProcess(repair);
  }

  QWidget* top() const { return host->currentWidget(); }
  template <class W = QWidget>
  W* onTop(const QString& name) const {
    for (auto* w : top()->findChildren<W*>(name))
      if (w->isVisible()) return w;
    return nullptr;
  }
  CustomTextField* field(const QString& name) const {
    CustomTextField* f = nullptr;
    EXPECT_TRUE(waitFor([&] { return (f = onTop<CustomTextField>(name + "Field")) != nullptr; }))
        << name.toStdString();
    return f;
  }
  void click(const QString& name) {
    QAbstractButton* b = nullptr;
    ASSERT_TRUE(waitFor([&] { return (b = onTop<QAbstractButton>(name)) != nullptr; }))
        << name.toStdString();
    QTest::mouseClick(b, Qt::LeftButton);
  }
  // A list's add button, and the editor page it opens.
  void openFromList(HomeStatus list, const QString& add) {
    ASSERT_EQ(top(), home);
    ASSERT_NO_FATAL_FAILURE(change(list));
    ASSERT_NO_FATAL_FAILURE(click(add));
    ASSERT_TRUE(waitFor([&] { return top() != home; }));
  }
  // "… erstellen" of a suggestion field, chosen with the keys; the editor it opens is on top.
  void create(const QString& fieldName, const QString& row) {
    CustomTextField* f = field(fieldName);
    ASSERT_NE(f, nullptr);
    QWidget* page = top();
    host->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    f->editor()->setFocus(Qt::TabFocusReason);
    int index = -1;
    ASSERT_TRUE(waitFor([&] {
      if (!f->suggestionsShown() || f->suggestionsPending()) return false;
      for (int i = 0; i < f->rowCount(); ++i)
        if (auto* r = host->findChild<QWidget*>(f->input()->objectName() + ".suggestion" +
                                                QString::number(i)))
          for (auto* label : r->findChildren<QLabel*>())
            if (label->text() == row || label->property("fullText").toString() == row) index = i;
      return index >= 0;
    })) << row.toStdString();
    while (f->highlightedRow() < index) QTest::keyClick(f->input(), Qt::Key_Down);
    QTest::keyClick(f->input(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return top() != page; })) << row.toStdString();
  }
  // The customer editor on top: filled and saved.
  void makeCustomer(const QString& first, const QString& last) {
    field("addCustomer.firstName")->setText(first);
    field("addCustomer.lastName")->setText(last);
    field("addCustomer.street")->setText("Kurfürstendamm 231");
    field("addCustomer.plz")->setText("10719");
    field("addCustomer.city")->setText("Berlin");
    ASSERT_NO_FATAL_FAILURE(click("addCustomer.save"));
  }
  void makeDevice(const QString& modell) {
    // Saved once the page has the faults whose prices it keeps.
    auto* page = dynamic_cast<AddDeviceScreen*>(top());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitFor([&] { return page->bloc()->state().extra.loaded; }));
    field("addDevice.group")->setText("Smartphone");
    field("addDevice.manufacturer")->setText("Fairfon");
    field("addDevice.modell")->setText(modell);
    ASSERT_NO_FATAL_FAILURE(click("addDevice.save"));
  }
  void makeFault(const QString& name) {
    field("addError.index")->setText("7");
    field("addError.name")->setText(name);
    ASSERT_NO_FATAL_FAILURE(click("addError.save"));
  }
  // "Auftrag anlegen" on the job list: the new job's editor, loaded and shown.
  AddJobScreen* newJob() {
    openFromList(HomeStatus::jobs, "jobs.add");
    auto* editor = dynamic_cast<AddJobScreen*>(top());
    EXPECT_NE(editor, nullptr);
    if (!editor) return nullptr;
    const auto bloc = editor->context().bloc;
    EXPECT_TRUE(waitFor([&] {
      return bloc->state().status == AddJobStatus::loaded && editor->shownState() == bloc->state();
    }));
    return editor;
  }
  void closeTop() {
    host->closePage(top());
    ASSERT_TRUE(waitFor([&] { return top() == home; }));
  }
  // A new job that starts with nobody's records: no customer, device or fault, and the
  // focus in "Kunde".
  void expectEmptyNewJob() {
    AddJobScreen* editor = newJob();
    ASSERT_NE(editor, nullptr);
    const AddJobState s = editor->context().bloc->state();
    EXPECT_FALSE(s.customer) << s.customer->toString();
    EXPECT_FALSE(s.device);
    EXPECT_TRUE(s.errors.empty());
    EXPECT_EQ(field("job.kunde")->text(), "");
    EXPECT_EVENTUALLY_EQ(field("job.kunde")->editor()->hasFocus(), true);
    ASSERT_NO_FATAL_FAILURE(closeTop());
  }
};

TEST_F(NextJobsCustomer, ACustomerMadeInsideAJobStaysWithThatJob) {
  ASSERT_NO_FATAL_FAILURE(startShop());
  AddJobScreen* editor = newJob();
  ASSERT_NE(editor, nullptr);
  ASSERT_NO_FATAL_FAILURE(create("job.kunde", "Kunde erstellen"));
  ASSERT_NO_FATAL_FAILURE(makeCustomer("Şükrü", "Yıldız-Łukasik"));
  ASSERT_TRUE(waitFor([&] { return top() == editor; }));
  EXPECT_EVENTUALLY_EQ(field("job.kunde")->text().contains("Yıldız-Łukasik"), true);
  ASSERT_NO_FATAL_FAILURE(create("job.geraet", "Gerät erstellen"));
  ASSERT_NO_FATAL_FAILURE(makeDevice("FP 9"));
  ASSERT_TRUE(waitFor([&] { return top() == editor; }));
  ASSERT_NO_FATAL_FAILURE(create("job.fehler", "Fehler erstellen"));
  ASSERT_NO_FATAL_FAILURE(makeFault("Akku bläht sich"));
  ASSERT_TRUE(waitFor([&] { return top() == editor; }));
  const auto bloc = editor->context().bloc;
  // The form checks what the page shows: the records have reached it.
  ASSERT_TRUE(waitFor([&] {
    const AddJobState s = bloc->state();
    return s.customer && s.device && s.errors.size() == 1 && editor->shownState() == s;
  }));
  EXPECT_EQ(bloc->state().customer->lastName, "Yıldız-Łukasik");
  EXPECT_FALSE(anyCreatedLeft());

  CustomTextField* imei = field("job.imei");
  imei->editor()->setFocus(Qt::TabFocusReason);
  QTest::keyClicks(imei->input(), "351234567890123");

  // Saved without a signature.
  ASSERT_NO_FATAL_FAILURE(click("job.saveTop"));
  ASSERT_NO_FATAL_FAILURE(click("job.skipSignature"));
  ASSERT_TRUE(waitFor([&] { return bloc->state().status == AddJobStatus::saved; }))
      << bloc->state().message.value_or("");
  ASSERT_NO_FATAL_FAILURE(closeTop());

  ASSERT_NO_FATAL_FAILURE(expectEmptyNewJob());
}

TEST_F(NextJobsCustomer, ACustomerMadeOnTheCustomerListStartsTheNextJobOnce) {
  ASSERT_NO_FATAL_FAILURE(startShop());
  openFromList(HomeStatus::customers, "customers.add");
  ASSERT_NO_FATAL_FAILURE(makeCustomer("Şükrü", "Yıldız-Łukasik"));
  // The page stays on the stored customer.
  EXPECT_EVENTUALLY_EQ(text(top(), "addCustomer.title"), "Kunde bearbeiten");
  ASSERT_NO_FATAL_FAILURE(closeTop());

  AddJobScreen* editor = newJob();
  ASSERT_NE(editor, nullptr);
  const std::optional<Customer> chosen = editor->context().bloc->state().customer;
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->lastName, "Yıldız-Łukasik");
  EXPECT_EQ(field("job.kunde")->text(), QString::fromStdString(chosen->toString()));
  ASSERT_NO_FATAL_FAILURE(closeTop());

  ASSERT_NO_FATAL_FAILURE(expectEmptyNewJob());
}

// The other editors that make a customer or a device on the fly: what they made is
// theirs, and the next new job starts empty.
TEST_F(NextJobsCustomer, WhatTheOtherEditorsMadeStaysWithThem) {
  ASSERT_NO_FATAL_FAILURE(startShop());
  struct Case {
    const char* editor;
    HomeStatus list;
    const char* add;
    const char* field;
    bool customer;  // else a device
  };
  const Case cases[] = {
      {"Rechnung", HomeStatus::invoices, "invoices.add", "invoice.customer", true},
      {"Wartung", HomeStatus::maintenance, "maintenances.add", "maintenance.customer", true},
      {"Leihgerät", HomeStatus::loaners, "loaners.add", "addLoaner.device", false},
  };
  int made = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.editor);
    ASSERT_NO_FATAL_FAILURE(openFromList(c.list, c.add));
    QWidget* editor = top();
    const QString name = (c.customer ? "Yıldız-Łukasik " : "Modell ") + QString::number(++made);
    if (c.customer) {
      ASSERT_NO_FATAL_FAILURE(create(c.field, "Kunde erstellen"));
      ASSERT_NO_FATAL_FAILURE(makeCustomer("Şükrü", name));
    } else {
      ASSERT_NO_FATAL_FAILURE(create(c.field, "Gerät erstellen"));
      ASSERT_NO_FATAL_FAILURE(makeDevice(name));
    }
    ASSERT_TRUE(waitFor([&] { return top() == editor; }));
    // The editor that asked took it.
    EXPECT_EVENTUALLY_EQ(field(c.field)->text().contains(name), true);
    EXPECT_FALSE(anyCreatedLeft());
    ASSERT_NO_FATAL_FAILURE(closeTop());
    ASSERT_NO_FATAL_FAILURE(expectEmptyNewJob());
  }
}

}  // namespace
}  // namespace korvanto::test
