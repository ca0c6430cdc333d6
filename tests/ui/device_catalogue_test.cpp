// The device catalogue, its fault prices and the manufacturers' logos; the catalogue
// repositories' write order; the fault and device editors opened by another feature.
#include <QBuffer>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

#include "components/catalogue/switch_row.h"
#include "components/layout_mode.h"
#include "components/message_bar.h"
#include "components/page_host.h"
#include "components/text_field.h"
#include "components/url_image.h"
#include "features/catalogue/blocs/device_bloc.h"
#include "features/catalogue/blocs/device_image_bloc.h"
#include "features/catalogue/blocs/error_bloc.h"
#include "features/catalogue/blocs/process_bloc.h"
#include "features/catalogue/screens/add_device_screen.h"
#include "features/catalogue/screens/add_error_screen.h"
#include "features/catalogue/screens/device_images_screen.h"
#include "features/catalogue/screens/devices_screen.h"
#include "packages/device_repository/appwrite_device_repository.h"
#include "packages/error_repository/appwrite_error_repository.h"
#include "packages/process_repository/appwrite_process_repository.h"
#include "platform/http/fake_http_server.h"
#include "ui/ui_fixture.h"

namespace korvanto::test {
namespace {

// Drives the catalogue's repositories, blocs and screens together: tests seed records through the
// repositories, open a page over its bloc, work the widgets by object name and read the result
// back from the store. The fixture shares its repositories with the blocs, and the faults it seeds
// supply the ids that price entries refer to. Pages load asynchronously unless inline mode is
// asked for, so most steps wait for a bloc state or a widget before going on. LogoPage adds a
// loopback picture server and the manufacturers' logo page.
class DeviceCatalogue : public UiTest {
 protected:
  std::shared_ptr<AppwriteDeviceRepository> devices;
  std::shared_ptr<AppwriteErrorRepository> errors;
  // Holds the records as the store returned them, in creation order, so faults[0] is the one with
  // index 1 and carries its real id.
  std::vector<Error> faults;

