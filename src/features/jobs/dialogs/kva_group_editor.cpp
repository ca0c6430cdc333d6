/*
 * Edits the option groups of an estimate as rows of input widgets. Between changes the widgets
 * themselves hold the data: each change reads them with drafts(), alters that copy and has
 * rebuild() create all rows anew. Group and option indexes are fixed in object names and button
 * callbacks, so they are valid only until the next rebuild. Dragging a handle runs through
 * eventFilter() to moveGroup(). For the estimate, validate() checks the prices and groups() then
 * converts the texts to numbers.
 */
#include "features/jobs/dialogs/kva_group_editor.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "components/buttons.h"
#include "components/icons.h"
#include "components/option_component.h"
#include "components/text_field.h"
#include "components/theme.h"
#include "core/number_text.h"

namespace korvanto {

namespace {

const char* const kKvaPairedTip =
    "Optionen werden als Paar dargestellt\n(der Kunde kann immer nur eine\nder gepaarten "
    "Optionen auswählen)";
const char* const kKvaPairTip =
    "Optionen als Paar darstellen\n(der Kunde kann immer nur eine\nder gepaarten Optionen "
    "auswählen)";

// The frame of one group: a bar of 4 at its left edge in the group's colour.
class KvaGroupFrame : public QFrame {
 public:
  KvaGroupFrame(const QColor& bar, QWidget* parent) : QFrame(parent), bar_(bar) {
    setProperty("barColor", bar);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    // The base class paints first, so that the bar lies on top of the frame's own drawing.
    QFrame::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(bar_);
    p.drawRoundedRect(QRectF(0, 0, 4, height()), 2, 2);
  }

