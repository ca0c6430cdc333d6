/*
 * Runs the customer-facing pad: it shows offers while idle, asks for a signature or a lock code
 * when a request is queued, and confirms a sent signature. Data flows in a circle: the bloc
 * publishes a SignatureState, render() draws it, and taps go back to the bloc as events, which
 * lead to the next state. The widgets do not choose the page themselves; showContent() derives it
 * from the status and the first request. shown_ holds the last state drawn, so render() can tell
 * what is new. Leaving the pad goes through a prompt that compares the shop's PIN.
 */
#include "features/front_ends/pad/screens/signature_screen.h"

#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "components/buttons.h"
#include "components/loading_overlay.h"
#include "components/message_bar.h"
#include "components/text_field.h"
#include "components/theme.h"
#include "features/front_ends/offers/screens/front_end_labels.h"
#include "features/front_ends/pad/dialogs/code_dialogs.h"
#include "features/front_ends/pad/screens/pad_check_animation.h"
#include "features/front_ends/pad/screens/signature_pad_view.h"
#include "features/front_ends/widgets/carousel.h"
#include "features/front_ends/widgets/offer_card.h"

namespace korvanto {
namespace {

// Indexes into stack_: the order here must match the order in which the constructor adds the
// pages, or showContent opens the wrong one.
enum PadPage { kPadIdle, kPadSignature, kPadCode, kPadConfirmed };

// Anything that is not a code request counts as a signature, so a new SignatureType would land on
// the signature page.
bool isSignatureRequest(const JobToSign& r) { return r.type != SignatureType::codeRequest; }

// A tappable card of the code chooser.
class PadCodeCard : public QFrame {
 public:
  // The name is also the prefix for the heading's and description's names, as in
  // "pad.code.pin.title".
  PadCodeCard(const QString& name, Icon icon, const QString& title, const QString& text,
              std::function<void()> tapped, QWidget* parent)
      : QFrame(parent), tapped_(std::move(tapped)) {
    setObjectName(name);
    setKind(this, "card");
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(230);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 24, 20, 24);
    auto* mark = new QLabel(this);
    mark->setPixmap(makeIcon(icon, currentTheme().accent).pixmap(50, 50));
    mark->setAlignment(Qt::AlignCenter);
    column->addWidget(mark);
    column->addSpacing(20);
    auto* heading = frontEndLabel(name + ".title", title, nullptr, this);
    QFont f = heading->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.4);
    heading->setFont(f);
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    auto* description = frontEndLabel(name + ".text", text, "muted", this);
    description->setAlignment(Qt::AlignCenter);
    column->addWidget(description);
  }

 protected:
  // QFrame has no clicked signal, so releasing the mouse or finger serves as the tap.
  void mouseReleaseEvent(QMouseEvent*) override {
    if (tapped_) tapped_();
  }

 private:
  std::function<void()> tapped_;
};

}  // namespace

