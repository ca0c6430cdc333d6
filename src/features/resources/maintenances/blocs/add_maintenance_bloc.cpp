#include "features/resources/maintenances/blocs/add_maintenance_bloc.h"

#include <algorithm>

#include "components/list_paging.h"
#include "core/logger.h"
#include "mail_senders/mail_senders.h"
#include "packages/customer_repository/customer_repo.h"
#include "packages/device_repository/device_repo.h"
#include "packages/job_repository/job_repo.h"
#include "packages/maintenance_repository/maintenance_repo.h"
#include "pdf_api/pdf_api.h"

namespace korvanto {

using namespace maintenance_editor;
namespace {

constexpr std::int64_t kMaintenanceDayMicros = 86'400'000'000LL;

// The cycle field's text as days; none when it is no whole number. A cycle computed
// from a next date before the last is negative.
std::optional<long long> cycleDays(const std::string& text) {
  const bool negative = !text.empty() && text.front() == '-';
  const std::string digits = negative ? text.substr(1) : text;
  if (digits.empty() || digits.size() > 12) return std::nullopt;
  long long days = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    days = days * 10 + (c - '0');
  }
  return negative ? -days : days;
}

// Date sums stay in range: a cycle beyond the longest allowed counts as that.
DateTime plusDays(const DateTime& from, long long days) {
  return from.addDays(std::clamp(days, -kMaxMaintenanceCycleDays, kMaxMaintenanceCycleDays));
}

}  // namespace

long long wholeDaysBetween(const DateTime& from, const DateTime& to) {
  return to.differenceMicros(from) / kMaintenanceDayMicros;
}

AddMaintenanceState AddMaintenanceState::inital(std::optional<Maintenance> maintenance,
                                                std::optional<std::string> maintenanceId) {
  AddMaintenanceState s;
  const DateTime now = DateTime::now();
  s.lastMaintenance = maintenance ? maintenance->lastMaintenance : now;
  s.nextMaintenance = maintenance ? maintenance->nextMaintenance : now.addSeconds(31'536'000);
  s.notifyCustomer = maintenance && maintenance->notifyCustomer;
  if (maintenance) {
    s.imeiText = maintenance->imei;
    s.repeatTimeText = std::to_string(maintenance->repeatTime);
  }
  s.maintenance = std::move(maintenance);
  s.maintenanceId = std::move(maintenanceId);
  s.textsRevision = 1;
  return s;
}

AddMaintenanceBloc::AddMaintenanceBloc(std::optional<Maintenance> maintenance,
                                       std::optional<std::string> maintenanceId,
                                       MaintenanceEditorRepositories repositories,
                                       BlocOptions options)
    : Bloc(AddMaintenanceState::inital(std::move(maintenance), std::move(maintenanceId)), options),
      repositories_(std::move(repositories)) {}

AddMaintenanceBloc::~AddMaintenanceBloc() {
  close();
}

void AddMaintenanceBloc::onEvent(const AddMaintenanceEvent& event) {
  std::visit(overloaded{[this](const LoadMaintenanceInfo& e) { loadInfo(e); },
                        [this](const ReloadCustomer& e) { reloadCustomer(e.customerId); },
                        [this](const ChangeData& e) { changeData(e); },
                        [this](const ToggleMaintenanceJobHistorie&) { toggleHistorie(); },
                        [this](const LoadMaintenanceJobHistorie& e) { loadHistorie(e.offset); },
                        [this](const SendMaintenanceEmail& e) { sendEmail(e.store); },
                        [this](const GenerateMaintenanceLable&) { label(); },
                        [this](const AddMaintenance&) { save(true); },
                        [this](const EditMaintenance&) { save(false); },
                        [this](const DeleteMaintenance&) { remove(); }},
             event);
}

void AddMaintenanceBloc::emitLoading() {
  AddMaintenanceState next = state();
  next.status = AddMaintenanceStatus::loading;
  next.messageOverride = false;
  emit(std::move(next));
}

void AddMaintenanceBloc::fail(const std::string& message, bool override) {
  AddMaintenanceState next = state();
  next.status = AddMaintenanceStatus::error;
  next.message = message;
  next.messageOverride = override;
  emit(std::move(next));
}

