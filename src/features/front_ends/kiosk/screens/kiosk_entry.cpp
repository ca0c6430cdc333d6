/*
 * Builds the page a customer meets first and, for the local kiosk, the window around it. Bloc
 * states flow into render(), which switches the page between loading, failed and ready; taps go
 * back as events or open a KioskHost in the same stack. The host closes through closeHost(), which
 * resets the bloc. Leaving the local kiosk goes through leave(), reached from the PIN card or from
 * systemBack(), and ends in the leave callback that openKioskWindow() supplies. Online and local
 * kiosks share this code and are told apart by isOnline.
 */
#include "features/front_ends/kiosk/screens/kiosk_entry.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "components/back_shortcut.h"
#include "components/buttons.h"
#include "components/custom_dialog.h"
#include "components/icons.h"
#include "components/loading_overlay.h"
#include "components/pin_card.h"
#include "components/text_field.h"
#include "components/theme.h"
#include "features/front_ends/kiosk/dialogs/kiosk_dialogs.h"
#include "features/front_ends/kiosk/screens/kiosk_host.h"
#include "features/front_ends/window/front_end_window.h"

namespace korvanto {

namespace {

// The tile is a QPushButton with a layout of labels inside it, because a button's own text can't
// hold a large icon, a bold title and a wrapped caption. The parent owns the tile, and the caller
// connects its click.
QPushButton* kioskStartTile(const char* name, Icon icon, const QString& title, const QString& text,
                            QWidget* parent) {
  const Theme& theme = currentTheme();
  auto* tile = new QPushButton(parent);
  tile->setObjectName(QString::fromLatin1(name));
  tile->setCursor(Qt::PointingHandCursor);
  tile->setMinimumSize(220, 220);
  tile->setMaximumWidth(300);
  tile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
  // The selector uses the object name so the border and radius stay off the labels inside. A dot
  // in a style sheet selector starts a class name, so it is escaped: kioskStart.newDevice becomes
  // kioskStart\.newDevice. Without that the rule would match nothing.
  tile->setStyleSheet(QStringLiteral("QPushButton#%1 { background: %2; border: 1px solid %3; "
                                     "border-radius: 15px; }")
                          .arg(QString::fromLatin1(name).replace('.', QStringLiteral("\\.")),
                               theme.surface.name(), theme.outline.name()));
  auto* column = new QVBoxLayout(tile);
  column->setContentsMargins(space::l, space::l, space::l, space::l);
  auto* iconLabel = new QLabel(tile);
  iconLabel->setPixmap(makeIcon(icon, theme.accent).pixmap(70, 70));
  iconLabel->setAlignment(Qt::AlignCenter);
  auto* titleLabel = new QLabel(title, tile);
  titleLabel->setAlignment(Qt::AlignCenter);
  titleLabel->setWordWrap(true);
  titleLabel->setFont(themeFont(TextRole::title, weight::bold));
  auto* textLabel = new QLabel(text, tile);
  textLabel->setAlignment(Qt::AlignCenter);
  textLabel->setWordWrap(true);
  setKind(textLabel, "caption");
  // The labels cover most of the button. Letting mouse events pass through them makes the whole
  // tile clickable, not just the gaps between the texts.
  for (auto* l : {iconLabel, titleLabel, textLabel}) l->setAttribute(Qt::WA_TransparentForMouseEvents);
  column->addStretch(1);
  column->addWidget(iconLabel);
  column->addWidget(titleLabel);
  column->addWidget(textLabel);
  column->addStretch(1);
  return tile;
}

}  // namespace

// The members that render() touches are created before the bloc is bound near the end, so a state
// arriving from then on finds the logo, name, failure box and overlay in place.
KioskEntry::KioskEntry(std::shared_ptr<KioskBloc> bloc, KioskEntryOptions options, QWidget* parent)
    : QWidget(parent), bloc_(std::move(bloc)), options_(std::move(options)) {
  setObjectName(QStringLiteral("kioskStart"));
  setAutoFillBackground(true);
  const bool online = bloc_->state().isOnline;
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  stack_ = new QStackedWidget(this);
  outer->addWidget(stack_);

  start_ = new QWidget(stack_);
  auto* page = new QVBoxLayout(start_);
  auto* topRow = new QHBoxLayout;
  auto* backButton = new QToolButton(start_);
  backButton->setObjectName(QStringLiteral("kioskStart.back"));
  backButton->setToolTip(QStringLiteral("Zurück"));
  backButton->setIcon(makeIcon(Icon::back, currentTheme().onSurface));
  backButton->setIconSize(QSize(28, 28));
  // On a card of its own: the page's gradient under it is light in both themes.
  setKind(backButton, "tool");
  connect(backButton, &QToolButton::clicked, this, [this] { showPinCard(); });
  back_ = backButton;
  // The online kiosk has no way out through a PIN, so its back arrow stays hidden; showPinCard()
  // and systemBack() check isOnline again for themselves.
  back_->setVisible(!online);
  topRow->addWidget(back_);
  topRow->addStretch(1);
  page->addLayout(topRow);
  page->addStretch(1);
  logo_ = new QLabel(start_);
  logo_->setObjectName(QStringLiteral("kioskStart.logo"));
  logo_->setAlignment(Qt::AlignCenter);
  logo_->setStyleSheet(QStringLiteral("background: white; border-radius: 10px; padding: 12px;"));
  // Hidden until render() has decoded a picture, otherwise an empty white box would show above the
  // welcome text.
  logo_->hide();
  page->addWidget(logo_, 0, Qt::AlignHCenter);
  page->addSpacing(space::l);
  auto* welcome = new QLabel(QStringLiteral("Willkommen bei"), start_);
  welcome->setObjectName(QStringLiteral("kioskStart.welcome"));
  welcome->setAlignment(Qt::AlignCenter);
  welcome->setFont(themeFont(TextRole::title));
  page->addWidget(welcome);
  storeName_ = new QLabel(start_);
  storeName_->setObjectName(QStringLiteral("kioskStart.storeName"));
  // Plain text keeps a shop name containing characters such as < or & from being read as markup.
  storeName_->setTextFormat(Qt::PlainText);
  storeName_->setAlignment(Qt::AlignCenter);
  storeName_->setWordWrap(true);
  storeName_->setFont(themeFont(TextRole::display, weight::bold));
  page->addWidget(storeName_);
  page->addSpacing(space::xl);
  auto* tiles = new QWidget(start_);
  // Side by side only from 670 on (see resizeEvent): the row's width never holds the
  // window wider, under it the tiles stand one under the other.
  tiles->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  tileRow_ = new QBoxLayout(QBoxLayout::LeftToRight, tiles);
  tileRow_->setSpacing(space::xl);
  auto* newDevice = kioskStartTile("kioskStart.newDevice", Icon::phone,
                                   QStringLiteral("Preisauskunft / Gerät zur Reparatur abgeben"),
                                   QStringLiteral("Wenn Sie mit dem betroffenen Gerät noch nicht bei uns waren"),
                                   tiles);
  auto* regular = kioskStartTile("kioskStart.regular", Icon::person, QStringLiteral("Stammkunde"),
                                 QStringLiteral("Wenn Sie mit dem betroffenen Gerät schon einmal bei uns waren"),
                                 tiles);
  tileRow_->addStretch(1);
  tileRow_->addWidget(newDevice);
  tileRow_->addWidget(regular);
  tileRow_->addStretch(1);
  page->addWidget(tiles);
  page->addStretch(2);
  connect(newDevice, &QPushButton::clicked, this, [this] { openHost(); });
  connect(regular, &QPushButton::clicked, this, [this] {
    // The dialog reports back through a callback that may outlive this page, so it holds a
    // QPointer. With started false the customer stays on the start page; with true the host opens
    // on the state the bloc then has.
    QPointer<KioskEntry> self(this);
    showRegularCustomerDialog(this, bloc_, [self](bool started) {
      if (self && started) self->openHost();
    });
  });
  failed_ = new QWidget(start_);
  auto* failedColumn = new QVBoxLayout(failed_);
  auto* failedText = new QLabel(QStringLiteral("Der Shop konnte nicht geladen werden."), failed_);
  failedText->setAlignment(Qt::AlignCenter);
  failedColumn->addWidget(failedText);
  // The button's callback holds its own shared pointer to the bloc and so doesn't depend on this
  // page's members.
  auto retryBloc = bloc_;
  failedColumn->addWidget(makeActionButton(QStringLiteral("kioskStart.retry"),
                                           {.text = QStringLiteral("Erneut versuchen"),
                                            .saveIcon = false, .icon = Icon::reload,
                                            .expanded = false},
                                           [retryBloc] { retryBloc->add(KioskRetry{}); }, failed_),
                          0, Qt::AlignHCenter);
  failed_->hide();
  page->addWidget(failed_);
  stack_->addWidget(start_);
  loading_ = new LoadingOverlay(QStringLiteral("kioskStart.loading"), start_);

  // The PIN card over the blurred page.
  pinCard_ = new PinCard({.name = QStringLiteral("kioskStart.pinCard"),
                          .fieldName = QStringLiteral("kioskStart.pin"),
                          .cancelName = QStringLiteral("kioskStart.pinCancel"),
                          .confirmName = QStringLiteral("kioskStart.pinConfirm"),
                          .pin = [this] { return shopPin(); },
                          .unlocked = [this] { leave(); },
                          .wrongPinText = QStringLiteral("PIN falsch")},
                         this);

  // With WidgetWithChildrenShortcut the keys also work while a child, such as an input field on
  // the host page, has the focus. The result of systemBack() isn't needed here, since it opens the
  // card or leaves by itself.
  if (!online) {
    addBackShortcuts(this, {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::ALT | Qt::Key_Left)},
                     Qt::WidgetWithChildrenShortcut, [this] { systemBack(); });
  }

