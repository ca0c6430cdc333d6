#include "components/unsaved_changes.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "components/buttons.h"
#include "components/theme.h"

namespace korvanto {

UnsavedDialog::UnsavedDialog(const QString& what, QWidget* parent)
    : CustomDialog(QStringLiteral("unsavedDialog"), parent) {
  setWindowTitle(QStringLiteral("Änderungen speichern?"));
  setHeading(QStringLiteral("Änderungen speichern?"));
  auto* text = new QLabel(QStringLiteral("Die Änderungen an %1 sind noch nicht gespeichert. "
                                         "Beim Verwerfen gehen sie verloren.")
                              .arg(what),
                          this);
  text->setObjectName(QStringLiteral("unsavedDialog.text"));
  setKind(text, "muted");
  text->setWordWrap(true);

  auto* save = makeActionButton(QStringLiteral("unsavedDialog.save"),
                                {.text = QStringLiteral("Speichern"), .expanded = false},
                                [this] { done(static_cast<int>(UnsavedChoice::save) + 10); }, this);
  auto* discard = makeActionButton(
      QStringLiteral("unsavedDialog.discard"),
      {.text = QStringLiteral("Verwerfen"), .saveIcon = false, .kind = "danger", .expanded = false},
      [this] { done(static_cast<int>(UnsavedChoice::discard) + 10); }, this);
  auto* cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
  cancel->setObjectName(QStringLiteral("unsavedDialog.cancel"));
  setKind(cancel, "pager");
  cancel->setCursor(Qt::PointingHandCursor);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  save->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(space::m);
  buttons->addWidget(save);
  buttons->addWidget(discard);
  buttons->addStretch(1);
  buttons->addWidget(cancel);

  content()->addWidget(text);
  content()->addSpacing(space::xl);
  content()->addLayout(buttons);
}

UnsavedDialog* showUnsavedDialog(QWidget* parent, const QString& what,
                                 std::function<void(UnsavedChoice)> done) {
  auto* dialog = new UnsavedDialog(what, parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(dialog, &QDialog::finished, dialog, [fn = std::move(done)](int result) {
    if (!fn) return;
    if (result == static_cast<int>(UnsavedChoice::save) + 10)
      fn(UnsavedChoice::save);
    else if (result == static_cast<int>(UnsavedChoice::discard) + 10)
      fn(UnsavedChoice::discard);
    else
      fn(UnsavedChoice::cancel);
  });
  dialog->open();
  return dialog;
}

CloseGuard::CloseGuard(QWidget* page, Ask ask) : QObject(page), ask_(std::move(ask)) {
  setObjectName(QStringLiteral("closeGuard"));
  // The page may move between windows: the close of whichever holds it is caught.
  qApp->installEventFilter(this);
}

CloseGuard::~CloseGuard() {
  qApp->removeEventFilter(this);
}

bool CloseGuard::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Close || passing_ || !watched->isWidgetType()) return false;
  auto* window = static_cast<QWidget*>(watched);
  auto* page = qobject_cast<QWidget*>(parent());
  if (!page || !window->isWindow() || page->window() != window || !page->isVisible() || !ask_)
    return false;
  QPointer<QWidget> target(window);
  QPointer<CloseGuard> self(this);
  const bool mayClose = ask_([target, self] {
    if (!target) return;
    if (self) self->passing_ = true;
    target->close();
    if (self) self->passing_ = false;
  });
  if (mayClose) return false;
  event->ignore();
  return true;
}

}  // namespace korvanto