SignatureScreen::SignatureScreen(std::shared_ptr<SignatureBloc> bloc,
                                 SignatureScreenOptions options, QWidget* parent)
    : QWidget(parent), bloc_(std::move(bloc)), options_(std::move(options)) {
  setObjectName(QStringLiteral("pad"));
  // Makes the widget paint the palette's window colour, which render() switches between black and
  // the theme's surface.
  setAutoFillBackground(true);
  // The screen must be able to hold the focus itself, or Escape would not reach keyPressEvent
  // while no child is focused.
  setFocusPolicy(Qt::StrongFocus);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  stack_ = new QStackedWidget(this);
  outer->addWidget(stack_);

  auto* idle = new QWidget(stack_);
  idle->setObjectName(QStringLiteral("pad.idle"));
  auto* idleLayout = new QVBoxLayout(idle);
  idleLayout->setContentsMargins(10, 10, 10, 10);
  carousel_ = new Carousel({.intervalMs = 10000,
                            .transitionMs = 800,
                            .viewportFraction = 0.8,
                            .aspectRatio = 40.0 / 17.0,
                            .enlargeCentre = 0.2},
                           idle);
  carousel_->setObjectName(QStringLiteral("pad.offers"));
  idleLayout->addWidget(carousel_);
  stack_->addWidget(idle);

  // The view reports only an id and an image; here they become bloc events, and the page changes
  // when the bloc publishes a new state.
  signature_ = new SignaturePadView(
      {.decline = [this](const std::string& id) { bloc_->add(CancelSignatureRequest{id}); },
       .confirm =
           [this](const std::string& id, std::optional<std::string> png) {
             bloc_->add(ProcessSignatureRequest{id, std::move(png)});
           }},
      stack_);
  stack_->addWidget(signature_);
  chooser_ = makeCodeChooser();
  stack_->addWidget(chooser_);
  confirmation_ = makeConfirmation();
  stack_->addWidget(confirmation_);

  overlay_ = new LoadingOverlay(QStringLiteral("pad.loading"), this);

  // The arrow is in no layout: it floats over the pages, so render() and resizeEvent() place and
  // raise it by hand.
  auto* back = makeIconButton(QStringLiteral("pad.back"), Icon::back, QStringLiteral("Zurück"),
                              [this] { openExitPrompt(); }, "flat", this);
  // A touch target of its own at the page's top left; the views keep its room free.
  back->setIconSize(QSize(28, 28));
  back->setFixedSize(kPadBackSize, kPadBackSize);
  back_ = back;

  // The exit prompt over a veil.
  veil_ = new QWidget(this);
  // The veil lies outside the layout as well, so openExitPrompt() and resizeEvent() must give it
  // the screen's size.
  veil_->setObjectName(QStringLiteral("pad.exit"));
  veil_->setAttribute(Qt::WA_StyledBackground);
  // The dot in the object name has to be escaped, because a stylesheet selector would otherwise
  // read ".exit" as a class.
  veil_->setStyleSheet(QStringLiteral("QWidget#pad\\.exit{background:rgba(0,0,0,150);}"));
  auto* veilLayout = new QVBoxLayout(veil_);
  auto* box = new QFrame(veil_);
  box->setObjectName(QStringLiteral("pad.exit.box"));
  setKind(box, "card");
  box->setFixedWidth(300);
  auto* boxLayout = new QVBoxLayout(box);
  boxLayout->setContentsMargins(20, 20, 20, 20);
  // Enter in the field and the confirm button both end in confirmExit().
  pin_ = new CustomTextField(QStringLiteral("pad.exit.pin"),
                             {.label = QStringLiteral("PIN"),
                              .kind = CustomKeyboardType::integer,
                              .obscureText = true,
                              .onSubmitted = [this] { confirmExit(); }},
                             box);
  boxLayout->addWidget(pin_);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(10);
  buttons->addWidget(makeActionButton(
      QStringLiteral("pad.exit.cancel"),
      {.text = QStringLiteral("Abbrechen"), .saveIcon = false, .kind = "secondary"},
      [this] { closeExitPrompt(); }, box));
  buttons->addWidget(makeActionButton(QStringLiteral("pad.exit.confirm"),
                                      {.text = QStringLiteral("Bestätigen"), .saveIcon = false},
                                      [this] { confirmExit(); }, box));
  boxLayout->addLayout(buttons);
  veilLayout->addWidget(box, 0, Qt::AlignCenter);
  veil_->hide();

  // Stays last: render() uses the stack, carousel, overlay, arrow and veil, so all must exist
  // before a state can arrive.
  bloc_->bind(this, [this](const SignatureState& s) { render(s); });
}

