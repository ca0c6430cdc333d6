// Speed of the job editor page: opening an existing job until its form is filled, on a
// shop of 1,000 jobs in a temporary folder.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <cstdlib>

#include "components/theme.h"
#include "core/store_context.h"
#include "features/jobs/screens/job_editor/add_job_screen.h"
#include "packages/condition_repository/appwrite_condition_repository.h"
#include "packages/customer_repository/appwrite_customer_repository.h"
#include "packages/device_repository/appwrite_device_repository.h"
#include "packages/error_repository/appwrite_error_repository.h"
#include "packages/invoice_repository/appwrite_invoice_repository.h"
#include "packages/job_repository/appwrite_job_repository.h"
#include "packages/kva_repository/appwrite_kva_repository.h"
#include "packages/loaner_repository/appwrite_loaner_repository.h"
#include "packages/part_repository/appwrite_part_repository.h"
#include "packages/process_repository/appwrite_process_repository.h"
#include "packages/repository_frame/repository_frame.h"
#include "packages/signature_repository/appwrite_signature_repository.h"
#include "packages/status_repository/appwrite_status_repository.h"
#include "packages/storage_place_repository/appwrite_storage_place_repository.h"
#include "packages/store_repository/appwrite_store_repository.h"
#include "platform/backend/embedded/embedded_backend.h"

using namespace korvanto;

namespace {

const char* kEditorDb = "editorShop";
const char* kEditorTeam = "editorTeam";

struct EditorShop {
  QTemporaryDir folder;
  std::shared_ptr<backend::EmbeddedBackend> client;
  std::string jobId;
  MyUser user;
};

EditorShop& editorShop() {
  static EditorShop s = [] {
    EditorShop out;
    const std::string path = out.folder.path().toStdString();
    auto server = backend::EmbeddedBackend::open(path, {false})->elevated();
    server->createTeam(kEditorTeam, "Bench");
    server->addMembership(kEditorTeam,
                          server->createUser("editor@example.de", "benchmark1", "Bench"),
                          {"owner", "admin"});
    server->createDatabase(kEditorDb, "Bench", kEditorTeam);
    for (const char* c : ids::shopCollections) server->createCollection(kEditorDb, c, c);
    StoreContext::set(kEditorDb, "store1");
    auto create = [&](const char* collection, const Json& data) {
      return server->createDocument(kEditorDb, collection, "unique()", data, {})
          .at("$id")
          .get<std::string>();
    };
    Status st;
    st.name = "Angenommen";
    std::string statusId = create(ids::statuses, st.toEntity().toJson());
    Process p;
    p.name = "Reparatur";
    p.main = true;
    const std::string processId = create(ids::processes, p.toEntity().toJson());
    Device d;
    d.group = "Smartphone";
    d.manufacturer = "Apple";
    d.modell = "iPhone 13";
    const std::string deviceId = create(ids::devices, d.toEntity().toJson());
    Customer c = Customer::empty();
    c.number = "10001";
    c.firstName = "Erika";
    c.lastName = "Muster";
    const std::string customerId = create(ids::customers, c.toEntity().toJson());
    Error e;
    e.name = "Display gebrochen";
    e.id = create(ids::faults, e.toEntity().toJson());
    for (int i = 0; i < 1000; ++i) {
      Job j;
      j.number = std::to_string(20000 + i);
      j.statusId = statusId;
      j.statusName = st.name;
      j.deviceID = deviceId;
      j.group = d.group;
      j.manufacturer = d.manufacturer;
      j.modell = d.modell;
      j.customerId = customerId;
      j.process = processId;
      j.imei = std::to_string(351234567000000LL + i);
      j.notes = "Kunde wartet";
      j.error = {e};
      std::vector<JobHistorie> h;
      for (int k = 0; k < 5; ++k)
        h.push_back(JobHistorie::empty().copyWith({.message = "Eintrag " + std::to_string(k)}));
      j.historie = h;
      out.jobId = create(ids::jobs, j.toEntity().toJson());
    }
    server.reset();
    out.client = backend::EmbeddedBackend::open(path, {false});
    out.client->createEmailPasswordSession("editor@example.de", "benchmark1");
    out.user.id = out.client->getAccount().at("$id").get<std::string>();
    out.user.lastName = "Muster";
    out.user.admin = true;
    return out;
  }();
  StoreContext::set(kEditorDb, "store1");
  return s;
}

AddJobRepositories editorRepositories(const std::shared_ptr<backend::EmbeddedBackend>& c) {
  auto jobs = std::make_shared<AppwriteJobRepository>(c);
  jobs->mail = {};  // the mail server's time is not the editor's
  return {.job = jobs,
          .customer = std::make_shared<AppwriteCustomerRepository>(c),
          .status = std::make_shared<AppwriteStatusRepository>(c),
          .storagePlace = std::make_shared<AppwriteStoragePlaceRepository>(c),
          .device = std::make_shared<AppwriteDeviceRepository>(c),
          .condition = std::make_shared<AppwriteConditionRepository>(c),
          .error = std::make_shared<AppwriteErrorRepository>(c),
          .loaner = std::make_shared<AppwriteLoanerRepository>(c),
          .process = std::make_shared<AppwriteProcessRepository>(c),
          .signature = std::make_shared<AppwriteSignatureRepository>(c),
          .part = std::make_shared<AppwritePartRepository>(c),
          .kva = std::make_shared<AppwriteKvaRepository>(c),
          .invoice = std::make_shared<AppwriteInvoiceRepository>(c),
          .store = std::make_shared<AppwriteStoreRepository>(c)};
}

struct EditorPage {
  std::shared_ptr<AddJobBloc> bloc;
  AddJobScreen* screen = nullptr;
};

// The page as routeToJob opens it, with the first load sent.
EditorPage openEditor(EditorShop& s) {
  Store store;
  store.id = "store1";
  EditorPage p;
  p.bloc = std::make_shared<AddJobBloc>(
      AddJobArgs{.user = s.user, .jobId = s.jobId, .store = store}, editorRepositories(s.client));
  p.screen = new AddJobScreen({.bloc = p.bloc, .store = store, .user = s.user}, true);
  p.bloc->add(LoadData{});
  return p;
}

bool editorFilled(const EditorPage& p) {
  const AddJobState& shown = p.screen->shownState();
  return shown.job && shown.status != AddJobStatus::loading;
}

void closeEditor(EditorPage& p) {
  delete p.screen;
  p.bloc->close();
  p.bloc->waitUntilIdle();
}

void OpenExistingJob(benchmark::State& state) {
  auto& s = editorShop();
  for (auto _ : state) {
    EditorPage p = openEditor(s);
    while (!editorFilled(p)) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    state.PauseTiming();
    closeEditor(p);
    state.ResumeTiming();
  }
}
BENCHMARK(OpenExistingJob)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  applyTheme(app, Theme::make(ThemeMode::light));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
