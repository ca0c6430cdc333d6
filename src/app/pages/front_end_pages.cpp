/*
 * Opens what the shop's customers use: the local kiosk in its own window, and the online kiosk and
 * job tracking as plain widgets. The local kiosk must pass three gates, shop loaded, PIN present
 * and PIN typable, before openKioskOver builds its bloc and lets it follow the store's state. The
 * online kiosk and the tracking page have no such state; they work on guest repositories and fetch
 * the shop by its id. The missing-PIN message and the jump to the kiosk settings serve the
 * signature pad too.
 */
#include "app/pages/front_end_pages.h"

#include <QPointer>

#include "app/pages/home_pages.h"
#include "app/pages/kiosk_pin_pages.h"
#include "components/message_bar.h"
#include "core/cache.h"
#include "features/authentication/blocs/my_user/my_user_bloc.h"
#include "features/authentication/blocs/store/store_bloc.h"
#include "features/front_ends/kiosk/blocs/kiosk_bloc.h"
#include "features/front_ends/kiosk/screens/kiosk_entry.h"
#include "features/front_ends/tracking/tracking_screen.h"
#include "features/home/screens/home_content.h"
#include "features/home/screens/home_page.h"
#include "packages/job_repository/job_tracking.h"
#include "pdf_api/pdf_api.h"
#include "platform/backend/backend.h"
#include "packages/store_repository/store_repo.h"

