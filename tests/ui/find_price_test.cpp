// The price finder on a provisioned shop: the price of a device's fault, faults switched
// off for the device left out, the highlighted row taken when a field is left, and typing
// dropping the choice.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include "components/custom_dialog.h"
#include "components/price_box.h"
#include "components/text_field.h"
#include "core/cache.h"
#include "features/jobs/dialogs/find_price_dialog.h"
#include "packages/device_repository/appwrite_device_repository.h"
#include "packages/error_repository/appwrite_error_repository.h"
#include "ui/ui_fixture.h"

namespace korvanto::test {
namespace {

// Checks the price lookup on hand-built devices first, then the whole dialog driven by key presses
// over real repositories. The fixture stores three faults and two devices, opens the dialog and
// keeps a pointer to it for the helpers. Lookups and bloc states can set each other off, so the
// typing helpers wait for both to come to rest before the next key or check.
TEST(FindRepairPrice, FirstEntryOfTheFaultWhileItIsOffered) {
  Error fault;
  fault.id = "f1";
  struct Case {
    const char* what;
    std::optional<std::vector<ErrorPrice>> prices;
    double expected;
  };
  // Each entry holds fault id, optional price and whether the fault is offered. In the last case
  // the switched-off entry at 10 decides the result, 0, and the offered one at 20 is not used.
  const std::vector<Case> cases{
      {"no prices at all", std::nullopt, 0},
      {"no entry for the fault", std::vector<ErrorPrice>{{"f2", 50.0, true}}, 0},
      {"entry without price", std::vector<ErrorPrice>{{"f1", std::nullopt, true}}, 0},
      {"switched off", std::vector<ErrorPrice>{{"f1", 80.0, false}}, 0},
      {"offered", std::vector<ErrorPrice>{{"f2", 9.0, true}, {"f1", 79.99, true}}, 79.99},
      {"first entry decides", std::vector<ErrorPrice>{{"f1", 10.0, false}, {"f1", 20.0, true}}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Device device;
    device.errorPrices = c.prices;
    EXPECT_EQ(findRepairPrice(device, fault), c.expected);
  }
}

class FindPriceTest : public UiTest {
 protected:
  std::shared_ptr<AppwriteDeviceRepository> devices;
  std::shared_ptr<AppwriteErrorRepository> errors;
  std::unique_ptr<QWidget> window;
  Error display, battery, water;
  Device phone, tablet;
  // Not owned here; TearDown deletes it along with the other open dialogs.
  FindPriceDialog* dialog = nullptr;

  void SetUp() override {
    UiTest::SetUp();
    devices = std::make_shared<AppwriteDeviceRepository>(user);
    errors = std::make_shared<AppwriteErrorRepository>(user);
    // The faults are stored before the devices because the phone's price list refers to their ids.
    display = fault(0, "Displaybruch");
    battery = fault(1, "Akku defekt");
    water = fault(2, "Wasserschaden");
    // One fault of each kind: priced at 129.90, offered without a price, and priced at 60 but
    // switched off.
    phone = device(
        "Acme", "One",
        std::vector<ErrorPrice>{
            {display.id, 129.9, true}, {battery.id, std::nullopt, true}, {water.id, 60.0, false}});
    tablet = device("Zeta", "Tab", std::nullopt);
    // Cleared after the records are created and before the dialog opens, so it finds nothing under
    // either key.
    for (const char* key : {"createdDevice", "createdError"}) cache().remove(key);

    window = std::make_unique<QWidget>();
    window->resize(900, 700);
    window->show();
    showFindPriceDialog(window.get(), devices, errors, {});
    for (auto* d : CustomDialog::openDialogs())
      if (auto* f = dynamic_cast<FindPriceDialog*>(d)) dialog = f;
    ASSERT_NE(dialog, nullptr);
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
  }
  void TearDown() override {
    // A dialog may own another (the search lies on the used-parts dialog).
    std::vector<QPointer<CustomDialog>> open;
    // Collected before the first delete. If deleting one dialog also destroys another it owns,
    // that QPointer turns null and its delete does nothing.
    for (auto* d : CustomDialog::openDialogs()) open.emplace_back(d);
    for (auto& d : open) delete d.data();
    window.reset();
    // Lookups still running must end before the base fixture is torn down.
    CustomTextField::waitForSuggestions();
    UiTest::TearDown();
  }

  Error fault(long long index, const std::string& name) {
    Error e;
    e.index = index;
    e.name = name;
    return errors->createError(e);
  }
  Device device(const std::string& maker, const std::string& model,
                std::optional<std::vector<ErrorPrice>> prices) {
    Device d;
    d.group = "Smartphone";
    d.manufacturer = maker;
    d.modell = model;
    d.errorPrices = std::move(prices);
    return devices->createDevice(d);
  }

  // The bare name belongs to the line edit and the name with "Field" to the widget around it:
  // "findPrice.device" and "findPrice.deviceField".
  CustomTextField* field(const char* name) {
    return dialog->findChild<CustomTextField*>(QString(name) + "Field");
  }
  QLineEdit* input(const char* name) { return dialog->findChild<QLineEdit*>(name); }
  // A state can make the dialog send the next event and ask for new suggestions: a few
  // rounds, so a busy machine has delivered the whole chain.
  void settle() {
    auto looked = [&] {
      return !field("findPrice.device")->suggestionsPending() &&
             !field("findPrice.fault")->suggestionsPending();
    };
    // A handled state may start another lookup.
    do {
      // A failed ASSERT leaves only this helper; the calling test is marked failed but runs on.
      ASSERT_TRUE(waitFor(looked));
      ASSERT_TRUE(waitUntilHandled(dialog->bloc()));
    } while (!looked());
  }
  // Types into the field (after taking the whole text) and leaves it with Tab.
  void typeAndLeave(const char* name, const QString& text) {
    auto* in = input(name);
    in->setFocus(Qt::TabFocusReason);
    // Gaining focus may already start a lookup, so it is finished before the text changes.
    settle();
    // With everything selected, the first key replaces the old text, so "Akku" is not appended to
    // the fault chosen before.
    in->selectAll();
    QTest::keyClicks(in, text);
    settle();
    // Tab takes the highlighted row, so the rows for the typed text must have arrived by now.
    QTest::keyClick(in, Qt::Key_Tab);
    settle();
  }
  // Asks for visibility rather than existence, as the box is expected to be there even while no
  // price shows.
  bool priceShown() { return dialog->findChild<PriceBox*>("findPrice.price")->isVisible(); }
  QStringList faultRows() {
    QStringList out;
    // Without a result the list is empty. Binding the member of the temporary directly keeps that
    // temporary alive for the whole loop.
    for (const auto& e :
         field("findPrice.fault")->shownResult().value_or(SuggestionResult{}).entries)
      out << e.text;
    return out;
  }
};

TEST_F(FindPriceTest, LeavingTheDeviceFieldTakesTheHighlightedRowAndThePriceFollowsTheFault) {
  EXPECT_FALSE(field("findPrice.fault")->isVisible());
  typeAndLeave("findPrice.device", "Acm");
  EXPECT_EQ(dialog->bloc()->state().device, phone);
  EXPECT_EQ(input("findPrice.device")->text(), QString::fromStdString(phone.toString()));
  ASSERT_TRUE(field("findPrice.fault")->isVisible());
  // Tab lands in the field that the choice of device has just made visible.
  EXPECT_TRUE(input("findPrice.fault")->hasFocus());
  // The switched-off fault is not offered for this device.
  EXPECT_EQ(faultRows(), (QStringList{"Displaybruch", "Akku defekt"}));

  struct Case {
    const char* typed;
    const char* shown;
    bool green;
  };
  // The battery fault has no price, so it shows as 0,00 € and the box stays inactive.
  for (const Case& c : {Case{"Display", "129,90 €", true}, Case{"Akku", "0,00 €", false}}) {
    SCOPED_TRACE(c.typed);
    typeAndLeave("findPrice.fault", c.typed);
    ASSERT_TRUE(priceShown());
    auto* price = dialog->findChild<PriceBox*>("findPrice.price");
    EXPECT_EQ(price->text(), QString::fromUtf8(c.shown));
    EXPECT_EQ(price->active(), c.green);
  }
  // The last fault chosen had no price, yet the status is still gotPrice.
  EXPECT_EQ(dialog->bloc()->state().status, FindPriceStatus::gotPrice);
}

TEST_F(FindPriceTest, TypingDropsTheChoiceAndATextWithoutHitsEmptiesTheField) {
  typeAndLeave("findPrice.device", "Acm");
  typeAndLeave("findPrice.fault", "Display");
  ASSERT_TRUE(priceShown());

  auto* in = input("findPrice.device");
  in->setFocus(Qt::TabFocusReason);
  settle();
  // Moves the cursor to the end without selecting, so the next key extends the chosen device's
  // text instead of replacing it.
  in->end(false);
  QTest::keyClick(in, Qt::Key_X);
  settle();
  // A single key drops the fault along with the device, which hides both the fault field and the
  // price.
  EXPECT_FALSE(dialog->bloc()->state().device.has_value());
  EXPECT_FALSE(dialog->bloc()->state().error.has_value());
  EXPECT_FALSE(field("findPrice.fault")->isVisible());
  EXPECT_FALSE(priceShown());

  QTest::keyClick(in, Qt::Key_Tab);  // "...Onex" has no hits
  settle();
  EXPECT_TRUE(input("findPrice.device")->text().isEmpty());
  EXPECT_FALSE(dialog->bloc()->state().device.has_value());

  // A device without fault prices offers every fault, each at 0.
  typeAndLeave("findPrice.device", "Zeta");
  EXPECT_EQ(dialog->bloc()->state().device, tablet);
  // Wasserschaden is switched off only in the phone's list, so it is offered here.
  EXPECT_EQ(faultRows(), (QStringList{"Displaybruch", "Akku defekt", "Wasserschaden"}));
  typeAndLeave("findPrice.fault", "Wasser");
  ASSERT_TRUE(priceShown());
  EXPECT_EQ(dialog->findChild<PriceBox*>("findPrice.price")->text(), QString::fromUtf8("0,00 €"));
}

}  // namespace
}  // namespace korvanto::test
