#include "components/widget_text.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTextDocument>

namespace korvanto {

std::optional<QString> findFirstTextInWidget(const QWidget* widget, int depth) {
  if (!widget || depth >= 5) return std::nullopt;
  if (const auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
  if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) return edit->text();
  if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
    if (!button->text().isEmpty()) return button->text();
  for (const QObject* child : widget->children()) {
    const auto* w = qobject_cast<const QWidget*>(child);
    if (!w || w->isWindow()) continue;
    if (auto text = findFirstTextInWidget(w, depth + 1)) return text;
  }
  return std::nullopt;
}

QString plainToolTip(const QString& text) {
  if (!Qt::mightBeRichText(text)) return text;
  return QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped() +
         QStringLiteral("</p>");
}

QString oneLine(const QString& text) {
  return text.simplified();
}

}  // namespace korvanto
