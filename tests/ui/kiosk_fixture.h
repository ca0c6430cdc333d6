/*
 * Sets up a small shop in the test backend before each test and gives the tests two ways to drive
 * the kiosk: events sent to a container, or clicks on its widgets. SetUp() writes the store
 * record, then statuses, faults and makers, then the devices, whose prices refer to the fault ids.
 * shop() reads the store record back in the form the kiosk expects, and loadedBloc() feeds it to a
 * new container, which loads the catalogue from it. The widget helpers search by object name and
 * take what is visible, since hidden widgets can carry the same name.
 */
#pragma once
// A shop that takes in kiosk jobs: PIN "4711", a forced lock code, prices shown, the
// online kiosk on; faults priced 49.5 and 80 for the sub-grouped phones, one disabled
// and one without a price; devices with the sub-groups ["S-Serie", "Plus"], ["S-Serie"]
// and none.
#include <QApplication>
#include <QListView>
#include <QTest>

#include "core/record_json.h"
#include "components/custom_dialog.h"
#include "components/theme.h"
#include "features/front_ends/kiosk/blocs/kiosk_bloc.h"
#include "features/front_ends/kiosk/screens/kiosk_entry.h"
#include "features/front_ends/kiosk/screens/kiosk_host.h"
#include "features/front_ends/kiosk/screens/kiosk_step_frame.h"
#include "functions/shop_fixture.h"
#include "packages/customer_repository/appwrite_customer_repository.h"
#include "packages/device_repository/appwrite_device_repository.h"
#include "packages/error_repository/appwrite_error_repository.h"
#include "packages/job_repository/appwrite_job_repository.h"
#include "ui/ui_fixture.h"

namespace korvanto::test {

// The lookups are public and static so that free helper functions can use them without a fixture
// object; the rest is reserved for the tests themselves.
class KioskUiTest : public ShopTest {
 public:
  // Searches the whole catalogue, not the devices narrowed so far. A missing model records a
  // failure and returns an empty device, so the test runs on; ADD_FAILURE() is used because the
  // fatal macros do not compile in a function that returns a value.
  static Device deviceNamed(const KioskState& s, const std::string& model) {
    for (const auto& d : s.devices)
      if (d.modell == model) return d;
    ADD_FAILURE() << model;
    return {};
  }
  // Looks through the full fault list and not through validErrors, so finding a fault here does
  // not show that it is offered.
  static Error faultNamed(const KioskState& s, const std::string& name) {
    for (const auto& e : s.errors)
      if (e.name == name) return e;
    ADD_FAILURE() << name;
    return {};
  }

 protected:
  // Ids handed out by the backend in SetUp(), kept for comparing and for links between records.
  std::string statusId, display, akku, gehaeuse, sonstiges;
  std::string alphaPlus, alpha, basic, zeta;

  void SetUp() override {
    ShopTest::SetUp();
    applyTheme(*qApp, Theme::make(ThemeMode::light));
    // A whole store record, as provisioning writes it.
    Json full = provisioning::storeDocument(
        provisioning::ShopSetup{.shopName = "Werkstatt", .ownerEmail = "inhaber@example.de"}, teamId,
        shopDb);
    // Both keys are document metadata and no attributes of the store, so they do not belong in the
    // data of an update.
    full.erase("$id");
    full.erase("$permissions");
    setStore(full);
    // A second update lays the test's values over the full record; keys not named here keep what
    // provisioning wrote. The counters hold the last numbers given out, so the first job becomes
    // 42 and the first customer 101.
    setStore({{"addCustomerPin", "4711"},
              {"forcePin", true},
              {"showPrices", true},
              {"enableExternalKiosk", true},
              {"storeNumber", 7},
              {"jobNumber", 41},
              {"customerNumber", 100},
              {"street", "Werkstr. 1"},
              {"plz", "10115"},
              {"city", "Berlin"}});
    statusId = add(ids::statuses, {{"name", "Angenommen"}, {"index", 1}, {"type", 0}});
    // The faults have to exist before the price list below, which needs their ids.
    display = add(ids::faults, {{"index", 1}, {"name", "Display"}, {"timesUsed", 0}});
    akku = add(ids::faults, {{"index", 2}, {"name", "Akku"}, {"timesUsed", 0}});
    gehaeuse = add(ids::faults, {{"index", 3}, {"name", "Gehäuse"}, {"timesUsed", 0}});
    sonstiges = add(ids::faults, {{"index", 4}, {"name", "Sonstiges"}, {"timesUsed", 0}});
    add(ids::manufacturers, {{"manufacturer", "Acme"}, {"imageUrl", nullptr}, {"timesUsed", 0}});
    add(ids::manufacturers, {{"manufacturer", "Zeta"}, {"imageUrl", nullptr}, {"timesUsed", 0}});
    // The flag says whether the fault is offered for the model: Gehäuse has a price but is
    // switched off. Sonstiges has no entry, so it is offered and adds nothing to the sum.
    const std::vector<ErrorPrice> prices{{display, 49.5, true}, {akku, 80.0, true}, {gehaeuse, 30.0, false}};
    alphaPlus = device("Smartphone", "Acme", "Alpha Plus", {"S-Serie", "Plus"}, prices);
    alpha = device("Smartphone", "Acme", "Alpha", {"S-Serie"}, prices);
    basic = device("Smartphone", "Acme", "Basic", {}, std::nullopt);
    zeta = device("Smartphone", "Zeta", "Z1", {}, std::nullopt);
    // Gives the group step a second choice. It shares its maker with the smartphones, so a filter
    // on the maker alone would mix the two groups.
    device("Tablet", "Acme", "Tab", {}, std::nullopt);
  }
  // deleteLater() requests are carried out first, as processEvents() does not do so outside an
  // event loop. The base class comes last, so that widgets go while the backend is still there.
  void TearDown() override {
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    ShopTest::TearDown();
  }

