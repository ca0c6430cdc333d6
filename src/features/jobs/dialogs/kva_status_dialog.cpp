/*
 * Asks whether the job should move to the estimate status and passes a yes on to the job's bloc.
 * The text is built from the bloc's current state, so the status must be known there before the
 * dialog is created. Agreeing adds ChangeToKVAStatus and accepts, declining only rejects. The
 * caller is not told which answer was given, only that the dialog has finished.
 */
#include "features/jobs/dialogs/kva_status_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "components/buttons.h"
#include "components/theme.h"

namespace korvanto {

KVAStatusDialog::KVAStatusDialog(QWidget* parent, JobEditorContext context)
    : CustomDialog(QStringLiteral("kvaStatus"), parent) {
  setHeading(QStringLiteral("Status automatisch anpassen?"));
  // Names the status "Anpassen" really sets: the shop's own estimate status.
  const std::optional<Status> target =
      context.bloc ? context.bloc->state().kvaStatus : std::optional<Status>();
  // With a status named "KVA" the text says „KVA“; without a bloc or a stored status it names the
  // type instead.
  const QString name = target ? QStringLiteral("„%1“").arg(QString::fromStdString(target->name))
                              : QStringLiteral("einen Status vom Typ „KVA angefordert“");
  auto* text = new QLabel(
      QStringLiteral("Damit der Kunde über den Kostenvoranschlag benachrichtigt wird und im "
                     "Kundenfrontend\neine Entscheidung treffen kann, muss der Status auf %1 "
                     "gesetzt werden")
          .arg(name),
      this);
  text->setObjectName(QStringLiteral("kvaStatus.text"));
  text->setWordWrap(true);
  setKind(text, "muted");
  content()->addWidget(text);
  // Room for the first line where the window allows it, so the text breaks where it says;
  // the room of the program's window, not of the estimate dialog the question lies over.
  const int firstLine =
      QFontMetrics(text->font()).horizontalAdvance(text->text().section(QLatin1Char('\n'), 0, 0));
  // Measured after the status name was filled in, so a longer name asks for more width.
  setLeastWidthInRoom(text, firstLine + 8, 100);
  content()->addSpacing(8);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(12);
  // The button holds its own copy of the pointer, since context ends with the constructor. Without
  // a bloc the button merely closes the dialog.
  auto bloc = context.bloc;
  auto* apply = makeActionButton(
      QStringLiteral("kvaStatus.apply"),
      {.text = QStringLiteral("Anpassen"),
       .saveIcon = false,
       .icon = Icon::check,
       .expanded = false},
      [this, bloc] {
        if (bloc) bloc->add(ChangeToKVAStatus{});
        accept();
      },
      this);
  auto* skip = makeActionButton(
      QStringLiteral("kvaStatus.skip"),
      {.text = QStringLiteral("Nicht anpassen"),
       .saveIcon = false,
       .icon = Icon::close,
       .kind = "danger",
       .expanded = false},
      [this] { reject(); }, this);
  apply->setDefault(true);
  buttons->addWidget(apply);
  buttons->addWidget(skip);
  buttons->addStretch(1);
  content()->addLayout(buttons);
}

void showKVAStatusDialog(QWidget* parent, const JobEditorContext& context,
                         std::function<void()> closed) {
  auto* dialog = new KVAStatusDialog(parent, context);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // finished comes for accept and reject alike, so the callback also runs when the question is
  // dismissed without a button.
  QObject::connect(dialog, &QDialog::finished, dialog, [closed = std::move(closed)](int) {
    if (closed) closed();
  });
  dialog->open();
}

}  // namespace korvanto
