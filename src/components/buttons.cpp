#include "components/buttons.h"

#include <QPushButton>
#include <QToolButton>

#include "components/theme.h"

namespace korvanto {

QPushButton* makeActionButton(const QString& objectName, const ActionButtonOptions& options,
                              std::function<void()> onPressed, QWidget* parent) {
  auto* b = new QPushButton(parent);
  b->setObjectName(objectName);
  setKind(b, options.kind);
  b->setText(options.saveSuffix ? options.text + QStringLiteral(" speichern") : options.text);
  const QColor fg = currentTheme().onPrimary;
  if (options.icon)
    b->setIcon(makeIcon(*options.icon, fg));
  else if (options.saveIcon)
    b->setIcon(makeIcon(Icon::save, fg));
  b->setIconSize(QSize(20, 20));
  if (!options.tooltip.isEmpty()) b->setToolTip(options.tooltip);
  b->setCursor(Qt::PointingHandCursor);
  QObject::connect(b, &QPushButton::clicked, b, [fn = std::move(onPressed)] {
    if (fn) fn();
  });
  return b;
}

QToolButton* makeIconButton(const QString& objectName, Icon icon, const QString& tooltip,
                            std::function<void()> onPressed, const char* kind, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setObjectName(objectName);
  setKind(b, kind);
  const Theme& t = currentTheme();
  const bool onPrimary = QByteArray(kind) == "onPrimary";
  b->setIcon(makeIcon(icon, onPrimary                    ? t.onPrimary
                            : QByteArray(kind) == "flat" ? t.onSurface
                                                         : t.accent));
  b->setIconSize(QSize(20, 20));
  b->setToolTip(tooltip);
  b->setAccessibleName(tooltip);
  b->setCursor(Qt::PointingHandCursor);
  QObject::connect(b, &QToolButton::clicked, b, [fn = std::move(onPressed)] {
    if (fn) fn();
  });
  return b;
}

}  // namespace korvanto
