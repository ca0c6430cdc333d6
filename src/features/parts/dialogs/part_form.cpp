#include "features/parts/dialogs/part_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>

#include "components/form_check.h"
#include "components/theme.h"
#include "core/number_text.h"
#include "features/parts/parts_format.h"

namespace korvanto {

std::function<void(std::function<void(std::optional<Device>)>)> createDeviceAside(
    QDialog* dialog, RouteToDevice route, std::shared_ptr<DeviceRepository> devices) {
  QPointer<QDialog> self(dialog);
  return [self, route = std::move(route), devices = std::move(devices)](
             std::function<void(std::optional<Device>)> done) {
    if (!self) return;
    QWidget* from = self->parentWidget() ? self->parentWidget() : self.data();
    self->hide();
    route(from, devices, [self, done = std::move(done)](std::optional<Device> made) {
      if (!self) return;
      self->show();
      done(std::move(made));
    });
  };
}

namespace {

QLabel* partFormHint(const QString& text, QWidget* parent, const char* kind = "muted") {
  auto* label = new QLabel(text, parent);
  setKind(label, kind);
  label->setWordWrap(true);
  return label;
}

QString partFormMoney(double value) {
  return QString::fromStdString(num::decimalComma(value));
}

// The decimal kind reads "," and "."; empty or unreadable is 0.
double partFormPrice(const CustomTextField* field) {
  return field->decimalValue().value_or(0.0);
}

}  // namespace

PartForm::PartForm(PartFormOptions options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
  const QString p = options_.prefix;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);

  TextFieldOptions nameOptions{.label = QStringLiteral("Produktbezeichnung"), .required = true};
  if (options_.nameSuggestions) {
    // A typed name is a new product: no choice from the list is required, only a text.
    nameOptions.pickRequired = false;
    nameOptions.suggestions = options_.nameSuggestions;
    nameOptions.allowNone = true;
    nameOptions.noneText = QStringLiteral("Keine Produktbezeichnung");
    nameOptions.fillOnSelect = false;
    nameOptions.onSelect = options_.onNameSelect;
    nameOptions.onFocusLost = options_.onNameFocusLost;
    nameOptions.onChanged = options_.onNameEdited;
  }
  name_ = new CustomTextField(p + QStringLiteral(".name"), nameOptions, this);
  number_ = new CustomTextField(p + QStringLiteral(".number"),
                                {.label = QStringLiteral("Produktnummer"), .required = true}, this);
  description_ = new CustomTextField(p + QStringLiteral(".description"),
                                     {.label = QStringLiteral("Produktbeschreibung"),
                                      .kind = FieldKind::multiline,
                                      .minHeight = 70,
                                      .maxLength = 1000},
                                     this);
  QPointer<PartForm> self(this);
  TextFieldOptions deviceOptions{.label = QStringLiteral("Geräte"), .fillOnSelect = false};
  deviceOptions.createText = QStringLiteral("Gerät erstellen");  // one device at a time
  deviceOptions.suggestions = [repo = options_.devices](const QString& text) {
    SuggestionResult out;
    if (!repo) return out;
    const auto page = repo->queryDevices(text.toStdString());
    out.total = page.total;
    for (const auto& d : page.items) out.entries.push_back({parts_format::device(d), d});
    return out;
  };
  deviceOptions.onSelect = [self](const std::optional<SuggestionEntry>& entry) {
    if (!self || !entry) return;
    if (const auto* d = std::any_cast<Device>(&entry->value)) self->toggleDevice(*d);
    self->devicesField_->setText(QString());
  };
  deviceOptions.onFocusLost = [self](const std::optional<SuggestionResult>&, int) {
    if (self) self->devicesField_->setText(QString());
  };
  if (options_.createDevice)
    deviceOptions.onCreate = [self] {
      if (!self) return;
      self->options_.createDevice([self](std::optional<Device> created) {
        if (!self) return;
        if (created) {
          if (std::none_of(self->devices_.begin(), self->devices_.end(),
                           [&](const Device& d) { return d.id == created->id; }))
            self->toggleDevice(*created);
        }
        self->devicesField_->setText(QString());
        self->devicesField_->editor()->setFocus();
      });
    };
  devicesField_ = new CustomTextField(p + QStringLiteral(".devices"), deviceOptions, this);
  quality_ = new CustomTextField(p + QStringLiteral(".quality"),
                                 {.label = QStringLiteral("Qualität")}, this);
  storage_ = new CustomTextField(p + QStringLiteral(".storage"), {.label = QStringLiteral("Lager")},
                                 this);
  warnAt_ = new CustomTextField(p + QStringLiteral(".warnAt"),
                                {.label = QStringLiteral("Warnen bei"), .kind = FieldKind::integer},
                                this);
  warnHint_ = partFormHint(QStringLiteral("Sinkt die Anzahl verfügbarer Produkte unter dieses "
                                          "Level, wird eine Warnung angezeigt"),
                           this);
  if (options_.withCount) {
    count_ = new CustomTextField(
        p + QStringLiteral(".count"),
        {.label = QStringLiteral("Anzahl"), .kind = FieldKind::integer, .required = true}, this);
    countHint_ =
        partFormHint(QStringLiteral("Anzahl dieses Produkts in der Bestellung / Lieferung"), this);
  }
  netto_ = new CustomTextField(p + QStringLiteral(".netto"),
                               {.label = QStringLiteral("Preis B2B (Netto)"),
                                .kind = FieldKind::decimal},
                               this);
  brutto_ = new CustomTextField(p + QStringLiteral(".brutto"),
                                {.label = QStringLiteral("Preis B2C (Brutto)"),
                                 .kind = FieldKind::decimal},
                                this);
  auto* prices = new QHBoxLayout;
  prices->setSpacing(16);
  prices->addWidget(netto_);
  prices->addWidget(brutto_);