void AddMaintenanceBloc::loadInfo(const LoadMaintenanceInfo& event) {
  emitLoading();
  try {
    AddMaintenanceState next = state();
    if (!next.maintenance && next.maintenanceId) {
      next.maintenance = repositories_.maintenances->getMaintenanceById(*next.maintenanceId);
      emit(next);
    }
    if (next.maintenance) {
      const Maintenance& m = *next.maintenance;
      Customer customer = repositories_.customers->getCustomerById(m.customerID);
      Device device = repositories_.devices->getDeviceById(m.deviceID);
      next = state();
      next.customerText = customer.toString();
      next.deviceText = device.toString();
      next.imeiText = m.imei;
      next.repeatTimeText = std::to_string(m.repeatTime);
      next.customer = std::move(customer);
      next.device = std::move(device);
      next.notifyCustomer = m.notifyCustomer;
      next.lastMaintenance = m.lastMaintenance;
      next.nextMaintenance = m.nextMaintenance;
      ++next.textsRevision;
    } else if (event.customer) {
      next.customerText = event.customer->toString();
      next.deviceText = event.device ? event.device->toString() : "";
      next.imeiText = event.imei.value_or("");
      next.customer = event.customer;
      next.device = event.device;
      ++next.textsRevision;
    }
    next.status = AddMaintenanceStatus::loaded;
    emit(std::move(next));
  } catch (const std::exception& e) {
    logger().e("Error loading maintenance info ", e);
    fail(std::string("Fehler beim Laden der Wartung ") + e.what(), true);
  }
}

void AddMaintenanceBloc::reloadCustomer(const std::string& id) {
  emitLoading();
  try {
    Customer customer = repositories_.customers->getCustomerById(id);
    AddMaintenanceState next = state();
    next.status = AddMaintenanceStatus::loaded;
    // The field shows the customer as stored now (a changed name or street).
    next.customerText = customer.toString();
    ++next.textsRevision;
    next.customer = std::move(customer);
    emit(std::move(next));
  } catch (const std::exception& e) {
    logger().e("Fehler beim Neuladen eines Kunden bei Wartungen ", e);
    fail(e.what(), false);
  }
}

void AddMaintenanceBloc::changeData(const ChangeData& event) {
  AddMaintenanceState next = state();
  std::optional<DateTime> candidate = event.nextMaintenance;
  if (event.imeiText) next.imeiText = *event.imeiText;
  if (event.lastMaintenance)
    candidate = plusDays(*event.lastMaintenance, cycleDays(next.repeatTimeText).value_or(0));
  if (event.nextMaintenance) {
    // The cycle follows the picked date: whole days from the last date, plus one.
    next.repeatTimeText =
        std::to_string(wholeDaysBetween(next.lastMaintenance, *event.nextMaintenance) + 1);
    ++next.textsRevision;
  }
  if (event.repeatTimeText) {
    next.repeatTimeText = *event.repeatTimeText;
    if (auto days = cycleDays(*event.repeatTimeText))
      candidate = plusDays(next.lastMaintenance, *days);
  }
  next.status = AddMaintenanceStatus::loaded;
  next.customer = event.customer.apply(next.customer);
  next.device = event.device.apply(next.device);
  if (event.lastMaintenance) next.lastMaintenance = *event.lastMaintenance;
  if (candidate) next.nextMaintenance = *candidate;
  if (event.notifyCustomer) next.notifyCustomer = *event.notifyCustomer;
  next.messageOverride = false;
  emit(std::move(next));
}

void AddMaintenanceBloc::toggleHistorie() {
  AddMaintenanceState next = state();
  next.showHistory = !next.showHistory;
  next.status = AddMaintenanceStatus::loaded;
  const bool load = next.showHistory && !next.maintenanceJobHistorie;
  emit(std::move(next));
  if (load) loadHistorie(0);
}

void AddMaintenanceBloc::loadHistorie(long long requested) {
  emitLoading();
  try {
    const AddMaintenanceState current = state();
    if (!current.maintenance) throw std::runtime_error("Die Wartung ist noch nicht gespeichert");
    const long long offset = clampPageOffset(requested, current.documentCount);
    auto page = repositories_.jobs->listJobsByMaintenanceId(current.maintenance->id, offset);
    AddMaintenanceState next = state();
    next.status = AddMaintenanceStatus::loaded;
    next.maintenanceJobHistorie = std::move(page.items);
    next.offset = offset;
    next.documentCount = page.total;
    emit(std::move(next));
  } catch (const std::exception& e) {
    logger().e("Fehler beim Laden der Wartungshistorie ", e);
    fail(std::string("Fehler beim Laden der Historie (") + e.what() + ")", true);
  }
}

void AddMaintenanceBloc::sendEmail(const Store& store) {
  emitLoading();
  try {
    const AddMaintenanceState current = state();
    if (!current.maintenance) throw std::runtime_error("Die Wartung ist noch nicht gespeichert");
    if (!current.customer) throw std::runtime_error("Es ist kein Kunde ausgewählt");
    if (!current.device) throw std::runtime_error("Es ist kein Gerät ausgewählt");
    Maintenance m = *current.maintenance;
    m.device = current.device;
    sendMaintenanceEmail(m, *current.customer, store, store.customSMTP);
    AddMaintenanceState next = state();
    next.status = AddMaintenanceStatus::sendEmail;
    emit(std::move(next));
  } catch (const std::exception& e) {
    logger().e("Fehler beim Versenden der Wartungs E-Mail ", e);
    fail(std::string("Fehler beim Versenden der E-Mail (") + e.what() + ")", true);
  }
}