  // The base set-up has to come first, since both repositories are built from the user it
  // provides.
  void SetUp() override {
    UiTest::SetUp();
    devices = std::make_shared<AppwriteDeviceRepository>(user);
    errors = std::make_shared<AppwriteErrorRepository>(user);
  }
  // Appends to the faults and starts again at index 1, so a second call in one test would repeat
  // indexes and names.
  void seedFaults(int n) {
    for (int i = 1; i <= n; ++i) {
      Error e;
      e.index = i;
      e.name = "Fehler " + std::to_string(i);
      faults.push_back(errors->createError(e));
    }
  }
  // Returns the stored record with its id. Without prices the device gets an empty list, not an
  // absent one.
  Device makeDevice(const std::string& group, const std::string& manufacturer,
                    const std::string& modell, std::vector<ErrorPrice> prices = {}) {
    Device d;
    d.group = group;
    d.manufacturer = manufacturer;
    d.modell = modell;
    d.errorPrices = std::move(prices);
    return devices->createDevice(d);
  }
  std::vector<std::string> manufacturerNames() {
    std::vector<std::string> names;
    for (const auto& m : devices->listAllManufacturers()) names.push_back(m.manufacturer);
    return names;
  }
  // The host sits behind a pointer so that the reference handed to the screen stays valid when the
  // Page is moved. It is declared first and so destroyed last, and the screen pointer is good only
  // while the host keeps the screen.
  struct Page {
    std::unique_ptr<StackedPageHost> host;
    std::shared_ptr<AddDeviceBloc> bloc;
    AddDeviceScreen* screen;
  };
  Page openEditor(std::optional<Device> device, bool inlineMode = false) {
    Page p{std::make_unique<StackedPageHost>(), nullptr, nullptr};
    p.bloc = std::make_shared<AddDeviceBloc>(std::move(device), devices, errors,
                                             BlocOptions{.inlineMode = inlineMode});
    // Sent before the screen exists. In inline mode the load is finished by the time the screen is
    // built; otherwise the caller has to wait for the loaded flag.
    p.bloc->add(LoadErrors{});
    p.screen = new AddDeviceScreen(p.bloc, *p.host);
    p.host->addWidget(p.screen);
    p.host->resize(1000, 900);
    p.host->show();
    // Keyboard focus goes only to widgets of the active window, and the copy test depends on it.
    QApplication::setActiveWindow(p.host.get());
    return p;
  }
};

TEST_F(DeviceCatalogue, PriceMapFollowsTheFaultsAndStoresOnlyWhatDiffers) {
  seedFaults(3);
  // An entry for a fault that is gone, a disabled one, a priced one.
  const Device stored = makeDevice(
      "Smartphone", "Acme", "X1",
      {{.error = "gone000000000000000", .repairPrice = 10, .enabled = true},
       {.error = faults[1].id, .repairPrice = std::nullopt, .enabled = false},
       {.error = faults[2].id, .repairPrice = 49.9, .enabled = true}});
  auto page = openEditor(stored);
  ASSERT_TRUE(waitFor([&] { return page.bloc->state().extra.loaded; }));
  const auto& map = page.bloc->state().extra.errorPrices;
  // One entry for each existing fault: the entry of the unknown fault is left out and faults[0],
  // which had none, is filled in.
  ASSERT_EQ(map.size(), 3u);
  // The filled-in entry is enabled and has no price, the state a fault has when the device says
  // nothing about it.
  EXPECT_EQ(map[0].price, (ErrorPrice{faults[0].id, std::nullopt, true}));
  EXPECT_FALSE(map[1].price.enabled);
  EXPECT_EQ(map[2].price.repairPrice, 49.9);
  // A fault without an entry is offered at 0,00 €.
  ASSERT_TRUE(waitFor([&] {
    return page.screen->findChild<QWidget*>(QString("device.price.%1.box")
                                                .arg(QString::fromStdString(faults[0].id)));
  }));

  // Switching the first fault off and pricing the last in edit mode, the price not yet
  // taken by the field: the save takes it.
  QTest::mouseClick(find<SwitchButton>(page.screen, QString("device.price.%1.enabled")
                                                        .arg(QString::fromStdString(faults[0].id))),
                    Qt::LeftButton);
  QTest::mouseClick(find<QToolButton>(page.screen, "addDevice.editPrices"), Qt::LeftButton);
  const QString last = QString("device.price.%1.value").arg(QString::fromStdString(faults[2].id));
  // The input for a price exists only once edit mode has been switched on, so it cannot be looked
  // up straight after the click.
  ASSERT_TRUE(waitFor([&] { return page.screen->findChild<QLineEdit*>(last) != nullptr; }));
  // Uses the decimal comma, so 59,5 must be stored as 59.5. Setting the text by code leaves the
  // field unfinished, as when a user types and goes straight to the save button.
  page.screen->findChild<QLineEdit*>(last)->setText("59,5");
  QTest::mouseClick(find<QPushButton>(page.screen, "addDevice.save"), Qt::LeftButton);
  ASSERT_EVENTUALLY_EQ(page.bloc->state().status, CatalogueEditorStatus::saved);
  // Read back through the repository, so the check covers what was written and not what the editor
  // still holds.
  const Device after = devices->getDeviceById(stored.id);
  ASSERT_TRUE(after.errorPrices);
  // The first switched off (stored although 0), the second as it was, the third
  // priced; the gone fault's entry dropped.
  ASSERT_EQ(after.errorPrices->size(), 3u);
  // Its price is still absent, but being switched off sets it apart from the default, and that
  // alone makes it worth storing.
  EXPECT_EQ((*after.errorPrices)[0], (ErrorPrice{faults[0].id, std::nullopt, false}));
  EXPECT_EQ((*after.errorPrices)[2].repairPrice, 59.5);
}

TEST_F(DeviceCatalogue, AFailedFaultLoadRefusesToSaveAndKeepsThePrices) {
  seedFaults(2);
  const Device stored =
      makeDevice("Tablet", "Acme", "T1", {{.error = faults[0].id, .repairPrice = 30, .enabled = true}});
  // Points the store at a database that does not exist, so that loading the faults fails. The
  // device was created before this and is not affected.
  StoreContext::set("missing-database", "store1");
  // Inline mode finishes the failing load inside this call, which is why the real database can be
  // put back on the next line and the failure read without waiting.
  auto page = openEditor(stored, true);
  StoreContext::set(shopDb, "store1");
  ASSERT_TRUE(page.bloc->state().extra.loadFailure);
  EXPECT_TRUE(find<QLabel>(page.screen, "addDevice.pricesNote")->isVisibleTo(page.screen));
  find<QLineEdit>(page.screen, "addDevice.modell")->setText("T2");
  // This click must not write, because the editor does not know the faults and would store a price
  // list without them. It starts a new load instead, which succeeds now that the database is back.
  QTest::mouseClick(find<QPushButton>(page.screen, "addDevice.save"), Qt::LeftButton);
  // Nothing written; the faults are read again.
  EXPECT_EQ(devices->getDeviceById(stored.id).modell, "T1");
  ASSERT_TRUE(page.bloc->state().extra.loaded);
  // The second click saves. The model typed before the reload is still in its field, so the user
  // need not enter it again.
  QTest::mouseClick(find<QPushButton>(page.screen, "addDevice.save"), Qt::LeftButton);
  const Device after = devices->getDeviceById(stored.id);
  EXPECT_EQ(after.modell, "T2");
  ASSERT_TRUE(after.errorPrices);
  // Two faults exist but only one entry is stored: the second fault is enabled and unpriced, which
  // is the default and is left out.
  ASSERT_EQ(after.errorPrices->size(), 1u);
  EXPECT_EQ((*after.errorPrices)[0].repairPrice, 30);
}

TEST_F(DeviceCatalogue, CopyTakesTheHighlightedDeviceWhenTheFieldIsLeft) {
  seedFaults(2);
  makeDevice("Smartphone", "Acme", "A1", {{.error = faults[0].id, .repairPrice = 20, .enabled = true}});
  const Device second = makeDevice("Tablet", "Acme", "A2",
                                   {{.error = faults[1].id, .repairPrice = 80, .enabled = false}});
  auto page = openEditor(std::nullopt);
  ASSERT_TRUE(waitFor([&] { return page.bloc->state().extra.loaded; }));
  auto* copy = find<QLineEdit>(page.screen, "addDevice.copy");
  copy->setFocus();
  ASSERT_TRUE(waitFor([&] { return copy->hasFocus(); }));
  QTest::keyClicks(copy, "Acme");
  auto* field = find<CustomTextField>(page.screen, "addDevice.copyField");
  // Waiting for the pending flag as well keeps the Down key from acting on a list that is about to
  // be replaced by the results for the full text.
  ASSERT_TRUE(waitFor([&] { return field->suggestionsShown() && !field->suggestionsPending(); }));
  // Both devices match the manufacturer, and one step down reaches the second.
  QTest::keyClick(copy, Qt::Key_Down);
  QTest::keyClick(copy, Qt::Key_Tab);  // leaving takes the highlighted second device
  ASSERT_TRUE(waitFor([&] { return page.screen->copySource().has_value(); }));
  EXPECT_EQ(page.screen->copySource()->id, second.id);
  EXPECT_EQ(find<QLineEdit>(page.screen, "addDevice.group")->text(), "Tablet");
  EXPECT_EQ(find<QLineEdit>(page.screen, "addDevice.manufacturer")->text(), "Acme");
  // The model stays empty, because a copy starts a new device and only its group, manufacturer and
  // prices carry over.
  EXPECT_TRUE(find<QLineEdit>(page.screen, "addDevice.modell")->text().isEmpty());
  // The prices arrive after the fields, and find() returns null for a fault it does not know, so
  // the pointer is tested first. A price of 80 is kept even though the fault is switched off.
  ASSERT_TRUE(waitFor([&] {
    const auto* entry = page.bloc->state().extra.find(faults[1].id);
    return entry && !entry->price.enabled && entry->price.repairPrice == 80;
  }));
  // The first device prices this fault at 20; the default here shows that nothing was taken from
  // the device that was not chosen.
  EXPECT_EQ(page.bloc->state().extra.find(faults[0].id)->price,
            (ErrorPrice{faults[0].id, std::nullopt, true}));
}

TEST_F(DeviceCatalogue, TheDeviceIsWrittenBeforeItsManufacturers) {
  const Device only = makeDevice("Smartphone", "Alpha", "A1");
  EXPECT_EQ(manufacturerNames(), std::vector<std::string>{"Alpha"});
  // A device write that fails leaves the manufacturers as they were.
  Device missing = only;
  missing.id = "doesnotexist00000000";
  missing.manufacturer = "Beta";
  // The second argument is the device as it was before, which tells the repository the
  // manufacturer being left. Were the manufacturers written first, Beta would already be in the
  // list when the device write throws.
  EXPECT_ANY_THROW(devices->updateDevice(missing, only));
  // Deleting fails on the same unknown id and must not take a manufacturer with it.
  EXPECT_ANY_THROW(devices->deleteDevice(missing));
  EXPECT_EQ(manufacturerNames(), std::vector<std::string>{"Alpha"});
  // Moved to Beta: Alpha had no other device and goes; Beta comes.
  Device moved = only;
  moved.manufacturer = "Beta";
  devices->updateDevice(moved, only);
  EXPECT_EQ(manufacturerNames(), std::vector<std::string>{"Beta"});
  const Device other = makeDevice("Tablet", "Beta", "B2");
  devices->deleteDevice(moved);
  // The Tablet still belongs to Beta, so deleting one of its two devices leaves the manufacturer
  // in place.
  EXPECT_EQ(manufacturerNames(), std::vector<std::string>{"Beta"});  // still carried
  devices->deleteDevice(other);
  // With the last device gone, no manufacturer remains.
  EXPECT_TRUE(manufacturerNames().empty());
}

// The models are chosen so that sorting by model would give Tablet, Laptop, Smartphone, and
// creation order would differ as well. Only sorting by group gives the expected list.
TEST_F(DeviceCatalogue, GroupsComeInTheirOwnOrder) {
  makeDevice("Tablet", "Acme", "A");
  makeDevice("Smartphone", "Acme", "Z");
  makeDevice("Laptop", "Acme", "M");
  EXPECT_EQ(devices->listDeviceGroups(), (std::vector<std::string>{"Laptop", "Smartphone", "Tablet"}));
  // The filter ignores case: ta finds Tablet, and neither of the other two groups contains it.
  EXPECT_EQ(devices->listDeviceGroups("ta"), (std::vector<std::string>{"Tablet"}));
}

TEST_F(DeviceCatalogue, AFailedStoreOfAHandlingTypeKeepsTheStandardOne) {
  AppwriteProcessRepository processes(user);
  Process standard;
  standard.index = 1;
  standard.name = "Reparatur";
  standard.main = true;
  standard = processes.createProcess(standard);
  // The copy is still marked as the standard type, so demoting the old one before the write would
  // leave the shop without any once that write fails.
  Process broken = standard;
  broken.id = "doesnotexist00000000";
  broken.name = "Garantie";
  EXPECT_ANY_THROW(processes.updateProcess(broken));
  EXPECT_TRUE(processes.getProcessById(standard.id).main);
  // A new standard type is stored, and then the old one is demoted.
  Process warranty;
  warranty.index = 2;
  warranty.name = "Garantie";
  warranty.main = true;
  // Takes over the stored record, because the checks below need the id it was given.
  warranty = processes.createProcess(warranty);
  EXPECT_FALSE(processes.getProcessById(standard.id).main);
  EXPECT_TRUE(processes.getProcessById(warranty.id).main);
  // Saving the standard type again changes no other record.
  processes.updateProcess(warranty);
  // Saving a type that is already the standard one must neither demote it nor bring the earlier
  // one back.
  EXPECT_EQ(processes.getMainProcesses().size(), 1u);
}

TEST_F(DeviceCatalogue, AFaultEditKeepsRepairsCountedMeanwhile) {
  seedFaults(1);
  // The editor receives the fault as it was read before the repairs below are counted, so its copy
  // of the counter is out of date.
  AddErrorBloc editor(faults[0], errors, {.inlineMode = true});
  errors->incrementErrorCount(faults[0].id, 2);  // a job save while the page is open
  Error edited = faults[0];
  edited.name = "Display";
  // The edited record still carries the old count. Inline mode completes the save within this
  // call, so the status can be read on the next line.
  editor.add(EditError{edited});
  ASSERT_EQ(editor.state().status, CatalogueEditorStatus::saved);
  const Error stored = errors->getErrorById(faults[0].id);
  EXPECT_EQ(stored.name, "Display");
  // Writing the whole edited record would put back the earlier count; the 2 shows that the edit
  // left the counter to the store.
  EXPECT_EQ(stored.timesUsed, 2);
}

// The list's logo button opens the manufacturers' logos; phones have no room for it. A
// device saved in the editor is in the list when the editor is left.
TEST_F(DeviceCatalogue, TheListOpensLogosAtTheDeskAndShowsWhatTheEditorSaved) {
  makeDevice("Smartphone", "Acme", "One");
  // The phone round adds no device, so the desk round begins with the same single row.
  for (const bool mobile : {true, false}) {
    SCOPED_TRACE(mobile ? "phone" : "desk");
    StackedPageHost host;
    auto bloc = startDeviceBloc(devices, errors);
    auto* list = new DevicesScreen(bloc, {.showCsv = false, .mobile = mobile});
    host.addWidget(list);
    host.resize(mobile ? 480 : 1200, 800);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    auto* table = find<QTableView>(list, "devices.table");
    EXPECT_EVENTUALLY_EQ(table->model()->rowCount(), 1);
    // Looked up without the helper because a phone layout may leave the button out altogether.
    auto* logos = list->findChild<QAbstractButton*>("devices.logos");
    if (mobile) {
      EXPECT_TRUE(logos == nullptr || !logos->isVisibleTo(list));
      // The window widens and narrows again: the button follows the layout live.
      const bool before = mobileMode();
      // Goes to mobile first so that the following switch to the desk is a real change, whatever
      // the mode was before.
      setMobileMode(true);
      setMobileMode(false);
      ASSERT_NE(logos, nullptr);
      EXPECT_TRUE(logos->isVisibleTo(list));
      setMobileMode(true);
      EXPECT_FALSE(logos->isVisibleTo(list));
      // The layout mode is shared by the whole program, so it is put back for the tests that
      // follow.
      setMobileMode(before);
      bloc->close();
      continue;
    }
    ASSERT_NE(logos, nullptr);
    ASSERT_TRUE(logos->isVisibleTo(list));
    QTest::mouseClick(logos, Qt::LeftButton);
    // The cast gives null for other pages, so this waits until the logo page itself is in front.
    ASSERT_TRUE(waitFor([&] { return dynamic_cast<DeviceImagesScreen*>(host.currentWidget()); }));
    host.closePage(host.currentWidget());
    ASSERT_TRUE(waitFor([&] { return host.currentWidget() == list; }));

    QTest::mouseClick(find<QAbstractButton>(list, "devices.add"), Qt::LeftButton);
    auto* editor = dynamic_cast<AddDeviceScreen*>(host.currentWidget());
    ASSERT_NE(editor, nullptr);
    find<QLineEdit>(editor, "addDevice.group")->setText("Tablet");
    find<QLineEdit>(editor, "addDevice.manufacturer")->setText("Zeta");
    find<QLineEdit>(editor, "addDevice.modell")->setText("Tab 2");
    // The fields can be filled at once, but the save should not meet an editor that is still
    // reading the faults.
    ASSERT_TRUE(waitFor([&] { return editor->bloc()->state().extra.loaded; }));
    static_cast<CatalogueEditorFrame*>(editor)->save();
    // The new device must be in the store before the page is closed, or the list could refresh
    // without it.
    ASSERT_TRUE(waitFor([&] { return devices->listAllDevices().size() == 2; }));
    host.closePage(editor);
    // Nothing here asks the list to reload; it has to pick up the second device by itself.
    EXPECT_EVENTUALLY_EQ(table->model()->rowCount(), 2);
    bloc->close();
  }
}

TEST_F(DeviceCatalogue, TheFaultAndDeviceRoutesHandBackWhatTheirPagesSaved) {
  StackedPageHost host;
  auto* from = new QWidget;
  host.addWidget(from);
  host.resize(1000, 900);
  host.show();
  // The outer optional tells whether the callback has run, the inner one whether a record was
  // saved. One level could not tell a page left without saving from a page still open.
  std::optional<std::optional<Error>> handed;
  // No record is passed in, so the page creates a new fault.
  routeToError(from, errors, true, std::nullopt, [&](std::optional<Error> e) { handed = e; });
  auto* page = host.currentWidget();
  ASSERT_NE(page, from);
  find<QLineEdit>(page, "addError.index")->setText("5");
  find<QLineEdit>(page, "addError.name")->setText("Akku");
  QTest::mouseClick(find<QPushButton>(page, "addError.save"), Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return handed.has_value(); }));  // closed after the save
  ASSERT_TRUE(*handed);
  EXPECT_EQ((*handed)->name, "Akku");
  // The id was not entered anywhere, so its 20 characters show that the stored record is handed
  // back and not the form's content.
  EXPECT_EQ((*handed)->id.size(), 20u);
  EXPECT_EQ(host.currentWidget(), from);