  auto* taxLabel = new QLabel(QStringLiteral("Steuersatz:"), this);
  setKind(taxLabel, "subheading");
  auto* taxHint = partFormHint(QStringLiteral("Legen Sie mögliche Steuersätze unter\nEinstellungen "
                                              "> Allgemeine Einstellungen > Steuersätze an"),
                               this);
  tax_ = new QComboBox(this);
  tax_->setObjectName(p + QStringLiteral(".tax"));
  tax_->setPlaceholderText(QStringLiteral("Steuersatz"));
  connect(tax_, &QComboBox::activated, this, [this](int index) {
    const QVariant v = tax_->itemData(index);
    if (v.toString() == QStringLiteral("unknown")) return;  // the stored rate stays
    unknownTaxId_.reset();
    chosenTax_.reset();
    const int rate = v.toInt() - 1;
    if (rate >= 0 && rate < static_cast<int>(options_.taxes.size())) chosenTax_ = options_.taxes[rate];
  });

  service_ = new QCheckBox(QStringLiteral("Dienstleistung"), this);
  service_->setObjectName(p + QStringLiteral(".service"));
  serial_ = new QCheckBox(QStringLiteral("Seriennummer nutzen"), this);
  serial_->setObjectName(p + QStringLiteral(".serial"));
  auto* serialHint = partFormHint(
      QStringLiteral("Jedem Teil wird eine individuelle Seriennummer zugeordnet,\nmit der das Teil "
                     "später genau verfolgt werden kann"),
      this);
  serialWarning_ = partFormHint(options_.serialWarning, this, "error");
  serialWarning_->setObjectName(p + QStringLiteral(".serialWarning"));
  serialWarning_->setStyleSheet(QStringLiteral("color: %1;").arg(currentTheme().error.name()));
  enableTime_ = new QCheckBox(QStringLiteral("Anteilige Stückzahlen"), this);
  enableTime_->setObjectName(p + QStringLiteral(".enableTime"));
  auto* enableTimeHint =
      partFormHint(QStringLiteral("Nur verfügbar, wenn das Produkt eine Dienstleistung ist"), this);
  connect(service_, &QCheckBox::clicked, this, [this](bool v) {
    setSwitches(v, false, v ? enableTime_->isChecked() : false);
  });
  connect(serial_, &QCheckBox::clicked, this, [this](bool v) {
    if (v && options_.serialLocked) {
      serial_->setChecked(false);
      return;
    }
    setSwitches(false, v, false);
  });
  connect(enableTime_, &QCheckBox::clicked, this,
          [this](bool v) { setSwitches(true, false, v); });

  column->addWidget(name_);
  column->addWidget(number_);
  column->addWidget(description_);
  column->addWidget(devicesField_);
  column->addWidget(quality_);
  column->addWidget(storage_);
  column->addWidget(warnAt_);
  column->addWidget(warnHint_);
  if (count_) {
    column->addWidget(count_);
    column->addWidget(countHint_);
  }
  column->addLayout(prices);
  column->addWidget(taxLabel);
  column->addWidget(taxHint);
  column->addWidget(tax_);
  column->addSpacing(6);
  column->addWidget(service_);
  column->addWidget(serial_);
  column->addWidget(serialHint);
  column->addWidget(serialWarning_);
  column->addWidget(enableTime_);
  column->addWidget(enableTimeHint);

  setSwitches(false, !options_.serialLocked, false);
  refreshTaxItems();
}

void PartForm::setSwitches(bool service, bool serial, bool enableTime) {
  service_->setChecked(service);
  serial_->setChecked(serial);
  enableTime_->setChecked(enableTime);
  refreshKind();
}

void PartForm::refreshKind() {
  // Hidden fields keep their texts and are saved with them.
  const bool service = service_->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(quality_), static_cast<QWidget*>(storage_),
                     static_cast<QWidget*>(warnAt_), static_cast<QWidget*>(warnHint_)})
    w->setVisible(!service);
  if (count_) {
    count_->setVisible(!service);
    countHint_->setVisible(!service);
  }
  serialWarning_->setVisible(!serial_->isChecked());
}

void PartForm::setTaxes(const std::vector<Tax>& taxes) {
  if (taxes == options_.taxes) return;
  options_.taxes = taxes;
  refreshTaxItems();
}

