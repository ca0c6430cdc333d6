/*
 * Shows the kiosk step that belongs to the bloc's current status and swaps it when the status
 * changes. render() decides whether the summary panel is visible and whether showStep() must build
 * a new step; makeKioskStep() supplies the widget, and a null result is replaced by an error page
 * with a retry button. Errors in the state go to a message bar through a separate listener. The
 * close callback is only handed on to the steps, which use it to leave the host.
 */
#include "features/front_ends/kiosk/screens/kiosk_host.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>

#include <algorithm>
#include <QVBoxLayout>

#include "components/buttons.h"
#include "components/gradient_background.h"
#include "components/icons.h"
#include "components/message_bar.h"
#include "components/theme.h"
#include "features/front_ends/kiosk/screens/kiosk_steps.h"

namespace korvanto {

namespace {

// The panel's header reacts to a click anywhere on it.
class KioskPanelHeader : public QWidget {
 public:
  KioskPanelHeader(std::function<void()> onClick, QWidget* parent)
      : QWidget(parent), onClick_(std::move(onClick)) {
    setObjectName(QStringLiteral("kioskStep.panelToggle"));
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  // The labels on the header don't handle mouse events, so a click on the heading, the hint or the
  // arrow travels up to this widget.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && onClick_) onClick_();
  }

 private:
  std::function<void()> onClick_;
};

}  // namespace

KioskHost::KioskHost(std::shared_ptr<KioskBloc> bloc, std::function<void()> close, QWidget* parent)
    : QWidget(parent), bloc_(std::move(bloc)), close_(std::move(close)) {
  setObjectName(QStringLiteral("kioskStep.host"));
  const Theme& theme = currentTheme();
  background_ = new GradientBackground(theme.primary, theme.secondary, this);
  // The gradient isn't part of the layout: it is lowered behind its siblings here and
  // resizeEvent() keeps it as large as the page.
  background_->lower();

  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(space::xl, space::xl, space::xl, space::xl);
  auto* column = new QVBoxLayout;
  column->setSpacing(space::l);
  // The stretches of 1, 12 and 1 give the column twelve fourteenths of the width: of 1400 pixels
  // inside the margins, about 1200, with about 100 free on either side.
  outer->addStretch(1);
  outer->addLayout(column, 12);
  outer->addStretch(1);

  card_ = new QFrame(this);
  card_->setObjectName(QStringLiteral("kioskStep.card"));
  // Selecting by object name keeps the background and radius from spreading to the widgets of the
  // step inside. The backslash escapes the dot, which would otherwise start a class name.
  card_->setStyleSheet(QStringLiteral("#kioskStep\\.card { background: %1; border-radius: 15px; }")
                           .arg(theme.surface.name()));
  cardLayout_ = new QVBoxLayout(card_);
  cardLayout_->setContentsMargins(0, 0, 0, 0);
  // The card takes the spare height, the panel below it only what it needs.
  column->addWidget(card_, 1);

  panel_ = new QFrame(this);
  panel_->setObjectName(QStringLiteral("kioskStep.panel"));
  panel_->setStyleSheet(QStringLiteral("#kioskStep\\.panel { background: %1; border: 1px solid %2; "
                                       "border-radius: 15px; }")
                            .arg(theme.surface.name(), theme.outline.name()));
  auto* panelColumn = new QVBoxLayout(panel_);
  panelColumn->setContentsMargins(space::l, space::m, space::l, space::m);
  auto* header = new KioskPanelHeader([this] { togglePanel(); }, panel_);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(0, 0, 0, 0);
  auto* texts = new QVBoxLayout;
  auto* heading = new QLabel(QStringLiteral("Zusammenfassung:"), header);
  heading->setFont(themeFont(TextRole::title, weight::bold));
  auto* hint = new QLabel(QStringLiteral("Lassen Sie sich hier eine Zusammenfassung über Ihren "
                                         "bisherigen Auftrag anzeigen"),
                          header);
  hint->setWordWrap(true);
  setKind(hint, "caption");
  texts->addWidget(heading);
  texts->addWidget(hint);
  headerRow->addLayout(texts, 1);
  panelArrow_ = new QLabel(header);
  headerRow->addWidget(panelArrow_);
  panelColumn->addWidget(header);
  // The open panel scrolls within part of the page, so the step keeps its room.
  auto* cards = makeKioskSummaryCards(bloc_, false, nullptr);
  auto* cardScroll = new QScrollArea(panel_);
  cardScroll->setWidgetResizable(true);
  cardScroll->setFrameShape(QFrame::NoFrame);
  cardScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setKind(cardScroll, "plain");
  // The scroll area takes ownership of the cards, which is why they were made without a parent.
  cardScroll->setWidget(cards);
  panelCards_ = cardScroll;
  // Hidden, with the arrow up, matches panelOpen_ starting as false; togglePanel() relies on the
  // three agreeing.
  panelCards_->hide();
  panelColumn->addWidget(panelCards_);
  column->addWidget(panel_);
  panelArrow_->setPixmap(makeIcon(Icon::chevronUp, theme.onSurface).pixmap(24, 24));

  bloc_->bind(this, [this](const KioskState& s) { render(s); });
  QPointer<KioskHost> self(this);
  // Kept apart from render() because it reacts to the error and not to the status. An error
  // without a message shows just the general sentence.
  bloc_->listenOn(this, [self](const KioskState& s) {
    if (self && s.error)
      MessageBar::show(self, QStringLiteral("Fehler"),
                       QStringLiteral("Es ist ein Fehler aufgetreten ") +
                           QString::fromStdString(s.message.value_or("")),
                       MessageKind::error);
  });
}

// Only the cards and the arrow change. render() hides the panel as a whole, so an opened panel is
// still open when a later status shows it again.
void KioskHost::togglePanel() {
  panelOpen_ = !panelOpen_;
  panelCards_->setVisible(panelOpen_);
  panelArrow_->setPixmap(
      makeIcon(panelOpen_ ? Icon::chevronDown : Icon::chevronUp, currentTheme().onSurface).pixmap(24, 24));
}

void KioskHost::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  background_->setGeometry(rect());
  // The cards get at most two fifths of the height but never a limit below 120: 1000 gives 400,
  // while 250 would give 100 and is raised to 120.
  panelCards_->setMaximumHeight(std::max(120, height() * 2 / 5));
}

