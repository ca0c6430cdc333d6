// The television and the signature pad on a shop of 100,000 jobs: the television's job
// count when it opens, and how long a signature request takes to reach the pad's queue
// from another installation of the shop.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include "app/repositories.h"
#include "features/front_ends/pad/blocs/signature_bloc.h"
#include "features/front_ends/tv/blocs/television_bloc.h"
#include "functions/server_functions.h"
#include "packages/signature_repository/appwrite_signature_repository.h"
#include "platform/backend/embedded/embedded_backend.h"

#include "../common/full_shop.h"
#include "../common/working_copy.h"
#include "../common/screen_main.h"

using namespace korvanto;

namespace {

struct FrontEndShop {
  std::string folder;
  std::shared_ptr<backend::EmbeddedBackend> client;
  Repositories repositories;
};

FrontEndShop openFrontEndShop(const std::string& folder) {
  FrontEndShop s;
  s.folder = folder;
  s.client = backend::EmbeddedBackend::open(folder, {false});
  s.client->createEmailPasswordSession(bench::kFullShopEmail, bench::kFullShopPassword);
  const Json store = *provisioning::existingShop(*s.client->elevated());
  StoreContext::set(store.value("storeSpecificDatabase", ""), store.value("$id", ""));
  s.repositories = makeRepositories(s.client, [](const std::string&) {});
  return s;
}

FrontEndShop& frontEndShop() {
  static FrontEndShop shop = [] {
    FrontEndShop s = openFrontEndShop(bench::workingCopy(bench::fullShop(KORVANTO_BENCH_CACHE)));
    s.repositories.jobs->queryJobs("", true, {.count = 1});  // the indexes, made once
    return s;
  }();
  return shop;
}

// TelevisionLoadCount: the number on the display when it opens.
void TelevisionCount(benchmark::State& state) {
  auto& shop = frontEndShop();
  for (auto _ : state) {
    TelevisionBloc tv(shop.repositories.jobs, shop.repositories.offers, 1000,
                      BlocOptions{.inlineMode = true});
    tv.add(TelevisionLoadCount{});
    if (tv.state().count != 1000 + bench::kFullShopJobs) state.SkipWithError("falsche Anzahl");
    tv.close();
  }
}
BENCHMARK(TelevisionCount)->Unit(benchmark::kMillisecond)->Iterations(20);

// From the requester's write to the request in the pad's queue.
void RequestReachesThePad(benchmark::State& state) {
  auto& shop = frontEndShop();
  // The counter's installation: a client of its own, signed in as the same owner.
  auto counter = backend::EmbeddedBackend::open(shop.folder, {false});
  counter->createEmailPasswordSession(bench::kFullShopEmail, bench::kFullShopPassword);
  auto requester = std::make_shared<AppwriteSignatureRepository>(counter);
  auto pad = startSignatureBloc(shop.repositories.offers,
                                std::make_shared<AppwriteSignatureRepository>(shop.client), 7);
  pad->waitUntilIdle();
  for (auto _ : state) {
    JobToSign code;
    code.keypadNumber = 7;
    code.type = SignatureType::codeRequest;
    const JobToSign made = requester->createRequest(code);
    QElapsedTimer limit;
    limit.start();
    auto queued = [&] {
      for (const auto& r : pad->state().jobsToSign)
        if (r.id == made.id) return true;
      return false;
    };
    while (!queued() && limit.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 1);
    if (!queued()) state.SkipWithError("Anfrage nicht angekommen");
    state.PauseTiming();
    requester->cancelRequest(made, false, true);
    while (queued()) QApplication::processEvents(QEventLoop::AllEvents, 1);
    state.ResumeTiming();
  }
  pad->close();
}
BENCHMARK(RequestReachesThePad)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  return korvanto::bench::runScreenBenchmarks(argc, argv);
}
