// What the network protocol costs: the same reads and writes on the same shop, once on
// the embedded backend and once through the remote client and the loopback server that
// serves that very folder. The difference is what HTTP, JSON and the server's
// translation add before any LAN; a LAN adds its round trip per call on top.
// The generated shop (100,000 jobs) is cached in the build folder.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <random>

#include "packages/repository_frame/generate_filters.h"
#include "packages/repository_frame/repository_frame.h"
#include "platform/backend/embedded/embedded_backend.h"
#include "platform/backend/remote/appwrite_test_server.h"
#include "platform/backend/remote/remote_backend.h"

#include "../common/bench_size.h"
#include "../common/working_copy.h"
#include "bench_shop_words.h"

using namespace korvanto;
namespace Q = backend::Query;
using namespace korvanto::bench_shop;

namespace {

const int kJobs = bench::benchJobs();
const char* kDb = "benchShop";
const char* kEmail = "bench@example.de";
const char* kPassword = "benchmark1";
const std::string kFolder = bench::benchShopFolder(KORVANTO_BENCH_CACHE, "remote-v2");

Json remoteJob(std::mt19937& r, int i) {
  return Json{
      {"jobNumber", 120000 + i},
      {"jobNumber_text", std::to_string(120000 + i)},
      {"customerName", pick(r, firstNames) + " " + pick(r, lastNames)},
      {"customerPhone", "0176" + std::to_string(1000000 + r() % 9000000)},
      {"customerEmail", "kunde" + std::to_string(r() % 30000) + "@example.de"},
      {"imei", std::to_string(350000000000000ULL +
                              (static_cast<unsigned long long>(r()) * 7919ULL) % 99999999999ULL)},
      {"manufacturer", pick(r, makers)},
      {"model", pick(r, models)},
      {"status", pick(r, statuses)},
      {"errorText", pick(r, faults)},
      {"notes", "Kunde wünscht Rückruf, " + pick(r, cities)},
      {"price", static_cast<double>(r() % 40000) / 100.0},
      {"archived", r() % 4 == 0},
      {"createdDate", date(r)},
      {"dueDate", date(r)},
      {"storeID", "store1"}};
}

// The shop, the loopback server over the same folder, and one signed-in client of
// each kind.
struct RemoteBenchShop {
  std::shared_ptr<backend::EmbeddedBackend> embedded;
  std::unique_ptr<test::AppwriteTestServer> server;
  std::shared_ptr<backend::RemoteBackendClient> remote;
};

RemoteBenchShop* g_remoteShop = nullptr;  // once made

RemoteBenchShop& remoteShop() {
  static RemoteBenchShop shop = [] {
    if (!QFile::exists(QString::fromStdString(kFolder + "/ready"))) {
      QDir(QString::fromStdString(kFolder)).removeRecursively();
      auto admin = backend::EmbeddedBackend::open(kFolder, {false})->elevated();
      admin->createTeam("benchTeam", "Bench");
      admin->addMembership("benchTeam", admin->createUser(kEmail, kPassword, "Bench"), {"admin"});
      admin->createDatabase(kDb, "Bench", "benchTeam");
      admin->createCollection(kDb, ids::jobs, "jobs");
      std::mt19937 r(20241214);
      if (!std::getenv("KORVANTO_BENCH_GLIBC_DEFAULTS")) bench::benchKeepFreedMemory();
      for (int from = 0; from < kJobs; from += bench::kBenchBatch)
        admin->bulkLoad([&] {
          for (int i = from; i < std::min(kJobs, from + bench::kBenchBatch); ++i)
            admin->createDocument(kDb, ids::jobs, "unique()", remoteJob(r, i), std::nullopt);
        });
      admin.reset();
      QFile f(QString::fromStdString(kFolder + "/ready"));
      f.open(QIODevice::WriteOnly);
    }
    RemoteBenchShop s;
    const std::string folder = bench::workingCopy(kFolder);
    s.embedded = backend::EmbeddedBackend::open(folder, {false});
    s.embedded->createEmailPasswordSession(kEmail, kPassword);
    s.server = std::make_unique<test::AppwriteTestServer>(folder);
    backend::RemoteBackendClient::Options o;
    o.endpoint = s.server->endpoint();
    o.projectId = test::AppwriteTestServer::kProject;
    s.remote = backend::RemoteBackendClient::open(o);
    s.remote->createEmailPasswordSession(kEmail, kPassword);
    // Indexes are made on first use, once per collection and attribute: not measured.
    s.embedded->listDocuments(kDb, ids::jobs, {Q::limit(1), Q::orderDesc("jobNumber")});
    return s;
  }();
  g_remoteShop = &shop;
  return shop;
}

enum class Over { embedded, remote };

backend::BackendClient& clientOver(Over over) {
  auto& s = remoteShop();
  if (over == Over::embedded) return *s.embedded;
  return *s.remote;
}

// The server keeps every exchange for tests; a long run must not pile them up.
void forgetExchanges(long long iteration) {
  if ((iteration & 255) == 255) remoteShop().server->clearExchanges();
}

std::vector<std::string> remoteSomeJobIds() {
  auto list = remoteShop().embedded->listDocuments(
      kDb, ids::jobs, {Q::limit(1000), Q::offset(40000), Q::select({"jobNumber"})});
  std::vector<std::string> out;
  for (const auto& d : list.documents) out.push_back(d["$id"]);
  return out;
}

void GetById(benchmark::State& state, Over over) {
  auto& c = clientOver(over);
  const auto ids = remoteSomeJobIds();
  long long i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(c.getDocument(kDb, ids::jobs, ids[i % ids.size()], {}));
    forgetExchanges(i++);
  }
}
BENCHMARK_CAPTURE(GetById, embedded, Over::embedded)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GetById, remote, Over::remote)->Unit(benchmark::kMillisecond);

