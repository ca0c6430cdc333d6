/*
 * Builds the collapsible history block of the job form and keeps one row widget per entry in step
 * with the state. The constructor lays out the header, the buttons and an empty row layout;
 * render() then fills that layout from the state it is given. A click changes nothing here
 * directly: it adds an event to the bloc, and the result shows when render() is called with a
 * changed state. After a render, row i, entry i and layout position i belong together. shownOpen_,
 * shownSaved_ and shownArchived_ remember what was last drawn, so that unchanged parts are left
 * alone.
 */
#include "features/jobs/screens/job_editor/add_job_history_section.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "components/historie_row.h"
#include "components/icons.h"
#include "components/theme.h"

namespace korvanto {
namespace {

// A square button in the primary colour, 40 high, corners of 8.
QToolButton* addJobHistoryButton(const QString& name, Icon icon, const QString& tooltip,
                                 std::function<void()> onPressed, QWidget* parent) {
  const Theme& t = currentTheme();
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setIcon(makeIcon(icon, t.onPrimary));
  b->setIconSize(QSize(22, 22));
  b->setFixedSize(40, 40);
  b->setToolTip(tooltip);
  // An icon has no text for a screen reader. A button without a tooltip, such as the add button,
  // is announced with this fixed wording, which only fits adding an entry.
  b->setAccessibleName(tooltip.isEmpty() ? QStringLiteral("Eintrag hinzufügen") : tooltip);
  b->setCursor(Qt::PointingHandCursor);
  b->setStyleSheet(
      QStringLiteral("QToolButton { background: %1; border: none; border-radius: 8px; }"
                     "QToolButton:hover { background: %2; }")
          .arg(t.primary.name(), t.primary.lighter(112).name()));
  // onPressed must hold a function, as calling an empty std::function throws. The button is the
  // connection's context, so the stored function goes when the button does.
  QObject::connect(b, &QToolButton::clicked, b, [fn = std::move(onPressed)] { fn(); });
  return b;
}

}  // namespace

AddJobHistorySection::AddJobHistorySection(JobEditorContext context, QWidget* parent)
    : QWidget(parent), context_(std::move(context)) {
  setObjectName(QStringLiteral("job.history"));
  auto bloc = context_.bloc;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);

  // "Historie:" and its arrow; both toggle the list.
  auto* header = new QHBoxLayout;
  header->setSpacing(4);
  toggle_ = new QPushButton(QStringLiteral("Historie:"), this);
  toggle_->setObjectName(QStringLiteral("job.historyToggle"));
  toggle_->setFlat(true);
  toggle_->setCursor(Qt::PointingHandCursor);
  toggle_->setStyleSheet(QStringLiteral(
      "QPushButton { border: none; background: transparent; font-weight: 700; font-size: 16px;"
      " padding: 4px 0px; }"));
  connect(toggle_, &QPushButton::clicked, this, [bloc] { bloc->add(ToggleHistorie{}); });
  arrow_ = new QToolButton(this);
  arrow_->setObjectName(QStringLiteral("job.historyArrow"));
  setKind(arrow_, "flat");
  arrow_->setIconSize(QSize(20, 20));
  arrow_->setFocusPolicy(Qt::NoFocus);
  arrow_->setCursor(Qt::PointingHandCursor);
  connect(arrow_, &QToolButton::clicked, this, [bloc] { bloc->add(ToggleHistorie{}); });
  header->addWidget(toggle_);
  header->addWidget(arrow_);
  header->addStretch(1);
  column->addLayout(header);

