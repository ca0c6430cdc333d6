/*
 * Shows the ThirdPartyBloc's state as one scrolling page with a fixed action bar beneath it. The
 * constructor builds the widgets once and then binds render, which compares each new state with
 * the last one shown and rebuilds just the parts that differ. User actions go the other way, as
 * events to the bloc or through a dialog that sends them, and the page changes when the resulting
 * state arrives. A load failure leaves the page through the signIn callback; other outcomes appear
 * as message bars.
 */
#include "features/front_ends/portal/screens/third_party_job.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "components/buttons.h"
#include "components/data_cell.h"
#include "components/historie_row.h"
#include "components/layout_clear.h"
#include "components/layout_mode.h"
#include "components/loading_overlay.h"
#include "components/message_bar.h"
#include "components/theme.h"
#include "core/number_text.h"
#include "features/front_ends/offers/screens/front_end_labels.h"
#include "features/front_ends/portal/dialogs/portal_dialogs.h"
#include "features/front_ends/widgets/front_end_links.h"

namespace korvanto {
namespace {

// The answer to an estimate has three states: no value means still pending, true accepted, false
// rejected.
QWidget* portalEstimateBadge(const ExternalKVA& kva, QWidget* parent) {
  auto* badge = new QLabel(parent);
  badge->setObjectName(QStringLiteral("portal.kvaBadge"));
  badge->setFixedSize(50, 50);
  badge->setAlignment(Qt::AlignCenter);
  QColor colour = currentTheme().primary;
  Icon icon = Icon::clock;
  QString tip = QStringLiteral("ausstehend");
  if (kva.accepted && *kva.accepted) {
    colour = QColor(0x2E, 0x7D, 0x32);
    icon = Icon::check;
    tip = QStringLiteral("akzeptiert");
  } else if (kva.accepted) {
    // Reached only when there is an answer and it is false, because the branch above has already
    // taken true.
    colour = QColor(0xC6, 0x28, 0x28);
    icon = Icon::cancel;
    tip = QStringLiteral("abgelehnt");
  }
  badge->setPixmap(makeIcon(icon, Qt::white).pixmap(26, 26));
  badge->setToolTip(tip);
  badge->setStyleSheet(QStringLiteral("background:%1;border-radius:8px;").arg(colour.name()));
  return badge;
}

}  // namespace

ThirdPartyJob::ThirdPartyJob(std::shared_ptr<ThirdPartyBloc> bloc, ThirdPartyJobOptions options,
                             QWidget* parent)
    : QWidget(parent), bloc_(std::move(bloc)), options_(std::move(options)) {
  setObjectName(QStringLiteral("portal"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* page = new QWidget(scroll);
  auto* centre = new QHBoxLayout(page);
  content_ = new QWidget(page);
  // In a wide window the column stops growing at 900 and the remaining width is left empty; in a
  // narrower one it shrinks with the window. The action bar below uses the same cap.
  content_->setMaximumWidth(900);
  centre->addWidget(content_);
  auto* c = new QVBoxLayout(content_);
  c->setContentsMargins(20, 30, 20, 30);
  c->setSpacing(12);

  c->addWidget(frontEndLabel(QStringLiteral("portal.statusTitle"),
                             QStringLiteral("Status des Auftrags:"), "heading", content_));
  c->addWidget(frontEndLabel(
      QStringLiteral("portal.statusText"),
      QStringLiteral("Wählen Sie hier einen Status aus, der den aktuellen Stand Ihres Auftrags "
                     "beschreibt. Dieser Status ist für den Auftraggeber sichtbar und sorgt somit "
                     "für eine bessere Kommunikation und einen reibungslosen Ablauf."),
      "muted", content_));
  statuses_ = new QComboBox(content_);
  statuses_->setObjectName(QStringLiteral("portal.status"));
  statuses_->setPlaceholderText(QStringLiteral("Status auswählen"));
  statuses_->setMaxVisibleItems(8);
  // The activated signal comes from the user's choice alone. The setCurrentIndex in render does
  // not raise it, so showing a state never sends a ChangeStatus back to the bloc.
  connect(statuses_, &QComboBox::activated, this, [this](int index) {
    // The box holds names only, in the order of statusList, so the row number leads back to the
    // Status. The range check covers a list that is missing or shorter than the one on display.
    const auto list = bloc_->state().statusList.value_or(std::vector<Status>{});
    if (index >= 0 && index < static_cast<int>(list.size()))
      bloc_->add(ChangeStatus{list[static_cast<std::size_t>(index)]});
  });
  c->addWidget(statuses_);

  c->addWidget(frontEndLabel(QStringLiteral("portal.kvaTitle"), QStringLiteral("Kostenvoranschlag:"),
                             "heading", content_));
  c->addWidget(frontEndLabel(
      QStringLiteral("portal.kvaText"),
      QStringLiteral("Wenn Sie sich nicht sicher sind, ob eine Reparatur durchgeführt werden soll "
                     "oder nicht, können Sie über diese Funktion eine Rückmeldung einholen."),
      "muted", content_));
  // An empty container for now: rebuildEstimates fills its layout and clears it again whenever the
  // estimates change. The history container further down works the same way.
  estimates_ = new QWidget(content_);
  estimateRows_ = new QVBoxLayout(estimates_);
  estimateRows_->setContentsMargins(0, 0, 0, 0);
  estimateRows_->setSpacing(10);
  c->addWidget(estimates_);
  addEstimate_ = makeIconButton(QStringLiteral("portal.addKva"), Icon::add,
                                QStringLiteral("Neuen Kostenvoranschlag\nerstellen"),
                                [this] { showThirdPartyKvaDialog(this, bloc_); }, "tool", content_);
  c->addWidget(addEstimate_, 0, Qt::AlignLeft);

  c->addWidget(frontEndLabel(QStringLiteral("portal.historyTitle"), QStringLiteral("Historie:"),
                             "heading", content_));
  c->addWidget(frontEndLabel(
      QStringLiteral("portal.historyText"),
      QStringLiteral("Um den Hergang der Reparatur später besser verfolgen zu können, machen Sie "
                     "während der Reparatur Einträge in die Historie in welchen Sie den Verlauf "
                     "der Reparatur festhalten."),
      "muted", content_));
  history_ = new QWidget(content_);
  historyRows_ = new QVBoxLayout(history_);
  historyRows_->setContentsMargins(0, 0, 0, 0);
  historyRows_->setSpacing(10);
  c->addWidget(history_);
  c->addWidget(makeIconButton(QStringLiteral("portal.addEntry"), Icon::add,
                              QStringLiteral("Neuen Eintrag hinzufügen"),
                              [this] { showHistoryEntryDialog(this, bloc_, std::nullopt); }, "tool",
                              content_),
               0, Qt::AlignLeft);
  // The two buttons stand in a bar under the page: a new history entry or estimate never
  // moves them from under the pointer.
  actions_ = new QFrame(this);
  actions_->setObjectName(QStringLiteral("portal.actions"));
  actions_->setAttribute(Qt::WA_StyledBackground);
  // The dot in the object name has to be escaped, or the style sheet would read what follows it as
  // a class. Selecting by name also keeps the border and background off the widgets inside the
  // bar.
  actions_->setStyleSheet(QStringLiteral("#portal\\.actions { background: %1; border-top: 1px solid %2; }")
                              .arg(currentTheme().surface.name(), currentTheme().outline.name()));
  auto* barCentre = new QHBoxLayout(actions_);
  barCentre->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QWidget(actions_);
  bar->setMaximumWidth(900);
  barCentre->addWidget(bar);
  auto* barRow = new QHBoxLayout(bar);
  barRow->setContentsMargins(20, 12, 20, 12);
  barRow->setSpacing(12);
  // Both buttons reach for the bloc when clicked, so the details show the state of that moment,
  // not the one the page was built with.
  barRow->addWidget(makeActionButton(QStringLiteral("portal.details"),
                                     {.text = QStringLiteral("Auftrag anzeigen"), .saveIcon = false,
                                      .kind = "secondary", .expanded = false},
                                     [this] { showJobDetailsDialog(this, bloc_->state()); }, bar));
  barRow->addWidget(makeActionButton(QStringLiteral("portal.save"),
                                     {.text = QStringLiteral("Änderungen"), .saveSuffix = true},
                                     [this] { bloc_->add(SaveThirdPartyJob{}); }, bar),
                    1);
  // A link only when the installation names the program's website.
  QWidget* footer = nullptr;
  if (const auto link = productLink()) {
    auto* button = new QPushButton(QStringLiteral("Bereitgestellt von Korvanto"), content_);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(QString::fromStdString(*link));
    // The address is copied into the handler, since link ends with this if block. Without an
    // openUrl callback a click does nothing.
    connect(button, &QPushButton::clicked, this, [this, url = QUrl(QString::fromStdString(*link))] {
      if (options_.openUrl) options_.openUrl(url);
    });
    footer = button;
  } else {
    auto* label = new QLabel(QStringLiteral("Bereitgestellt von Korvanto"), content_);
    setKind(label, "caption");
    footer = label;
  }
  footer->setObjectName(QStringLiteral("portal.poweredBy"));
  QFont bold = footer->font();
  bold.setBold(true);
  footer->setFont(bold);
  c->addWidget(footer, 0, Qt::AlignHCenter);
  c->addStretch();
  // The page is handed over with its layout already in place; a scroll area does not show a widget
  // properly that gets its layout afterwards.
  scroll->setWidget(page);
  outer->addWidget(scroll, 1);
  outer->addWidget(actions_);

  overlay_ = new LoadingOverlay(QStringLiteral("portal.loading"), this);
  // Bound last, because render touches the overlay, the lists and the bar, which must all exist by
  // then.
  bloc_->bind(this, [this](const ThirdPartyState& s) { render(s); });
  // History rows are laid out for one width: a window turning narrow or wide makes them anew.
  followMobileMode(this, [this](bool) {
    // Calls rebuildHistory directly, since render would find the history unchanged and skip it.
    // Before the first state there is nothing to lay out.
    if (shown_) rebuildHistory(*shown_);
  });
}

// Brings the page in line with a state. An empty shown_ marks the first call, on which all parts
// are built.
void ThirdPartyJob::render(const ThirdPartyState& s) {
  // The overlay also covers the page while there is no job, whatever the status, as the content
  // and the bar are hidden then.
  overlay_->setActive(!s.job || s.status == ThirdPartyStatus::loading);
  content_->setVisible(s.job.has_value());
  actions_->setVisible(s.job.has_value());
  const auto list = s.statusList.value_or(std::vector<Status>{});
  // The names are refilled only when the list differs, so an unrelated change such as a new
  // history entry leaves the box alone.
  if (!shown_ || shown_->statusList != s.statusList) {
    statuses_->clear();
    for (const auto& st : list) statuses_->addItem(QString::fromStdString(st.name));
  }
  // Matching goes by id, so a selected status whose other fields differ from the listed one is
  // still found. With ids a, b, c and b selected the index is 1; with no match it stays -1, which
  // shows the placeholder.
  int selected = -1;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (s.selectedStatus && list[i].id == s.selectedStatus->id) selected = static_cast<int>(i);
  // Runs after the refill, which may itself move the current item, and on every render, so the box
  // shows the bloc's choice.
  statuses_->setCurrentIndex(selected);
  if (!shown_ || shown_->externalKva != s.externalKva) rebuildEstimates(s);
  if (!shown_ || shown_->jobHistory != s.jobHistory) rebuildHistory(s);

  // Both comparisons need the previous state and must come before shown_ is overwritten.
  const bool statusChanged = !shown_ || shown_->status != s.status;
  const bool leave = s.signInMessage && (!shown_ || shown_->signInMessage != s.signInMessage);
  shown_ = s;
  // leaving_ is never reset, so signIn is called at most once for this page. The return follows at
  // once because the callback may take the page down, and the failure text travels with it instead
  // of appearing in a message bar here.
  if (leave && !leaving_) {
    leaving_ = true;
    if (options_.signIn) options_.signIn(QString::fromStdString(*s.signInMessage));
    return;
  }
  // A message belongs to the change of status, not to the status itself: if an edit after saving
  // brings another state that is still saved, the message is not repeated.
  if (!statusChanged) return;
  if (s.status == ThirdPartyStatus::error)
    MessageBar::show(this, QStringLiteral("Fehler"),
                     QString::fromStdString(
                         s.message.value_or("Ein unbekannter Fehler ist aufgetreten")),
                     MessageKind::error);
  else if (s.status == ThirdPartyStatus::saved)
    MessageBar::show(this, QStringLiteral("Gespeichert"),
                     QStringLiteral("Die Änderungen wurden erfolgreich gespeichert"));
}

void ThirdPartyJob::rebuildEstimates(const ThirdPartyState& s) {
  clearLayoutWidgets(estimateRows_);
  bool waiting = false;
  for (const auto& kva : s.externalKva) {
    // One estimate without an answer is enough to set this, wherever it stands in the list.
    waiting = waiting || !kva.accepted;
    auto* row = new QWidget(estimates_);
    row->setObjectName(QStringLiteral("portal.kva"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto* price = frontEndLabel(QStringLiteral("portal.kvaPrice"),
                                QString::fromStdString(num::money(kva.price)), nullptr, row);
    auto* text = frontEndLabel(QStringLiteral("portal.kvaDescription"),
                               QString::fromStdString(kva.description), nullptr, row);
    // Price and description share the width beside the fixed badge at about one to three: of 800
    // left over, some 200 and 600.
    line->addWidget(price, 1);
    line->addWidget(text, 3);
    line->addWidget(portalEstimateBadge(kva, row));
    estimateRows_->addWidget(row);
  }
  // While an estimate awaits its answer, no further one can be started. With one accepted and one
  // pending the button is hidden; once both are answered it returns.
  addEstimate_->setVisible(!waiting);
}

void ThirdPartyJob::rebuildHistory(const ThirdPartyState& s) {
  // Clearing comes before the check for a job, so no rows of an earlier state remain when there is
  // none.
  clearLayoutWidgets(historyRows_);
  if (!s.job) return;
  const auto history = s.jobHistory.value_or(std::vector<JobHistorie>{});
  // A row is tied to its place in the working copy, and the edit and delete events name that
  // place. Removing entry 1 of 0 to 2 turns the old 2 into 1, so the rows are all made anew when
  // the history changes, never patched one by one.
  for (std::size_t i = 0; i < history.size(); ++i) {
    HistorieRowOptions options;
    options.enabled = partnerMayEdit(history[i]);
    options.externalHistorie = true;
    options.onDelete = [this](int index) { bloc_->add(RemoveHistoryEntry{index}); };
    // Editing opens the dialog first and sends its event on confirmation, whereas deleting goes to
    // the bloc straight away.
    options.onEdit = [this](int index) { showHistoryEntryDialog(this, bloc_, index); };
    historyRows_->addWidget(new HistorieRow(QStringLiteral("portal.history%1").arg(i), history[i],
                                            static_cast<int>(i), {}, options, history_));
  }
}

}  // namespace korvanto
