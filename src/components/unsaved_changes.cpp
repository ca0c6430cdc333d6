#include "components/unsaved_changes.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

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
  auto* cancel = makeActionButton(
      QStringLiteral("unsavedDialog.cancel"),
      {.text = QStringLiteral("Abbrechen"),
       .saveIcon = false,
       .kind = "secondary",
       .expanded = false},
      [this] { reject(); }, this);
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

CustomDialog* showSaveFirstDialog(QWidget* parent, const QString& what,
                                  std::function<void(bool)> done, SaveFirstFor made) {
  auto* dialog = new CustomDialog(QStringLiteral("saveFirstDialog"), parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(QStringLiteral("Ungespeicherte Änderungen"));
  dialog->setHeading(QStringLiteral("Ungespeicherte Änderungen"));
  const QString madeText = made == SaveFirstFor::mail
                               ? QStringLiteral(
                                     "Die E-Mail wird aus dem gespeicherten Stand "
                                     "erstellt: Speichern Sie zuerst, damit sie zeigt, "
                                     "was Sie sehen.")
                               : QStringLiteral(
                                     "Das Dokument wird aus dem gespeicherten Stand "
                                     "erstellt: Speichern Sie zuerst, damit es zeigt, "
                                     "was Sie sehen.");
  auto* text = new QLabel(
      QStringLiteral("Die Änderungen an %1 sind noch nicht gespeichert. ").arg(what) + madeText,
      dialog);
  text->setObjectName(QStringLiteral("saveFirstDialog.text"));
  setKind(text, "muted");
  text->setWordWrap(true);
  auto* save = makeActionButton(
      QStringLiteral("saveFirstDialog.save"),
      {.text = QStringLiteral("Speichern"), .expanded = false}, [dialog] { dialog->accept(); },
      dialog);
  auto* cancel = makeActionButton(
      QStringLiteral("saveFirstDialog.cancel"),
      {.text = QStringLiteral("Abbrechen"),
       .saveIcon = false,
       .kind = "secondary",
       .expanded = false},
      [dialog] { dialog->reject(); }, dialog);
  save->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(space::m);
  buttons->addWidget(save);
  buttons->addStretch(1);
  buttons->addWidget(cancel);
  dialog->content()->addWidget(text);
  dialog->content()->addSpacing(space::xl);
  dialog->content()->addLayout(buttons);
  QObject::connect(dialog, &QDialog::finished, dialog, [fn = std::move(done)](int result) {
    if (fn) fn(result == QDialog::Accepted);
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

namespace {

// The user's acts, and the shortcut check that comes before a key reaches a shortcut
// (Escape as the back arrow).
bool leaveGuardUserInput(const QEvent* event) {
  return isUserInput(event) || event->type() == QEvent::ShortcutOverride;
}

}  // namespace

LeaveGuard::LeaveGuard(QWidget* page, LeaveGuardOptions options)
    : QObject(page), options_(std::move(options)) {
  setObjectName(QStringLiteral("leaveGuard"));
  new CloseGuard(page, [this](std::function<void()> proceed) { return allow(std::move(proceed)); });
  qApp->installEventFilter(this);
}

LeaveGuard::~LeaveGuard() {
  qApp->removeEventFilter(this);
  // The page closed itself after the save that was asked for: the way out goes on.
  if (afterSave_ && outside_) QTimer::singleShot(0, qApp, std::move(afterSave_));
}

QWidget* LeaveGuard::page() const {
  return static_cast<QWidget*>(parent());
}

namespace {

// Time stamps are set when a record is written, not by the user.
void dropTimeStamps(Json& values) {
  if (values.is_object()) {
    for (const char* key : {"$createdAt", "$updatedAt", "createdAt", "updatedAt"})
      values.erase(key);
    for (auto& [key, value] : values.items()) dropTimeStamps(value);
  } else if (values.is_array()) {
    for (auto& value : values) dropTimeStamps(value);
  }
}

}  // namespace

QString storedText(const Json& values) {
  Json compared = values;
  dropTimeStamps(compared);
  return QString::fromStdString(compared.dump(-1, ' ', false, Json::error_handler_t::replace));
}

QStringList LeaveGuard::snapshot() const {
  if (options_.stored) return {options_.stored()};
  return formInputValues(page());
}

bool LeaveGuard::dirty() const {
  if (options_.nothingToSave && options_.nothingToSave()) return false;
  if (options_.dirty) return options_.dirty();
  return !settling_ && baseline_ && snapshot() != *baseline_;
}

void LeaveGuard::settle() {
  if (!settling_) return;
  settling_ = false;
  if (!options_.dirty) baseline_ = snapshot();
}

void LeaveGuard::saved() {
  sending_ = false;
  // What the page shows of the save (a stored number put into its field, a password
  // field emptied) is no change, whether put in before this call or in the same render
  // after it. Until that render is done the form counts as unchanged, and a user's act
  // meanwhile (the back arrow in the instant "Gespeichert" shows) takes it as it stands.
  settling_ = true;
  QTimer::singleShot(0, this, [this] { settle(); });
  // Leaving goes on after the page's own reaction to the save as well.
  if (whenSaved_) QTimer::singleShot(0, this, std::exchange(whenSaved_, nullptr));
  if (!afterSave_) return;
  QTimer::singleShot(0, outside_ ? static_cast<QObject*>(qApp) : this, std::move(afterSave_));
  afterSave_ = nullptr;
}

void LeaveGuard::savedIn(const QWidget* page) {
  if (auto* guard = of(page)) guard->saved();
}

void LeaveGuard::sent() {
  sending_ = true;
}

void LeaveGuard::failed() {
  sending_ = false;
  whenSaved_ = nullptr;
}

void LeaveGuard::sentIn(const QWidget* page) {
  if (auto* guard = of(page)) guard->sent();
}

void LeaveGuard::failedIn(const QWidget* page) {
  if (auto* guard = of(page)) guard->failed();
}

bool LeaveGuard::settledWithoutAsking(std::function<void()>& then) {
  if (asking_) return true;
  if (!dirty()) {
    then();
    return true;
  }
  // What the form holds is being stored: no question, then runs once it is.
  if (sending_) {
    whenSaved_ = std::move(then);
    return true;
  }
  return false;
}

void LeaveGuard::leave(std::function<void()> then) {
  if (settledWithoutAsking(then)) return;
  ask(std::move(then), false);
}

void LeaveGuard::whenStored(std::function<void()> then, SaveFirstFor made) {
  if (settledWithoutAsking(then)) return;
  asking_ = true;
  afterSave_ = nullptr;
  QPointer<LeaveGuard> self(this);
  showSaveFirstDialog(
      page(), options_.what,
      [self, then = std::move(then)](bool save) {
        if (!self) return;
        self->asking_ = false;
        if (!save || !self->options_.save) return;
        self->afterSave_ = then;
        self->outside_ = false;
        self->options_.save();
      },
      made);
}

void LeaveGuard::whenStoredIn(const QWidget* page, std::function<void()> then, SaveFirstFor made) {
  if (auto* guard = of(page))
    guard->whenStored(std::move(then), made);
  else
    then();
}

bool LeaveGuard::allow(std::function<void()> proceed) {
  if (asking_) return false;
  if (!dirty()) return true;
  ask(std::move(proceed), true);
  return false;
}

void LeaveGuard::ask(std::function<void()> then, bool fromOutside) {
  asking_ = true;
  afterSave_ = nullptr;
  QPointer<LeaveGuard> self(this);
  showUnsavedDialog(page(), options_.what,
                    [self, then = std::move(then), fromOutside](UnsavedChoice choice) {
                      if (!self) return;
                      self->asking_ = false;
                      if (choice == UnsavedChoice::discard) {
                        then();
                      } else if (choice == UnsavedChoice::save && self->options_.save) {
                        // Set first: a container that answers at once reports inside save.
                        self->afterSave_ = then;
                        self->outside_ = fromOutside;
                        self->options_.save();
                      }
                    });
}

bool LeaveGuard::eventFilter(QObject* watched, QEvent* event) {
  if (!leaveGuardUserInput(event) || !watched->isWidgetType()) return false;
  const auto* target = static_cast<QWidget*>(watched);
  QWidget* p = page();
  if (!p->isVisible() || (target != p && !p->isAncestorOf(target))) return false;
  // The form as it was before the user's first act is what "unchanged" means.
  settle();
  if (!baseline_ && !options_.dirty) baseline_ = snapshot();
  // Acting in the page again ends a wait for a save (one that failed its checks).
  if (!asking_) afterSave_ = nullptr;
  return false;
}

LeaveGuard* LeaveGuard::of(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget())
    if (auto* guard = w->findChild<LeaveGuard*>(QStringLiteral("leaveGuard"),
                                                 Qt::FindDirectChildrenOnly))
      return guard;
  return nullptr;
}

void LeaveGuard::back(const QWidget* widget, const std::function<void()>& back) {
  if (auto* guard = of(widget))
    guard->leave(back);
  else
    back();
}

bool LeaveGuard::allowWithin(const QWidget* scope, std::function<void()> proceed) {
  for (LeaveGuard* guard : scope->findChildren<LeaveGuard*>(QStringLiteral("leaveGuard")))
    if (guard->page()->isVisible() && (guard->asking_ || guard->dirty()))
      return guard->allow(std::move(proceed));
  return true;
}

}  // namespace korvanto
