/*
 * Shows a checklist where each item takes one of three marks for the incoming test, one for the
 * outgoing test, and a remark. The page works on its own copy, checklist_: a clicked mark is
 * written there and redrawn by render(), typed remarks go in directly. The editor's container
 * hears nothing until leave() sends the whole list as one EditChecklist event. The back action,
 * the closed callback and the destructor all call leave(), and only the first call sends. Each
 * item has its own grid, which arrange() switches between a wide and a stacked form.
 */
#include "features/jobs/screens/job_editor/checklist_page.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <array>

#include "components/app_bar.h"
#include "components/icons.h"
#include "components/page_host.h"
#include "components/text_field.h"
#include "components/theme.h"

namespace korvanto {
namespace {

// Passed, failed, not tested.
constexpr int kChecklistValues = 3;
constexpr int kChecklistMark = 30;
// Three marks and two gaps take 3 * 30 + 2 * 6 = 102, which fits the 120 of a group.
constexpr int kChecklistMarkGap = 6;
constexpr int kChecklistGroupWidth = 120;  // the header's words are wider than the marks
constexpr int kChecklistFixedWidth = 500;  // marks, gaps and name
constexpr int kChecklistColumnGap = 16;
constexpr int kChecklistMinNotes = 260;  // narrower remarks go under the marks

QColor checklistMarkColor(int value) {
  switch (value) {
    case 0:
      return QColor::fromRgba(0xFF4CAF50);  // green
    case 1:
      return QColor::fromRgba(0xFFF44336);  // red
    default:
      return QColor::fromRgba(0xFF2196F3);  // blue
  }
}

Icon checklistMarkIcon(int value) {
  switch (value) {
    case 0:
      return Icon::check;
    case 1:
      return Icon::close;
    default:
      return Icon::minus;
  }
}

// Indexed by the mark's value, like the colours and icons above, so the order of the three texts
// must stay 0, 1, 2.
const std::array<const char*, kChecklistValues> kChecklistMarkTips = {
    "In Ordnung", "Nicht in Ordnung", "Nicht geprüft / nicht zutreffend"};

void styleChecklistMark(QToolButton* button, int value, bool chosen) {
  const Theme& t = currentTheme();
  // The theme has no on-primary-container colour; its tinted container keeps the mark
  // readable in both modes.
  const QColor bg = chosen ? checklistMarkColor(value) : t.container;
  const QColor fg = chosen ? textOn(bg) : t.muted;
  button->setIcon(makeIcon(checklistMarkIcon(value), fg));
  const QString sheet =
      QStringLiteral("QToolButton { background: %1; border: 1px solid %2; border-radius: 6px; }")
          .arg(bg.name(), chosen ? bg.name() : t.outline.name());
  // render() restyles the marks of all rows after each click; skipping equal sheets spares Qt from
  // restyling buttons that did not change.
  if (button->styleSheet() != sheet) button->setStyleSheet(sheet);
}

}  // namespace

// checklist_ is copied from the member items_, since the parameter has been moved from by then.
// Members are initialised in the order of their declaration, so items_ has to be declared before
// checklist_.
ChecklistPage::ChecklistPage(std::shared_ptr<AddJobBloc> bloc, std::vector<ChecklistItem> items,
                             QWidget* parent)
    : QWidget(parent), bloc_(std::move(bloc)), items_(std::move(items)), checklist_(items_) {
  setObjectName(QStringLiteral("checklist"));
  setKind(this, "page");
  setAttribute(Qt::WA_StyledBackground);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bar = new CustomAppBar(
      QStringLiteral("checklist"), [this] { back(); }, this);
  bar->setTitle(QStringLiteral("Wareneingangs- / Warenausgangsprüfung"));
  // Found by object name in the bar; arrange() leaves the title alone when there is no such label.
  title_ = bar->findChild<QLabel*>(QStringLiteral("checklist.title"));
  column->addWidget(bar);

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("checklist.scroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* body = new QWidget(scroll);
  auto* list = new QVBoxLayout(body);
  list->setContentsMargins(20, 20, 20, 20);
  list->setSpacing(12);

  // 500 - 2 * 120 - 2 * 16 leaves 228 for the name. arrange() uses the same formula, so both must
  // change together.
  const int nameWidth = kChecklistFixedWidth - 2 * kChecklistGroupWidth - 2 * kChecklistColumnGap;
  auto* header = new QHBoxLayout;
  header->setSpacing(kChecklistColumnGap);
  for (int i = 0; i < 2; ++i) {
    auto* heading =
        new QLabel(i == 0 ? QStringLiteral("Eingangstest") : QStringLiteral("Ausgangstest"), body);
    heading->setObjectName(i == 0 ? QStringLiteral("checklist.startHeading")
                                  : QStringLiteral("checklist.endHeading"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    heading->setFixedWidth(kChecklistGroupWidth);
    header->addWidget(heading);
  }
  header->addStretch(1);
  list->addLayout(header);

  // Sized before the loop because markGroup() stores its button group in rows_[item].
  rows_.resize(checklist_.size());
  for (std::size_t i = 0; i < checklist_.size(); ++i) {
    const int item = static_cast<int>(i);
    auto* line = new QWidget(body);
    auto* grid = new QGridLayout(line);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(kChecklistColumnGap);
    grid->setVerticalSpacing(8);
    grid->addWidget(markGroup(item, true), 0, 0, Qt::AlignTop);
    grid->addWidget(markGroup(item, false), 0, 1, Qt::AlignTop);

    auto* name = new QLabel(QString::fromStdString(checklist_[i].name), line);
    name->setObjectName(QStringLiteral("checklist.name%1").arg(item));
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    name->setWordWrap(true);
    name->setFixedWidth(nameWidth);
    // At least as tall as a mark, so a name of one line is centred level with the marks.
    name->setMinimumHeight(kChecklistMark);
    name->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(name, 0, 2, Qt::AlignTop);

    TextFieldOptions notes;
    notes.kind = FieldKind::multiline;
    notes.showLabel = false;
    notes.hint = QStringLiteral("Bemerkungen");
    notes.maxLength = 700;
    notes.dense = true;
    auto* field =
        new CustomTextField(QStringLiteral("checklist.notes%1").arg(item), std::move(notes), line);
    // Filled before the callback is attached, so loading the stored remark does not run the edit
    // handler.
    field->setText(QString::fromStdString(checklist_[i].notes));
    // Every edit goes into the copy at once; nothing else changes.
    field->setOnChanged([this, i, field] { checklist_[i].notes = field->text().toStdString(); });
    rows_[i].notes = field;
    rows_[i].grid = grid;
    rows_[i].name = name;
    grid->addWidget(field, 0, 3);
    grid->setColumnStretch(3, 1);
    list->addWidget(line);
  }
  list->addStretch(1);
  scroll->setWidget(body);
  column->addWidget(scroll, 1);
  // Narrow until the first resize says otherwise: a page that starts wide would widen
  // a narrow window.
  arrange(true);
  // Runs after the loop because it reads both button groups of each row.
  render();
}

// Catches a page destroyed without back() or the closed callback; after either of them this sends
// nothing.
ChecklistPage::~ChecklistPage() {
  leave();
}

QWidget* ChecklistPage::markGroup(int item, bool start) {
  auto* holder = new QWidget(this);
  holder->setFixedWidth(kChecklistGroupWidth);
  auto* row = new QHBoxLayout(holder);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(kChecklistMarkGap);
  auto* group = new QButtonGroup(holder);
  group->setExclusive(true);  // choosing the chosen mark again keeps it
  for (int value = 0; value < kChecklistValues; ++value) {
    auto* b = new QToolButton(holder);
    b->setObjectName(QStringLiteral("checklist.%1%2.%3")
                         .arg(start ? QStringLiteral("start") : QStringLiteral("end"))
                         .arg(item)
                         .arg(value));
    b->setCheckable(true);
    b->setFixedSize(kChecklistMark, kChecklistMark);
    // At its drawn size the icons fall on whole pixels: a scaled "–" blurs to a faint grey.
    b->setIconSize(QSize(24, 24));
    b->setCursor(Qt::PointingHandCursor);
    b->setToolTip(QString::fromUtf8(kChecklistMarkTips[static_cast<std::size_t>(value)]));
    b->setAccessibleName(b->toolTip());
    // The button's id is its mark value: idClicked hands it straight to the entry, and render()
    // finds the button again by it.
    group->addButton(b, value);
    row->addWidget(b);
  }
  row->addStretch(1);
  // idClicked comes only from a click, not from setChecked(), so render() can set the buttons here
  // without calling this handler again.
  connect(group, &QButtonGroup::idClicked, this, [this, item, start](int value) {
    auto& entry = checklist_[static_cast<std::size_t>(item)];
    (start ? entry.startValue : entry.endValue) = value;
    render();
  });
  auto& r = rows_[static_cast<std::size_t>(item)];
  (start ? r.start : r.end) = group;
  return holder;
}

void ChecklistPage::render() {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    for (const bool start : {true, false}) {
      QButtonGroup* group = start ? rows_[i].start : rows_[i].end;
      // Kept in its full range and not forced into 0 to 2: an unknown stored value shows no mark
      // and goes back unchanged unless the user picks one.
      const long long chosen = start ? checklist_[i].startValue : checklist_[i].endValue;
      for (int value = 0; value < kChecklistValues; ++value) {
        auto* b = static_cast<QToolButton*>(group->button(value));
        const bool on = chosen == value;
        // An exclusive group refuses to uncheck its checked button. Going from 0 to 1, mark 0
        // stays checked until checking mark 1 releases it.
        if (b->isChecked() != on) b->setChecked(on);
        styleChecklistMark(b, value, on);
      }
      // A value outside the three leaves no mark chosen; the group must allow that.
      if (chosen < 0 || chosen >= kChecklistValues) {
        group->setExclusive(false);
        for (auto* b : group->buttons()) b->setChecked(false);
        group->setExclusive(true);
      }
    }
  }
}

// The limit is 500 + 40 for the list's side margins + 260 = 800: at 799 the remarks go below the
// marks, at 800 they stand beside them.
void ChecklistPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A narrow window puts the remark under the marks instead of beside them.
  arrange(width() < kChecklistFixedWidth + 40 + kChecklistMinNotes);
}

void ChecklistPage::arrange(bool stacked) {
  // arranged_ lets the first call through whatever stacked_ holds; later calls return early unless
  // the form changes, so resizing does not rebuild the grids at each step.
  if (arranged_ && stacked == stacked_) return;
  arranged_ = true;
  stacked_ = stacked;
  // The long title wraps in a narrow window instead of widening the page.
  if (title_) {
    title_->setWordWrap(stacked);
    title_->setMinimumWidth(stacked ? 120 : 0);
  }
  const int nameWidth = kChecklistFixedWidth - 2 * kChecklistGroupWidth - 2 * kChecklistColumnGap;
  for (const Row& row : rows_) {
    if (stacked) {
      // A fixed width sets both minimum and maximum, so both are set anew here: the name may now
      // shrink from 228 down to 80.
      row.name->setMinimumWidth(80);
      row.name->setMaximumWidth(nameWidth);
    } else {
      row.name->setFixedWidth(nameWidth);
    }
    // Only frees the old cell; the field itself lives on with its text and is placed in the new
    // cell below.
    row.grid->removeWidget(row.notes);
    if (stacked)
      row.grid->addWidget(row.notes, 1, 0, 1, 4);
    else
      row.grid->addWidget(row.notes, 0, 3);
  }
}

// The flag is set before the event is sent, so a further call does nothing. The list is sent even
// if nothing was edited, and edits made after this point no longer reach the container.
void ChecklistPage::leave() {
  if (left_) return;
  left_ = true;
  if (bloc_) bloc_->add(EditChecklist{checklist_});
}

// The list is sent before the page is closed, so the container has it by the time the host reacts.
void ChecklistPage::back() {
  leave();
  pageHostFor(this).closePage(this);
}

void ChecklistPage::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    back();
    return;
  }
  QWidget::keyPressEvent(event);
}

void openChecklistPage(QWidget* from, std::shared_ptr<AddJobBloc> bloc,
                       std::vector<ChecklistItem> items, std::function<void()> closed) {
  PageHost& pages = pageHostFor(from);
  auto* page = new ChecklistPage(std::move(bloc), std::move(items));
  // Becomes null once the page is destroyed. The callback then skips leave(), as the destructor
  // has already sent the list, and still runs closed.
  QPointer<ChecklistPage> held(page);
  pages.openPage(page, [held, closed = std::move(closed)] {
    // However the page went, its list reaches the editor before anything else.
    if (held) held->leave();
    if (closed) closed();
  });
}

}  // namespace korvanto