void AddMaintenanceBloc::label() {
  emitLoading();
  try {
    const AddMaintenanceState current = state();
    if (!current.maintenance) throw std::runtime_error("Die Wartung ist noch nicht gespeichert");
    if (!current.customer) throw std::runtime_error("Es ist kein Kunde ausgewählt");
    if (!current.device) throw std::runtime_error("Es ist kein Gerät ausgewählt");
    std::string file = PDFApi::generateMaintenanceLabel(*current.maintenance, *current.customer,
                                                        *current.device, 144, 72);
    if (file.empty()) throw std::runtime_error("Die Datei konnte nicht geschrieben werden");
    AddMaintenanceState next = state();
    next.status = AddMaintenanceStatus::loaded;
    next.labelFile = std::move(file);
    ++next.labelRevision;
    emit(std::move(next));
  } catch (const std::exception& e) {
    logger().e("Fehler beim Erstellen eines Wartungsetikett ", e);
    fail(std::string("Fehler beim Erstellen des Etiketts (") + e.what() + ")", true);
  }
}

void AddMaintenanceBloc::save(bool create) {
  emitLoading();
  try {
    const AddMaintenanceState current = state();
    if (!current.customer) throw std::runtime_error("Es muss ein Kunde ausgewählt werden");
    if (!current.device) throw std::runtime_error("Es muss ein Gerät ausgewählt werden");
    const auto days = cycleDays(current.repeatTimeText);
    if (!days) throw std::runtime_error("Der Wartungszyklus ist keine ganze Zahl");
    checkMaintenanceCycle(*days);
    if (!create && !current.maintenance)
      throw std::runtime_error("Die Wartung ist noch nicht gespeichert");
    AddMaintenanceState source = current;
    if (create) source.maintenance.reset();
    const Maintenance m = maintenanceDraft(source);
    // The contract as read: a job carried out meanwhile keeps the dates it set.
    Maintenance stored =
        create ? repositories_.maintenances->createMaintenance(m)
               : repositories_.maintenances->updateMaintenance(m, current.maintenance);
    AddMaintenanceState next = state();
    next.status = AddMaintenanceStatus::saved;
    next.lastMaintenance = stored.lastMaintenance;
    next.nextMaintenance = stored.nextMaintenance;
    next.notifyCustomer = stored.notifyCustomer;
    // A text changed elsewhere meanwhile is shown as stored, and the next save starts
    // from it; a text saved as sent stays as the user has it.
    if (stored.imei != m.imei || stored.repeatTime != m.repeatTime) {
      if (stored.imei != m.imei) next.imeiText = stored.imei;
      if (stored.repeatTime != m.repeatTime) next.repeatTimeText = std::to_string(stored.repeatTime);
      ++next.textsRevision;
    }
    next.maintenance = std::move(stored);
    next.message.reset();
    emit(std::move(next));
  } catch (const std::exception& e) {
    logger().e(
        create ? "Fehler beim Erstellen eines Zustands " : "Fehler beim Bearbeiten eines Zustands ",
        e);
    fail(e.what(), false);
  }
}

Maintenance maintenanceDraft(const AddMaintenanceState& current) {
  Maintenance m;
  if (current.customer) {
    m.customerID = current.customer->id;
    m.customerSummary = current.customer->toShortString();
  }
  if (current.device) {
    m.deviceID = current.device->id;
    m.deviceSummary = current.device->toString();
  }
  m.imei = current.imeiText;
  m.start = current.maintenance ? current.maintenance->start : current.lastMaintenance;
  m.lastMaintenance = current.lastMaintenance;
  m.nextMaintenance = current.nextMaintenance;
  m.repeatTime = cycleDays(current.repeatTimeText).value_or(0);
  m.notifyCustomer = current.notifyCustomer;
  if (current.maintenance) {
    m.history = current.maintenance->history;
    m.id = current.maintenance->id;
  }
  return m;
}

void AddMaintenanceBloc::remove() {
  emitLoading();
  try {
    const auto m = state().maintenance;
    if (!m) throw std::runtime_error("Die Wartung ist noch nicht gespeichert");
    repositories_.maintenances->deleteMaintenance(*m);
    AddMaintenanceState next = state();
    next.status = AddMaintenanceStatus::deleted;
    emit(std::move(next));
  } catch (const std::exception& e) {
    logger().e("Fehler beim Löschen eines Zustands ", e);
    fail(std::string("Beim Löschen der Wartung ist ein Fehler aufgetreten (") + e.what() + ")",
         true);
  }
}

}  // namespace korvanto
