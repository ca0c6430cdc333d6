#include "features/general_settings/dialogs/edit_groups_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "components/buttons.h"
#include "components/icons.h"
#include "components/text_field.h"
#include "components/theme.h"

namespace korvanto {
namespace {

// The mark of a row already among the rules: choosing it again takes it off.
QWidget* editGroupsChosenMark() {
  auto* mark = new QLabel;
  mark->setObjectName(QStringLiteral("editGroups.chosen"));
  mark->setPixmap(makeIcon(Icon::check, currentTheme().accent).pixmap(18, 18));
  mark->setToolTip(QStringLiteral("Bereits gewählt – erneut wählen entfernt ihn"));
  return mark;
}

}  // namespace

EditGroupsDialog::EditGroupsDialog(std::shared_ptr<FooterBloc> bloc, std::size_t index,
                                   const StoreNotice& notice, const FooterTargets& targets,
                                   std::function<Store()> currentStore, QWidget* parent)
    : CustomDialog(QStringLiteral("editGroups"), parent),
      bloc_(std::move(bloc)),
      index_(index),
      currentStore_(std::move(currentStore)),
      errorBased_(notice.errorBased) {
  if (const auto* d = std::get_if<std::vector<Device>>(&targets); d && !notice.errorBased)
    deviceRules_ = *d;
  if (const auto* e = std::get_if<std::vector<Error>>(&targets); e && notice.errorBased)
    errorRules_ = *e;
  setHeading(QStringLiteral("Regeln bearbeiten"));
  // The rules the save hands on; the search fields only find them.
  guardValue([this] { return std::make_pair(errorBased_, chosenIds()); });
  setMinimumWidth(std::min(560, dialogConstraints(parent).width()));
  auto muted = [this](const QString& text) {
    auto* l = new QLabel(text, this);
    l->setWordWrap(true);
    setKind(l, "muted");
    return l;
  };
  auto bold = [this](const QString& text) {
    auto* l = new QLabel(text, this);
    setKind(l, "subheading");
    return l;
  };
  content()->addWidget(muted(QStringLiteral(
      "Bearbeiten Sie hier die Regeln, nach denen der Hinweistext angezeigt werden soll.\n"
      "(Geben Sie keine Geräte / Fehler an, wird der Text immer angezeigt)")));
  content()->addSpacing(8);
  content()->addWidget(bold(QStringLiteral("Kategorie:")));
  content()->addWidget(muted(QStringLiteral(
      "Wählen Sie hier aus, ob die Fußzeile abhängig von bestimmten Fehlern oder abhängig von "
      "bestimmten Geräten angezeigt werden soll.")));
  auto* choice = new QHBoxLayout;
  faults_ = new QRadioButton(QStringLiteral("Fehlerabhängig"), this);
  faults_->setObjectName(QStringLiteral("editGroups.errorBased"));
  devices_ = new QRadioButton(QStringLiteral("Geräteabhängig"), this);
  devices_->setObjectName(QStringLiteral("editGroups.deviceBased"));
  (errorBased_ ? faults_ : devices_)->setChecked(true);
  connect(faults_, &QRadioButton::toggled, this, [this](bool on) { setErrorBased(on); });
  choice->addWidget(faults_);
  choice->addWidget(devices_);
  choice->addStretch(1);
  content()->addLayout(choice);
  content()->addSpacing(8);
  targetsHeading_ = bold({});
  content()->addWidget(targetsHeading_);
  targetsText_ = muted({});
  content()->addWidget(targetsText_);
  tiles_ = new QWidget(this);
  grid_ = new QGridLayout(tiles_);
  grid_->setContentsMargins(0, 0, 0, 0);
  content()->addWidget(tiles_);

  auto faultsRepo = bloc_->errorRepository();
  errorSearch_ = new CustomTextField(
      QStringLiteral("editGroups.errorSearch"),
      {.label = QStringLiteral("Fehler"),
       .fillOnSelect = false,
       .suggestions =
           [faultsRepo](const QString& text) {
             SuggestionResult out;
             auto page = faultsRepo->queryErrors(text.toStdString());
             out.total = page.total;
             for (const auto& e : page.items)
               out.entries.push_back({QString::fromStdString(e.name), e});
             return out;
           },
       .onSelect =
           [this](const std::optional<SuggestionEntry>& entry) {
             if (entry) toggle(std::any_cast<Error>(entry->value));
             errorSearch_->setText({});
           },
       .entryTrailing = [this](const SuggestionEntry& entry) -> QWidget* {
         const auto* fault = std::any_cast<Error>(&entry.value);
         const bool chosen =
             fault && std::any_of(errorRules_.begin(), errorRules_.end(),
                                  [&](const Error& e) { return e.id == fault->id; });
         return chosen ? editGroupsChosenMark() : nullptr;
       }},
      this);
  auto devicesRepo = bloc_->deviceRepository();
  deviceSearch_ = new CustomTextField(
      QStringLiteral("editGroups.deviceSearch"),
      {.label = QStringLiteral("Gerät"),
       .fillOnSelect = false,
       .suggestions =
           [devicesRepo](const QString& text) {
             SuggestionResult out;
             auto page = devicesRepo->queryDevices(text.toStdString());
             out.total = page.total;
             for (const auto& d : page.items)
               out.entries.push_back({QString::fromStdString(d.modell), d});
             return out;
           },
       .onSelect =
           [this](const std::optional<SuggestionEntry>& entry) {
             if (entry) toggle(std::any_cast<Device>(entry->value));
             deviceSearch_->setText({});
           },
       .entryTrailing = [this](const SuggestionEntry& entry) -> QWidget* {
         const auto* device = std::any_cast<Device>(&entry.value);
         const bool chosen =
             device && std::any_of(deviceRules_.begin(), deviceRules_.end(),
                                   [&](const Device& d) { return d.id == device->id; });
         return chosen ? editGroupsChosenMark() : nullptr;
       }},
      this);
  content()->addWidget(errorSearch_);
  content()->addWidget(deviceSearch_);
  content()->addSpacing(10);
  content()->addWidget(makeActionButton(
      QStringLiteral("editGroups.save"), {.text = QStringLiteral("Regeln"), .saveSuffix = true},
      [this] {
        bloc_->add(ChangeRules{errorBased_, chosenIds(), index_, currentStore_()});
        accept();
      },
      this));
  refresh();
}

std::vector<std::string> EditGroupsDialog::chosenIds() const {
  std::vector<std::string> ids;
  if (errorBased_)
    for (const auto& e : errorRules_) ids.push_back(e.id);
  else
    for (const auto& d : deviceRules_) ids.push_back(d.id);
  return ids;
}

void EditGroupsDialog::toggle(const Device& device) {
  auto it = std::find_if(deviceRules_.begin(), deviceRules_.end(),
                         [&](const Device& d) { return d.id == device.id; });
  if (it == deviceRules_.end())
    deviceRules_.push_back(device);
  else
    deviceRules_.erase(it);
  refresh();
}

void EditGroupsDialog::toggle(const Error& fault) {
  auto it = std::find_if(errorRules_.begin(), errorRules_.end(),
                         [&](const Error& e) { return e.id == fault.id; });
  if (it == errorRules_.end())
    errorRules_.push_back(fault);
  else
    errorRules_.erase(it);
  refresh();
}

void EditGroupsDialog::setErrorBased(bool errorBased) {
  errorBased_ = errorBased;
  refresh();
}

void EditGroupsDialog::refresh() {
  const QString kind = errorBased_ ? QStringLiteral("Fehler") : QStringLiteral("Geräte");
  targetsHeading_->setText(errorBased_ ? QStringLiteral("Fehler:") : QStringLiteral("Geräte"));
  targetsText_->setText(QStringLiteral("Wählen Sie hier aus, für welche ") + kind +
                        QStringLiteral(" die Fußzeile angezeigt werden soll."));
  errorSearch_->setVisible(errorBased_);
  deviceSearch_->setVisible(!errorBased_);
  while (auto* item = grid_->takeAt(0)) {
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  std::vector<QString> texts;
  if (errorBased_)
    for (const auto& e : errorRules_) texts.push_back(QString::fromStdString(e.name));
  else
    for (const auto& d : deviceRules_) texts.push_back(QString::fromStdString(d.modell));
  const int columns = window() && window()->width() > 600 ? 2 : 1;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    auto* tile = makeActionButton(
        QStringLiteral("editGroups.target") + QString::number(i),
        {.text = texts[i],
         .icon = Icon::remove,
         .tooltip = QStringLiteral("Entfernen"),
         .color = currentTheme().container,
         .textColor = currentTheme().onSurface,
         .lightText = true},
        [this, i] {
          if (errorBased_) {
            if (i < errorRules_.size()) errorRules_.erase(errorRules_.begin() + static_cast<std::ptrdiff_t>(i));
          } else if (i < deviceRules_.size()) {
            deviceRules_.erase(deviceRules_.begin() + static_cast<std::ptrdiff_t>(i));
          }
          refresh();
        },
        tiles_);
    grid_->addWidget(tile, static_cast<int>(i) / columns, static_cast<int>(i) % columns);
  }
}

EditGroupsDialog* showEditGroupsDialog(QWidget* parent, std::shared_ptr<FooterBloc> bloc,
                                       std::size_t index, const StoreNotice& notice,
                                       const FooterTargets& targets,
                                       std::function<Store()> currentStore) {
  auto* dialog = new EditGroupsDialog(std::move(bloc), index, notice, targets,
                                      std::move(currentStore), parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
  return dialog;
}

}  // namespace korvanto
