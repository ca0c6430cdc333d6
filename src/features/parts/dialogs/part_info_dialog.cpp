#include "features/parts/dialogs/part_info_dialog.h"

#include <algorithm>

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "components/buttons.h"
#include "components/theme.h"
#include "features/parts/dialogs/part_form.h"

namespace korvanto {

PartInfoDialog::PartInfoDialog(std::shared_ptr<AddPartBloc> bloc, const PartsContext& context,
                               std::optional<int> index, QWidget* parent)
    : CustomDialog(QStringLiteral("partForm"), parent),
      bloc_(std::move(bloc)),
      index_(index),
      shared_(std::make_shared<std::pair<std::mutex, std::optional<Part>>>()) {
  setHeading(QStringLiteral("Produkt hinzufügen"));
  auto* intro =
      new QLabel(QStringLiteral("Fügen Sie der Bestellung / dem Lieferschein ein Produkt hinzu"), this);
  setKind(intro, "muted");
  content()->addWidget(intro);

  QPointer<PartInfoDialog> self(this);
  PartFormOptions options;
  options.prefix = QStringLiteral("partForm");
  options.withCount = true;
  options.serialWarning = QStringLiteral("Kann nach dem Anlegen nicht mehr aktiviert werden!");
  const AddPartState state = bloc_->state();
  options.taxes = state.taxes;
  options.devices = bloc_->deviceRepository();
  // Stored products that are not services; the chosen one first.
  options.nameSuggestions = [repo = bloc_->partRepository(), taxes = state.taxes,
                             shared = shared_](const QString& text) {
    SuggestionResult out;
    const auto page = repo->queryParts(text.toStdString(), {.noService = true, .taxes = taxes});
    out.total = page.total;
    std::optional<Part> chosen;
    {
      std::lock_guard lock(shared->first);
      chosen = shared->second;
    }
    if (chosen) out.entries.push_back({QString::fromStdString(chosen->toString()), *chosen});
    for (const auto& p : page.items)
      if (!chosen || p.id != chosen->id)
        out.entries.push_back({QString::fromStdString(p.toString()), p});
    return out;
  };
  options.onNameSelect = [self](const std::optional<SuggestionEntry>& entry) {
    if (!self) return;
    if (entry) {
      if (const auto* p = std::any_cast<Part>(&entry->value)) self->choose(*p);
      return;
    }
    // "Kein …": the selection goes; a line being edited is filled from the line again.
    self->setSelected(std::nullopt);
    self->initPart();
  };
  options.onNameFocusLost = [self](const std::optional<SuggestionResult>& result, int row) {
    if (!self || !result) return;
    if (row >= 0 && row < static_cast<int>(result->entries.size())) {
      if (const auto* p = std::any_cast<Part>(&result->entries[row].value)) self->choose(*p);
    } else {
      self->setSelected(std::nullopt);
    }
  };
  options.onNameEdited = [self] {
    // Any edit of the name makes the line a new product with the values shown.
    if (self && !self->filling_ && self->selected_) self->setSelected(std::nullopt);
  };
  if (context.routeToDevice)
    options.createDevice = createDeviceAside(this, context.routeToDevice, bloc_->deviceRepository());
  form_ = new PartForm(options, this);
  guardInputs();
  // The device chips and rate as well: the line "Hinzufügen" would send.
  guardValue([this] { return std::make_pair(form_->build(), form_->count()); });
  // 560 where the window has room; in a narrow one the form follows the dialog's width.
  setLeastWidthInRoom(form_, 560, 60);
  content()->addWidget(form_);

  existingMark_ = new QLabel(form_->nameField());
  existingMark_->setObjectName(QStringLiteral("partForm.existing"));
  existingMark_->setPixmap(makeIcon(Icon::check, currentTheme().accent).pixmap(18, 18));
  existingMark_->setToolTip(QStringLiteral("Es ist ein bestehendes\nProdukt ausgewählt"));
  existingMark_->hide();
  form_->nameField()->addMark(existingMark_);

  auto* addButton = makeActionButton(
      QStringLiteral("partForm.add"),
      {.text = QStringLiteral("Hinzufügen"),
       .saveIcon = false,
       .icon = Icon::add,
       .tooltip = QStringLiteral("Das Produkt wird\nder Bestellung / dem Lieferschein\nhinzugefügt")},
      [self] {
        if (self) self->add();
      },
      this);
  addButton->setAutoDefault(false);
  content()->addSpacing(8);
  content()->addWidget(addButton);

  // The devices of a chosen product arrive from the container.
  bloc_->listenOn(this, [self](const AddPartState& s) {
    if (!self || !self->selected_ || !s.productDevices) return;
    if (s.productDevices->first == self->selected_->id)
      self->fillFrom(*self->selected_, s.productDevices->second);
  });
  initPart();
}

void PartInfoDialog::setSelected(std::optional<Part> part) {
  selected_ = std::move(part);
  {
    std::lock_guard lock(shared_->first);
    shared_->second = selected_;
  }
  form_->setExisting(selected_.has_value());
  existingMark_->setVisible(selected_.has_value());
}

void PartInfoDialog::initPart() {
  const AddPartState s = bloc_->state();
  if (index_ && *index_ >= 0 && *index_ < static_cast<int>(s.lineCount())) {
    const auto i = static_cast<std::size_t>(*index_);
    const Part& line = (*s.parts)[i];
    filling_ = true;
    form_->fill(line, (*s.devices)[i], (*s.partsCount)[i]);
    filling_ = false;
    setSelected(line.id.empty() ? std::nullopt : std::optional<Part>(line));
    return;
  }
  // A new line starts with the first rate.
  form_->setTax(s.taxes.empty() ? std::nullopt : std::optional<Tax>(s.taxes.front()));
}

void PartInfoDialog::fillFrom(const Part& part, const std::vector<Device>& devices) {
  filling_ = true;
  form_->fill(part, devices, form_->count());
  filling_ = false;
}

void PartInfoDialog::choose(const Part& part) {
  setSelected(part);
  // Shown at once with the devices known so far; the read ones follow.
  const AddPartState s = bloc_->state();
  if (s.productDevices && s.productDevices->first == part.id)
    fillFrom(part, s.productDevices->second);
  else
    bloc_->add(ReadProductDevices{part});
  filling_ = true;
  form_->nameField()->setText(QString::fromStdString(part.name));
  filling_ = false;
}

void PartInfoDialog::add() {
  if (!form_->validate()) return;
  Part part = form_->build();
  if (selected_) {
    // The stored product as it is; only the count is this line's.
    part = *selected_;
  }
  bloc_->add(PartChanged{part, form_->count(), form_->devices(), index_});
  accept();
}

PartInfoDialog* showPartInfoDialog(QWidget* parent, std::shared_ptr<AddPartBloc> bloc,
                                   const PartsContext& context, std::optional<int> index,
                                   std::function<void(bool)> done) {
  auto* dialog = new PartInfoDialog(std::move(bloc), context, index, parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(dialog, &QDialog::finished, dialog, [done = std::move(done)](int result) {
    if (done) done(result == QDialog::Accepted);
  });
  dialog->open();
  return dialog;
}

}  // namespace korvanto