  // Left without saving: nothing comes back.
  std::optional<std::optional<Device>> device;
  routeToDevice(from, devices, errors, true, std::nullopt,
                [&](std::optional<Device> d) { device = d; });
  page = host.currentWidget();
  ASSERT_NE(page, from);
  QTest::mouseClick(find<QToolButton>(page, "addDevice.back"), Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return device.has_value(); }));
  // The callback has run with an empty value, so a caller waiting for an answer is released even
  // when nothing was saved.
  EXPECT_FALSE(*device);

  routeToDevice(from, devices, errors, true, std::nullopt,
                [&](std::optional<Device> d) { device = d; });
  // Clears the answer of the previous visit, which would otherwise satisfy the wait below before
  // anything had been saved.
  device.reset();
  page = host.currentWidget();
  find<QLineEdit>(page, "addDevice.group")->setText("Smartphone");
  find<QLineEdit>(page, "addDevice.manufacturer")->setText("Acme");
  find<QLineEdit>(page, "addDevice.modell")->setText("Z9");
  // A plain pointer is enough because the page holds the bloc, and it is used only before the save
  // closes that page.
  auto* bloc = static_cast<AddDeviceScreen*>(page)->bloc().get();
  ASSERT_TRUE(waitFor([&] { return bloc->state().extra.loaded; }));
  QTest::mouseClick(find<QPushButton>(page, "addDevice.save"), Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return device.has_value(); }));
  ASSERT_TRUE(*device);
  EXPECT_EQ((*device)->modell, "Z9");
}