  // Binding comes before the load event and the shop watch, so that no state they cause is missed
  // by render().
  bloc_->bind(this, [this](const KioskState& s) { render(s); });
  if (online) {
    bloc_->add(KioskLoadShop{});
  } else if (options_.watchShop) {
    // The watcher keeps this callback for as long as it likes. A weak pointer stops it from
    // keeping the bloc alive, and a change that arrives after the bloc is gone is dropped.
    auto weakBloc = std::weak_ptr<KioskBloc>(bloc_);
    options_.watchShop(this, [weakBloc](const KioskShop& shop) {
      if (auto b = weakBloc.lock()) b->add(KioskShopChanged{shop});
    });
  }
}

KioskEntry::~KioskEntry() = default;

void KioskEntry::render(const KioskState& s) {
  const auto& store = s.shop.store;
  // The not-found callback is sent once, however many states follow. It is queued because it may
  // replace this page, which must not happen while render() is still running; if the page is
  // destroyed first, the queued call is dropped with it.
  if (s.isOnline && store && !store->enableExternalKiosk) {
    if (!notFoundSent_ && options_.notFound) {
      notFoundSent_ = true;
      auto notFound = options_.notFound;
      QMetaObject::invokeMethod(this, [notFound] { notFound(); }, Qt::QueuedConnection);
    }
    return;
  }
  // No store and no failure shows the overlay, no store with a failure shows the retry box, and a
  // loaded store hides both, even if shopFailed is still set.
  loading_->setActive(!store && !s.shopFailed);
  failed_->setVisible(!store && s.shopFailed);
  storeName_->setText(store ? QString::fromStdString(store->storeName) : QString());
  // The bytes are compared with those last shown, so the picture is decoded only when it changes
  // and not on every state. The first empty logo equals the empty start value, and the label stays
  // hidden as built.
  if (s.shop.logo != shownLogo_) {
    shownLogo_ = s.shop.logo;
    QPixmap logo;
    if (!shownLogo_.empty())
      logo.loadFromData(reinterpret_cast<const uchar*>(shownLogo_.data()),
                        static_cast<uint>(shownLogo_.size()));
    // Empty data and data that Qt can't decode both end here as a null pixmap, and a logo shown
    // earlier disappears.
    if (logo.isNull()) {
      logo_->hide();
    } else {
      // The logo fits a box of a fifth of the page as it measures at this moment, at least 80 by
      // 60. A page of 1000 by 800 gives 200 by 160, and a 400 by 100 logo becomes 200 by 50.
      logo_->setPixmap(logo.scaled(std::max(80, width() / 5), std::max(60, height() / 5),
                                   Qt::KeepAspectRatio, Qt::SmoothTransformation));
      logo_->show();
    }
  }
}

