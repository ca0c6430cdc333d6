/*
 * Seeds one job with three estimates and two invoices, then opens the job editor's estimate and
 * invoice dialogs over it one after another and hands each to the caller's save callback. The
 * dialogs share one bloc and one editor context, so a picture also shows what earlier events left
 * in the bloc's state. Each step keeps the same order: load or open, let the event loop settle,
 * save the topmost dialog, then reject whatever is open so the next step starts with none.
 */
#include "kva_dialog_screens.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "components/custom_dialog.h"
#include "features/jobs/blocs/job_add_bloc/add_job_bloc.h"
#include "features/jobs/blocs/job_add_bloc/add_job_repositories.h"
#include "features/jobs/dialogs/job_dialogs.h"
#include "features/jobs/dialogs/kva_status_dialog.h"
#include "packages/job_repository/appwrite_job_repository.h"
#include "packages/repository_frame/repository_frame.h"
#include "settle.h"

namespace korvanto::screens {
namespace {

void kvaScreensSettle(const std::function<bool()>& done = {}, int settleMs = 200) {
  settleScreens(done, settleMs);
}

AddJobRepositories kvaScreensRepositories(const std::shared_ptr<backend::EmbeddedBackend>& c) {
  auto jobs = std::make_shared<AppwriteJobRepository>(c);
  jobs->mail = {};  // the demo mails nobody
  return makeAddJobRepositories(c, {.job = jobs});
}

// asked and accepted hold what createKva returned, ready to be opened in a dialog; the declined
// estimate is only stored.
struct KvaScreensSeed {
  Job job;
  Kva asked, accepted;
};

// Written once per demo shop: a job at the estimate status with three estimates and
// two invoices.
KvaScreensSeed seedKvaScreens(DemoShop& shop, const AddJobRepositories& repos) {
  // A function static, so the seed lasts as long as the process: a second call gets the same
  // records back and writes nothing.
  static std::optional<KvaScreensSeed> seeded;
  if (seeded) return *seeded;
  KvaScreensSeed seed;
  Status asked;
  asked.name = "Kostenvoranschlag generiert";
  asked.index = 40;
  asked.type = StatusType::kvaAsked;
  // Each id that create returns goes back into its record, because the job refers to status,
  // device and customer by id. Those three must therefore be stored before the job.
  asked.id = shop.create(ids::statuses, asked.toEntity().toJson());
  Device d;
  d.group = "Smartphone";
  d.manufacturer = "Acme";
  d.modell = "Phone 12";
  d.id = shop.create(ids::devices, d.toEntity().toJson());
  Customer c = demo::customer(demo::Who::lukas);
  c.id = shop.create(ids::customers, c.toEntity().toJson());
  Job j;
  j.number = demo::kKvaJob;
  j.statusId = asked.id;
  j.statusName = asked.name;
  j.customerId = c.id;
  j.customer = "Jonas Becker";
  j.group = d.group;
  j.manufacturer = d.manufacturer;
  j.modell = d.modell;
  j.deviceID = d.id;
  j.imei = "351234567890123";
  j.historie = std::vector<JobHistorie>{};
  j.id = shop.create(ids::jobs, j.toEntity().toJson());
  seed.job = j;

  // Reads seed.job and c by reference, so it may only be called once both have their ids.
  auto kva = [&](long long version, StatusType type, const std::string& status, double price,
                 std::vector<OptionGroup> groups, std::optional<std::string> reason = {}) {
    Kva k;
    k.jobId = seed.job.id;
    k.customerId = c.id;
    k.jobNumber = seed.job.number;
    k.kvaPrice = price;
    k.kvaDescription =
        "Display und Rahmen tauschen, Akku prüfen.\nDas Gerät wurde bereits geöffnet.";
    k.optionalPositions = std::move(groups);
    k.status = status;
    k.statusType = type;
    k.declineReason = std::move(reason);
    k.version = version;
    k.date = DateTime::now();
    return repos.kva->createKva(k);
  };
  kva(0, StatusType::kvaDeclinedReturn, "KVA abgelehnt", 249, {}, "Zu teuer");
  seed.accepted =
      kva(1, StatusType::kvaAccepted, "KVA angenommen", 189,
          {{{"Panzerglas", 19.9, 29.9, true}},
           {{"Hülle Silikon", 9.9, std::nullopt, false}, {"Hülle Leder", 24.9, 39.9, true}}});
  seed.asked =
      kva(2, StatusType::kvaAsked, asked.name, 179,
          {{{"Panzerglas", 19.9, 29.9, false}},
           {{"Hülle Silikon", 9.9, std::nullopt, false}, {"Hülle Leder", 24.9, 39.9, false}}});

  // n = 0 is dated today, with number kNextInvoice - 4, one position and 189; n = 1 is dated
  // yesterday, with number kNextInvoice - 3, a second blank position and 64.9.
  for (int n = 0; n < 2; ++n) {
    Invoice inv;
    inv.invoiceNumber = std::to_string(demo::kNextInvoice - 4 + n);
    inv.date = DateTime::now().addDays(-n);
    inv.customer = c;
    InvoicePosition p;
    p.name = "Smartphone   Acme Phone 12\nDisplay tauschen";
    inv.positions = {p};
    if (n == 1) inv.positions.push_back(InvoicePosition{});
    inv.sumBrutto = n == 0 ? 189 : 64.9;
    inv.jobIds = std::vector<std::string>{seed.job.id};
    shop.create(ids::invoices, inv.toEntity().toJson());
  }
  seeded = seed;
  return seed;
}

}  // namespace

void renderKvaDialogScreens(DemoShop& shop, const QSize& size,
                            const std::function<void(QWidget*, const QString&)>& save) {
  Store store;
  store.id = shop.storeId;
  demo::fillShop(store);
  const AddJobRepositories repos = kvaScreensRepositories(shop.owner);
  const KvaScreensSeed seed = seedKvaScreens(shop, repos);
  auto bloc = std::make_shared<AddJobBloc>(AddJobArgs{.job = seed.job, .store = store}, repos);
  bloc->add(LoadData{});
  // Both loading and initial count as busy: right after LoadData is added the bloc may still be in
  // its initial state, and a test for loading alone would end the wait too early.
  auto idle = [bloc] {
    const auto s = bloc->state().status;
    return s != AddJobStatus::loading && s != AddJobStatus::initial;
  };
  kvaScreensSettle(idle);

  QWidget host;
  host.resize(size);
  host.show();
  JobEditorContext context;
  context.bloc = bloc;
  context.store = store;
  // Null when no dialog is open, which each caller checks: a dialog that did not open costs its
  // picture, not the run.
  auto top = [] {
    auto open = CustomDialog::openDialogs();
    return open.isEmpty() ? nullptr : open.last();
  };
  auto shoot = [&](const QString& name) {
    kvaScreensSettle();
    if (CustomDialog* d = top()) save(d, name);
  };
  // Rejects stacked dialogs too, such as a question lying over the estimate that raised it.
  auto closeAll = [&] {
    for (CustomDialog* d : CustomDialog::openDialogs()) d->reject();
    kvaScreensSettle();
  };

  showKVADialog(&host, context, std::nullopt, {});
  shoot("kva-new");
  closeAll();

  showKVADialog(&host, context, seed.asked, {});
  shoot("kva-edit");
  // The lower half: the groups and the actions with the print buttons.
  if (CustomDialog* d = top()) {
    // The scroll range is known only after layout, so this has to follow the settling in shoot;
    // before it, maximum() could still be 0.
    if (auto* scroll = d->findChild<QScrollArea*>("kva.scroll"))
      scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
  }
  shoot("kva-edit-actions");
  if (CustomDialog* d = top()) {
    if (auto* price = d->findChild<QLineEdit*>("kva.groups.group1.option0.price")) {
      price->clear();
      // Typed key by key, since setText would pass by a validator and emit no textEdited. The two
      // commas in "12,5,0" leave no readable price.
      QTest::keyClicks(price, "12,5,0");
    }
    if (auto* saveButton = d->findChild<QPushButton*>("kva.save")) saveButton->click();
  }
  shoot("kva-invalid");
  // Escape on what was typed: the question before it is dropped.
  if (CustomDialog* d = top()) QTest::keyClick(d, Qt::Key_Escape);
  shoot("kva-discard");
  closeAll();

  showKVADialog(&host, context, seed.accepted, {});
  shoot("kva-answered");
  closeAll();

  showKVAStatusDialog(&host, context, {});
  shoot("kva-status");
  closeAll();

  // The dialog is given only the context, so the estimates have to be in the bloc before it opens.
  // The invoices below follow the same order.
  bloc->add(LoadKvaInfos{.showDialog = true});
  kvaScreensSettle(idle);
  showKVASelectionDialog(&host, context, {});
  shoot("kva-selection");
  closeAll();

  bloc->add(LoadInvoices{.showIMEI = true});
  kvaScreensSettle(idle);
  showInvoiceSelectionDialog(&host, context, {});
  shoot("invoice-selection");
  closeAll();

  bloc->close();
  kvaScreensSettle();
}

}  // namespace korvanto::screens
