#include "features/resources/maintenances/screens/add_maintenance_screen.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>

#include "components/app_bar.h"
#include "components/buttons.h"
#include "components/date_dialog.h"
#include "components/historie_row.h"
#include "components/message_bar.h"
#include "components/page_host.h"
#include "components/pager.h"
#include "components/text_field.h"
#include "components/theme.h"
#include "components/unsaved_changes.h"
#include "components/widget_text.h"
#include "core/utils/messages.h"
#include "core/utils/pz.h"
#include "packages/customer_repository/customer_repo.h"
#include "packages/device_repository/device_repo.h"

namespace korvanto {

using namespace maintenance_editor;
namespace {

QString qstr(const std::string& s) {
  return QString::fromStdString(s);
}

QDate qdateOf(const DateTime& d) {
  return QDate(d.year(), d.month(), d.day());
}

}  // namespace

int maintenanceActionColumns(int width, int buttons) {
  return std::max(1, std::min(buttons, width / 430));
}

AddMaintenanceScreen::AddMaintenanceScreen(std::shared_ptr<AddMaintenanceBloc> bloc,
                                           ResourcesContext context, PageHost& pages,
                                           QWidget* parent)
    : ResourceEditorPage(QStringLiteral("maintenance"), QStringLiteral("Wartung löschen"), pages,
                         parent),
      bloc_(std::move(bloc)),
      context_(std::move(context)) {
  new LeaveGuard(this, {.what = QStringLiteral("dieser Wartung"),
                        .save = [this] { save(); },
                        .stored =
                            [this] {
                              // The fields' texts as typed: the save takes them before it writes.
                              return storedText(
                                  {{"maintenance",
                                    storedRecord(maintenanceDraft(bloc_->state())).toStdString()},
                                   {"customer", customer_->field()->text().toStdString()},
                                   {"device", device_->field()->text().toStdString()},
                                   {"imei", imei_->text().toStdString()},
                                   {"cycle", cycle_->text().toStdString()}});
                            }});
  setOnDelete([this] {
    askDelete(QStringLiteral("Wartung"), QStringLiteral("die"),
              [this] { bloc_->add(DeleteMaintenance{}); });
  });
  label_ = addBarAction(QStringLiteral("maintenance.label"), Icon::label,
                            QStringLiteral("Etikett drucken"),
                            [this] { bloc_->add(GenerateMaintenanceLable{}); });

  // Customer: suggestions by the stored summary, "Kunde erstellen", "Bearbeiten".
  RecordFieldOptions<Customer> customer;
  customer.name = QStringLiteral("maintenance.customer");
  customer.label = QStringLiteral("Kunde");
  customer.search = [customers = bloc_->repositories().customers](const std::string& text) {
    return customers->queryCustomers(text, {.searchBySummary = true}).items;
  };
  customer.text = [](const Customer& c) { return qstr(c.toString()); };
  customer.chosen = [this](std::optional<Customer> c) {
    bloc_->add(ChangeData{.customer = Patch<Customer>(c)});
  };
  customer.mark = Icon::person;
  customer.markTooltip = QStringLiteral("Es ist ein\nKunde ausgewählt");
  if (context_.openCustomer)
    customer.onCreate = [this] {
      QPointer<AddMaintenanceScreen> self(this);
      context_.openCustomer(this, std::nullopt, [self](std::optional<Customer> created) {
        if (!self || !self->shownPage() || !created) return;
        self->customer_->show(created);
        self->bloc_->add(ChangeData{.customer = Patch<Customer>(*created)});
        self->customer_->field()->editor()->setFocus();
      });
    };
  customer_ = std::make_unique<RecordField<Customer>>(std::move(customer), card());
  notice_ = new QLabel(customer_->field());
  notice_->setObjectName(QStringLiteral("maintenance.customerNotice"));
  notice_->setPixmap(makeIcon(Icon::warning, QColor(0xFF, 0xC1, 0x07)).pixmap(20, 20));
  notice_->setVisible(false);
  customer_->field()->addMark(notice_, CustomTextField::Side::leading);
  editCustomer_ = makeActionButton(
      QStringLiteral("maintenance.editCustomer"),
      {.text = QStringLiteral("Bearbeiten"), .saveIcon = false,
       .tooltip = QStringLiteral("Bearbeiten Sie den\nausgewählten Kunde")},
      [this] { editCustomer(); }, card());
  customer_->field()->addBesideBox(editCustomer_, CustomTextField::Side::trailing);
  form()->addWidget(customer_->field());

  RecordFieldOptions<Device> device;
  device.name = QStringLiteral("maintenance.device");
  device.label = QStringLiteral("Gerät");
  device.search = [devices = bloc_->repositories().devices](const std::string& text) {
    return devices->queryDevices(text, 0).items;
  };
  device.text = [](const Device& d) { return qstr(d.toString()); };
  device.chosen = [this](std::optional<Device> d) {
    bloc_->add(ChangeData{.device = Patch<Device>(d)});
  };
  device.mark = Icon::phone;
  device.markTooltip = QStringLiteral("Es ist ein\nGerät ausgewählt");
  device_ = std::make_unique<RecordField<Device>>(std::move(device), card());
  form()->addWidget(device_->field());

  TextFieldOptions imei{.label = context_.showIMEI ? QStringLiteral("IMEI / Seriennummer")
                                                   : QStringLiteral("Seriennummer"),
                        .required = true};
  imei_ = new CustomTextField(QStringLiteral("maintenance.imei"), std::move(imei), card());
  imei_->setOnChanged([this] { bloc_->add(ChangeData{.imeiText = imei_->text().toStdString()}); });
  form()->addWidget(imei_);

  auto dateRow = [this](const QString& name, const QString& caption, bool last, QLabel*& value) {
    auto* row = new QHBoxLayout;
    row->addWidget(makeIconButton(
        name + QStringLiteral("Pick"), Icon::clock, caption.left(caption.size() - 1),
        [this, last] { pickDate(last); }, "tool", card()));
    auto* column = new QVBoxLayout;
    auto* title = new QLabel(caption, card());
    setKind(title, "subheading");
    value = new QLabel(card());
    value->setObjectName(name);
    column->addWidget(title);
    column->addWidget(value);
    row->addLayout(column);
    return row;
  };
  form()->addLayout(dateRow(QStringLiteral("maintenance.lastDate"),
                            QStringLiteral("Letzte Wartung am:"), true, lastDate_));
  auto* nextRow = dateRow(QStringLiteral("maintenance.nextDate"),
                          QStringLiteral("Nächste Wartung am:"), false, nextDate_);
  nextRow->addSpacing(20);
  cycle_ = new CustomTextField(QStringLiteral("maintenance.cycle"),
                               {.label = QStringLiteral("Wartungszyklus (in Tagen)"),
                                .kind = FieldKind::integer,
                                .required = true},
                               card());
  cycle_->setOnChanged(
      [this] { bloc_->add(ChangeData{.repeatTimeText = cycle_->text().toStdString()}); });
  nextRow->addWidget(cycle_, 1);
  form()->addLayout(nextRow);

  notify_ = new QCheckBox(QStringLiteral("Kunde automatisch benachrichtigen"), card());
  notify_->setObjectName(QStringLiteral("maintenance.notify"));
  connect(notify_, &QCheckBox::clicked, this,
          [this](bool on) { bloc_->add(ChangeData{.notifyCustomer = on}); });
  auto* notifyText = new QLabel(
      QStringLiteral("Der Kunde wird ca. 4 Wochen vor der nächsten Wartung automatisch per E-Mail "
                     "an die Wartung erinnert."),
      card());
  setKind(notifyText, "muted");
  notifyText->setWordWrap(true);
  form()->addWidget(notify_);
  form()->addWidget(notifyText);
  form()->addSpacing(6);
  form()->addWidget(makeActionButton(
      QStringLiteral("maintenance.save"), {.text = QStringLiteral("Wartung"), .saveSuffix = true},
      [this] { save(); }, card()));

  actionsBox_ = new QWidget(card());
  actionsBox_->setObjectName(QStringLiteral("maintenance.actions"));
  actions_ = new QGridLayout(actionsBox_);
  actions_->setContentsMargins(0, 0, 0, 0);
  actions_->setSpacing(10);
  form()->addWidget(actionsBox_);

  historieBox_ = new QWidget(card());
  auto* historieColumn = new QVBoxLayout(historieBox_);
  historieColumn->setContentsMargins(0, 0, 0, 0);
  auto* historieHead = new QHBoxLayout;
  historieToggle_ = new QPushButton(QStringLiteral("Historie:"), historieBox_);
  historieToggle_->setObjectName(QStringLiteral("maintenance.historie"));
  historieToggle_->setFlat(true);
  connect(historieToggle_, &QPushButton::clicked, this,
          [this] { bloc_->add(ToggleMaintenanceJobHistorie{}); });
  historieHead->addWidget(historieToggle_);
  historieHead->addStretch(1);
  pager_ = new Pager(
      QStringLiteral("maintenance.historie"),
      [this](long long offset) { bloc_->add(LoadMaintenanceJobHistorie{offset}); }, historieBox_);
  historieHead->addWidget(pager_);
  historieColumn->addLayout(historieHead);
  historieRows_ = new QVBoxLayout;
  historieColumn->addLayout(historieRows_);
  form()->addWidget(historieBox_);

  bloc_->bind(this, [this](const AddMaintenanceState& state) { render(state); });
}

AddMaintenanceScreen::~AddMaintenanceScreen() {
  bloc_->close();
}

void AddMaintenanceScreen::writeTexts(const AddMaintenanceState& state, bool all) {
  const AddMaintenanceState before = shown_.value_or(AddMaintenanceState{});
  if (all || state.customerText != before.customerText) {
    customer_->show(state.customer);
    customer_->field()->setText(qstr(state.customerText));
  }
  if (all || state.deviceText != before.deviceText) {
    device_->show(state.device);
    device_->field()->setText(qstr(state.deviceText));
  }
  if (all || state.imeiText != before.imeiText) imei_->setText(qstr(state.imeiText));
  if (all || state.repeatTimeText != before.repeatTimeText)
    cycle_->setText(qstr(state.repeatTimeText));
}

void AddMaintenanceScreen::render(const AddMaintenanceState& state) {
  const bool stored = state.maintenance.has_value();
  setTitle(QStringLiteral("Wartung ") +
           (stored ? QStringLiteral("bearbeiten") : QStringLiteral("anlegen")));
  deleteButton()->setVisible(stored);
  label_->setVisible(stored);
  setLoading(state.status == AddMaintenanceStatus::loading);
  if (!shown_ || shown_->textsRevision != state.textsRevision) writeTexts(state, !shown_);
  const bool notice = state.customer && state.customer->notice && !state.customer->notice->empty();
  notice_->setVisible(notice);
  notice_->setToolTip(notice ? plainToolTip(qstr(*state.customer->notice)) : QString());
  editCustomer_->setVisible(state.customer.has_value() && bool(context_.openCustomer));
  lastDate_->setText(qstr(dateText(state.lastMaintenance)));
  nextDate_->setText(qstr(dateText(state.nextMaintenance)));
  notify_->setChecked(state.notifyCustomer);
  if (!shown_ || shown_->maintenance.has_value() != stored) rebuildActions(state);
  historieBox_->setVisible(stored);
  pager_->setVisible(state.showHistory);
  pager_->setPage(state.offset, state.documentCount);
  historieToggle_->setIcon(
      makeIcon(state.showHistory ? Icon::previous : Icon::next, currentTheme().onSurface));
  if (!shown_ || shown_->maintenanceJobHistorie != state.maintenanceJobHistorie ||
      shown_->showHistory != state.showHistory)
    rebuildHistorie(state);
  if (state.labelFile && (!shown_ || shown_->labelRevision != state.labelRevision)) {
    if (context_.openFile)
      context_.openFile(*state.labelFile);
    else
      QDesktopServices::openUrl(QUrl::fromLocalFile(qstr(*state.labelFile)));
    MessageBar::showSavedFile(this, QStringLiteral("PDF erstellt"), qstr(*state.labelFile));
  }
  react(shown_.value_or(AddMaintenanceState{}), state);
  shown_ = state;
}

void AddMaintenanceScreen::rebuildActions(const AddMaintenanceState& state) {
  while (auto* item = actions_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  actionCount_ = 0;
  if (!state.maintenance) return;
  const bool reduced = context_.reducedColor;
  const QColor iconColor = reduced ? currentTheme().onSurface : QColor(Qt::white);
  auto* notify = makeActionButton(
      QStringLiteral("maintenance.notifyNow"),
      {.text = QStringLiteral("Kunde benachrichtigen"),
       .icon = Icon::send,
       .tooltip = QStringLiteral("Das manuelle versenden einer\nBenachrichtigung hat keine\n"
                                 "Auswirkung auf die\nautomatische Benachrichtigung"),
       .color = reduced ? currentTheme().container : QColor(0x4C, 0xAF, 0x50),
       .textColor = iconColor},
      [this] {
        // The reminder describes the stored contract: changes are stored first.
        QPointer<AddMaintenanceScreen> self(this);
        LeaveGuard::whenStoredIn(
            this,
            [self] {
              if (self)
                self->bloc_->add(
                    SendMaintenanceEmail{self->context_.store ? self->context_.store() : Store{}});
            },
            SaveFirstFor::mail);
      },
      actionsBox_);
  auto* job = makeActionButton(
      QStringLiteral("maintenance.startJob"),
      {.text = QStringLiteral("Wartung durchführen"),
       .icon = Icon::repeat,
       .tooltip = QStringLiteral("Es wird ein neuer Auftrag\naus der Wartung erstellt"),
       .color = reduced ? currentTheme().container : QColor(0x67, 0x3A, 0xB7),
       .textColor = iconColor},
      [this] {
        const auto m = bloc_->state().maintenance;
        if (!m || !context_.startMaintenanceJob) return;
        const auto& r = bloc_->repositories();
        context_.startMaintenanceJob(this, *m,
                                     {.jobs = r.jobs,
                                      .customers = r.customers,
                                      .devices = r.devices,
                                      .maintenances = r.maintenances},
                                     {});
      },
      actionsBox_);
  actionCount_ = 2;
  actionColumns_ = maintenanceActionColumns(window()->width(), actionCount_);
  actions_->addWidget(notify, 0, 0);
  actions_->addWidget(job, actionColumns_ == 2 ? 0 : 1, actionColumns_ == 2 ? 1 : 0);
}

void AddMaintenanceScreen::resizeEvent(QResizeEvent* event) {
  ResourceEditorPage::resizeEvent(event);
  if (shown_ && actionCount_ > 0 &&
      maintenanceActionColumns(window()->width(), actionCount_) != actionColumns_)
    rebuildActions(*shown_);
}

void AddMaintenanceScreen::rebuildHistorie(const AddMaintenanceState& state) {
  while (auto* item = historieRows_->takeAt(0)) {
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  if (!state.showHistory || !state.maintenanceJobHistorie) return;
  int i = 0;
  for (const auto& job : *state.maintenanceJobHistorie) {
    QPointer<AddMaintenanceScreen> self(this);
    historieRows_->addWidget(new JobOverviewRow(
        QStringLiteral("maintenance.job%1").arg(i++), job,
        [self](const std::string& jobId) {
          if (self && self->context_.openJob) self->context_.openJob(self, jobId, {});
        },
        historieBox_));
  }
}

void AddMaintenanceScreen::react(const AddMaintenanceState& previous,
                                 const AddMaintenanceState& next) {
  if (previous.status == next.status || !shownPage()) return;
  switch (next.status) {
    case AddMaintenanceStatus::error:
      LeaveGuard::failedIn(this);
      MessageBar::show(
          this, QStringLiteral("Fehler"),
          qstr(generateErrorMessage("Wartung", next.message, next.messageOverride, "der")),
          MessageKind::error);
      break;
    case AddMaintenanceStatus::saved:
      LeaveGuard::savedIn(this);
      MessageBar::show(this, QStringLiteral("Gespeichert"),
                       QStringLiteral("die Wartung wurde erfolgreich gespeichert"));
      break;
    case AddMaintenanceStatus::sendEmail:
      MessageBar::show(this, QStringLiteral("Versendet"),
                       QStringLiteral("der Kunde wurde erfolgreich benachrichtigt"));
      break;
    case AddMaintenanceStatus::deleted:
      deleted();
      break;
    default:
      break;
  }
}

void AddMaintenanceScreen::pickDate(bool last) {
  const AddMaintenanceState s = bloc_->state();
  QPointer<AddMaintenanceScreen> self(this);
  showDateDialog(
      this,
      {.name = QStringLiteral("maintenanceDate"),
       .heading = last ? QStringLiteral("Letzte Wartung") : QStringLiteral("Nächste Wartung"),
       .first = QDate(2023, 1, 1),
       .last = QDate(2100, 1, 1),
       .selected = qdateOf(last ? s.lastMaintenance : s.nextMaintenance)},
      [self, last](std::optional<QDate> day) {
        if (!self || !self->shownPage() || !day) return;
        const DateTime picked = DateTime::local(day->year(), day->month(), day->day());
        ChangeData change;
        if (last)
          change.lastMaintenance = picked;
        else
          change.nextMaintenance = picked;
        self->bloc_->add(change);
      });
}

void AddMaintenanceScreen::save() {
  bool ok = customer_->field()->validate();
  ok = device_->field()->validate() && ok;
  ok = imei_->validate() && ok;
  ok = cycle_->validate() && ok;
  if (!ok) return;
  // The serial as it stands (a filled-in text never passed through onChanged).
  bloc_->add(ChangeData{.imeiText = imei_->text().toStdString()});
  LeaveGuard::sentIn(this);
  if (bloc_->state().maintenance)
    bloc_->add(EditMaintenance{});
  else
    bloc_->add(AddMaintenance{});
}

void AddMaintenanceScreen::editCustomer() {
  const auto chosen = bloc_->state().customer;
  if (!chosen || !context_.openCustomer) return;
  QPointer<AddMaintenanceScreen> self(this);
  context_.openCustomer(this, chosen, [self, id = chosen->id](std::optional<Customer>) {
    if (self && self->shownPage()) self->bloc_->add(ReloadCustomer{id});
  });
}

AddMaintenanceScreen* routeToMaintenance(QWidget* from, const ResourcesContext& context,
                                         MaintenanceRoute route, ClosedFn closed) {
  PageHost& pages = resourcesPages(context, from);
  const auto& r = context.repositories;
  auto bloc = std::make_shared<AddMaintenanceBloc>(
      std::move(route.maintenance), std::move(route.maintenanceId),
      MaintenanceEditorRepositories{.customers = r.customers,
                                    .devices = r.devices,
                                    .jobs = r.jobs,
                                    .maintenances = r.maintenances});
  bloc->add(LoadMaintenanceInfo{route.customer, route.device, route.imei});
  auto* page = new AddMaintenanceScreen(std::move(bloc), context, pages);
  pages.openPage(page, std::move(closed));
  return page;
}

}  // namespace korvanto
