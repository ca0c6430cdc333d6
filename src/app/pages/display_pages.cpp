/*
 * Adds the offers page and two settings tiles, television mode and signature pad, to the home
 * page's dependencies. Both tiles let the user choose a screen, then build a bloc, its widget and
 * a FrontEndWindow in that choice's callback; the bloc is closed when the window is destroyed. The
 * pad has gates before this: the shop must be loaded and have a PIN, and a PIN that the exit
 * cannot take is replaced first. While the pad is open, a StoreBloc listener passes new shop
 * values on to it.
 */
#include <QPointer>

#include "app/pages/front_end_pages.h"
#include "app/pages/home_pages.h"
#include "app/pages/kiosk_pin_pages.h"
#include "components/message_bar.h"
#include "core/cache.h"
#include "features/authentication/blocs/store/store_bloc.h"
#include "features/front_ends/offers/screens/offers_screen.h"
#include "features/front_ends/pad/screens/signature_screen.h"
#include "features/front_ends/tv/screens/television_screen.h"
#include "features/front_ends/window/front_end_window.h"
#include "features/home/screens/home_content.h"
#include "packages/signature_repository/appwrite_signature_repository.h"
#include "platform/backend/backend.h"

namespace korvanto {
namespace {

// Without a loaded shop the default PadShop comes back, and a shop without notices gives an empty
// list.
PadShop padShopOf(const StoreState& s) {
  PadShop shop;
  if (!s.store) return shop;
  shop.addCustomerPin = s.store->addCustomerPin;
  shop.showIMEI = s.store->showIMEI;
  shop.storeNotices = s.store->storeNotices.value_or(std::vector<StoreNotice>{});
  return shop;
}

PadShop padShopOf(const StoreState& s, const std::string& newPin) {
  PadShop shop = padShopOf(s);
  // The new PIN stands in only while the state still holds one that cannot be typed: "12a4" with
  // newPin "2580" gives "2580", and once the state itself holds "2580" the stored value is used
  // again.
  shop.addCustomerPin = exitPin(shop.addCustomerPin, newPin);
  return shop;
}

void openPadOver(QWidget* from, const std::shared_ptr<StoreBloc>& store,
                 const Repositories& repositories,
                 const std::shared_ptr<backend::BackendClient>& client, const std::string& newPin);

void openSignaturePad(QWidget* from, const std::shared_ptr<StoreBloc>& store,
                      const Repositories& repositories,
                      const std::shared_ptr<backend::BackendClient>& client,
                      std::function<void()> toPinSettings) {
  // A null store is treated like a shop that is not loaded. Both end in the message below, so the
  // code after it and openPadOver can use store without a check.
  const StoreState current = store ? store->state() : StoreState{};
  if (!current.store) {
    MessageBar::show(from, QStringLiteral("Fehler"), QStringLiteral("Der Shop ist noch nicht geladen."),
                     MessageKind::error);
    return;
  }
  // The pad is left only with the shop's PIN: without one it does not start.
  if (current.store->addCustomerPin.empty()) {
    showKioskPinMissing(from, QStringLiteral("das Unterschriftenpad"), std::move(toPinSettings));
    return;
  }
  // The callback may run much later, after a new PIN was saved in a dialog. It therefore holds its
  // own copies, and the widget only in a QPointer: if that is gone by then, no pad opens.
  withTypableKioskPin(from, store, repositories.store,
                      [from = QPointer<QWidget>(from), store, repositories,
                       client](const std::string& newPin) {
                        if (from) openPadOver(from, store, repositories, client, newPin);
                      });
}

// The pad's window, the shop's PIN known to be typable (newPin: one just set).
void openPadOver(QWidget* from, const std::shared_ptr<StoreBloc>& store,
                 const Repositories& repositories,
                 const std::shared_ptr<backend::BackendClient>& client, const std::string& newPin) {
  // Taken before the screen is chosen, and guarded because the main window may be gone when the
  // callback runs.
  QPointer<QWidget> main(from ? from->window() : nullptr);
  chooseFrontEndScreen(from, QStringLiteral("Unterschriftenpad"), [=](QScreen* screen) {
    // Its own repository: the pad's subscription is not the job editor's.
    auto signatures = std::make_shared<AppwriteSignatureRepository>(client ? client : backend::client());
    // The pad's number is read from the cache each time a pad opens; a missing entry counts as 1.
    auto bloc = startSignatureBloc(repositories.offers, signatures,
                                   cache().get<long long>("keypadNumber").value_or(1));
    // The screen needs a callback that closes the window, but the window is built from the screen.
    // The shared QPointer breaks this circle: it is empty here, gets the window below, and is null
    // again once the window is destroyed.
    auto window = std::make_shared<QPointer<FrontEndWindow>>();
    auto* screenWidget = new SignatureScreen(bloc, {.shop = padShopOf(store->state(), newPin),
                                                    .leave = [window] {
                                                      if (*window) (*window)->leave();
                                                    }});
    // Later states go through exitPin as well. Without it, a state that still carries the old
    // untypable PIN would overwrite the new one and the pad could not be left.
    store->listenOn(screenWidget, [screenWidget, newPin](const StoreState& s) {
      screenWidget->setShop(padShopOf(s, newPin));
    });
    QPointer<SignatureScreen> pad(screenWidget);
    *window = new FrontEndWindow(screenWidget, screen, main,
                                 {.refuseClose = true, .closeAsked = [pad] {
                                    if (pad) pad->openExitPrompt();
                                  }});
    // The lambda's copy keeps the bloc alive until the window is destroyed, and closes it then.
    QObject::connect(*window, &QObject::destroyed, [bloc] { bloc->close(); });
  });
}

// Needs no PIN, unlike the pad: the screen's onClose leaves the window directly.
void openTelevision(QWidget* from, const std::shared_ptr<StoreBloc>& store,
                    const Repositories& repositories) {
  const StoreState current = store ? store->state() : StoreState{};
  // Without a loaded shop the offset is 0 and the television still opens. The value is fixed at
  // the click, so a later change counts from the next opening.
  const long long jobOffset = current.store ? current.store->jobOffset : 0;
  QPointer<QWidget> main(from ? from->window() : nullptr);
  chooseFrontEndScreen(from, QStringLiteral("TV-Modus"), [=](QScreen* screen) {
    auto bloc = startTelevisionBloc(repositories.jobs, repositories.offers, jobOffset);
    auto window = std::make_shared<QPointer<FrontEndWindow>>();
    auto* tv = new TelevisionScreen(bloc, {.onClose = [window] {
                                      if (*window) (*window)->leave();
                                    }});
    *window = new FrontEndWindow(tv, screen, main);
    QObject::connect(*window, &QObject::destroyed, [bloc] { bloc->close(); });
  });
}

HomeContent offersPage(const HomeContentContext& c, QWidget* parent) {
  auto bloc = startOfferBloc(c.deps.repositories.offers);
  HomeContent out;
  out.screen = new OffersScreen(bloc, {.onBack = homeBackToSettings(c)}, parent);
  // Comes after the screen is built, because the move leaves bloc empty.
  out.own(std::move(bloc));
  return out;
}

}  // namespace

// The tiles copy store, repositories and client out of deps now, so these must be set before this
// call; a later change to deps does not reach them.
void addDisplayPages(HomeDeps& deps) {
  deps.pages[HomeStatus::offers] = offersPage;
  deps.settingsTiles.push_back(
      {.title = QStringLiteral("TV-Modus"),
       .description = QStringLiteral(
           "Es werden alle Angebote in einem Karussell angezeigt, und jedes Mal, wenn ein neuer "
           "Auftrag angelegt wird, eine Animation abgespielt."),
       .icon = Icon::devices,
       .open = [store = deps.store, repositories = deps.repositories](QWidget* from) {
         openTelevision(from, store, repositories);
       }});
  deps.settingsTiles.push_back(
      {.title = QStringLiteral("Unterschriftenpad"),
       .description = QStringLiteral(
           "Hier kann das Unterschriftenpad aufgerufen werden, und das aktuelle Gerät so als "
           "Unterschriftenpad verwendet werden."),
       .icon = Icon::edit,
       .open = [store = deps.store, repositories = deps.repositories,
                client = deps.client](QWidget* from) {
         // With no way to the PIN settings given, the missing-PIN message appears without its
         // button.
         openSignaturePad(from, store, repositories, client, {});
       },
       .openFromHome = [store = deps.store, repositories = deps.repositories,
                        client = deps.client](QWidget* from, const HomeContentContext& c) {
         openSignaturePad(from, store, repositories, client, homeToKioskSettings(c));
       }});
}

}  // namespace korvanto
