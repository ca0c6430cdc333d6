// Speed of the job editor page on the shop of 100,000 jobs: opening an existing job until
// its form is filled, and a save from the click to the saved state.
#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <cstdlib>

#include "components/text_field.h"
#include "components/theme.h"
#include "core/store_context.h"
#include "features/jobs/blocs/job_add_bloc/add_job_repositories.h"
#include "features/jobs/screens/job_editor/add_job_screen.h"
#include "functions/server_functions.h"
#include "packages/job_repository/appwrite_job_repository.h"
#include "packages/repository_frame/repository_frame.h"
#include "platform/backend/embedded/embedded_backend.h"

#include "../common/full_shop.h"
#include "../common/working_copy.h"

using namespace korvanto;

namespace {

// Drives the job editor screen and its bloc against the embedded backend, normally without a
// display. editorShop() adds one complete job to a working copy, once per process, and
// openEditor() builds a page for that job and sends the load. The benchmarks then run the Qt event
// loop until the screen or the bloc reports the awaited state. Each opened page has to end in
// closeEditor(), which frees the screen. Both benchmarks use the same job, so a save changes what
// a later opening loads.
struct EditorShop {
  std::shared_ptr<backend::EmbeddedBackend> client;
  std::string jobId;
  MyUser user;
  Store store;
};

// The 100,000-job shop with one job that has everything a save checks: customer, status,
// device, handling type, faults and history.
EditorShop& editorShop() {
  static EditorShop s = [] {
    EditorShop out;
    const std::string path = bench::workingCopy(bench::fullShop(KORVANTO_BENCH_CACHE));
    auto server = backend::EmbeddedBackend::open(path, {false})->elevated();
    const Json storeDoc = *provisioning::existingShop(*server);
    const std::string db = storeDoc.value("storeSpecificDatabase", "");
    out.store.id = storeDoc.value("$id", "");
    StoreContext::set(db, out.store.id);
    // Stores a document and returns the id the server gave it, which the job below needs for its
    // references to the handling type and the device.
    auto create = [&](const char* collection, const Json& data) {
      return server->createDocument(db, collection, "unique()", data, {})
          .at("$id")
          .get<std::string>();
    };
    // front() requires a non-empty list, so the full shop must contain at least one status, one
    // customer and one fault.
    const Json status = server->listDocuments(db, ids::statuses, {}).documents.front();
    const Json customer = server->listDocuments(db, ids::customers, {}).documents.front();
    const Json fault = server->listDocuments(db, ids::faults, {}).documents.front();
    Process p;
    p.name = "Reparatur";
    p.main = true;
    const std::string processId = create(ids::processes, p.toEntity().toJson());
    Device d;
    d.group = "Smartphone";
    d.manufacturer = "Apple";
    d.modell = "iPhone 13";
    const std::string deviceId = create(ids::devices, d.toEntity().toJson());
    Job j;
    j.number = "999999";
    j.statusId = status.value("$id", "");
    j.statusName = status.value("name", "");
    j.deviceID = deviceId;
    j.group = d.group;
    j.manufacturer = d.manufacturer;
    j.modell = d.modell;
    j.customerId = customer.value("$id", "");
    j.process = processId;
    j.imei = "351234567000000";
    j.notes = "Kunde wartet";
    j.error = {Error::fromEntity(ErrorEntity::fromJson(fault))};
    std::vector<JobHistorie> h;
    for (int k = 0; k < 5; ++k)
      h.push_back(JobHistorie::empty().copyWith({.message = "Eintrag " + std::to_string(k)}));
    j.historie = h;
    out.jobId = create(ids::jobs, j.toEntity().toJson());
    // The elevated handle is only for adding the test job. It is released before the same path is
    // opened again for the signed-in client that the benchmarks use.
    server.reset();
    out.client = backend::EmbeddedBackend::open(path, {false});
    out.client->createEmailPasswordSession(bench::kFullShopEmail, bench::kFullShopPassword);
    // Taken from the session's account, so that the editor acts as the same user the backend has
    // signed in.
    out.user.id = out.client->getAccount().at("$id").get<std::string>();
    out.user.lastName = "Inhaber";
    out.user.admin = true;
    return out;
  }();
  return s;
}

// Only the job repository is supplied here, because its mail setting must differ;
// makeAddJobRepositories() provides the others.
AddJobRepositories editorRepositories(const std::shared_ptr<backend::EmbeddedBackend>& c) {
  auto jobs = std::make_shared<AppwriteJobRepository>(c);
  jobs->mail = {};  // the mail server's time is not the editor's
  return makeAddJobRepositories(c, {.job = jobs});
}

// The screen is a plain pointer that the struct does not delete, and a copy of the struct refers
// to the same screen.
struct EditorPage {
  std::shared_ptr<AddJobBloc> bloc;
  AddJobScreen* screen = nullptr;
};

// The page as routeToJob opens it, with the first load sent.
EditorPage openEditor(EditorShop& s) {
  EditorPage p;
  p.bloc = std::make_shared<AddJobBloc>(
      AddJobArgs{.user = s.user, .jobId = s.jobId, .store = s.store}, editorRepositories(s.client));
  // The screen exists before the load is sent, so it is there for the states the load produces.
  p.screen = new AddJobScreen({.bloc = p.bloc, .store = s.store, .user = s.user}, true);
  p.bloc->add(LoadData{});
  return p;
}

// Asks the screen for its state, not the bloc, so the time includes delivery to the page. The job
// test rules out a page that has nothing loaded yet, and the status test one that is still
// loading.
bool editorFilled(const EditorPage& p) {
  const AddJobState& shown = p.screen->shownState();
  return shown.job && shown.status != AddJobStatus::loading;
}

// The screen goes first, so no late state can reach it while the bloc shuts down. Waiting for idle
// keeps leftover work out of the next timed round. Afterwards p.screen dangles, so the page must
// not be used again.
void closeEditor(EditorPage& p) {
  delete p.screen;
  p.bloc->close();
  p.bloc->waitUntilIdle();
}

// The page is neither sized nor shown here, so the figure covers building it, loading the job and
// passing the state to the screen, but not painting. Closing is left out of the time.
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

// "Auftrag speichern" on an opened job with a changed note, until the editor reports the
// job saved (no e-mail).
void SaveExistingJob(benchmark::State& state) {
  auto& s = editorShop();
  EditorPage p = openEditor(s);
  p.screen->resize(1280, 800);
  p.screen->show();
  while (!editorFilled(p)) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  int saves = 0;
  // Counts saves instead of looking at the current status, which could still be "saved" from the
  // round before. The lambda refers to a local variable, which outlives the screen because
  // closeEditor() runs before the function returns.
  p.bloc->listenOn(p.screen, [&saves](const AddJobState& st) {
    if (st.status == AddJobStatus::saved) ++saves;
  });
  auto* save = p.screen->findChild<QAbstractButton*>(QStringLiteral("job.save"));
  auto* notes = p.screen->findChild<CustomTextField*>(QStringLiteral("job.notizenField"));
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The running number makes the note differ from the stored one in each round. A repeated run
    // starts at 1 again, but the last of 30 saves left "Kunde wartet 30", so its first round is a
    // change too.
    if (notes) notes->setText(QStringLiteral("Kunde wartet %1").arg(++round));
    // Read before the click, so that a save finishing within click() itself is counted as well.
    const int before = saves;
    state.ResumeTiming();
    // click() does nothing on a disabled button; such a round ends at the ten-second limit below
    // and is reported as an error.
    save->click();
    QElapsedTimer limit;
    limit.start();
    while (saves == before && limit.elapsed() < 10000)
      QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    if (saves == before) {
      state.SkipWithError("nicht gespeichert");
      // Leaves only the loop, so the page is still closed properly.
      break;
    }
  }
  closeEditor(p);
}
BENCHMARK(SaveExistingJob)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace

int main(int argc, char** argv) {
  // Must come before QApplication, which chooses its platform plugin when constructed. The 0 keeps
  // a value already set in the environment, so the page can also be watched on a real display.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  applyTheme(app, Theme::make(ThemeMode::light));
  // Job saves take their claims through the server's serial steps.
  registerServerFunctions();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
