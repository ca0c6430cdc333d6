#include "features/resources/common/resource_list_pages.h"

#include <QByteArray>

#include "core/cache.h"
#include "core/clock.h"
#include "core/date_time.h"
#include "core/utils/address_line.h"
#include "core/utils/pz.h"
#include "features/resources/branches/screens/add_branch_screen.h"
#include "features/resources/loaners/screens/add_loaner_screen.h"
#include "features/resources/maintenances/screens/add_maintenance_screen.h"
#include "features/resources/storage_places/screens/add_storage_place_screen.h"
#include "features/resources/workers/screens/add_worker_screen.h"
#include "packages/store_repository/store_repo.h"

namespace korvanto {
namespace {

constexpr std::int64_t kResourceDayMicros = 86'400'000'000LL;
constexpr QRgb kMaintenanceRed = 0xFFF44336;
constexpr QRgb kMaintenanceAmber = 0xFFFFC107;

QString qs(const std::string& s) {
  return QString::fromStdString(s);
}

DataCell editCell(const QString& tooltip) {
  return {.icon = Icon::edit, .tooltip = tooltip};
}

// The job cell: the number, and a tap opens the job when there is one.
DataCell jobCell(const std::optional<std::string>& number, const std::optional<std::string>& jobId,
                 const ResourcesContext& context, QWidget* from) {
  DataCell cell{.text = qs(number.value_or(""))};
  if (jobId && !jobId->empty() && context.openJob) {
    QPointer<QWidget> guard(from);
    cell.onTap = [guard, id = *jobId, open = context.openJob] {
      if (guard) open(guard, id, {});
    };
  }
  return cell;
}

template <class Record>
ResourceListConfig<Record> baseConfig(const ResourcesContext& context, const QString& name,
                                      const QString& singular, const QString& plural) {
  ResourceListConfig<Record> c;
  c.table.name = name;
  c.table.singular = singular;
  c.table.plural = plural;
  c.table.onBack = context.onBack;
  c.table.showCsv = context.admin && !context.mobile;
  c.table.mobile = context.mobile;
  c.saveCsv = context.saveCsv;
  c.ownBranchId = context.ownBranchId;
  return c;
}

}  // namespace

long long maintenanceDaysLeft(const Maintenance& maintenance) {
  return maintenance.nextMaintenance.differenceMicros(DateTime::now()) / kResourceDayMicros;
}

QColor maintenanceRowColor(const Maintenance& maintenance) {
  const long long days = maintenanceDaysLeft(maintenance);
  if (days < 7) return QColor::fromRgba(kMaintenanceRed);
  if (days < 14) return QColor::fromRgba(kMaintenanceAmber);
  return {};
}

QString workerInitials(const Worker& worker) {
  QString out;
  if (!worker.firstName.empty()) out += qs(worker.firstName).left(1);
  if (!worker.lastName.empty()) out += qs(worker.lastName).left(1);
  return out.toUpper();
}

QImage workerPicture(const Worker& worker) {
  std::optional<std::string> bytes = worker.profilePicture;
  if (auto cached = cache().get<ProfilePictures>("profilePictures");
      cached && cached->count(worker.id))
    bytes = cached->at(worker.id);
  if (!bytes || bytes->empty()) return {};
  return QImage::fromData(QByteArray::fromStdString(*bytes));
}

ResourceListScreen<Branch>* makeBranchesScreen(std::shared_ptr<BranchBloc> bloc,
                                               const ResourcesContext& context, QWidget* parent) {
  auto c = baseConfig<Branch>(context, QStringLiteral("branches"), QStringLiteral("Filiale"),
                              QStringLiteral("Filialen"));
  c.table.searchArticle = QStringLiteral("einer");
  c.table.columns = {{.label = QStringLiteral("Nummer"), .size = DataColumn::Size::small},
                     {.label = QStringLiteral("Name"), .size = DataColumn::Size::large},
                     {.label = QStringLiteral("Mitarbeiter"), .size = DataColumn::Size::small},
                     {.label = QStringLiteral("Adresse"), .size = DataColumn::Size::large},
                     {.size = DataColumn::Size::fixed, .width = 50}};
  c.table.showCsv = false;
  c.addDisabledOnError = true;
  c.cells = [own = context.ownBranchId](const Branch& b, const ResourceListState<Branch>&,
                                        QWidget*) {
    DataCell badge{.text = QString::number(b.number)};
    badge.badge = own && *own == b.id ? currentTheme().primary : currentTheme().container;
    return DataRow{badge,
                   {.text = qs(b.name)},
                   {.text = QString::number(b.connectedWorkers ? b.connectedWorkers->size() : 0)},
                   {.text = qs(addressLine(b.street, b.plz, b.city))},
                   editCell(QStringLiteral("Filiale bearbeiten"))};
  };
  c.openEditor = [context](QWidget* from, std::optional<Branch> branch, ClosedFn closed) {
    openBranchEditor(from, context, std::move(branch), std::move(closed));
  };
  return new ResourceListScreen<Branch>(std::move(bloc), std::move(c), parent);
}

ResourceListScreen<StoragePlace>* makeStoragePlacesScreen(std::shared_ptr<StoragePlaceBloc> bloc,
                                                          const ResourcesContext& context,
                                                          QWidget* parent) {
  auto c = baseConfig<StoragePlace>(context, QStringLiteral("storagePlaces"),
                                    QStringLiteral("Lagerfach"), QStringLiteral("Lagerfächer"));
  c.table.columns = {
      {.label = QStringLiteral("#"), .size = DataColumn::Size::fixed, .width = 70, .centred = true},
      {.label = QStringLiteral("Index"), .size = DataColumn::Size::small},
      {.label = QStringLiteral("Bezeichnung"), .size = DataColumn::Size::large},
      {.label = QStringLiteral("Auftrag"), .size = DataColumn::Size::small},
      {.size = DataColumn::Size::fixed, .width = 50}};
  c.branchPin = true;
  c.csvName = QStringLiteral("Lagerfächer");
  if (context.openCsvImport)
    c.csvImport = [open = context.openCsvImport](QWidget* from) {
      open(from, storagePlaceCsvFields());
    };
  c.cells = [context, own = context.ownBranchId](
                const StoragePlace& p, const ResourceListState<StoragePlace>& s, QWidget* screen) {
    return DataRow{branchBadge(p.branchID, s.branches, own, QStringLiteral("Lagerfach")),
                   {.text = QString::number(p.index)},
                   {.text = qs(p.name)},
                   jobCell(p.connectedJob, p.jobID, context, screen),
                   editCell(QStringLiteral("Lagerfach bearbeiten"))};
  };
  c.openEditor = [context, weak = std::weak_ptr<StoragePlaceBloc>(bloc)](
                     QWidget* from, std::optional<StoragePlace> place, ClosedFn closed) {
    auto list = weak.lock();
    openStoragePlaceEditor(from, context, std::move(place),
                           list ? list->state().branches : std::vector<Branch>{},
                           std::move(closed));
  };
  return new ResourceListScreen<StoragePlace>(std::move(bloc), std::move(c), parent);
}

ResourceListScreen<Worker>* makeWorkersScreen(std::shared_ptr<WorkerBloc> bloc,
                                              const ResourcesContext& context, QWidget* parent) {
  auto c = baseConfig<Worker>(context, QStringLiteral("workers"), QStringLiteral("Mitarbeiter"),
                              QStringLiteral("Mitarbeiter"));
  c.table.columns = {
      {.label = QStringLiteral("#"),
       .size = DataColumn::Size::fixed,
       .width = 60,
       .centred = true,
       .cardLabel = QStringLiteral("Filiale"),
       .stepOut = 2},
      {.label = QStringLiteral("Bild"), .size = DataColumn::Size::fixed, .width = 72},
      {.label = QStringLiteral("Vorname"), .size = DataColumn::Size::large},
      {.label = QStringLiteral("Nachname"), .size = DataColumn::Size::large},
      {.label = QStringLiteral("E-Mail"), .size = DataColumn::Size::large},
      {.label = QStringLiteral("Admin"), .size = DataColumn::Size::small, .stepOut = 1},
      {.size = DataColumn::Size::fixed, .width = 44}};
  c.table.showCsv = false;
  c.wholeList = true;
  c.addDisabledOnError = true;
  c.cells = [own = context.ownBranchId](const Worker& w, const ResourceListState<Worker>& s,
                                        QWidget*) {
    std::optional<std::string> branchId;
    for (const auto& b : s.branches)
      if (b.connectedWorkers && std::find(b.connectedWorkers->begin(), b.connectedWorkers->end(),
                                          w.id) != b.connectedWorkers->end()) {
        branchId = b.id;
        break;
      }
    // The photo where there is one (unreadable bytes count as none), else the initials.
    DataCell avatar{.picture = workerPicture(w)};
    if (avatar.picture.isNull()) {
      avatar.text = workerInitials(w);
      avatar.badge = currentTheme().primary;
    }
    DataCell admin{.icon = Icon::check,
                   .tooltip = w.admin ? QStringLiteral("Administrator")
                                      : QStringLiteral("Kein Administrator")};
    if (!w.admin) admin = {.text = QStringLiteral("–"), .tooltip = admin.tooltip};
    return DataRow{branchBadge(branchId, s.branches, own, QStringLiteral("Mitarbeiter")),
                   avatar,
                   {.text = qs(w.firstName)},
                   {.text = qs(w.lastName)},
                   {.text = qs(w.email)},
                   admin,
                   editCell(QStringLiteral("Mitarbeiter bearbeiten"))};
  };
  c.openEditor = [context, weak = std::weak_ptr<WorkerBloc>(bloc)](
                     QWidget* from, std::optional<Worker> worker, ClosedFn closed) {
    std::optional<Branch> branch;
    if (auto list = weak.lock(); list && worker)
      for (const auto& b : list->state().branches)
        if (b.connectedWorkers && std::find(b.connectedWorkers->begin(), b.connectedWorkers->end(),
                                            worker->id) != b.connectedWorkers->end()) {
          branch = b;
          break;
        }
    // Back on the list: branches and team again.
    openWorkerEditor(from, context, std::move(worker), std::move(branch),
                     [weak, closed = std::move(closed)] {
                       if (auto list = weak.lock()) list->add(LoadResourceBranches{});
                       if (closed) closed();
                     });
  };
  return new ResourceListScreen<Worker>(std::move(bloc), std::move(c), parent);
}

ResourceListScreen<Loaner>* makeLoanersScreen(std::shared_ptr<LoanerBloc> bloc,
                                              const ResourcesContext& context, QWidget* parent) {
  auto c = baseConfig<Loaner>(context, QStringLiteral("loaners"), QStringLiteral("Leihgerät"),
                              QStringLiteral("Leihgeräte"));
  c.table.columns = {
      {.label = QStringLiteral("Name"), .size = DataColumn::Size::large},
      {.label = QStringLiteral("Modell"), .size = DataColumn::Size::large},
      {.label = context.showIMEI ? QStringLiteral("IMEI / SN") : QStringLiteral("Seriennummer"),
       .size = DataColumn::Size::large},
      {.label = QStringLiteral("Auftrag"), .size = DataColumn::Size::small},
      {.size = DataColumn::Size::fixed, .width = 50}};
  c.csvName = QStringLiteral("Leihgeräte");
  c.cells = [context](const Loaner& l, const ResourceListState<Loaner>&, QWidget* screen) {
    return DataRow{{.text = qs(l.name)},
                   {.text = qs(l.modell)},
                   {.text = qs(l.imei)},
                   jobCell(l.connectedJob, l.jobID, context, screen),
                   editCell(QStringLiteral("Leihgerät bearbeiten"))};
  };
  c.openEditor = [context](QWidget* from, std::optional<Loaner> loaner, ClosedFn closed) {
    openLoanerEditor(from, context, std::move(loaner), std::move(closed));
  };
  return new ResourceListScreen<Loaner>(std::move(bloc), std::move(c), parent);
}

ResourceListScreen<Maintenance>* makeMaintenancesScreen(std::shared_ptr<MaintenanceBloc> bloc,
                                                        const ResourcesContext& context,
                                                        QWidget* parent) {
  auto c = baseConfig<Maintenance>(context, QStringLiteral("maintenances"),
                                   QStringLiteral("Wartung"), QStringLiteral("Wartungen"));
  c.table.columns = {
      {.label = QStringLiteral("Name"), .size = DataColumn::Size::large},
      {.label = QStringLiteral("Gerät"), .size = DataColumn::Size::large},
      {.label = QStringLiteral("Nächste Wartung"), .size = DataColumn::Size::fixed, .width = 150},
      {.label = QStringLiteral("Zyklus"), .size = DataColumn::Size::small},
      {.size = DataColumn::Size::fixed, .width = 50}};
  c.table.searchArticle = QStringLiteral("einer");
  c.csvName = QStringLiteral("Wartungen");
  c.rowColor = maintenanceRowColor;
  c.cells = [](const Maintenance& m, const ResourceListState<Maintenance>&, QWidget*) {
    return DataRow{{.text = qs(m.customerSummary)},
                   {.text = qs(m.deviceSummary)},
                   {.text = qs(dateText(m.nextMaintenance))},
                   {.text = QString::number(m.repeatTime)},
                   editCell(QStringLiteral("Wartung bearbeiten"))};
  };
  c.openEditor = [context](QWidget* from, std::optional<Maintenance> m, ClosedFn closed) {
    routeToMaintenance(from, context, {.maintenance = std::move(m)}, std::move(closed));
  };
  return new ResourceListScreen<Maintenance>(std::move(bloc), std::move(c), parent);
}

}  // namespace korvanto