void KioskEntry::openHost() {
  // A second call while a host is open does nothing, so a double tap can't stack two hosts.
  // Without a loaded store there is nothing to check in for.
  if (host_ || !bloc_->state().shop.store) return;
  QPointer<KioskEntry> self(this);
  host_ = new KioskHost(bloc_, [self] {
    if (self) self->closeHost();
  }, stack_);
  stack_->addWidget(host_);
  stack_->setCurrentWidget(host_);
}

// However the host page goes, the next customer starts from nothing.
void KioskEntry::closeHost() {
  // The reset is sent even when no host is open, so leave() can call this from the start page as
  // well.
  bloc_->add(KioskReset{});
  if (!host_) return;
  // The start page becomes current before the host is taken out. removeWidget() doesn't delete,
  // and deleteLater() is needed because the call may come from a button inside the host. Clearing
  // host_ lets openHost() work again.
  stack_->setCurrentWidget(start_);
  stack_->removeWidget(host_);
  host_->deleteLater();
  host_ = nullptr;
}

void KioskEntry::showPinCard() {
  if (bloc_->state().isOnline) return;
  // The card covers the stack rather than the start page, so it also lies over an open host.
  pinCard_->showOver(stack_);
}

bool KioskEntry::pinCardShown() const { return pinCard_->shown(); }

