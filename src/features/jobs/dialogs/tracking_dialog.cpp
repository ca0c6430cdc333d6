#include "features/jobs/dialogs/tracking_dialog.h"

#include <QLabel>
#include <QVBoxLayout>

#include "components/buttons.h"
#include "components/text_field.h"
#include "features/jobs/dialogs/editor_dialog_icons.h"

namespace korvanto {

TrackingDialog::TrackingDialog(const JobEditorContext& context, QWidget* parent)
    : EditorDialogFrame(QStringLiteral("trackingDialog"), parent, 460), bloc_(context.bloc) {
  setHeading(QStringLiteral("Gerät versenden"));
  guardInputs();
  auto* column = content();
  column->addWidget(editorDialogNote(
      QStringLiteral("Vermerken Sie hier die Trackingnummer des Paketes und den Dienstleister "
                     "über den das Gerät versendet wird."),
      this));
  column->addSpacing(10);

  const AddJobState state = bloc_->state();
  const std::optional<Job>& job = state.job;
  trackingNumber_ = new CustomTextField(QStringLiteral("trackingDialog.trackingNumber"),
                                        {.label = QStringLiteral("Trackingnummer")}, this);
  deliveryService_ = new CustomTextField(QStringLiteral("trackingDialog.deliveryService"),
                                         {.label = QStringLiteral("Dienstleister")}, this);
  if (job) {
    trackingNumber_->setText(QString::fromStdString(job->trackingNumber.value_or("")));
    deliveryService_->setText(QString::fromStdString(job->deliveryService.value_or("")));
  }
  column->addWidget(trackingNumber_);
  column->addWidget(deliveryService_);
  column->addSpacing(20);

  auto* confirmButton = makeActionButton(
      QStringLiteral("trackingDialog.confirm"),
      {.text = QStringLiteral("Bestätigen"),
       .saveIcon = false,
       .tooltip = QStringLiteral(
           "Der Kunde wird über das\nStatusupdate und die\nTrackingdaten informiert")},
      [this] { this->confirm(); }, this);
  confirmButton->setDefault(true);
  column->addWidget(confirmButton);
  setTabOrder(trackingNumber_->editor(), deliveryService_->editor());
  trackingNumber_->editor()->setFocus();
}

void TrackingDialog::confirm() {
  if (!isVisible()) return;
  bloc_->add(GotTrackingData{.trackingNumber = trackingNumber_->text().toStdString(),
                             .deliveryService = deliveryService_->text().toStdString(),
                             .save = bloc_->state().save});
  accept();
}

void showTrackingDialog(QWidget* parent, const JobEditorContext& context, DialogDone done) {
  auto* dialog = new TrackingDialog(context, parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(dialog, &QDialog::finished, dialog, [done = std::move(done)](int result) {
    if (done) done(result == QDialog::Accepted);
  });
  dialog->open();
}

}  // namespace korvanto