// The logo page over two manufacturers; pictures from a loopback server.
class LogoPage : public DeviceCatalogue {
 protected:
  // Declared before the loader and the page host, so the server is destroyed after both and is
  // still there for a fetch in progress.
  FakeHttpServer images;
  std::unique_ptr<UrlImageLoader> loader;
  std::unique_ptr<StackedPageHost> host;
  std::shared_ptr<DeviceImageBloc> bloc;
  DeviceImagesScreen* screen = nullptr;

  void SetUp() override {
    DeviceCatalogue::SetUp();
    // The limit of 4096 bytes lies well under the 10,000 bytes sent for /big.png, so that picture
    // is refused for its size.
    loader = std::make_unique<UrlImageLoader>(
        UrlImageOptions{.timeout = std::chrono::seconds(2), .maxBytes = 4096});
    // Two paths give an oversized body and a 404; any other path gets a small red PNG encoded in
    // memory, so tests may invent picture names freely.
    images.setHandler([](const RecordedRequest& r) {
      QImage image(8, 8, QImage::Format_ARGB32);
      image.fill(Qt::red);
      QByteArray png;
      QBuffer buffer(&png);
      buffer.open(QIODevice::WriteOnly);
      image.save(&buffer, "PNG");
      if (r.path == "/big.png") return FakeResponse{.body = std::string(10000, 'x')};
      if (r.path == "/missing.png") return FakeResponse{.status = 404, .reason = "Not Found"};
      return FakeResponse{.body = png.toStdString(), .contentType = "image/png"};
    });
  }
  // The page goes first because it refers to the bloc and the loader. The bloc is null in a test
  // that never called open(), hence the check, and the base is torn down last.
  void TearDown() override {
    host.reset();
    if (bloc) bloc->close();
    DeviceCatalogue::TearDown();
  }
  // Kept out of SetUp so that a test can create its manufacturers before the page loads them.
  void open() {
    host = std::make_unique<StackedPageHost>();
    bloc = std::make_shared<DeviceImageBloc>(devices);
    bloc->add(LoadManufacturers{});
    screen = new DeviceImagesScreen(bloc, *host, nullptr, loader.get());
    host->addWidget(screen);
    host->resize(1000, 800);
    host->show();
  }
  // Returns an empty id when no manufacturer has that name, which is what a name deleted in the
  // meantime would give.
  std::string id(const std::string& name) {
    for (const auto& m : devices->listAllManufacturers())
      if (m.manufacturer == name) return m.id;
    return {};
  }
  QString url(const std::string& path) {
    return QString("http://127.0.0.1:%1%2").arg(images.port()).arg(QString::fromStdString(path));
  }
};

