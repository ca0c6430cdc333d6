/*
 * Builds the dialogs in which a customer enters a lock code, and turns a confirmation into a
 * ProcessCodeRequest for the bloc. Each show function fills a CustomDialog, binds it to the bloc's
 * state and opens it without blocking, so the caller gets it back while it is still open. The
 * handlers outlive the show function and therefore share the answered flag, and for a pattern the
 * drawn digits, through shared_ptr. Confirming sets that flag, and so does the state listener when
 * the request is gone from the queue; whichever comes second does nothing.
 */
#include "features/front_ends/pad/dialogs/code_dialogs.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "components/buttons.h"
#include "components/custom_dialog.h"
#include "components/message_bar.h"
#include "components/text_field.h"
#include "features/front_ends/offers/screens/front_end_labels.h"
#include "features/front_ends/pad/blocs/signature_bloc.h"
#include "features/front_ends/widgets/pattern_lock.h"

namespace korvanto {
namespace {

// Closes the dialog once its request has left the queue (answered elsewhere or
// withdrawn by its requester); only a withdrawal is reported.
void bindCodeDialog(CustomDialog* dialog, const std::shared_ptr<SignatureBloc>& bloc,
                    const std::string& requestId, std::shared_ptr<bool> answered) {
  QWidget* host = dialog->parentWidget();
  bloc->bind(dialog, [dialog, requestId, answered, host = QPointer<QWidget>(host)](
                         const SignatureState& s) {
    // Matching by id rather than by position keeps the dialog open when other requests are added
    // or removed around its own.
    const bool queued = std::any_of(s.jobsToSign.begin(), s.jobsToSign.end(),
                                    [&](const JobToSign& r) { return r.id == requestId; });
    // With the flag set, the request left because of this dialog's own confirmation, so nothing is
    // shown; any other departure closes the dialog and shows the message.
    if (queued || *answered) return;
    *answered = true;
    // Rejecting leads to the dialog's deletion, so it waits for the event loop instead of running
    // inside the bloc's callback. The dialog as context drops the timer if the dialog is destroyed
    // first.
    QTimer::singleShot(0, dialog, [dialog] { dialog->reject(); });
    // The message goes to the parent because the dialog is about to close; the QPointer turns null
    // if the parent is gone by then.
    if (host)
      MessageBar::show(host, QStringLiteral("Fehler"), QString::fromUtf8(kSignatureWithdrawn),
                       MessageKind::error);
  });
}

CustomDialog* openCodeDialog(CustomDialog* dialog) {
  // Accepting and rejecting both destroy the dialog, so the returned pointer is valid only until
  // it closes.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
  return dialog;
}

QHBoxLayout* codeDialogButtons(CustomDialog* dialog, std::function<void()> confirm) {
  auto* row = new QHBoxLayout;
  row->setSpacing(20);
  row->addStretch();
  row->addWidget(makeActionButton(QStringLiteral("pad.code.confirm"),
                                  {.text = QStringLiteral("Bestätigen"), .saveIcon = false,
                                   .expanded = false},
                                  std::move(confirm), dialog));
  // Rejecting sends nothing to the bloc: the request stays queued and the customer can pick
  // another kind of code.
  row->addWidget(makeActionButton(QStringLiteral("pad.code.other"),
                                  {.text = QStringLiteral("Anderer Passworttyp"),
                                   .saveIcon = false, .kind = "danger", .expanded = false},
                                  [dialog] { dialog->reject(); }, dialog));
  row->addStretch();
  return row;
}

QLabel* codeDialogTitle(const QString& text, CustomDialog* dialog) {
  auto* title = frontEndLabel(QStringLiteral("pad.code.title"), text, nullptr, dialog);
  // The hint below reads in two lines, in a narrow window in as many as it needs.
  const QWidget* window = dialog->parentWidget() ? dialog->parentWidget() : dialog;
  // A constraint width of 400 gives 340 and one of 600 gives the cap of 460, which is reached from
  // 520 upwards.
  title->setMinimumWidth(std::min(460, dialogConstraints(window).width() - 60));
  QFont f = title->font();
  f.setPixelSize(25);
  f.setBold(true);
  title->setFont(f);
  return title;
}

}  // namespace

// The pin flag changes only the wording and the keyboard; the request sent carries the id and the
// typed text, not the kind of code.
CustomDialog* showPasswordDialog(QWidget* parent, std::shared_ptr<SignatureBloc> bloc,
                                 const std::string& requestId, bool pin) {
  auto* dialog = new CustomDialog(QStringLiteral("pad.password"), parent);
  auto answered = std::make_shared<bool>(false);
  auto* c = dialog->content();
  const QString what = pin ? QStringLiteral("PIN") : QStringLiteral("Passwort");
  c->addWidget(codeDialogTitle(what, dialog));
  c->addWidget(
      frontEndLabel(QStringLiteral("pad.password.text"),
                    QStringLiteral("Geben Sie in das unten stehende Feld ") +
                        (pin ? QStringLiteral("Ihre PIN") : QStringLiteral("Ihr Passwort")) +
                        QStringLiteral(" ein, damit wir Ihr Gerät vollständig auf "
                                       "Funktion prüfen können."),
                    "muted", dialog));
  auto* field = new CustomTextField(
      QStringLiteral("pad.password.field"),
      {.label = what,
       .kind = pin ? CustomKeyboardType::integer : CustomKeyboardType::text,
       .hint = what,
       .obscureText = true},
      dialog);
  c->addWidget(field);
  c->addSpacing(40);
  c->addLayout(codeDialogButtons(dialog, [dialog, bloc, requestId, field, answered] {
    // Stops a second tap, or a tap after the request was withdrawn. The flag is set before add so
    // that a state without this request, even one published during add, is not taken for a
    // withdrawal.
    if (*answered) return;
    *answered = true;
    bloc->add(ProcessCodeRequest{requestId, field->text().toStdString()});
    dialog->accept();
  }));
  bindCodeDialog(dialog, bloc, requestId, answered);
  // Runs after open() below has shown the dialog, when the editor can take the focus.
  QTimer::singleShot(0, field, [field] { field->editor()->setFocus(); });
  return openCodeDialog(dialog);
}

CustomDialog* showGestureDialog(QWidget* parent, std::shared_ptr<SignatureBloc> bloc,
                                const std::string& requestId) {
  auto* dialog = new CustomDialog(QStringLiteral("pad.gesture"), parent);
  auto answered = std::make_shared<bool>(false);
  auto pattern = std::make_shared<QString>();
  auto* c = dialog->content();
  c->addWidget(codeDialogTitle(QStringLiteral("Muster"), dialog));
  c->addWidget(frontEndLabel(
      QStringLiteral("pad.gesture.text"),
      QStringLiteral("Geben Sie in dem unten stehenden Feld Ihr Sperrmuster ein,\ndamit wir Ihr "
                     "Gerät vollständig auf Funktion prüfen können."),
      "muted", dialog));
  c->addSpacing(40);
  auto* lock = new PatternLock(dialog);
  lock->setObjectName(QStringLiteral("pad.gesture.pattern"));
  lock->setFixedSize(300, 300);
  // Each completed drawing replaces the one before, so confirming sends the last.
  QObject::connect(lock, &PatternLock::completed, dialog,
                   [pattern](const QString& digits) { *pattern = digits; });
  c->addWidget(lock, 0, Qt::AlignHCenter);
  c->addSpacing(40);
  c->addLayout(codeDialogButtons(dialog, [dialog, bloc, requestId, pattern, answered] {
    if (*answered) return;
    *answered = true;
    bloc->add(ProcessCodeRequest{requestId, pattern->toStdString()});
    dialog->accept();
  }));
  bindCodeDialog(dialog, bloc, requestId, answered);
  return openCodeDialog(dialog);
}

}  // namespace korvanto
