#include "features/parts/dialogs/edit_part_dialog.h"

#include <algorithm>

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "components/buttons.h"
#include "components/theme.h"
#include "features/parts/dialogs/part_form.h"

namespace korvanto {

EditPartDialog::EditPartDialog(std::shared_ptr<PartDetailsBloc> bloc, const PartsContext& context,
                               QWidget* parent)
    : CustomDialog(QStringLiteral("editPart"), parent), bloc_(std::move(bloc)) {
  setHeading(QStringLiteral("Produkt bearbeiten"));
  auto* intro = new QLabel(QStringLiteral("Bearbeiten Sie ein bestehendes Produkt"), this);
  setKind(intro, "muted");
  content()->addWidget(intro);

  const PartDetailsState state = bloc_->state();
  const Part part = state.part.value_or(Part{});
  QPointer<EditPartDialog> self(this);
  PartFormOptions options;
  options.prefix = QStringLiteral("editPart");
  options.serialWarning = QStringLiteral("Kann nach dem Speichern nicht mehr aktiviert werden!");
  options.taxes = state.taxes.value_or(std::vector<Tax>{});
  options.devices = bloc_->deviceRepository();
  options.serialLocked = !part.useSerial;
  if (context.routeToDevice)
    options.createDevice = createDeviceAside(this, context.routeToDevice, bloc_->deviceRepository());
  form_ = new PartForm(options, this);
  guardInputs();
  // The device chips and rate as well: the product the save would send.
  guardValue([this] { return form_->build(); });
  // 560 where the window has room; in a narrow one the form follows the dialog's width.
  setLeastWidthInRoom(form_, 560, 60);
  // The devices read so far; those not read (yet) keep their ids as "Unbekanntes Gerät".
  std::vector<Device> devices;
  for (const auto& id : part.devices) {
    Device known;
    known.id = id;
    for (const auto& d : state.devices.value_or(std::vector<Device>{}))
      if (d.id == id) known = d;
    devices.push_back(known);
  }
  form_->fill(part, devices);
  content()->addWidget(form_);

  auto* saveButton = makeActionButton(
      QStringLiteral("editPart.save"),
      {.text = QStringLiteral("Produkt"),
       .saveSuffix = true,
       .tooltip = QStringLiteral("Das Produkt wird bearbeitet")},
      [self] {
        if (self) self->save();
      },
      this);
  saveButton->setAutoDefault(false);
  content()->addSpacing(8);
  content()->addWidget(saveButton);

  // Later states change only the rates offered.
  bloc_->listenOn(this, [self](const PartDetailsState& s) {
    if (self && s.taxes) self->form_->setTaxes(*s.taxes);
  });
}

void EditPartDialog::save() {
  if (!isVisible() || !form_->validate()) return;
  Part edited = form_->build();
  const Part shown = bloc_->state().part.value_or(Part{});
  edited.id = shown.id;
  // Fields the form does not show stay as the product has them, not changed by the page.
  edited.ekPrice = shown.ekPrice;
  edited.price = shown.price;
  bloc_->add(EditPart{edited});
  accept();
}

EditPartDialog* showEditPartDialog(QWidget* parent, std::shared_ptr<PartDetailsBloc> bloc,
                                   const PartsContext& context, std::function<void(bool)> done) {
  auto* dialog = new EditPartDialog(std::move(bloc), context, parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(dialog, &QDialog::finished, dialog, [done = std::move(done)](int result) {
    if (done) done(result == QDialog::Accepted);
  });
  dialog->open();
  return dialog;
}

}  // namespace korvanto
