// Speed of the embedded backend on a shop of realistic size: 100,000 jobs and 30,000
// customers from a seeded generator (KORVANTO_BENCH_JOBS sets another size). The
// generated folder is cached per size in the build folder; delete it to generate again.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "packages/repository_frame/generate_filters.h"
#include "packages/repository_frame/repository_frame.h"
#include "platform/backend/embedded/embedded_backend.h"

#include "../common/bench_size.h"
#include "../common/working_copy.h"
#include "bench_shop_words.h"

using namespace korvanto;
namespace Q = backend::Query;
using namespace korvanto::bench_shop;

namespace {

const int kJobs = bench::benchJobs();
const int kCustomers = bench::benchCustomers();
const char* kDb = "benchShop";
const std::string kFolder = bench::benchShopFolder(KORVANTO_BENCH_CACHE, "v5");

Json job(std::mt19937& r, int i) {
  std::string customer = pick(r, firstNames) + " " + pick(r, lastNames);
  return Json{
      {"jobNumber", 120000 + i},
      {"jobNumber_text", std::to_string(120000 + i)},
      {"customerName", customer},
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

Json customer(std::mt19937& r, int i) {
  return Json{{"customerNumber", 23000 + i},
              {"firstName", pick(r, firstNames)},
              {"lastName", pick(r, lastNames)},
              {"email", "kunde" + std::to_string(i) + "@example.de"},
              {"phone", "0176" + std::to_string(1000000 + r() % 9000000)},
              {"street", "Hauptstraße " + std::to_string(1 + r() % 200)},
              {"city", pick(r, cities)},
              {"plz", std::to_string(10000 + r() % 89999)},
              {"storeID", "store1"}};
}

// The attributes of what the generator writes, so that the shop is checked like every
// provisioned one (strict mode).
std::vector<backend::Attribute> describedAttributes(const Json& document) {
  std::vector<backend::Attribute> out;
  for (auto it = document.begin(); it != document.end(); ++it) {
    backend::Attribute a{it.key()};
    if (it.value().is_boolean())
      a.type = backend::AttributeType::boolean;
    else if (it.value().is_number_integer())
      a.type = backend::AttributeType::integer;
    else if (it.value().is_number())
      a.type = backend::AttributeType::floating;
    else
      a.size = 10'000;
    out.push_back(a);
  }
  return out;
}

std::shared_ptr<backend::EmbeddedBackend> shop() {
  static std::shared_ptr<backend::EmbeddedBackend> client = [] {
    bool ready = QFile::exists(QString::fromStdString(kFolder + "/ready"));
    if (!ready) {
      QDir(QString::fromStdString(kFolder)).removeRecursively();
      auto server = backend::EmbeddedBackend::open(kFolder, {false})->elevated();
      server->createTeam("benchTeam", "Bench");
      server->addMembership(
          "benchTeam", server->createUser("bench@example.de", "benchmark1", "Bench"), {"admin"});
      server->createDatabase(kDb, "Bench", "benchTeam");
      server->createCollection(kDb, ids::jobs, "jobs");
      server->createCollection(kDb, ids::customers, "customers");
      std::mt19937 r(20241214);
      if (!std::getenv("KORVANTO_BENCH_GLIBC_DEFAULTS")) bench::benchKeepFreedMemory();
      const auto started = std::chrono::steady_clock::now();
      for (int from = 0; from < kJobs; from += bench::kBenchBatch)
        server->bulkLoad([&] {
          for (int i = from; i < std::min(kJobs, from + bench::kBenchBatch); ++i)
            server->createDocument(kDb, ids::jobs, "unique()", job(r, i), std::nullopt);
        });
      for (int from = 0; from < kCustomers; from += bench::kBenchBatch)
        server->bulkLoad([&] {
          for (int i = from; i < std::min(kCustomers, from + bench::kBenchBatch); ++i)
            server->createDocument(kDb, ids::customers, "unique()", customer(r, i), std::nullopt);
        });
      server.reset();
      std::fprintf(
          stderr, "shop generated in %.0f s\n",
          std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
      QFile f(QString::fromStdString(kFolder + "/ready"));
      f.open(QIODevice::WriteOnly);
    }
    {
      // a shop made by an older version gets its text index per collection here, once
      const auto start = std::chrono::steady_clock::now();
      long long moved = 0;
      backend::EmbeddedBackend::setSearchMigrationProgress(
          [&](long long done, long long) { moved = done; });
      backend::EmbeddedBackend::open(kFolder, {false}).reset();
      backend::EmbeddedBackend::setSearchMigrationProgress({});
      if (moved > 0)
        std::fprintf(
            stderr, "text index moved: %lld texts in %.1f s\n", moved,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    {
      // the ranks and totals of the lists' orders and filters, as provisioning makes them
      // and as a newer version's first start makes them for an older shop: once per shop
      auto server = backend::EmbeddedBackend::open(kFolder, {false})->elevated();
      const std::vector<backend::KeptList> lists{
          {"jobNumber", {{"archived", "storeID"}, {"archived", "status"}}}};
      if (const long long toRead = server->keptTotalsToMake(kDb, ids::jobs, lists)) {
        // the attributes' indexes first (an older shop has them from its own start)
        auto start = std::chrono::steady_clock::now();
        server->prepareIndexes(kDb, ids::jobs, {"jobNumber", "archived", "storeID", "status"});
        std::fprintf(
            stderr, "indexes of the order and filters made: %.1f s\n",
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        start = std::chrono::steady_clock::now();
        server->prepareKeptTotals(kDb, ids::jobs, lists);
        std::fprintf(
            stderr, "ranks and totals prepared (once per shop): %.1f s, %lld documents read\n",
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            toRead);
      }
    }
    auto c = backend::EmbeddedBackend::open(bench::workingCopy(kFolder), {false});
    {
      std::mt19937 r(1);
      auto admin = c->elevated();
      admin->setCollectionAttributes(kDb, ids::jobs, describedAttributes(job(r, 0)));
      admin->setCollectionAttributes(kDb, ids::customers, describedAttributes(customer(r, 0)));
      // KORVANTO_BENCH_NOT_STRICT=1: the same runs without the check, for comparison
      admin->setStrictSchema(!std::getenv("KORVANTO_BENCH_NOT_STRICT"));
    }
    c->createEmailPasswordSession("bench@example.de", "benchmark1");
    // indexes are made on first use, once per collection and attribute; not measured here
    c->listDocuments(kDb, ids::jobs, {Q::limit(1), Q::orderDesc("jobNumber")});
    c->listDocuments(kDb, ids::jobs,
                     {Q::limit(1), Q::or_({Q::equal("archived", false), Q::isNull("archived")}),
                      Q::or_({Q::equal("storeID", "store1"), Q::isNull("storeID")})});
    c->listDocuments(kDb, ids::customers, {Q::limit(1), Q::orderAsc("customerNumber")});
    {
      // the first page far from both ends and the first count of the open jobs of one
      // status read the prepared ranks and totals: nothing is made in the middle of a screen
      auto ms = [](std::chrono::steady_clock::time_point since) {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since)
            .count();
      };
      const auto start = std::chrono::steady_clock::now();
      c->listDocuments(kDb, ids::jobs,
                       {Q::limit(1), Q::offset(kJobs / 3), Q::orderDesc("jobNumber"),
                        Q::or_({Q::equal("archived", false), Q::isNull("archived")})});
      const double farPage = ms(start);
      const auto counted = std::chrono::steady_clock::now();
      c->listDocuments(kDb, ids::jobs,
                       {Q::limit(1), Q::orderDesc("jobNumber"),
                        Q::or_({Q::equal("archived", false), Q::isNull("archived")}),
                        Q::equal("status", statuses[0])});
      std::fprintf(stderr, "first far page %.1f ms, first count per status %.1f ms (prepared)\n",
                   farPage, ms(counted));
    }
    return c;
  }();
  return client;
}

std::vector<std::string> someJobIds() {
  auto list = shop()->listDocuments(kDb, ids::jobs,
                                    {Q::limit(1000), Q::offset(40000), Q::select({"jobNumber"})});
  std::vector<std::string> out;
  for (const auto& d : list.documents) out.push_back(d["$id"]);
  return out;
}

void GetById(benchmark::State& state) {
  auto c = shop();
  auto ids = someJobIds();
  size_t i = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(c->getDocument(kDb, ids::jobs, ids[i++ % ids.size()], {}));
}
BENCHMARK(GetById)->Unit(benchmark::kMillisecond);

void PageOrderedByNumber(benchmark::State& state) {
  auto c = shop();
  long long offset = 0;
  for (auto _ : state) {
    auto page = c->listDocuments(kDb, ids::jobs,
                                 {Q::limit(25), Q::offset(offset), Q::orderDesc("jobNumber")});
    benchmark::DoNotOptimize(page);
    offset = (offset + 25) % 500;
  }
}
BENCHMARK(PageOrderedByNumber)->Unit(benchmark::kMillisecond);

// The job list's default page: open jobs of one store, newest first, with the exact total.
void PageOfOpenJobs(benchmark::State& state) {
  auto c = shop();
  long long offset = 0;
  for (auto _ : state) {
    auto page = c->listDocuments(kDb, ids::jobs,
                                 {Q::limit(25), Q::offset(offset), Q::orderDesc("jobNumber"),
                                  Q::equal("archived", false), Q::equal("storeID", "store1")});
    benchmark::DoNotOptimize(page);
    offset = (offset + 25) % 500;
  }
}
BENCHMARK(PageOfOpenJobs)->Unit(benchmark::kMillisecond);

// The same page as the job list asks for it: a missing flag or branch counts as open and as every
// branch's.
void PageOfOpenJobsOrNull(benchmark::State& state) {
  auto c = shop();
  long long offset = 0;
  for (auto _ : state) {
    auto page = c->listDocuments(
        kDb, ids::jobs,
        {Q::limit(25), Q::offset(offset), Q::orderDesc("jobNumber"),
         Q::or_({Q::equal("archived", false), Q::isNull("archived")}),
         Q::or_({Q::equal("storeID", "store1"), Q::equal("storeID", ""), Q::isNull("storeID")})});
    benchmark::DoNotOptimize(page);
    offset = (offset + 25) % 500;
  }
}
BENCHMARK(PageOfOpenJobsOrNull)->Unit(benchmark::kMillisecond);

// The same page right after a write, when no total is kept yet.
void PageOfOpenJobsAfterWrite(benchmark::State& state) {
  auto c = shop();
  auto id = someJobIds().front();
  for (auto _ : state) {
    c->updateDocument(kDb, ids::jobs, id, {{"notes", "Rückruf"}}, std::nullopt);
    auto page = c->listDocuments(kDb, ids::jobs,
                                 {Q::limit(25), Q::orderDesc("jobNumber"),
                                  Q::or_({Q::equal("archived", false), Q::isNull("archived")})});
    benchmark::DoNotOptimize(page);
  }
}
BENCHMARK(PageOfOpenJobsAfterWrite)->Unit(benchmark::kMillisecond);

// The total of the open jobs of one status right after a write (two narrowing filters).
void CountOfOpenJobsOfAStatusAfterWrite(benchmark::State& state) {
  auto c = shop();
  auto id = someJobIds().front();
  size_t i = 0;
  for (auto _ : state) {
    c->updateDocument(kDb, ids::jobs, id, {{"status", statuses[i++ % 6]}}, std::nullopt);
    auto page = c->listDocuments(kDb, ids::jobs,
                                 {Q::limit(25), Q::orderDesc("jobNumber"),
                                  Q::or_({Q::equal("archived", false), Q::isNull("archived")}),
                                  Q::equal("status", statuses[1])});
    benchmark::DoNotOptimize(page);
  }
}
BENCHMARK(CountOfOpenJobsOfAStatusAfterWrite)->Unit(benchmark::kMillisecond);

// A deep page of the open jobs as the list's page jumps ask for it: the last page, and the
// middle one (the farthest from either end).
void DeepPageOfOpenJobs(benchmark::State& state) {
  auto c = shop();
  const std::vector<std::string> open{Q::orderDesc("jobNumber"),
                                      Q::or_({Q::equal("archived", false), Q::isNull("archived")})};
  std::vector<std::string> first{Q::limit(1)};
  first.insert(first.end(), open.begin(), open.end());
  const long long total = c->listDocuments(kDb, ids::jobs, first).total;
  const long long offset = state.range(0) == 0 ? total - 25 : total / 2;
  for (auto _ : state) {
    std::vector<std::string> q{Q::limit(25), Q::offset(offset)};
    q.insert(q.end(), open.begin(), open.end());
    auto page = c->listDocuments(kDb, ids::jobs, q);
    if (page.documents.empty()) state.SkipWithError("leere Seite");
    benchmark::DoNotOptimize(page);
  }
}
BENCHMARK(DeepPageOfOpenJobs)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The next page after the last one read (keyset), deep in the open jobs.
void NextPageByCursor(benchmark::State& state) {
  auto c = shop();
  const std::vector<std::string> open{Q::orderDesc("jobNumber"),
                                      Q::or_({Q::equal("archived", false), Q::isNull("archived")})};
  std::vector<std::string> middle{Q::limit(1), Q::offset(kJobs / 2)};
  middle.insert(middle.end(), open.begin(), open.end());
  const std::string cursor = c->listDocuments(kDb, ids::jobs, middle).documents.at(0)["$id"];
  for (auto _ : state) {
    std::vector<std::string> q{Q::limit(25), Q::cursorAfter(cursor)};
    q.insert(q.end(), open.begin(), open.end());
    auto page = c->listDocuments(kDb, ids::jobs, q);
    if (page.documents.size() != 25) state.SkipWithError("Seite unvollständig");
    benchmark::DoNotOptimize(page);
  }
}
BENCHMARK(NextPageByCursor)->Unit(benchmark::kMillisecond);

// Pairs of common words over ten attributes; "slowest" is the pair with the longest mean
// (bench_job_list SearchQuery has the job list's own pairs). Arg 1: as the program searches
// (from 200,000 documents the words are read in parts at once on several connections);
// 0: always one after another on the search's own connection.
void TwoWordSearch(benchmark::State& state) {
  auto c = shop();
  const long long usual = backend::EmbeddedBackend::wordReadersFrom();
  backend::EmbeddedBackend::setWordReadersFrom(state.range(0) ? usual : LLONG_MAX);
  const std::vector<std::string> texts{"samsung müller", "display berlin", "apple fertig",
                                       "\"galaxy s21\" akku"};
  std::vector<double> took(texts.size());
  size_t i = 0;
  long long found = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto queries =
        frame::searchQueries(25, 0, {Q::orderDesc("jobNumber")},
                             generateFilters(kSearchAttributes, texts[i % texts.size()]));
    auto page = c->listDocuments(kDb, ids::jobs, queries);
    found += page.total;
    benchmark::DoNotOptimize(page);
    took[i++ % texts.size()] +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  const auto slowest = std::max_element(took.begin(), took.end()) - took.begin();
  state.counters["matches"] =
      benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
  state.counters["slowest_ms"] = took[slowest] * texts.size() / static_cast<double>(i);
  state.SetLabel("slowest: " + texts[slowest]);
  backend::EmbeddedBackend::setWordReadersFrom(usual);
}
BENCHMARK(TwoWordSearch)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(40);

void FullListOfCustomers(benchmark::State& state) {
  auto c = shop();
  for (auto _ : state) {
    auto all =
        frame::listAllDocuments(backend::Databases(c), kDb, ids::customers,
                                {Q::orderAsc("customerNumber")}, frame::StopRule::untilShortPage);
    if (all.size() != static_cast<size_t>(kCustomers)) state.SkipWithError("wrong count");
  }
}
BENCHMARK(FullListOfCustomers)->Unit(benchmark::kMillisecond)->Iterations(3);

void CreateJob(benchmark::State& state) {
  auto c = shop();
  std::mt19937 r(7);
  std::vector<std::string> created;
  for (auto _ : state)
    created.push_back(
        c->createDocument(kDb, ids::jobs, "unique()", job(r, kJobs + 1), std::nullopt)["$id"]);
  for (const auto& id : created)
    c->deleteDocument(kDb, ids::jobs, id);  // keep the cached shop as generated
}
BENCHMARK(CreateJob)->Unit(benchmark::kMillisecond);

void UpdateJob(benchmark::State& state) {
  auto c = shop();
  auto ids = someJobIds();
  size_t i = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(c->updateDocument(kDb, ids::jobs, ids[i++ % ids.size()],
                                               {{"status", statuses[i % 6]}}, std::nullopt));
}
BENCHMARK(UpdateJob)->Unit(benchmark::kMillisecond);

void IncrementCounter(benchmark::State& state) {
  auto c = shop();
  auto id = someJobIds().front();
  for (auto _ : state)
    benchmark::DoNotOptimize(c->incrementDocumentAttribute(kDb, ids::jobs, id, "price", 1, {}));
}
BENCHMARK(IncrementCounter)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