  body_ = new QWidget(this);
  auto* bodyColumn = new QVBoxLayout(body_);
  bodyColumn->setContentsMargins(0, 0, 0, 0);
  bodyColumn->setSpacing(10);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(10);
  const std::string lastName = context_.user.lastName;
  buttons->addWidget(addJobHistoryButton(
      QStringLiteral("job.historyAdd"), Icon::add, QString(),
      [bloc, lastName] {
        bloc->add(AddHistorie{JobHistorie::empty().copyWith({.worker = lastName})});
      },
      body_));
  buttons->addWidget(addJobHistoryButton(
      QStringLiteral("job.historyPrint"), Icon::print, QStringLiteral("Historie drucken"),
      [bloc] { bloc->add(GenerateHistoriePdf{.withLetterPaper = false}); }, body_));
  buttons->addWidget(addJobHistoryButton(
      QStringLiteral("job.historyPrintLetter"), Icon::document,
      QStringLiteral("Historie auf\nBriefpapier drucken"),
      [bloc] { bloc->add(GenerateHistoriePdf{.withLetterPaper = true}); }, body_));
  buttons->addStretch(1);
  bodyColumn->addLayout(buttons);
  // The rows get a layout of their own, apart from the buttons, so that a row's index is also its
  // position for insertWidget().
  rowsLayout_ = new QVBoxLayout;
  rowsLayout_->setContentsMargins(0, 0, 0, 0);
  rowsLayout_->setSpacing(10);
  bodyColumn->addLayout(rowsLayout_);
  column->addWidget(body_);
}

// Takes the row out of the layout but leaves rows_ alone: the caller must erase or overwrite the
// slot. The row stays a child of body_ until the event loop deletes it, so it is hidden at once.
// The delay matters when a click in that very row led to this call.
void AddJobHistorySection::dropRow(HistorieRow* row) {
  rowsLayout_->removeWidget(row);
  row->hide();
  row->deleteLater();
}

void AddJobHistorySection::render(const AddJobState& state) {
  // The optional is empty before the first render and then differs from both true and false, so
  // the arrow and the visibility are set even when the list starts closed.
  if (shownOpen_ != state.showHistory) {
    shownOpen_ = state.showHistory;
    arrow_->setIcon(makeIcon(state.showHistory ? Icon::chevronDown : Icon::chevronUp,
                             currentTheme().onSurface));
    body_->setVisible(state.showHistory);
  }
  const bool saved = state.job.has_value();
  const bool archived = state.job && state.job->archived;
  // A row's options are fixed when it is made: rows of a job that was just saved or
  // archived are made again.
  if (shownSaved_ != saved || shownArchived_ != archived) {
    for (HistorieRow* row : rows_) dropRow(row);
    rows_.clear();
    shownSaved_ = saved;
    shownArchived_ = archived;
  }
  const auto& entries = state.jobHistorie;
  // Rows are matched to entries by position, so surplus rows go from the end. With A, B and C
  // shown and A removed, the third row is dropped and the first two are redrawn as B and C, if the
  // kinds match.
  while (rows_.size() > entries.size()) {
    dropRow(rows_.back());
    rows_.pop_back();
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const int index = static_cast<int>(i);
    // A row is laid out for its kind of entry (editable or written by the system or a
    // partner): it is only redrawn with an entry of the same kind.
    if (i < rows_.size()) {
      const JobHistorie& was = rows_[i]->entry();
      if (was.autogenerated == entries[i].autogenerated && was.external == entries[i].external) {
        if (was != entries[i]) rows_[i]->setEntry(entries[i], index);
        continue;
      }
      dropRow(rows_[i]);
    }
    auto bloc = context_.bloc;
    HistorieActions actions{
        .edit = [bloc](const JobHistorie& changed,
                       int at) { bloc->add(EditHistorie{.historie = changed, .index = at}); },
        .remove = [bloc](int at) { bloc->add(RemoveHistorie{.index = at}); },
        .showImages = [bloc](const JobHistorie& e) { bloc->add(ShowHistorieImages{e}); },
        .downloadImages = [bloc](const JobHistorie& e) { bloc->add(DownloadImages{e}); }};
    auto* row = new HistorieRow(QStringLiteral("job.history%1").arg(index), entries[i], index,
                                std::move(actions),
                                {.owner = HistorieOwner::job,
                                 .ownerSaved = saved,
                                 .archived = archived,
                                 .mobile = context_.mobile},
                                body_);
    // Rows 0 to index - 1 are already in the layout and a row being replaced has left it, so index
    // is the right place in both cases.
    rowsLayout_->insertWidget(index, row);
    if (i < rows_.size())
      rows_[i] = row;
    else
      rows_.push_back(row);
  }
}

}  // namespace korvanto