TEST_F(LogoPage, LinksStayWithTheirManufacturersAndOnlyTheLinkIsWritten) {
  const Device alpha = makeDevice("Smartphone", "Alpha", "A1");
  makeDevice("Smartphone", "Beta", "B1");
  // Fetched up front because Alpha is deleted further down and could no longer be found by its
  // name.
  const std::string alphaId = id("Alpha"), betaId = id("Beta");
  open();
  // The link fields are created from the loaded manufacturers, so both must be there before typing
  // starts.
  ASSERT_TRUE(waitFor([&] { return screen->linkField(alphaId) && screen->linkField(betaId); }));
  screen->linkField(betaId)->setText(url("/beta.png"));
  // Another window deletes Alpha's last device (and so Alpha) and counts a repair on
  // Beta while the page is open.
  devices->deleteDevice(alpha);
  devices->incrementManufacturerCount("Beta", 3);
  // Alpha no longer exists in the store but its row is still on the page. Its link must be dropped
  // without stopping the save and without landing on Beta.
  screen->linkField(alphaId)->setText(url("/alpha.png"));
  QTest::mouseClick(find<QPushButton>(screen, "deviceImages.save"), Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] {
    auto* bar = MessageBar::shownIn(screen);
    auto* label = bar ? bar->findChild<QLabel*>("messageBar.text") : nullptr;
    return label && label->text() == "Die Bilder wurden erfolgreich gespeichert";
  }));
  const auto all = devices->listAllManufacturers();
  // Saving a link for the deleted Alpha must not create it again.
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].imageUrl, url("/beta.png").toStdString());
  // The page was loaded before the three repairs were counted, so writing its whole record would
  // have undone them.
  EXPECT_EQ(all[0].timesUsed, 3);
  // After the reload Alpha's row is gone and Beta's field still holds its link.
  ASSERT_TRUE(waitFor([&] { return screen->linkField(alphaId) == nullptr; }));
  EXPECT_EQ(screen->linkField(betaId)->text(), url("/beta.png"));
  // The preview fetches the picture from the server on its own, so it is waited for even though
  // the link is already in the field.
  EXPECT_TRUE(waitFor([&] { return screen->preview(betaId)->showsImage(); }));
}

