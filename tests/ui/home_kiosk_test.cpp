// The kiosk from the home screen: its registrations reach the accounting service, and
// every way out of it takes the PIN from every place it is set.
#include "ui/home_screen_fixture.h"

namespace korvanto::test {
namespace {

// The kiosk tile: customers registered there reach the accounting service as those of
// the customer pages do, and the header's code field under the kiosk stays shut.
TEST_F(HomeScreenTest, TheKioskRegistersWithTheAccountingConnectionAndKeepsTheCodeFieldShut) {
  LexofficeFake lex;
  ShopSetup setup;
  setup.store = {{"addCustomerPin", "4711"}};
  setup.accounting = true;
  ASSERT_NO_FATAL_FAILURE(start(setup));
  const HomeSettingsTile* tile = nullptr;
  for (const auto& t : homeDeps.settingsTiles)
    if (t.title == QStringLiteral("Kiosk-Modus (nur Kunde)")) tile = &t;
  ASSERT_NE(tile, nullptr);
  tile->open(home);
  SelfAddCustomer* kiosk = nullptr;
  ASSERT_TRUE(waitFor([&] {
    return (kiosk = dynamic_cast<SelfAddCustomer*>(
                host->findChild<QWidget*>(QStringLiteral("selfAddCustomer")))) != nullptr;
  }));
  QTest::mouseClick(find<QWidget>(kiosk, "selfAddCustomer.language0"), Qt::LeftButton);
  AddCustomerScreen* editor = nullptr;
  ASSERT_TRUE(waitFor([&] {
    for (auto* p : kiosk->findChildren<QWidget*>(QStringLiteral("addCustomerScreen")))
      if (p->isVisible()) editor = dynamic_cast<AddCustomerScreen*>(p);
    return editor != nullptr;
  }));
  auto* first = find<CustomTextField>(editor, "addCustomer.firstNameField");
  first->input()->setFocus();
  ASSERT_TRUE(waitFor([&] { return first->input()->hasFocus(); }));

  // Shift and Control, then a job code, as a scanner would send them (its Enter would be
  // the kiosk form's own).
  shiftControl();
  EXPECT_FALSE(home->header()->codeFieldOpen());
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("jb-120001"));
  settle();
  EXPECT_FALSE(home->header()->codeFieldOpen());
  EXPECT_TRUE(kiosk->isVisible());
  EXPECT_EQ(first->text(), QStringLiteral("jb-120001"));  // the keys stayed in the kiosk
  EXPECT_TRUE(codeInput()->text().isEmpty());

  first->setText(QStringLiteral("Ayşe"));
  find<CustomTextField>(editor, "addCustomer.lastNameField")->setText(QStringLiteral("Yılmaz"));
  QTest::mouseClick(find<QWidget>(editor, "addCustomer.save"), Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return server->listDocuments(shopDb, ids::customers, {}).total == 1; }));
  const Json stored = server->listDocuments(shopDb, ids::customers, {}).documents.at(0);
  const std::string contact = stored.value("lecContactId", std::string());
  ASSERT_FALSE(contact.empty());
  EXPECT_TRUE(lex.contact(contact).is_object()) << contact;  // made at the service
}

// A shown widget of that name in any window (the kiosk and the pad have their own) that
// is not among those seen before.
QWidget* anyWindowChild(const QString& name, const QList<QWidget*>& before = {}) {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    QList<QWidget*> found = top->findChildren<QWidget*>(name);
    if (top->objectName() == name) found.prepend(top);
    for (QWidget* w : found)
      if (w->isVisible() && !before.contains(w)) return w;
  }
  return nullptr;
}

QList<QWidget*> allNamed(const QString& name) {
  QList<QWidget*> out;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top->objectName() == name) out << top;
    out << top->findChildren<QWidget*>(name);
  }
  return out;
}