 private:
  QColor bar_;
};

bool kvaGroupInRange(const KvaGroupDrafts& groups, int group) {
  return group >= 0 && group < static_cast<int>(groups.size());
}

}  // namespace

// Drafts keep prices as text, so a half-typed or unreadable entry survives a rebuild unchanged.
KvaOptionDraft KvaOptionDraft::of(const OptionalPosition& position) {
  return {QString::fromStdString(position.d), QString::fromStdString(position.priceText()),
          QString::fromStdString(position.regularPriceText()), position.s};
}

// An empty result means the text is no number, which lets callers tell it from a price of 0.
std::optional<double> kvaReadPrice(const QString& text) {
  return num::parseDecimal(text.toStdString());
}

// Cuts a group behind the option at index after; the rest becomes a new group right below. A, B,
// C, D with after 0 gives A and B, C, D.
void kvaSplitGroup(KvaGroupDrafts& groups, int group, int after) {
  if (!kvaGroupInRange(groups, group)) return;
  auto& options = groups[group];
  // Both halves must keep at least one option, so the last index is refused as well.
  if (after < 0 || after + 1 >= static_cast<int>(options.size())) return;
  std::vector<KvaOptionDraft> tail(options.begin() + after + 1, options.end());
  options.erase(options.begin() + after + 1, options.end());
  // This insert can move the outer vector's storage, so the reference options must not be used any
  // more after it.
  groups.insert(groups.begin() + group + 1, std::move(tail));
}

// Appends the next group's options to this one and drops that group: A, B and C become A, B, C.
// For the last group nothing happens.
void kvaJoinWithNext(KvaGroupDrafts& groups, int group) {
  if (!kvaGroupInRange(groups, group) || !kvaGroupInRange(groups, group + 1)) return;
  auto& next = groups[group + 1];
  groups[group].insert(groups[group].end(), next.begin(), next.end());
  groups.erase(groups.begin() + group + 1);
}

void kvaRemoveOption(KvaGroupDrafts& groups, int group, int option) {
  if (!kvaGroupInRange(groups, group)) return;
  auto& options = groups[group];
  if (option < 0 || option >= static_cast<int>(options.size())) return;
  // The last option takes its group along, so no empty group is left to be drawn.
  if (options.size() == 1) {
    groups.erase(groups.begin() + group);
    return;
  }
  options.erase(options.begin() + option);
}

// target is a gap, not an index: 0 lies above the first group and count below the last. With A, B,
// C, D, moving 0 to gap 3 gives B, C, A, D, and moving 2 to gap 0 gives C, A, B, D. The gaps from
// and from + 1 both border the group itself and change nothing.
void kvaMoveGroup(KvaGroupDrafts& groups, int from, int target) {
  const int count = static_cast<int>(groups.size());
  if (!kvaGroupInRange(groups, from) || target < 0 || target > count) return;
  // Taking the group out shifts every later gap up by one.
  const int to = target > from ? target - 1 : target;
  if (to == from) return;
  auto moved = std::move(groups[from]);
  groups.erase(groups.begin() + from);
  groups.insert(groups.begin() + to, std::move(moved));
}

KvaGroupEditor::KvaGroupEditor(const QString& name, const std::vector<OptionGroup>& groups,
                               bool editable, QWidget* parent)
    : QWidget(parent), name_(name), editable_(editable), column_(new QVBoxLayout(this)) {
  setObjectName(name);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(4);
  // A child that is not part of column_, so showIndicator() can place it freely between rows and
  // rebuild() does not sweep it away.
  indicator_ = new QFrame(this);
  indicator_->setObjectName(name + QStringLiteral(".dropIndicator"));
  indicator_->setFixedHeight(3);
  indicator_->setStyleSheet(
      QStringLiteral("background: %1; border-radius: 1px;").arg(currentTheme().accent.name()));
  indicator_->hide();
  KvaGroupDrafts drafts;
  for (const auto& group : groups) {
    std::vector<KvaOptionDraft> options;
    for (const auto& option : group) options.push_back(KvaOptionDraft::of(option));
    // Empty groups are left out, so a row starts with at least one option.
    if (!options.empty()) drafts.push_back(std::move(options));
  }
  rebuild(drafts);
}

// Looks an input up by its object name. In an editor named "kva.groups", group 0, option 1 and
// "price" lead to "kva.groups.group0.option1.priceField". The result is null for an index out of
// range or a name not found, so callers have to check it.
CustomTextField* KvaGroupEditor::field(int group, int option, const char* part) const {
  if (group < 0 || group >= static_cast<int>(rows_.size())) return nullptr;
  const auto& options = rows_[group].options;
  if (option < 0 || option >= static_cast<int>(options.size())) return nullptr;
  return options[option]->findChild<CustomTextField*>(options[option]->objectName() +
                                                      QLatin1Char('.') + QLatin1String(part) +
                                                      QStringLiteral("Field"));
}

KvaGroupDrafts KvaGroupEditor::drafts() const {
  KvaGroupDrafts out;
  for (int g = 0; g < static_cast<int>(rows_.size()); ++g) {
    std::vector<KvaOptionDraft> options;
    for (int i = 0; i < static_cast<int>(rows_[g].options.size()); ++i) {
      KvaOptionDraft d;
      if (auto* f = field(g, i, "description")) d.description = f->text();
      if (auto* f = field(g, i, "price")) d.price = f->text();
      if (auto* f = field(g, i, "regularPrice")) d.regularPrice = f->text();
      // No input shows this flag to drafts(); the property set in rebuild() carries it from one
      // set of rows to the next.
      d.chosen = rows_[g].options[i]->property("kvaChosen").toBool();
      options.push_back(d);
    }
    out.push_back(std::move(options));
  }
  return out;
}

// Replaces all rows by new ones for the given drafts. Callers must pass a copy taken before the
// call, since the old inputs lose their names here and field() no longer finds them.
void KvaGroupEditor::rebuild(const KvaGroupDrafts& drafts) {
  // The old rows go later; their names go now, so the new rows are the ones found.
  auto retire = [](QWidget* w) {
    for (QObject* child : w->findChildren<QObject*>()) child->setObjectName(QString());
    w->setObjectName(QString());
    w->hide();
    // Deferred, because a rebuild often starts inside a click on a button of the old row or a
    // mouse event of its handle. Deleting at once would destroy the object whose event is still
    // running.
    w->deleteLater();
  };
  for (auto& row : rows_) retire(row.row);
  for (QWidget* extra : extras_) retire(extra);
  // The loop below deletes only layout items. The widgets belong to their parents and were retired
  // above.
  rows_.clear();
  extras_.clear();
  while (column_->count() > 0) delete column_->takeAt(0);

  const Theme& t = currentTheme();
  const int count = static_cast<int>(drafts.size());
  for (int g = 0; g < count; ++g) {
    const QString groupName = name_ + QStringLiteral(".group") + QString::number(g);
    Row r;
    r.row = new QWidget(this);
    r.row->setObjectName(groupName);
    auto* line = new QHBoxLayout(r.row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);

    auto* handle = new QLabel(r.row);
    handle->setObjectName(groupName + QStringLiteral(".handle"));
    handle->setPixmap(makeIcon(Icon::menu, t.muted)
                          .pixmap(QSize(22, 22), editable_ ? QIcon::Normal : QIcon::Disabled));
    handle->setFixedWidth(26);
    handle->setAlignment(Qt::AlignCenter);
    handle->setEnabled(editable_);
    if (editable_) {
      handle->setCursor(Qt::OpenHandCursor);
      handle->setToolTip(QStringLiteral("Verschieben"));
      // Sends the handle's mouse events to eventFilter(), where the drag takes place. A read-only
      // editor installs no filter.
      handle->installEventFilter(this);
    }
    r.handle = handle;
    line->addWidget(handle, 0, Qt::AlignVCenter);

    const auto& options = drafts[g];
    // A single add-on grey, a set of alternatives in the shop's colour.
    auto* frame = new KvaGroupFrame(options.size() > 1 ? t.accent : t.outline, r.row);
    frame->setObjectName(groupName + QStringLiteral(".frame"));
    auto* inner = new QVBoxLayout(frame);
    inner->setContentsMargins(12, 2, 0, 2);
    inner->setSpacing(0);
    for (int i = 0; i < static_cast<int>(options.size()); ++i) {
      const KvaOptionDraft& d = options[i];
      // Carries only the description and the flag. The prices are set below as text, as a number
      // could not hold an unreadable entry.
      OptionalPosition shown;
      shown.d = d.description.toStdString();
      shown.s = d.chosen;
      auto* option = new OptionComponent(
          groupName + QStringLiteral(".option") + QString::number(i), shown, editable_,
          [this, g, i] { removeOption(g, i); }, frame);
      option->setProperty("kvaChosen", d.chosen);
      r.options.push_back(option);
      inner->addWidget(option);
      // The texts as typed, including ones that do not read as a number: they stay to be
      // corrected instead of turning into 0.
      const QString base = option->objectName();
      auto* priceField = option->findChild<CustomTextField*>(base + QStringLiteral(".priceField"));
      auto* regularField =
          option->findChild<CustomTextField*>(base + QStringLiteral(".regularPriceField"));
      if (priceField) {
        priceField->setText(d.price);
        // An emptied price becomes a zero, a readable one gets the comma form, and anything else
        // stays for validate() to report.
        priceField->setOnFinished([priceField] {
          const QString typed = priceField->text();
          if (typed.trimmed().isEmpty())
            priceField->setText(QString::fromStdString(num::decimalComma(0)));
          else if (auto value = kvaReadPrice(typed))
            priceField->setText(QString::fromStdString(num::decimalComma(*value)));
        });
      }
      if (regularField) {
        regularField->setText(d.regularPrice);
        // No zero is put in for an empty text here, because the regular price is optional in
        // groups().
        regularField->setOnFinished([regularField] {
          if (auto value = kvaReadPrice(regularField->text()))
            regularField->setText(QString::fromStdString(num::decimalComma(*value)));
        });
      }
      // One split button between neighbours: three options get buttons 0 and 1, each cutting
      // behind the option above it.
      if (i + 1 < static_cast<int>(options.size())) {
        auto* split = makeIconButton(
            groupName + QStringLiteral(".split") + QString::number(i), Icon::add,
            QString::fromUtf8(kKvaPairedTip),
            [this, g, i] {
              if (editable_) splitGroup(g, i);
            },
            "flat", frame);
        split->setIcon(makeIcon(Icon::link, t.accent));
        split->setEnabled(editable_);
        inner->addWidget(split, 0, Qt::AlignLeft);
      }
    }
    line->addWidget(frame, 1);
    column_->addWidget(r.row);
    rows_.push_back(r);

    if (g + 1 < count) {
      auto* join = makeIconButton(
          groupName + QStringLiteral(".join"), Icon::add, QString::fromUtf8(kKvaPairTip),
          [this, g] {
            if (editable_) joinWithNext(g);
          },
          "flat", this);
      join->setIcon(makeIcon(Icon::link, t.muted));
      join->setEnabled(editable_);
      // The button is a child of the editor and not of a row, so without this list the next
      // rebuild would leave it standing.
      extras_.push_back(join);
      auto* joinRow = new QHBoxLayout;
      joinRow->setContentsMargins(34, 0, 0, 0);
      joinRow->addWidget(join, 0, Qt::AlignLeft);
      column_->addLayout(joinRow);
    }
  }
  // The new rows were created after the indicator and would otherwise cover it.
  indicator_->raise();
}

void KvaGroupEditor::addOption() {
  if (!editable_) return;
  KvaGroupDrafts d = drafts();
  // The new option forms a group of its own at the end; it becomes an alternative to others only
  // by joining.
  d.push_back({KvaOptionDraft{QString(), QString::fromStdString(num::decimalComma(0)), QString()}});
  rebuild(d);
  // Looked up after the rebuild, since every earlier input has been replaced.
  if (auto* description = field(groupCount() - 1, 0, "description"))
    description->editor()->setFocus(Qt::OtherFocusReason);
}

void KvaGroupEditor::splitGroup(int group, int after) {
  if (!editable_) return;
  KvaGroupDrafts d = drafts();
  kvaSplitGroup(d, group, after);
  rebuild(d);
}

void KvaGroupEditor::joinWithNext(int group) {
  if (!editable_) return;
  KvaGroupDrafts d = drafts();
  kvaJoinWithNext(d, group);
  rebuild(d);
}

void KvaGroupEditor::removeOption(int group, int option) {
  if (!editable_) return;
  KvaGroupDrafts d = drafts();
  kvaRemoveOption(d, group, option);
  rebuild(d);
}

void KvaGroupEditor::moveGroup(int from, int target) {
  if (!editable_) return;
  KvaGroupDrafts d = drafts();
  kvaMoveGroup(d, from, target);
  rebuild(d);
}

bool KvaGroupEditor::validate() {
  bool ok = true;
  // Failing inputs are collected first and then validated from back to front, because each
  // validate() moves the focus. If options 0 and 2 fail, 2 is handled first and 0 keeps the focus.
  std::vector<CustomTextField*> failing;
  for (int g = 0; g < groupCount(); ++g) {
    for (int i = 0; i < static_cast<int>(rows_[g].options.size()); ++i) {
      for (const char* part : {"price", "regularPrice"}) {
        CustomTextField* f = field(g, i, part);
        if (f && f->check()) failing.push_back(f);
      }
    }
  }
  // The first failing input ends up with the focus.
  for (auto it = failing.rbegin(); it != failing.rend(); ++it) {
    (*it)->validate();
    ok = false;
  }
  return ok;
}

// An unreadable price turns into 0 here and an unreadable regular price into none, so buildKva()
// calls validate() beforehand.
std::vector<OptionGroup> KvaGroupEditor::groups() const {
  std::vector<OptionGroup> out;
  for (const auto& options : drafts()) {
    OptionGroup group;
    for (const auto& d : options) {
      OptionalPosition p;
      p.d = d.description.toStdString();
      p.p = kvaReadPrice(d.price).value_or(0.0);
      p.r = kvaReadPrice(d.regularPrice);
      // The earlier choice is not handed on, so an estimate that is sent again starts with no
      // option chosen.
      p.s = false;
      group.push_back(p);
    }
    out.push_back(std::move(group));
  }
  return out;
}

// y is in the editor's coordinates, and the middle of each row decides. With rows centred at 20,
// 60 and 100, a y of 50 gives gap 1 and 130 gives gap 3, below the last row.
int KvaGroupEditor::gapAt(int y) const {
  for (int g = 0; g < groupCount(); ++g) {
    const QRect r = rows_[g].row->geometry();
    if (y < r.center().y()) return g;
  }
  return groupCount();
}

void KvaGroupEditor::showIndicator(int gap) {
  if (gap < 0 || groupCount() == 0) {
    indicator_->hide();
    return;
  }
  // The line goes just above the row that follows the gap. Below the last row there is none, so
  // that row's lower edge is used.
  const int y = gap < groupCount() ? rows_[gap].row->geometry().top() - 2
                                   : rows_.back().row->geometry().bottom() + 1;
  // For gap 0 a row at the top edge yields -2, which would push the line partly out of the widget.
  indicator_->setGeometry(0, std::max(0, y), width(), 3);
  indicator_->show();
  indicator_->raise();
}

bool KvaGroupEditor::eventFilter(QObject* watched, QEvent* event) {
  if (!editable_) return QWidget::eventFilter(watched, event);
  // Only handles of the current rows count. Events of a retired handle match none and pass
  // through.
  int handleOf = -1;
  for (int g = 0; g < groupCount(); ++g)
    if (rows_[g].handle == watched) handleOf = g;
  if (handleOf < 0) return QWidget::eventFilter(watched, event);
  auto* handle = static_cast<QWidget*>(watched);
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (e->button() != Qt::LeftButton) break;
      // A drag ends any typing, so no input keeps editing a row that moves.
      if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
      // From here until the release dragFrom_ is not negative, and that alone marks a running drag
      // for the other two cases.
      dragFrom_ = handleOf;
      dropTarget_ = handleOf;
      handle->setCursor(Qt::ClosedHandCursor);
      return true;
    }
    case QEvent::MouseMove: {
      if (dragFrom_ < 0) break;
      auto* e = static_cast<QMouseEvent*>(event);
      // The position is relative to the handle, while gapAt() compares with row positions in the
      // editor. Qt keeps sending moves to the pressed widget, so this also works far outside the
      // handle.
      dropTarget_ = gapAt(handle->mapTo(this, e->position().toPoint()).y());
      showIndicator(dropTarget_);
      return true;
    }
    case QEvent::MouseButtonRelease: {
      if (dragFrom_ < 0) break;
      auto* e = static_cast<QMouseEvent*>(event);
      const int from = dragFrom_;
      const int target = gapAt(handle->mapTo(this, e->position().toPoint()).y());
      // The drag state is cleared before moveGroup() rebuilds the rows, so no old index outlives
      // them.
      dragFrom_ = -1;
      dropTarget_ = -1;
      indicator_->hide();
      handle->setCursor(Qt::OpenHandCursor);
      // A plain click ends on one of the group's own two gaps, so the order stays as it was. The
      // handle is retired in this call but deleted later, so returning from its event is still
      // valid.
      moveGroup(from, target);
      return true;
    }
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace korvanto
