// Speed of the job save and the job search on a shop of 100,000 jobs made by a seeded
// generator. The generated folder is cached in the build folder; delete it to
// generate again.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <random>

#include "core/store_context.h"
#include "functions/server_functions.h"
#include "packages/job_repository/appwrite_job_repository.h"
#include "packages/part_repository/entities/individual_part_entity.h"
#include "packages/part_repository/entities/part_entity.h"
#include "packages/storage_place_repository/appwrite_storage_place_repository.h"
#include "packages/storage_place_repository/entities/storage_place_entity.h"
#include "platform/backend/embedded/embedded_backend.h"

#include "../common/bench_size.h"
#include "../common/working_copy.h"

using namespace korvanto;

namespace {

// Measures job saves, updates and searches directly on the job repository, without a screen. The
// first benchmark to run calls shop(), which generates the seeded shop unless the cached folder is
// marked ready, then opens a working copy and signs in. Later benchmarks share that same Shop
// object and the jobs that earlier ones have saved. A save takes a free part unit from the shared
// list and needs the one storage place, so freePlace() has to run before each createJob().
const int kJobs = bench::benchJobs();
constexpr int kProducts = 100;
constexpr int kUnitsPerProduct = 40;  // free part units, one booked per created job
const std::string kFolder = bench::benchShopFolder(KORVANTO_BENCH_CACHE, "v4");
const char* kDb = "benchShop";
const char* kTeam = "benchTeam";

const char* firstNames[] = {"Anna",  "Ben",   "Clara", "David", "Emma",
                            "Felix", "Greta", "Hans",  "Ida",   "Jonas"};
const char* lastNames[] = {"Müller", "Schmidt", "Schneider", "Fischer",
                           "Weber",  "Meyer",   "Wagner",    "Becker"};
const char* makers[] = {"Apple",  "Samsung", "Huawei", "Xiaomi",
                        "Google", "OnePlus", "Sony",   "Motorola"};
// Maker and model are drawn independently, so a generated job can be a Sony "Pixel 6". A search
// for a maker and a search for a model therefore hit different sets of jobs.
const char* models[] = {"iPhone 12",     "iPhone 13 Pro", "Galaxy S21", "Galaxy A52", "P30 Lite",
                        "Redmi Note 10", "Pixel 6",       "Nord 2",     "Xperia 5",   "Moto G9"};
// The length is tied to the literal 5 in shop(), both in the loop that stores the statuses and in
// the draw for each job. A sixth name stays unused until both are raised; faultNames is tied to
// the literal 4 in the same way.
const char* statusNames[] = {"Angenommen", "In Reparatur", "Warten auf Teile", "Fertig",
                             "Abgeholt"};
const char* faultNames[] = {"Display gebrochen", "Akku schwach", "Ladebuchse defekt",
                            "Wasserschaden"};

// N is deduced from the array, so a list can grow without a change here, though that also changes
// which entry a draw selects. A draw of 23 on the ten first names gives index 3, "David".
template <std::size_t N>
std::string pick(std::mt19937& r, const char* const (&list)[N]) {
  return list[r() % N];
}

// Mutable state shared by the benchmarks of one process. The list of units shrinks by one with
// each job that keeps its part, so what one benchmark uses up is gone for the next.
struct Shop {
  std::shared_ptr<backend::EmbeddedBackend> client;
  std::string storeId;
  std::vector<Status> statuses;
  std::vector<Error> faults;
  std::string place;
  std::vector<std::string> units;  // free units, taken from the back
};

// The static runs its lambda on the first call only. The benchmarks call this before their timed
// loop, so neither generating nor opening the shop enters a figure.
Shop& shop() {
  static Shop s = [] {
    Shop out;
    // Only the existence of the marker is tested, not what the folder holds. A change to the
    // generator below has no effect on a folder that is already marked.
    const bool ready = QFile::exists(QString::fromStdString(kFolder + "/ready"));
    if (!ready) {
      // A folder without the marker may come from a run that stopped halfway, so it is removed and
      // built from the start.
      QDir(QString::fromStdString(kFolder)).removeRecursively();
      auto server = backend::EmbeddedBackend::open(kFolder, {false})->elevated();
      server->createTeam(kTeam, "Bench");
      server->addMembership(kTeam, server->createUser("bench@example.de", "benchmark1", "Bench"),
                            {"owner"});
      server->createDatabase(ids::globalDatabase, "global", "");
      server->createCollection(ids::globalDatabase, ids::stores, "stores", {"create(\"users\")"});
      server->createCollection(ids::globalDatabase, ids::imagesToDelete, "imagesToDelete",
                               {"create(\"users\")"});
      for (const char* bucket : ids::buckets)
        server->createBucket(bucket, bucket,
                             {"read(\"users\")", "create(\"users\")", "delete(\"users\")"});
      server->createDatabase(kDb, "Bench", kTeam);
      for (const char* c : ids::shopCollections) server->createCollection(kDb, c, c);
      const std::string team = std::string("team:") + kTeam;
      // The permissions name only the team, so the user added to it above reaches this document
      // through that membership. The job number stored is the first one after the generated jobs:
      // with 100,000 jobs these run from 100000 to 199999, and the store holds 200000.
      server->createDocument(
          ids::globalDatabase, ids::stores, "store1",
          Json{{"storeName", "Bench"},
               {"teamID", kTeam},
               {"storeSpecificDatabase", kDb},
               {"jobNumber", 100000 + kJobs}},
          std::vector<std::string>{"read(\"" + team + "\")", "update(\"" + team + "\")"});
      StoreContext::set(kDb, "store1");
      // The fixed seed repeats the same draws at each generation, which keeps figures from
      // separately generated folders comparable. An added, removed or reordered draw shifts all
      // values after it.
      std::mt19937 r(20241214);
      std::vector<std::string> statusIds;
      for (int i = 0; i < 5; ++i) {
        Status st;
        st.name = statusNames[i];
        st.index = i;
        statusIds.push_back(server->createDocument(kDb, ids::statuses, "unique()",
                                                   st.toEntity().toJson(), {})["$id"]);
      }
      std::vector<Error> faults;
      for (int i = 0; i < 4; ++i) {
        Error e;
        e.name = faultNames[i];
        e.index = i;
        // The fault is read back from the stored document instead of reusing e, so that it carries
        // the id the server assigned.
        faults.push_back(Error::fromEntity(ErrorEntity::fromJson(
            server->createDocument(kDb, ids::faults, "unique()", e.toEntity().toJson(), {}))));
      }
      // Setting the variable to any value, even an empty one, skips this call.
      if (!std::getenv("KORVANTO_BENCH_GLIBC_DEFAULTS")) bench::benchKeepFreedMemory();
      // Each pass stores one batch inside bulkLoad, and std::min cuts the last one short. Ten jobs
      // in batches of four would be stored as 0-3, 4-7 and 8-9.
      for (int from = 0; from < kJobs; from += bench::kBenchBatch)
        server->bulkLoad([&] {
          for (int i = from; i < std::min(kJobs, from + bench::kBenchBatch); ++i) {
            Job j;
            j.number = std::to_string(100000 + i);
            j.customer = pick(r, firstNames) + " " + pick(r, lastNames);
            // Drawn once and used for both id and name, so that the two describe the same status.
            const auto st = r() % 5;
            j.statusId = statusIds[st];
            j.statusName = statusNames[st];
            j.manufacturer = pick(r, makers);
            j.modell = pick(r, models);
            // A draw is at most 4,294,967,295, so the sum stays between 350000000000000 and
            // 350004294967295 and keeps its 15 digits.
            j.imei = std::to_string(350000000000000ULL + r());
            j.storage = "Fach " + std::to_string(r() % 300);
            // Two separate draws, so about one job in four lists the same fault twice.
            j.error = {faults[r() % 4], faults[r() % 4]};
            j.archived = r() % 4 == 0;
            j.historie = std::vector<JobHistorie>{};
            server->createDocument(kDb, ids::jobs, "unique()", j.toEntity().toJson(), {});
          }
        });
      StoragePlaceEntity place;
      place.name = "Fach 1";
      server->createDocument(kDb, ids::storagePlaces, "unique()", place.toJson(), {});
      for (int p = 0; p < kProducts; ++p) {
        PartEntity part;
        part.name = "Display " + std::to_string(p);
        // Has to agree with the number of unit documents the inner loop creates for this part.
        part.availableCount = kUnitsPerProduct;
        part.warnAt = 1;
        const std::string partId =
            server->createDocument(kDb, ids::parts, "unique()", part.toJson(), {})["$id"];
        for (int i = 0; i < kUnitsPerProduct; ++i) {
          IndividualPartEntity u;
          u.partInfoId = partId;
          server->createDocument(kDb, ids::individualParts, "unique()", u.toJson(), {});
        }
      }
      server.reset();
      // Written last, after the server handle is released, so that an interrupted generation
      // leaves no marker behind.
      QFile f(QString::fromStdString(kFolder + "/ready"));
      f.open(QIODevice::WriteOnly);
    }
    // From here on the work goes through a signed-in client on the copy, not through the elevated
    // handle that generated the data.
    out.client = backend::EmbeddedBackend::open(bench::workingCopy(kFolder), {false});
    out.client->createEmailPasswordSession("bench@example.de", "benchmark1");
    out.storeId = "store1";
    // Needed here as well, because a ready folder skips the generating branch and the call in it.
    StoreContext::set(kDb, out.storeId);
    for (const auto& d : out.client->listDocuments(kDb, ids::statuses, {}).documents)
      out.statuses.push_back(Status::fromEntity(StatusEntity::fromJson(d)));
    for (const auto& d : out.client->listDocuments(kDb, ids::faults, {}).documents)
      out.faults.push_back(Error::fromEntity(ErrorEntity::fromJson(d)));
    out.place = out.client->listDocuments(kDb, ids::storagePlaces, {}).documents.at(0)["$id"];
    // The limit equals the whole generated stock, 100 * 40 = 4,000, so a single call can return
    // all free units.
    for (const auto& d : out.client
                             ->listDocuments(kDb, ids::individualParts,
                                             {backend::Query::limit(kProducts * kUnitsPerProduct),
                                              backend::Query::equal("used", false)})
                             .documents)
      out.units.push_back(d["$id"]);
    // indexes are made on first use; that is not what the benchmarks measure
    AppwriteJobRepository(out.client).queryJobs("iphone fach", false);
    return out;
  }();
  StoreContext::set(kDb, s.storeId);
  return s;
}

Store benchStore() {
  Store store;
  store.useStoragePlaces = true;
  return store;
}

// A typical new job: two faults, a storage place and one part unit.
Job typicalJob(Shop& s) {
  Job j;
  j.customer = "Erika Muster";
  j.status = s.statuses.at(0);
  j.statusId = s.statuses.at(0).id;
  j.statusName = s.statuses.at(0).name;
  j.manufacturer = "Apple";
  j.modell = "iPhone 13 Pro";
  j.imei = "351234567890123";
  j.error = {s.faults.at(0), s.faults.at(1)};
  j.storagePlaceId = s.place;
  j.storage = "Fach 1";
  // Taking the unit out of the list keeps two jobs from booking the same one. With an empty list
  // the job simply has no part, so a caller that depends on one must check first.
  if (!s.units.empty()) {
    j.usedParts = {s.units.back()};
    s.units.pop_back();
  }
  // An empty history, not an unset one: UpdateJob dereferences the history of the job it gets back
  // from the save.
  j.historie = std::vector<JobHistorie>{};
  return j;
}

// A place holds one job: the place of the last created job is given back for the next.
void freePlace(Shop& s) {
  AppwriteStoragePlaceRepository(s.client).freeStoragePlace(s.place);
}

// Without the e-mails: their time is the mail server's.
std::unique_ptr<AppwriteJobRepository> repository(Shop& s) {
  auto repo = std::make_unique<AppwriteJobRepository>(s.client);
  // The generic lambdas accept any arguments, so they fit each sender without repeating its
  // signature.
  repo->mail.sendJobEmail = [](auto&&...) {};
  repo->mail.sendKVAEmail = [](auto&&...) {};
  repo->mail.sendStatusNotificationEmail = [](auto&&...) {};
  return repo;
}

Customer benchCustomer() {
  Customer c = Customer::empty();
  c.id = "kunde1";
  c.firstName = "Erika";
  c.lastName = "Muster";
  return c;
}

void CreateJob(benchmark::State& state) {
  auto& s = shop();
  auto repo = repository(s);
  const auto store = benchStore();
  const auto customer = benchCustomer();
  for (auto _ : state) {
    state.PauseTiming();
    // Without this check typicalJob() would return jobs without a part, and the figure would mix
    // two kinds of save. SkipWithError() does not leave the current round by itself, hence the
    // break.
    if (s.units.empty()) {
      state.SkipWithError("keine freien Teile mehr; den Ordner bench-shop löschen");
      break;
    }
    auto job = typicalJob(s);
    freePlace(s);
    state.ResumeTiming();
    benchmark::DoNotOptimize(repo->createJob(job, customer, Device{}, "Bench", store, {}));
  }
}
// The fixed count bounds the use of stock: one run takes 200 units, so 4,000 would last for 20
// runs.
BENCHMARK(CreateJob)->Unit(benchmark::kMillisecond)->Iterations(200);

// The same job without its part unit: how much of the save the bookings take.
void CreateJobWithoutPart(benchmark::State& state) {
  auto& s = shop();
  auto repo = repository(s);
  const auto store = benchStore();
  const auto customer = benchCustomer();
  for (auto _ : state) {
    state.PauseTiming();
    auto job = typicalJob(s);
    // typicalJob() has already taken the unit out, so it goes back for later benchmarks. This must
    // come before the clear(), which would leave front() nothing to return.
    if (!job.usedParts.empty()) s.units.push_back(job.usedParts.front());
    job.usedParts.clear();
    freePlace(s);
    state.ResumeTiming();
    benchmark::DoNotOptimize(repo->createJob(job, customer, Device{}, "Bench", store, {}));
  }
}
BENCHMARK(CreateJobWithoutPart)->Unit(benchmark::kMillisecond)->Iterations(100);

// Each round edits the result of the previous one, so the job passed as the old state is the one
// last saved. The library may call this function several times to settle on an iteration count,
// and each call creates a new job and uses up a unit.
void UpdateJob(benchmark::State& state) {
  auto& s = shop();
  auto repo = repository(s);
  const auto store = benchStore();
  const auto customer = benchCustomer();
  freePlace(s);
  Job current = repo->createJob(typicalJob(s), customer, Device{}, "Bench", store, {});
  int i = 0;
  for (auto _ : state) {
    auto edited = current;
    edited.notes = "Rückruf " + std::to_string(i++);
    edited.historie->insert(
        edited.historie->begin(),
        JobHistorie::empty().copyWith({.message = "Notiz " + std::to_string(i)}));
    // New entries go in at the front, so the cut drops the oldest: 13 entries become 12. The
    // std::min keeps resize() from padding a shorter history with empty entries.
    edited.historie->resize(
        std::min<std::size_t>(edited.historie->size(), 12));  // a job of some age
    // i was already raised above, so a job created with status 0 gets 1, 2, 0, 1 and so on. Two
    // rounds in a row never use the same status, which makes each save a status change.
    auto next = s.statuses.at(static_cast<std::size_t>(i) % 3);
    edited.status = next;
    edited.statusId = next.id;
    current =
        repo->updateJob(edited, "Bench", current, customer, store, std::nullopt, {}, std::nullopt);
  }
}
BENCHMARK(UpdateJob)->Unit(benchmark::kMillisecond);

const char* const kSearchTexts[] = {"samsung müller", "iphone fach", "galaxy schmidt",
                                    "\"redmi note\" weber"};

// All four texts in turn (the figure to compare), then each text alone.
void QueryJobsTwoWords(benchmark::State& state) {
  auto& s = shop();
  auto repo = repository(s);
  // -1 rotates through the texts, while 0 to 3 selects a single one. A further text needs the 4
  // below and the upper bound of DenseRange raised too.
  const auto only = state.range(0);
  std::size_t i = 0;
  long long found = 0;
  for (auto _ : state) {
    auto page =
        repo->queryJobs(kSearchTexts[only < 0 ? i++ % 4 : static_cast<std::size_t>(only)], false);
    found += page.total;
    benchmark::DoNotOptimize(page);
  }
  // The sum is divided by the iterations, giving matches per query. Four rounds with totals of 40,
  // 80, 120 and 160 are reported as 100.
  state.counters["matches"] =
      benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
}
BENCHMARK(QueryJobsTwoWords)->Unit(benchmark::kMillisecond)->DenseRange(-1, 3);

void QueryJobsPage(benchmark::State& state) {
  auto& s = shop();
  auto repo = repository(s);
  for (auto _ : state) benchmark::DoNotOptimize(repo->queryJobs("", false));
}
BENCHMARK(QueryJobsPage)->Unit(benchmark::kMillisecond);

}  // namespace

// The shop is not built here but by the first benchmark that runs, so merely listing the
// benchmarks generates nothing.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  registerServerFunctions();  // the save's commit is a server step
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