// Each way out (the kiosk's PIN card, the self-registration's panel, the pad's prompt)
// takes the PIN from each place one is set: as the settings page stores it, asked where
// none is set, and asked anew where the stored one has letters or too few digits. No
// window opens over a PIN its exit cannot take.
TEST_F(HomeScreenTest, EveryKioskExitTakesThePinFromEveryPlaceItIsSet) {
  ASSERT_NO_FATAL_FAILURE(start());
  struct Exit {
    const char* tile;
    const char* back;     // opens the PIN prompt
    const char* pin;      // its digits-only input
    const char* confirm;
    const char* page;     // what must be gone after the PIN
    bool asksWhenEmpty;   // the others refuse an empty PIN with a message
  };
  const Exit exits[] = {
      {"Kiosk-Modus (mit Auftrag)", "kioskStart.back", "kioskStart.pin", "kioskStart.pinConfirm",
       "kioskStart", false},
      {"Kiosk-Modus (nur Kunde)", "selfAddCustomer.back", "selfAddCustomer.pin",
       "selfAddCustomer.confirm", "selfAddCustomer", true},
      {"Unterschriftenpad", "pad.back", "pad.exit.pin", "pad.exit.confirm", "pad", false},
  };
  struct Place {
    const char* stored;
    const char* asked;  // typed into "Kiosk PIN festlegen"; nullptr: not asked
  };
  const Place places[] = {{"20261216", nullptr}, {"Werkstatt1", "4711"}, {"12", "98765"},
                          {"", "13579"}};
  for (const Exit& exit : exits) {
    for (const Place& place : places) {
      if (!*place.stored && !exit.asksWhenEmpty) continue;
      SCOPED_TRACE(std::string(exit.tile) + " / gespeichert „" + place.stored + "“");
      Store current = *store->state().store;
      current.addCustomerPin = place.stored;
      // The PIN arrives through the store's realtime echo of this write, which comes after
      // the echoes of every earlier write: none of those can set an older PIN behind it.
      homeDeps.repositories.store->updateKioskMode(current);
      ASSERT_TRUE(waitFor([&] { return store->state().store->addCustomerPin == place.stored; }));

      const HomeSettingsTile* tile = nullptr;
      for (const auto& t : homeDeps.settingsTiles)
        if (t.title == QString::fromUtf8(exit.tile)) tile = &t;
      ASSERT_NE(tile, nullptr);
      const QList<QWidget*> before = allNamed(QString::fromUtf8(exit.page));
      tile->open(home);
      if (place.asked) {
        CustomDialog* ask = nullptr;
        ASSERT_TRUE(waitFor([&] {
          for (auto* d : CustomDialog::openDialogs())
            if (d->objectName() == "kioskPin") ask = d;
          return ask != nullptr;
        }));
        EXPECT_EQ(anyWindowChild(QString::fromUtf8(exit.page), before), nullptr);  // not yet
        auto* field = find<CustomTextField>(ask, "kioskPin.pinField");
        QTest::keyClicks(field->input(), "12");
        QTest::mouseClick(find<QAbstractButton>(ask, "kioskPin.save"), Qt::LeftButton);
        EXPECT_EQ(field->error(), "Die PIN muss mindestens 4 Ziffern haben");
        field->setText(QString());
        QTest::keyClicks(field->input(), QString("A") + place.asked);  // the letter is left out
        EXPECT_EQ(field->text(), QString(place.asked));
        QTest::mouseClick(find<QAbstractButton>(ask, "kioskPin.save"), Qt::LeftButton);
      }
      const std::string pin = place.asked ? place.asked : place.stored;
      QPointer<QWidget> page;
      ASSERT_TRUE(waitFor(
          [&] { return (page = anyWindowChild(QString::fromUtf8(exit.page), before)); }));
      EXPECT_EQ(server->getDocument(ids::globalDatabase, ids::stores, storeId, {})
                    .value("addCustomerPin", std::string()),
                pin);
      QTest::mouseClick(find<QAbstractButton>(page, exit.back), Qt::LeftButton);
      auto* input = find<QLineEdit>(page, exit.pin);
      ASSERT_NE(input, nullptr);
      ASSERT_TRUE(waitFor([&] { return input->isVisible(); }));
      QTest::keyClicks(input, QString::fromStdString(pin));
      QTest::mouseClick(find<QAbstractButton>(page, exit.confirm), Qt::LeftButton);
      ASSERT_TRUE(waitFor([&] { return !page || !page->isVisible(); }));
      QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
}

}  // namespace
}  // namespace korvanto::test