// A page of 25 of the job list: open jobs of one branch, newest first, with the total.
void PageOf25(benchmark::State& state, Over over) {
  auto& c = clientOver(over);
  long long i = 0;
  for (auto _ : state) {
    auto page = c.listDocuments(
        kDb, ids::jobs,
        {Q::limit(25), Q::offset((i % 20) * 25), Q::orderDesc("jobNumber"),
         Q::or_({Q::equal("archived", false), Q::isNull("archived")}),
         Q::or_({Q::equal("storeID", "store1"), Q::equal("storeID", ""), Q::isNull("storeID")})});
    benchmark::DoNotOptimize(page);
    forgetExchanges(i++);
  }
}
BENCHMARK_CAPTURE(PageOf25, embedded, Over::embedded)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PageOf25, remote, Over::remote)->Unit(benchmark::kMillisecond);

void TwoWordSearch(benchmark::State& state, Over over) {
  auto& c = clientOver(over);
  const char* texts[] = {"samsung müller", "display berlin", "apple fertig", "\"galaxy s21\" akku"};
  long long i = 0;
  for (auto _ : state) {
    auto queries = frame::searchQueries(25, 0, {Q::orderDesc("jobNumber")},
                                        generateFilters(kSearchAttributes, texts[i % 4]));
    benchmark::DoNotOptimize(c.listDocuments(kDb, ids::jobs, queries));
    forgetExchanges(i++);
  }
}
BENCHMARK_CAPTURE(TwoWordSearch, embedded, Over::embedded)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TwoWordSearch, remote, Over::remote)->Unit(benchmark::kMillisecond);

// A write goes out on a connection of its own (see the transport): counted here.
void CreateJob(benchmark::State& state, Over over) {
  auto& c = clientOver(over);
  std::mt19937 r(7);
  std::vector<std::string> created;
  long long i = 0;
  for (auto _ : state) {
    created.push_back(
        c.createDocument(kDb, ids::jobs, "unique()", remoteJob(r, kJobs + 1), std::nullopt)["$id"]);
    forgetExchanges(i++);
  }
  // keep the shop as generated for the next benchmark
  for (const auto& id : created) remoteShop().embedded->deleteDocument(kDb, ids::jobs, id);
}
BENCHMARK_CAPTURE(CreateJob, embedded, Over::embedded)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CreateJob, remote, Over::remote)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The server's connections end before the clients and Qt go.
  if (g_remoteShop) {
    g_remoteShop->remote.reset();
    g_remoteShop->server.reset();
    g_remoteShop->embedded.reset();
  }
  return 0;
}
