#include "dialog_fit.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTableView>
#include <QToolButton>
#include <QWidget>
#include <QRegularExpression>
#include <algorithm>

#include "components/wrapped_label.h"

namespace korvanto::screens {
namespace {

// The scroll area whose viewport w is; nullptr for any other widget.
QAbstractScrollArea* scrollAreaOf(QWidget* w) {
  auto* area = qobject_cast<QAbstractScrollArea*>(w->parentWidget());
  return area && area->viewport() == w ? area : nullptr;
}

// Brings r into [low, high] when it fits there: what a scroll bar can bring into view.
void scrollInto(int& start, int length, int low, int high) {
  if (length > high - low + 1) return;
  if (start < low) start = low;
  if (start + length - 1 > high) start = high - length + 1;
}

// The part of w that can be seen in dialog: cut by every frame above it, except where a
// scroll area above it can scroll it into view (the close cross scrolls with the body).
QRect reachable(QWidget* w, QWidget* dialog) {
  QRect r = w->rect();
  for (QWidget* child = w; child != dialog; child = child->parentWidget()) {
    QWidget* p = child->parentWidget();
    if (!p) return {};
    r.translate(child->pos());
    QRect frame = p->rect();
    if (auto* area = scrollAreaOf(p)) {
      int x = r.x(), y = r.y();
      // Longer than the frame: every part of it can still be scrolled into view.
      if (area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) {
        scrollInto(x, r.width(), frame.left(), frame.right());
        if (r.width() > frame.width()) frame = QRect(x, frame.y(), r.width(), frame.height());
      }
      if (area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) {
        scrollInto(y, r.height(), frame.top(), frame.bottom());
        if (r.height() > frame.height()) frame = QRect(frame.x(), y, frame.width(), r.height());
      }
      r.moveTo(x, y);
    }
    r &= frame;
    if (r.isEmpty()) return {};
  }
  return r;
}

// Room a text may lack before a glyph is visibly cut (side bearings, leading).
constexpr int kFitSlackWidth = 2;
constexpr int kFitSlackHeight = 3;

// The widget's name, or its nearest named ancestor's with the class, and what it says.
QString fitWhat(const QWidget* w, const QString& text) {
  QString name = w->objectName();
  for (const QWidget* p = w->parentWidget(); name.isEmpty() && p; p = p->parentWidget())
    if (!p->objectName().isEmpty())
      name = p->objectName() + QStringLiteral("/") + QString::fromLatin1(w->metaObject()->className());
  QString shown = text.simplified();
  if (shown.size() > 48) shown = shown.left(47) + QStringLiteral("…");
  return QStringLiteral("%1 „%2“").arg(name, shown);
}

// A button's text as drawn: "&&" is an ampersand, a lone "&" marks the shortcut.
QString fitShownText(QString text) {
  text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  text.remove(QLatin1Char('&'));
  return text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
}

QSize fitTextSize(const QFontMetrics& fm, const QString& text) {
  int width = 0;
  const QStringList lines = text.split(QLatin1Char('\n'));
  for (const QString& line : lines) width = std::max(width, fm.horizontalAdvance(line));
  return {width, fm.height() * static_cast<int>(lines.size())};
}

int fitLongestWord(const QFontMetrics& fm, const QString& text) {
  int longest = 0;
  // A zero-width space is a place to break as well (long addresses carry them).
  static const QRegularExpression breaks(QStringLiteral("[\\s\\x{200B}]+"));
  for (const QString& word : text.split(breaks, Qt::SkipEmptyParts))
    longest = std::max(longest, fm.horizontalAdvance(word));
  return longest;
}

// A label whose text needs more room than it has: cut at its end or its bottom.
QString labelProblem(QLabel* label) {
  if (label->text().isEmpty() || !label->pixmap().isNull() || label->movie()) return {};
  const QSize size = label->size();
  // Breaks even a word longer than its line: only its height can fall short.
  if (const auto* wrapped = dynamic_cast<const WrappedLabel*>(label))
    return wrapped->heightForWidth(size.width()) > size.height() + kFitSlackHeight
               ? QStringLiteral("Text abgeschnitten")
               : QString();
  // The label's own measure of its text; subclasses that report the full text of an
  // elided one are asked for what they show.
  if (label->wordWrap()) {
    const int need = label->QLabel::heightForWidth(size.width());
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    const int room = label->contentsRect().width() - 2 * label->margin();
    if (need > size.height() + kFitSlackHeight ||
        (!rich && fitLongestWord(label->fontMetrics(), label->text()) > room + kFitSlackWidth))
      return QStringLiteral("Text abgeschnitten");
    return {};
  }
  QSize need = label->QLabel::sizeHint();
  // One plain line needs the height of its glyphs (digits have no descenders), not more.
  const QString& text = label->text();
  const bool rich = label->textFormat() == Qt::RichText ||
                    (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
  if (!rich && !text.contains(QLatin1Char('\n'))) {
    const QFontMetrics fm = label->fontMetrics();
    need.setHeight(std::min(need.height(),
                            need.height() - fm.height() + fm.tightBoundingRect(text).height()));
  }
  if (need.width() > size.width() + kFitSlackWidth ||
      need.height() > size.height() + kFitSlackHeight)
    return QStringLiteral("Text abgeschnitten");
  return {};
}

// A button too small for its words: they would be cut or run over its edge.
QString buttonProblem(QAbstractButton* button) {
  const QString text = fitShownText(button->text());
  if (text.trimmed().isEmpty()) return {};
  // Buttons that paint themselves (the side bar's entries) draw their text as they please.
  if (!qobject_cast<QPushButton*>(button) && !qobject_cast<QToolButton*>(button) &&
      !qobject_cast<QCheckBox*>(button) && !qobject_cast<QRadioButton*>(button))
    return {};
  if (auto* tool = qobject_cast<QToolButton*>(button)) {
    if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly) return {};
    const QSize need = tool->QToolButton::sizeHint();
    if (need.width() > tool->width() + kFitSlackWidth ||
        need.height() > tool->height() + kFitSlackHeight)
      return QStringLiteral("Wörter passen nicht in den Knopf");
    return {};
  }
  QStyleOptionButton option;
  option.initFrom(button);
  option.text = button->text();
  option.icon = button->icon();
  option.iconSize = button->iconSize();
  QStyle::SubElement element = QStyle::SE_PushButtonContents;
  if (qobject_cast<QCheckBox*>(button))
    element = QStyle::SE_CheckBoxContents;
  else if (qobject_cast<QRadioButton*>(button))
    element = QStyle::SE_RadioButtonContents;
  else if (auto* push = qobject_cast<QPushButton*>(button); push && push->isFlat())
    option.features |= QStyleOptionButton::Flat;
  const QRect room = button->style()->subElementRect(element, &option, button);
  QSize need = fitTextSize(button->fontMetrics(), text);
  if (element == QStyle::SE_PushButtonContents && !button->icon().isNull())
    need.rwidth() += button->iconSize().width() + 4;
  if (need.width() > room.width() + kFitSlackWidth || need.height() > room.height() + kFitSlackHeight)
    return QStringLiteral("Wörter passen nicht in den Knopf");
  return {};
}

// The chosen entry of a drop-down wider than its field.
QString comboProblem(QComboBox* combo) {
  if (combo->isEditable() || combo->currentText().isEmpty()) return {};
  QStyleOptionComboBox option;
  option.initFrom(combo);
  option.editable = false;
  option.currentText = combo->currentText();
  option.currentIcon = combo->itemIcon(combo->currentIndex());
  option.iconSize = combo->iconSize();
  const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                     QStyle::SC_ComboBoxEditField, combo);
  int need = combo->fontMetrics().horizontalAdvance(combo->currentText());
  if (!option.currentIcon.isNull()) need += option.iconSize.width() + 4;
  if (need > field.width() + kFitSlackWidth) return QStringLiteral("Auswahl abgeschnitten");
  return {};
}

}  // namespace