TEST_F(LogoPage, APictureThatCannotBeHadShowsThePlaceholderWithTheReason) {
  struct Case {
    QString link;
    const char* reason;
  };
  // The first three links reach the loopback server over plain http, while the fourth is turned
  // down for that scheme; the last is no link at all.
  const Case cases[] = {
      {url("/missing.png"), "404"},
      {url("/big.png"), "zu groß"},
      {url("/text"), "kein Bild"},
      {"http://example.com/logo.png", "https"},
      {"kein link", "Kein gültiger Link"},
  };
  // Replaces the handler from SetUp, so that /text now answers with plain text where it would have
  // received a PNG.
  images.setHandler([](const RecordedRequest& r) {
    if (r.path == "/big.png") return FakeResponse{.body = std::string(10000, 'x')};
    if (r.path == "/missing.png") return FakeResponse{.status = 404, .reason = "Not Found"};
    return FakeResponse{.body = "hallo", .contentType = "text/plain"};
  });
  // One view serves all the cases, so it also has to replace the reason of the previous link with
  // that of the next.
  UrlImageView view("logo", 50, nullptr, loader.get());
  for (const Case& c : cases) {
    view.setUrl(c.link);
    // Loading must end for refused links as well as for failed fetches, or the view would wait
    // forever without giving a reason.
    ASSERT_TRUE(waitFor([&] { return !view.loading(); })) << c.link.toStdString();
    EXPECT_FALSE(view.showsImage()) << c.link.toStdString();
    EXPECT_TRUE(view.toolTip().startsWith("Bild nicht gefunden")) << c.link.toStdString();
    EXPECT_TRUE(view.toolTip().contains(c.reason, Qt::CaseInsensitive))
        << c.link.toStdString() << ": " << view.toolTip().toStdString();
  }
}

}  // namespace
}  // namespace korvanto::test