// The page is built once and holds no request. It scrolls, so the stacked cards stay reachable on
// a low screen.
QWidget* SignatureScreen::makeCodeChooser() {
  auto* scroll = new QScrollArea(stack_);
  scroll->setObjectName(QStringLiteral("pad.code"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* body = new QWidget(scroll);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(30, 30, 30, 30);
  column->addStretch();
  auto* title = frontEndLabel(QStringLiteral("pad.code.heading"), QStringLiteral("Sperrcodetyp"),
                              nullptr, body);
  QFont f = title->font();
  f.setBold(true);
  f.setPointSizeF(f.pointSizeF() * 2);
  title->setFont(f);
  title->setAlignment(Qt::AlignCenter);
  column->addWidget(title);
  auto* subtitle = frontEndLabel(QStringLiteral("pad.code.subtitle"),
                                 QStringLiteral("wählen Sie den Typ Ihres Sperrcodes aus"), "muted",
                                 body);
  QFont g = subtitle->font();
  g.setPointSizeF(g.pointSizeF() * 1.4);
  subtitle->setFont(g);
  subtitle->setAlignment(Qt::AlignCenter);
  column->addWidget(subtitle);
  column->addSpacing(40);
  auto* cards = new QWidget(body);
  cards->setMaximumWidth(1000);
  auto* row = new QBoxLayout(QBoxLayout::LeftToRight, cards);
  // Kept so that resizeEvent() can turn the row into a column.
  codeCards_ = row;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(30);
  // Evaluated at the tap, so a dialog is tied to the request that is first at that moment. With an
  // empty queue the id is empty and matches no normal request.
  auto firstId = [this] {
    const auto s = bloc_->state();
    return s.jobsToSign.empty() ? std::string() : s.jobsToSign.front().id;
  };
  row->addWidget(new PadCodeCard(
                     QStringLiteral("pad.code.pin"), Icon::pin, QStringLiteral("PIN"),
                     QStringLiteral("Ein Sperrcode welcher nur Zahlen enthält"),
                     [this, firstId] { showPasswordDialog(this, bloc_, firstId(), true); }, cards),
                 1);
  row->addWidget(new PadCodeCard(
                     QStringLiteral("pad.code.text"), Icon::edit, QStringLiteral("Text"),
                     QStringLiteral("Ein Sperrcode welcher sowohl Zahlen als auch Buchstaben enthält"),
                     [this, firstId] { showPasswordDialog(this, bloc_, firstId(), false); }, cards),
                 1);
  row->addWidget(new PadCodeCard(QStringLiteral("pad.code.pattern"), Icon::dataSet,
                                 QStringLiteral("Muster"),
                                 QStringLiteral("Ein Wischmuster auf einem 3 x 3 Gitter"),
                                 [this, firstId] { showGestureDialog(this, bloc_, firstId()); }, cards),
                 1);
  column->addWidget(cards, 0, Qt::AlignHCenter);
  column->addSpacing(40);
  // Refusing cancels the request with the same event as "Abbrechen" on the signature page.
  auto* refuse = makeActionButton(QStringLiteral("pad.code.refuse"),
                                  {.text = QStringLiteral("Ich möchte meinen\nSperrcode nicht angeben"),
                                   .saveIcon = false},
                                  [this, firstId] { bloc_->add(CancelSignatureRequest{firstId()}); },
                                  body);
  refuse->setMaximumWidth(300);
  column->addWidget(refuse, 0, Qt::AlignHCenter);
  column->addStretch();
  scroll->setWidget(body);
  return scroll;
}

// Has no timer of its own: "Okay" sends SkipAnimation, and the page is left once a state arrives
// whose status is no longer confirmed.
QWidget* SignatureScreen::makeConfirmation() {
  auto* page = new QWidget(stack_);
  page->setObjectName(QStringLiteral("pad.confirmed"));
  auto* column = new QVBoxLayout(page);
  column->addStretch();
  check_ = makePadCheckAnimation(page);
  column->addWidget(check_, 0, Qt::AlignHCenter);
  auto* text = frontEndLabel(QStringLiteral("pad.confirmed.text"),
                             QStringLiteral("Ihre Unterschrift wurde gesendet"), nullptr, page);
  QFont f = text->font();
  f.setBold(true);
  f.setPointSizeF(f.pointSizeF() * 2);
  text->setFont(f);
  text->setAlignment(Qt::AlignCenter);
  column->addWidget(text);
  column->addWidget(makeActionButton(QStringLiteral("pad.confirmed.okay"),
                                     {.text = QStringLiteral("Okay"), .saveIcon = false,
                                      .expanded = false},
                                     [this] { bloc_->add(SkipAnimation{}); }, page),
                    0, Qt::AlignHCenter);
  column->addStretch();
  return page;
}

// The signature page's notices and serial number label depend on the shop, so the last state is
// shown again. Before the first state there is nothing to redraw, and the stored shop is used when
// one arrives.
void SignatureScreen::setShop(const PadShop& shop) {
  options_.shop = shop;
  if (shown_) showContent(*shown_);
}

// Draws a state in full but keeps one-off effects, such as messages and the animation, to real
// changes. Everything compared with shown_ has to be read before shown_ is overwritten.
void SignatureScreen::render(const SignatureState& s) {
  // The pages are rebuilt only when offers or images differ, so a state that merely changes the
  // queue leaves the running carousel alone.
  if (!shown_ || shown_->offers != s.offers || shown_->offerImages != s.offerImages) {
    std::vector<QWidget*> cards;
    for (const Offer& offer : s.offers) cards.push_back(new OfferCard(offer, s.offerImages, 1, carousel_));
    carousel_->setPages(std::move(cards));
  }
  // One signature request anywhere in the queue is enough for the black page and the white arrow,
  // not only the first.
  const bool black = std::any_of(s.jobsToSign.begin(), s.jobsToSign.end(), isSignatureRequest);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, black ? QColor(Qt::black) : currentTheme().surface);
  setPalette(pal);
  // The cast is unchecked, so back_ must really point to a QToolButton.
  static_cast<QToolButton*>(back_)->setIcon(
      makeIcon(Icon::back, black ? QColor(Qt::white) : currentTheme().onSurface));
  showContent(s);
  overlay_->setActive(s.status == SignatureStatus::loading);

  // Compared with the previous state so that an error is reported on entering the status, not
  // again for each further state that still carries it.
  const bool statusChanged = !shown_ || shown_->status != s.status;
  // Tells a new confirmation from a repeated state of the same one, which would otherwise restart
  // the check mark midway.
  const bool newConfirmation = !shown_ || shown_->confirmation != s.confirmation;
  shown_ = s;
  if (s.status == SignatureStatus::confirmed && newConfirmation) restartPadCheckAnimation(check_);
  if (statusChanged && s.status == SignatureStatus::error) {
    QString text = QStringLiteral("es ist ein Fehler aufgetreten ");
    if (s.message) text += "(" + QString::fromStdString(*s.message) + ")";
    MessageBar::show(this, QStringLiteral("Fehler"), text, MessageKind::error);
  }
  // The stacking order matters: the arrow goes above the page and its other siblings, then an open
  // exit prompt goes above the arrow.
  back_->move(20, 20);
  back_->raise();
  if (veil_->isVisible()) veil_->raise();
}

// A confirmation takes precedence over the queue, so a request already waiting appears only after
// it. Otherwise the first request alone picks the page; loading and error keep the page the queue
// calls for.
void SignatureScreen::showContent(const SignatureState& s) {
  if (s.status == SignatureStatus::confirmed) {
    stack_->setCurrentIndex(kPadConfirmed);
  } else if (s.jobsToSign.empty()) {
    stack_->setCurrentIndex(kPadIdle);
  } else if (isSignatureRequest(s.jobsToSign.front())) {
    signature_->show(s.jobsToSign.front(), options_.shop);
    stack_->setCurrentIndex(kPadSignature);
  } else {
    stack_->setCurrentIndex(kPadCode);
  }
}

// Sized on opening, then raised above the arrow, which render() and resizeEvent() put on top.
void SignatureScreen::openExitPrompt() {
  veil_->setGeometry(rect());
  veil_->show();
  veil_->raise();
  pin_->editor()->setFocus();
}

bool SignatureScreen::exitPromptOpen() const { return veil_->isVisible(); }

// Clears the field so that the next opening starts empty, and takes the focus back so that Escape
// reaches this screen again.
void SignatureScreen::closeExitPrompt() {
  pin_->setText(QString());
  veil_->hide();
  setFocus();
}

void SignatureScreen::confirmExit() {
  // Must be read before closeExitPrompt(), which empties the field.
  const std::string typed = pin_->text().toStdString();
  // The prompt closes whatever was typed: a wrong PIN gives no message, and another try means
  // opening it again.
  closeExitPrompt();
  // Without a PIN of the shop the pad cannot be left: an empty field never matches.
  if (options_.shop.addCustomerPin.empty() || typed != options_.shop.addCustomerPin) return;
  // leave is optional; without it a correct PIN only closes the prompt.
  if (options_.leave) options_.leave();
}

void SignatureScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  veil_->setGeometry(rect());
  back_->move(20, 20);
  back_->raise();
  // The three kinds of lock code stand one below the other where a row has no room.
  const auto direction = width() < 760 ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
  // At 759 the cards are stacked, at 760 they stand in a row. The direction is set only when it
  // changes, which spares the layout needless work while resizing.
  if (codeCards_ && codeCards_->direction() != direction) codeCards_->setDirection(direction);
}

// Escape toggles the exit prompt and never leaves the pad by itself; the PIN is still needed.
void SignatureScreen::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    if (exitPromptOpen())
      closeExitPrompt();
    else
      openExitPrompt();
    // Returning without the base call leaves the event accepted, so Escape does not travel on to a
    // parent widget.
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace korvanto