namespace korvanto {

namespace {

// Gives an empty string when no logo is cached.
std::string frontEndCachedLogo() {
  return cache().get<std::string>("logoBytes").value_or("");
}

// The kiosk window itself, the shop's PIN known to be typable (newPin: one just set).
void openKioskOver(QWidget* from, const std::shared_ptr<StoreBloc>& store,
                   const Repositories& repositories, const std::shared_ptr<MyUserBloc>& myUser,
                   const std::string& newPin) {
  // The last flag tells the two kiosks apart: false here, true in makeOnlineKioskPage.
  // KioskOptions are left out because the shop arrives through watchShop instead of loadShop.
  auto bloc = std::make_shared<KioskBloc>(repositories.customers, repositories.devices,
                                          repositories.errors, repositories.jobs, false);
  KioskEntryOptions options;
  // Held weakly so that an open kiosk does not keep the user's bloc alive. Without a user the
  // branch simply stays unset.
  std::weak_ptr<MyUserBloc> weakUser = myUser;
  options.watchShop = [store, weakUser, newPin](
                           QObject* receiver, std::function<void(const KioskShop&)> changed) {
    // Each store state makes a fresh KioskShop, with the logo, exit PIN and branch worked out
    // anew. The user's bloc is only read here, not listened to, so a new branch arrives with the
    // next store state.
    store->bind(receiver, [changed, weakUser, newPin](const StoreState& s) {
      KioskShop shop{s.store, frontEndCachedLogo(), std::nullopt};
      // Changes only this copy of the shop, not the store's state. A stored PIN that can be typed
      // wins over newPin, so a PIN changed later still counts.
      if (shop.store) shop.store->addCustomerPin = exitPin(shop.store->addCustomerPin, newPin);
      if (auto user = weakUser.lock())
        if (auto me = user->state().user) shop.branch = me->branch;
      changed(shop);
    });
  };
  openKioskWindow(from, std::move(bloc), std::move(options), {});
}

}  // namespace

QWidget* makeOnlineKioskPage(const Repositories& guest, const std::string& storeId,
                             std::function<void()> notFound, QWidget* parent) {
  KioskOptions options;
  options.storeId = storeId;
  // Captures the store repository itself and not the guest reference, which may be gone when the
  // kiosk loads its shop.
  options.loadShop = [stores = guest.store](const std::string& id) {
    KioskShop shop;
    shop.store = stores->getStoreById(id);  // the public view: no PIN, no secrets
    shop.logo = frontEndCachedLogo();
    return shop;
  };
  // The confirmation promises the receipt in the Downloads folder.
  options.saveReceipt = [](const Job& job, const Customer& customer, const Device& device,
                           const Store& store, const std::string& signaturePng) {
    return PDFApi::generateJobPdf(job, customer, device, false, std::nullopt, store,
                                  JobPdfExtras{.createdImageBytes = signaturePng});
  };
  // The options are moved in here, so loadShop and saveReceipt must be set before this line.
  auto bloc = std::make_shared<KioskBloc>(guest.customers, guest.devices, guest.errors, guest.jobs,
                                          true, std::move(options));
  return new KioskEntry(bloc, KioskEntryOptions{.notFound = std::move(notFound)}, parent);
}

QWidget* makeLocalTrackingPage(const Repositories& guest, const std::string& storeId,
                               const std::string& jobNumber, const std::string& date,
                               QWidget* parent) {
  // The loader is only defined here and run by TrackingBloc, so it captures everything by value.
  // It fetches the job first, then the shop's name; if either call throws, no answer is returned.
  auto bloc = std::make_shared<TrackingBloc>([guest, storeId, jobNumber, date] {
    TrackingAnswer answer;
    answer.job = trackJob(backend::guestClient(), storeId, jobNumber, date);
    answer.shopName = guest.store->getStoreById(storeId).storeName;  // the public view
    return answer;
  });
  return new TrackingScreen(std::move(bloc), parent);
}

void showKioskPinMissing(QWidget* from, const QString& frontEnd,
                         std::function<void()> toPinSettings) {
  // The front end's name replaces %1 and must bring its article: "der Kiosk" gives "nur mit ihr
  // lässt sich der Kiosk wieder verlassen."
  const QString text = QStringLiteral("Legen Sie zuerst eine Kiosk-PIN fest (Einstellungen → "
                                      "Allgemeine Einstellungen → Kiosk-Modus); nur mit ihr lässt "
                                      "sich %1 wieder verlassen.")
                           .arg(frontEnd);
  // An empty function gets the plain message, as a button could lead nowhere.
  if (!toPinSettings) {
    MessageBar::show(from, QStringLiteral("Kiosk-PIN fehlt"), text, MessageKind::error);
    return;
  }
  MessageBar::show(from, QStringLiteral("Kiosk-PIN fehlt"), text, MessageKind::error,
                   {QStringLiteral("Kiosk-PIN festlegen"), std::move(toPinSettings)});
}

std::function<void()> homeToKioskSettings(const HomeContentContext& c) {
  // Keeps only the home bloc, so the function can outlive the context; without a home bloc it does
  // nothing. The "kiosk" page name travels in the home state to generalSettingsPage, which opens
  // that page.
  return [home = c.home] {
    if (home)
      home->add(HomeChangeMenu{.status = HomeStatus::general, .generalPage = std::string("kiosk")});
  };
}

bool openLocalKiosk(QWidget* from, const std::shared_ptr<StoreBloc>& store,
                    const Repositories& repositories, const std::shared_ptr<MyUserBloc>& myUser,
                    std::function<void()> toPinSettings) {
  // A copy used for the checks alone; the kiosk itself follows the store's later states.
  const auto shop = store ? store->state().store : std::nullopt;
  if (!shop) {
    MessageBar::show(from, QStringLiteral("Fehler"), QStringLiteral("Der Shop ist noch nicht geladen."),
                     MessageKind::error);
    return false;
  }
  // Without a PIN the kiosk could never be left again.
  if (shop->addCustomerPin.empty()) {
    showKioskPinMissing(from, QStringLiteral("der Kiosk"), std::move(toPinSettings));
    return false;
  }
  // With a typable PIN the callback runs inside this call and newPin is empty. Otherwise it runs
  // after the dialog has saved a PIN, when from may already be gone, hence the QPointer.
  return withTypableKioskPin(
      from, store, repositories.store,
      [from = QPointer<QWidget>(from), store, repositories, myUser](const std::string& newPin) {
        if (from) openKioskOver(from, store, repositories, myUser, newPin);
      });
}

// The two openers differ in their user: open takes the bloc that deps holds now, openFromHome the
// one of the context it is called with, and only the latter can offer the way to the PIN settings.
void addFrontEndPages(HomeDeps& deps) {
  deps.settingsTiles.push_back(
      {.title = QStringLiteral("Kiosk-Modus (mit Auftrag)"),
       .description = QStringLiteral("Kunden geben ihr Gerät selbst zur Reparatur ab: Gerät, "
                                     "Fehler, Daten und Unterschrift."),
       .icon = Icon::phone,
       .open = [store = deps.store, repositories = deps.repositories,
                myUser = deps.myUser](QWidget* from) {
         openLocalKiosk(from, store, repositories, myUser);
       },
       .openFromHome = [store = deps.store,
                        repositories = deps.repositories](QWidget* from,
                                                          const HomeContentContext& c) {
         openLocalKiosk(from, store, repositories, c.myUser, homeToKioskSettings(c));
       }});
}

}  // namespace korvanto