QString textFitProblems(QWidget* root) {
  QString out;
  if (!root) return out;
  const QString picture = root->objectName();
  auto report = [&](QWidget* w, const QString& text, const QString& problem) {
    out += QStringLiteral("%1: %2 %3\n").arg(picture, fitWhat(w, text), problem);
  };
  QList<QWidget*> widgets = root->findChildren<QWidget*>();
  widgets.prepend(root);
  for (QWidget* w : widgets) {
    if (w != root && (!w->isVisibleTo(root) || w->window() != root->window())) continue;
    if (w->width() <= 0 || w->height() <= 0) continue;
    QString problem, text;
    if (auto* label = qobject_cast<QLabel*>(w)) {
      text = label->text();
      problem = labelProblem(label);
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
      text = button->text();
      problem = buttonProblem(button);
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
      text = combo->currentText();
      problem = comboProblem(combo);
    } else if (auto* header = qobject_cast<QHeaderView*>(w)) {
      if (header->orientation() != Qt::Horizontal || !header->model()) continue;
      for (int i = 0; i < header->count(); ++i) {
        if (header->isSectionHidden(i) || header->sectionSize(i) <= 0) continue;
        const QString title =
            header->model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
        if (title.trimmed().isEmpty()) continue;
        if (header->sectionSize(i) + kFitSlackWidth < header->sectionSizeHint(i))
          report(header, title, QStringLiteral("Spaltentitel abgeschnitten"));
      }
      continue;
    } else {
      continue;
    }
    if (text.trimmed().isEmpty()) continue;
    if (problem.isEmpty() && w != root) {
      // A text that a frame above it cuts, where no scrolling brings it into view.
      const QRect seen = reachable(w, root);
      if (!seen.isEmpty() && seen.size() != w->size()) problem = QStringLiteral("teilweise verdeckt");
    }
    if (!problem.isEmpty()) report(w, text, problem);
  }
  return out;
}

QString dialogFitProblems(QWidget* dialog, QSize window) {
  QString out;
  if (!dialog) return out;
  const QString name = dialog->objectName();
  if (dialog->width() > window.width() || dialog->height() > window.height())
    out += QStringLiteral("%1: %2×%3 im Fenster %4×%5\n")
               .arg(name)
               .arg(dialog->width())
               .arg(dialog->height())
               .arg(window.width())
               .arg(window.height());
  for (auto* button : dialog->findChildren<QAbstractButton*>()) {
    if (!button->isVisibleTo(dialog) || button->window() != dialog) continue;
    const QString what =
        button->objectName().isEmpty() ? button->text() : button->objectName();
    if (reachable(button, dialog).size() != button->size())
      out += QStringLiteral("%1: %2 abgeschnitten\n").arg(name, what);
  }
  return out;
}

}  // namespace korvanto::screens