void KioskHost::render(const KioskState& s) {
  // The summary panel only while there is a check-in to sum up.
  panel_->setVisible(s.status != KioskStatus::summary && s.status != KioskStatus::submitted &&
                     s.status != KioskStatus::error);
  // shown_ starts as error, so without hasStep_ a first state of error would look already shown
  // and the card would stay empty. States with an unchanged status keep the step widget, and with
  // it whatever it holds.
  if (!hasStep_ || s.status != shown_) showStep(s.status);
}

void KioskHost::showStep(KioskStatus status) {
  hasStep_ = true;
  shown_ = status;
  // The change of status may come from a click inside this very step, so it is deleted later and
  // not at once. Hiding it first takes it off the card and out of the layout's space until then.
  if (step_) {
    step_->hide();
    step_->deleteLater();
    step_ = nullptr;
  }
  KioskStepContext context{bloc_, close_};
  step_ = makeKioskStep(status, context, card_);
  // makeKioskStep() returns null for the error status. The page built here becomes step_ like any
  // other step, so the next change of status removes it in the same way.
  if (!step_) {
    // The failed load: the card says so and offers another try.
    step_ = new QWidget(card_);
    step_->setObjectName(QStringLiteral("kioskStep.error"));
    auto* column = new QVBoxLayout(step_);
    column->setContentsMargins(space::xl, space::xl, space::xl, space::xl);
    column->setSpacing(space::l);
    column->addStretch(1);
    auto* mark = new QLabel(step_);
    mark->setPixmap(makeIcon(Icon::warning, currentTheme().error).pixmap(56, 56));
    mark->setAlignment(Qt::AlignCenter);
    column->addWidget(mark);
    auto* text = new QLabel(QStringLiteral("Die Daten des Kiosks konnten nicht geladen werden."), step_);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    setKind(text, "subtitle");
    column->addWidget(text);
    auto* hint = new QLabel(QStringLiteral("Versuchen Sie es bitte noch einmal oder wenden Sie sich "
                                           "an einen Mitarbeiter."),
                            step_);
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    setKind(hint, "caption");
    column->addWidget(hint);
    // The callback holds the bloc and not this host. The page itself stays until render() receives
    // another status.
    auto bloc = bloc_;
    auto* retry = makeActionButton(QStringLiteral("kioskStep.retry"),
                                   {.text = QStringLiteral("Erneut versuchen"), .saveIcon = false,
                                    .icon = Icon::reload, .expanded = false},
                                   [bloc] { bloc->add(KioskRetry{}); }, step_);
    column->addWidget(retry, 0, Qt::AlignHCenter);
    column->addStretch(1);
  }
  cardLayout_->addWidget(step_);
  // A child added to a parent that is already visible isn't shown by itself, so from the second
  // step on this call is needed.
  step_->show();
}

}  // namespace korvanto