// Gives an empty string while no store is loaded.
std::string KioskEntry::shopPin() const {
  const auto& store = bloc_->state().shop.store;
  return store ? store->addCustomerPin : std::string();
}

// Returns true only when this call has left the kiosk. The first Escape opens the card and returns
// false; a second one leaves if the field then matches, and otherwise the card stays open as it
// is.
bool KioskEntry::systemBack() {
  if (bloc_->state().isOnline) return false;
  if (pinCard_->matches()) {
    pinCard_->dismiss();
    leave();
    return true;
  }
  if (!pinCard_->shown()) showPinCard();
  return false;
}

void KioskEntry::leave() {
  // Confirming on the card and systemBack() both lead here. The flag lets the first one through,
  // so the leave callback runs at most once.
  if (left_) return;
  left_ = true;
  closeHost();
  if (options_.leave) options_.leave();
}

void KioskEntry::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // 671 puts the tiles side by side, 670 stacks them. Clearing the alignment lets each tile fill
  // its share of the row; stacked, they are centred instead. The stretches in the row have no
  // widget and are skipped.
  const bool sideBySide = width() > 670;
  tileRow_->setDirection(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  // One under the other, in the middle of the page.
  for (int i = 0; i < tileRow_->count(); ++i)
    if (QWidget* tile = tileRow_->itemAt(i)->widget())
      tileRow_->setAlignment(tile, sideBySide ? Qt::Alignment() : Qt::AlignHCenter);
}

void openKioskWindow(QWidget* from, std::shared_ptr<KioskBloc> bloc, KioskEntryOptions options,
                     std::function<void()> left) {
  QPointer<QWidget> mainWindow(from ? from->window() : nullptr);
  chooseFrontEndScreen(from, QStringLiteral("Kiosk"), [=](QScreen* screen) mutable {
    // The page needs its leave callback before the window exists, and the window needs the page.
    // The shared, still empty pointer breaks that circle: the callback captures it now and it is
    // filled once the window is made. It is checked again when the queued call runs, as the window
    // may be gone by then.
    auto window = std::make_shared<QPointer<FrontEndWindow>>();
    options.leave = [window] {
      // After the PIN card's own handling has finished.
      if (*window) QMetaObject::invokeMethod(*window, [window] { if (*window) (*window)->leave(); },
                                             Qt::QueuedConnection);
    };
    auto* entry = new KioskEntry(bloc, std::move(options));
    QPointer<KioskEntry> guard(entry);
    *window = new FrontEndWindow(entry, screen, mainWindow,
                                 {.refuseClose = true,
                                  .closeAsked = [guard] {
                                    // A close request doesn't close the window itself; it is
                                    // treated like Escape. If the PIN matches, the window goes by
                                    // way of options.leave.
                                    if (guard) guard->systemBack();
                                  },
                                  .title = QStringLiteral("Kiosk")});
    (*window)->setObjectName(QStringLiteral("kioskWindow"));
    // Tied to the window's destruction and not to the PIN, so it runs after the window has really
    // gone.
    if (left) QObject::connect(*window, &QObject::destroyed, [left] { left(); });
  });
}

}  // namespace korvanto
