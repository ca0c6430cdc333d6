#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

#include "app/pages/home_pages.h"
#include "components/buttons.h"
#include "components/custom_dialog.h"
#include "components/message_bar.h"
#include "core/cache.h"
#include "features/authentication/blocs/store/store_bloc.h"
#include "features/front_ends/offers/screens/offers_screen.h"
#include "features/front_ends/pad/screens/signature_screen.h"
#include "features/front_ends/tv/screens/television_screen.h"
#include "features/home/screens/home_content.h"
#include "packages/signature_repository/appwrite_signature_repository.h"
#include "platform/backend/backend.h"

namespace korvanto {
namespace {

// A front end (pad, television) alone on a screen, full screen. With one screen the
// program's window steps aside while it runs. A window that refuses closing turns
// every way of closing it (the window's close, Alt+F4, Escape) into `closeAsked`.
class FrontEndWindow : public QWidget {
 public:
  FrontEndWindow(QWidget* content, QScreen* screen, QWidget* mainWindow, bool refuseClose,
                 std::function<void()> closeAsked)
      : refuseClose_(refuseClose), closeAsked_(std::move(closeAsked)), main_(mainWindow) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frontEndWindow"));
    setWindowTitle(QStringLiteral("Korvanto"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    if (screen) {
      setScreen(screen);
      setGeometry(screen->geometry());
    }
    if (main_ && QGuiApplication::screens().size() < 2) {
      hidMain_ = main_->isVisible();
      main_->hide();
    }
    showFullScreen();
    content->setFocus();
  }
  ~FrontEndWindow() override {
    if (main_ && hidMain_) main_->show();
  }
  // Closes for good (the PIN was given, or the television's back arrow).
  void leave() {
    refuseClose_ = false;
    close();
  }

 protected:
  void closeEvent(QCloseEvent* event) override {
    if (refuseClose_) {
      event->ignore();
      if (closeAsked_) closeAsked_();
      return;
    }
    QWidget::closeEvent(event);
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape && refuseClose_) {
      if (closeAsked_) closeAsked_();
      return;
    }
    QWidget::keyPressEvent(event);
  }

 private:
  bool refuseClose_;
  std::function<void()> closeAsked_;
  QPointer<QWidget> main_;
  bool hidMain_ = false;
};

// Calls chosen with the screen to show a front end on: the only one, or the one picked.
void chooseFrontEndScreen(QWidget* from, const QString& what, std::function<void(QScreen*)> chosen) {
  const auto screens = QGuiApplication::screens();
  if (screens.size() < 2) return chosen(from && from->screen() ? from->screen() : QGuiApplication::primaryScreen());
  auto* dialog = new CustomDialog(QStringLiteral("frontEndScreen"), from);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setHeading(what + QStringLiteral(": Bildschirm wählen"));
  for (int i = 0; i < screens.size(); ++i) {
    QPointer<QScreen> screen(screens[i]);
    const QString label = QStringLiteral("Bildschirm %1 (%2 × %3)")
                              .arg(i + 1)
                              .arg(screens[i]->geometry().width())
                              .arg(screens[i]->geometry().height());
    dialog->content()->addWidget(makeActionButton(
        QStringLiteral("frontEndScreen.%1").arg(i), {.text = label, .saveIcon = false},
        [dialog, screen, chosen] {
          dialog->accept();
          if (screen) chosen(screen);
        },
        dialog));
  }
  dialog->open();
}

PadShop padShopOf(const StoreState& s) {
  PadShop shop;
  if (!s.store) return shop;
  shop.addCustomerPin = s.store->addCustomerPin;
  shop.showIMEI = s.store->showIMEI;
  shop.storeNotices = s.store->storeNotices.value_or(std::vector<StoreNotice>{});
  return shop;
}

void openSignaturePad(QWidget* from, const std::shared_ptr<StoreBloc>& store,
                      const Repositories& repositories,
                      const std::shared_ptr<backend::BackendClient>& client) {
  const StoreState current = store ? store->state() : StoreState{};
  if (!current.store) {
    MessageBar::show(from, QStringLiteral("Fehler"), QStringLiteral("Der Shop ist noch nicht geladen."),
                     MessageKind::error);
    return;
  }
  // The pad is left only with the shop's PIN: without one it does not start.
  if (current.store->addCustomerPin.empty()) {
    MessageBar::show(from, QStringLiteral("Fehler"),
                     QStringLiteral("Bitte legen Sie zuerst in den Einstellungen eine Kiosk-PIN "
                                    "fest: nur mit ihr kann das Unterschriftenpad verlassen werden."),
                     MessageKind::error);
    return;
  }
  QPointer<QWidget> main(from ? from->window() : nullptr);
  chooseFrontEndScreen(from, QStringLiteral("Unterschriftenpad"), [=](QScreen* screen) {
    // Its own repository: the pad's subscription is not the job editor's.
    auto signatures = std::make_shared<AppwriteSignatureRepository>(client ? client : backend::client());
    auto bloc = startSignatureBloc(repositories.offers, signatures,
                                   cache().get<long long>("keypadNumber").value_or(1));
    auto window = std::make_shared<QPointer<FrontEndWindow>>();
    auto* screenWidget = new SignatureScreen(bloc, {.shop = padShopOf(store->state()),
                                                    .leave = [window] {
                                                      if (*window) (*window)->leave();
                                                    }});
    store->listenOn(screenWidget, [screenWidget](const StoreState& s) {
      screenWidget->setShop(padShopOf(s));
    });
    QPointer<SignatureScreen> pad(screenWidget);
    *window = new FrontEndWindow(screenWidget, screen, main, true, [pad] {
      if (pad) pad->openExitPrompt();
    });
    QObject::connect(*window, &QObject::destroyed, [bloc] { bloc->close(); });
  });
}

void openTelevision(QWidget* from, const std::shared_ptr<StoreBloc>& store,
                    const Repositories& repositories) {
  const StoreState current = store ? store->state() : StoreState{};
  const long long jobOffset = current.store ? current.store->jobOffset : 0;
  QPointer<QWidget> main(from ? from->window() : nullptr);
  chooseFrontEndScreen(from, QStringLiteral("TV-Modus"), [=](QScreen* screen) {
    auto bloc = startTelevisionBloc(repositories.jobs, repositories.offers, jobOffset);
    auto window = std::make_shared<QPointer<FrontEndWindow>>();
    auto* tv = new TelevisionScreen(bloc, {.onClose = [window] {
                                      if (*window) (*window)->leave();
                                    }});
    *window = new FrontEndWindow(tv, screen, main, false, {});
    QObject::connect(*window, &QObject::destroyed, [bloc] { bloc->close(); });
  });
}

HomeContent offersPage(const HomeContentContext& c, QWidget* parent) {
  auto bloc = startOfferBloc(c.deps.repositories.offers);
  HomeContent out;
  out.screen = new OffersScreen(bloc, {.onBack = homeBackToSettings(c)}, parent);
  out.own(std::move(bloc));
  return out;
}

}  // namespace

void addDisplayPages(HomeDeps& deps) {
  deps.pages[HomeStatus::offers] = offersPage;
  deps.settingsTiles.push_back(
      {.title = QStringLiteral("TV-Modus"),
       .description = QStringLiteral(
           "Es werden alle Angebote in einem Karussell angezeigt, und jedes mal, wenn ein neuer "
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
         openSignaturePad(from, store, repositories, client);
       }});
}

}  // namespace korvanto
