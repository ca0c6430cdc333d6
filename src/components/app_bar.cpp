#include "components/app_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include "components/back_shortcut.h"
#include "components/buttons.h"
#include "components/elided_label.h"
#include "components/theme.h"
#include "components/unsaved_changes.h"

namespace korvanto {

CustomAppBar::CustomAppBar(const QString& name, std::function<void()> onBack, QWidget* parent)
    : QFrame(parent), title_(new ElidedLabel(QString(), this)), row_(new QHBoxLayout(this)) {
  setObjectName(name + QStringLiteral(".appBar"));
  setKind(this, "appBar");
  setFixedHeight(56);
  row_->setContentsMargins(12, 0, 16, 0);
  row_->setSpacing(10);
  if (onBack) {
    // Escape is "back" on every pushed page, as the arrow is; a dialog, a prompt or an
    // open suggestion list over the page takes it first. A page with typed changes
    // asks before it goes.
    auto back = [this, onBack = std::move(onBack)] { LeaveGuard::back(this, onBack); };
    addBackShortcuts(this, {QKeySequence(Qt::Key_Escape)}, Qt::WindowShortcut, back);
    row_->addWidget(makeIconButton(name + QStringLiteral(".back"), Icon::back,
                                   QStringLiteral("Zurück"), back, "onPrimary", this));
  } else
    row_->addSpacing(8);
  title_->setObjectName(name + QStringLiteral(".title"));
  // A long title ends in "…" before the actions give way.
  row_->addWidget(title_, 0);
  row_->addStretch(1);
}

void CustomAppBar::setTitle(const QString& title) {
  title_->setFullText(title);
}

void CustomAppBar::setButton(QWidget* button) {
  if (button_) button_->deleteLater();
  button_ = button;
  if (!button_) return;
  button_->setParent(this);
  const int at = row_->indexOf(title_) + 1;
  row_->insertSpacing(at, 30);
  row_->insertWidget(at + 1, button_, 0, Qt::AlignVCenter);
}

QString CustomAppBar::title() const {
  return title_->fullText();
}

QToolButton* CustomAppBar::addAction(const QString& objectName, Icon icon, const QString& tooltip,
                                     std::function<void()> onPressed, const char* kind) {
  auto* b = makeIconButton(objectName, icon, tooltip, std::move(onPressed), kind, this);
  if (QByteArray(kind) == "dangerIcon") b->setIcon(makeIcon(icon, textOn(currentTheme().danger)));
  row_->addWidget(b);
  return b;
}

}  // namespace korvanto
