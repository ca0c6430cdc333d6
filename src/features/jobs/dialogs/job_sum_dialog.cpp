/*
 * Lets the user fix the repair price by hand or drop it again. The field starts with the price in
 * the bloc's state, adjust() turns its text into one ChangeData and closes the dialog, and
 * showJobSumDialog() opens it without blocking and reports the end through a callback.
 */
#include "features/jobs/dialogs/job_sum_dialog.h"

#include <QLabel>
#include <QVBoxLayout>

#include "components/buttons.h"
#include "components/price_box.h"
#include "components/text_field.h"
#include "features/jobs/dialogs/editor_dialog_icons.h"

namespace korvanto {

JobSumDialog::JobSumDialog(const JobEditorContext& context, QWidget* parent)
    : EditorDialogFrame(QStringLiteral("jobSumDialog"), parent, 460), bloc_(context.bloc) {
  setHeading(QStringLiteral("Preis der Reparatur"));
  guardInputs();
  auto* column = content();
  column->addWidget(editorDialogNote(
      QStringLiteral("Legen Sie hier den Preis der Reparatur fest. Wenn Sie das Feld leer lassen, "
                     "errechnet sich der Reparaturpreis aus den ausgewählten Fehlern und den im "
                     "ausgewählten Gerät hinterlegten Preisen.\nDer Reparaturpreis wird online "
                     "und auf der Auftrags-PDF als „Voraussichtlicher Preis“ dargestellt."),
      this));
  column->addSpacing(10);
  jobSum_ = new CustomTextField(
      QStringLiteral("jobSumDialog.jobSum"),
      {.label = QStringLiteral("Reparaturpreis"), .kind = FieldKind::decimal}, this);
  // Filled once; later states of the editor leave the field alone.
  if (const std::optional<double> sum = bloc_->state().jobSum)
    jobSum_->setText(priceText(*sum, false));
  column->addWidget(jobSum_);
  column->addSpacing(20);
  auto* adjustButton = makeActionButton(
      QStringLiteral("jobSumDialog.adjust"),
      {.text = QStringLiteral("Anpassen"), .saveIcon = false}, [this] { this->adjust(); }, this);
  adjustButton->setDefault(true);
  column->addWidget(adjustButton);
  jobSum_->editor()->setFocus();
}

void JobSumDialog::adjust() {
  // accept() hides the dialog, so a second trigger that arrives before its deletion stops here and
  // sends no second change.
  if (!isVisible()) return;
  // An empty field goes back to the computed price. Anything else must read as a
  // number: taking what does not read as 0 would lose the price that was meant.
  if (jobSum_->text().trimmed().isEmpty()) {
    bloc_->add(ChangeData{.jobSum = clear});
  } else {
    // Must come before the line below, which dereferences decimalValue() unchecked. On a refusal
    // the dialog stays open with the text as typed.
    if (!jobSum_->validate()) return;
    bloc_->add(ChangeData{.jobSum = *jobSum_->decimalValue()});
  }
  accept();
}

void showJobSumDialog(QWidget* parent, const JobEditorContext& context,
                      std::function<void()> closed) {
  // open() returns at once, so the dialog lives on the heap and deletes itself on closing.
  auto* dialog = new JobSumDialog(context, parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // finished is emitted for accept and reject alike, so closed cannot tell whether a price was
  // sent.
  QObject::connect(dialog, &QDialog::finished, dialog, [closed = std::move(closed)](int) {
    if (closed) closed();
  });
  dialog->open();
}

}  // namespace korvanto