void PartForm::setTax(const std::optional<Tax>& tax, const std::optional<std::string>& unknownId) {
  chosenTax_ = tax;
  unknownTaxId_ = tax ? std::nullopt : unknownId;
  refreshTaxItems();
}

void PartForm::refreshTaxItems() {
  tax_->clear();
  tax_->addItem(QStringLiteral("Kein Steuersatz"), 0);
  int current = -1;
  for (int i = 0; i < static_cast<int>(options_.taxes.size()); ++i) {
    tax_->addItem(parts_format::rate(options_.taxes[i]), i + 1);
    if (chosenTax_ && chosenTax_->id == options_.taxes[i].id) current = i + 1;
  }
  if (unknownTaxId_) {
    // A rate the shop no longer lists: kept unless another is chosen.
    tax_->addItem(QStringLiteral("Bisheriger Steuersatz (nicht mehr angelegt)"),
                  QStringLiteral("unknown"));
    current = tax_->count() - 1;
  }
  tax_->setCurrentIndex(current);
}

void PartForm::fill(const Part& part, const std::vector<Device>& devices,
                    std::optional<long long> count) {
  name_->setText(QString::fromStdString(part.name));
  number_->setText(QString::fromStdString(part.partNumber));
  description_->setText(QString::fromStdString(part.description));
  quality_->setText(QString::fromStdString(part.quality));
  storage_->setText(QString::fromStdString(part.storage));
  warnAt_->setText(QString::number(part.warnAt));
  netto_->setText(partFormMoney(part.priceNettoB2B));
  brutto_->setText(partFormMoney(part.priceBruttoB2C));
  if (count_ && count) count_->setText(QString::number(*count));
  // Texts the product holds are not refused as long as they stay as they are.
  for (CustomTextField* f : {name_, number_, description_, quality_, storage_})
    f->keepStoredText();
  setSwitches(part.service, part.useSerial, part.enableTime);
  setTax(part.tax, part.unknownTaxId);
  setDevices(devices);
}

Part PartForm::build() const {
  Part p;
  for (const auto& d : devices_) p.devices.push_back(d.id);
  p.partNumber = number_->text().toStdString();
  p.name = name_->text().toStdString();
  p.description = description_->text().toStdString();
  p.storage = storage_->text().toStdString();
  p.quality = quality_->text().toStdString();
  p.priceBruttoB2C = partFormPrice(brutto_);
  p.priceNettoB2B = partFormPrice(netto_);
  p.tax = chosenTax_;
  p.unknownTaxId = chosenTax_ ? std::nullopt : unknownTaxId_;
  p.warnAt = warnAt_->integerValue().value_or(0);
  p.service = service_->isChecked();
  p.enableTime = enableTime_->isChecked();
  p.useSerial = serial_->isChecked();
  p.availableCount = 0;
  p.partStatus = PartAvailabilityStatus::available;
  return p;
}

long long PartForm::count() const {
  if (!count_) return 1;
  const auto n = count_->integerValue();
  return n && *n > 0 ? *n : 1;
}

bool PartForm::validate() {
  // In the order the form shows them: the first with a message is the one brought into view.
  const bool service = service_->isChecked();
  std::vector<CustomTextField*> fields{name_, number_, description_, quality_, storage_};
  if (!service) fields.push_back(warnAt_);
  if (count_ && !service) fields.push_back(count_);
  fields.push_back(netto_);
  fields.push_back(brutto_);
  // A service hides quality and storage but saves their texts: one that cannot be saved
  // comes back into view with its message.
  if (service)
    for (CustomTextField* f : {quality_, storage_})
      if (f->check()) f->show();
  return checkForm(fields);
}

void PartForm::setExisting(bool existing) {
  existing_ = existing;
  for (CustomTextField* f : {number_, description_, devicesField_, quality_, storage_, warnAt_,
                             netto_, brutto_})
    f->setFieldEnabled(!existing);
  tax_->setEnabled(!existing);
  service_->setEnabled(!existing);
  serial_->setEnabled(!existing);
  enableTime_->setEnabled(!existing);
}

void PartForm::setDevices(std::vector<Device> devices) {
  devices_ = std::move(devices);
  std::vector<SuggestionEntry> chips;
  for (const auto& d : devices_) {
    // A device of the product that could not be read keeps its id until removed.
    const bool unknown = d.group.empty() && d.manufacturer.empty() && d.modell.empty();
    chips.push_back({unknown ? QStringLiteral("Unbekanntes Gerät") : parts_format::device(d), d});
  }
  devicesField_->setChips(std::move(chips));
}

void PartForm::toggleDevice(const Device& device) {
  auto it = std::find_if(devices_.begin(), devices_.end(),
                         [&](const Device& d) { return d.id == device.id; });
  auto next = devices_;
  if (it != devices_.end())
    next.erase(next.begin() + (it - devices_.begin()));
  else
    next.push_back(device);
  setDevices(std::move(next));
}

}  // namespace korvanto