  void setStore(const Json& values) {
    server->updateDocument(ids::globalDatabase, ids::stores, storeId, values, std::nullopt);
  }
  // "unique()" asks the backend to make up the id, which is returned for later links.
  std::string add(const char* collection, const Json& data) {
    return server->createDocument(shopDb, collection, "unique()", data, std::nullopt)
        .at("$id")
        .get<std::string>();
  }
  // Goes through Device and its entity, so the record has the layout the app itself writes. No
  // price list (nullopt) is the case of a model without prices.
  std::string device(const std::string& group, const std::string& maker, const std::string& model,
                     std::vector<std::string> tags, std::optional<std::vector<ErrorPrice>> prices) {
    Device d;
    d.group = group;
    d.manufacturer = maker;
    d.modell = model;
    d.tags = std::move(tags);
    d.errorPrices = std::move(prices);
    return add(ids::devices, d.toEntity().toJson());
  }
  long long count(const char* collection) {
    // One document is fetched, but total counts the matches beyond the limit.
    return server->listDocuments(shopDb, collection, {backend::Query::limit(1)}).total;
  }
  // The shop record as the kiosk reads it (the test document lacks what it does not need).
  KioskShop shop() {
    const Json d = storeDocument();
    Store s;
    // Id and database come from the fixture and not from the record, so they hold even while a
    // test changes the stored database name.
    s.id = storeId;
    s.storeSpecificDatabase = shopDb;
    s.storeName = d.value("storeName", std::string());
    s.street = d.value("street", std::string());
    s.plz = d.value("plz", std::string());
    s.city = d.value("city", std::string());
    // The type of the default fixes the type that is read: 0LL gives a long long, a plain 0 an
    // int.
    s.storeNumber = d.value("storeNumber", 0LL);
    s.addCustomerPin = d.value("addCustomerPin", std::string());
    s.forcePin = d.value("forcePin", false);
    s.showPrices = d.value("showPrices", false);
    s.enableExternalKiosk = d.value("enableExternalKiosk", false);
    s.storeNotices = nested::readList<StoreNotice>(d, "storeNotices");
    return KioskShop{s, "", std::nullopt};
  }

  // The four repositories share one connection, so `as` decides with whose rights the kiosk reads
  // and writes. Without inlineMode a test must not expect the new state right after add().
  std::shared_ptr<KioskBloc> makeBloc(const std::shared_ptr<backend::EmbeddedBackend>& as,
                                      bool online = false, KioskOptions options = {},
                                      BlocOptions blocOptions = {}) {
    return std::make_shared<KioskBloc>(std::make_shared<AppwriteCustomerRepository>(as),
                                       std::make_shared<AppwriteDeviceRepository>(as),
                                       std::make_shared<AppwriteErrorRepository>(as),
                                       std::make_shared<AppwriteJobRepository>(as), online,
                                       std::move(options), blocOptions);
  }
  // A container that handles each event inside add(), on the shop's catalogue.
  std::shared_ptr<KioskBloc> loadedBloc() {
    auto bloc = makeBloc(user, false, {}, BlocOptions{.inlineMode = true});
    bloc->add(KioskShopChanged{shop()});
    return bloc;
  }
  // The tile list of the step on screen.
  static KioskTileView* shownTiles(QWidget* root) {
    // Several steps can hold a list of this name; isVisible() is true just for one whose parents
    // are shown too.
    for (auto* list : root->findChildren<QListView*>(QStringLiteral("kioskStep.tiles")))
      if (auto* view = dynamic_cast<KioskTileView*>(list); view && view->isVisible()) return view;
    return nullptr;
  }
  // No tile list on screen and a list without tiles both give an empty result.
  static QStringList tileTexts(QWidget* root) {
    QStringList texts;
    if (auto* view = shownTiles(root))
      for (const auto& t : view->tileModel()->tiles()) texts << t.text;
    return texts;
  }
  static bool clickTile(QWidget* root, const QString& text) {
    auto* view = shownTiles(root);
    if (!view) return false;
    const auto& tiles = view->tileModel()->tiles();
    for (int i = 0; i < static_cast<int>(tiles.size()); ++i)
      if (tiles[static_cast<std::size_t>(i)].text == text) {
        // Item views receive the mouse on their viewport, so the click goes there. A missing tile
        // returns false and records no failure; the caller has to check.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->tileCentre(i));
        return true;
      }
    return false;
  }
  // W filters by class as well as by name, so a widget of the same name but another class is
  // passed over.
  template <class W = QWidget>
  static W* shown(QWidget* root, const QString& name) {
    for (auto* w : root->findChildren<W*>(name))
      if (w->isVisible()) return w;
    return nullptr;
  }
  static CustomDialog* topDialog(const QString& name) {
    // Kept in a local so that rbegin() and rend() belong to the same list. It is searched from the
    // end, so of two dialogs with one name the later entry wins.
    const auto dialogs = CustomDialog::openDialogs();
    for (auto it = dialogs.rbegin(); it != dialogs.rend(); ++it)
      if ((*it)->objectName() == name && (*it)->isVisible()) return *it;
    return nullptr;
  }
};

}  // namespace korvanto::test
