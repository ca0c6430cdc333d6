// Pairing 20,000 service customers with 100,000 shop customers, and the comparison page
// built and drawn with 20,000 rows.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListView>

#include "../common/screen_main.h"
#include "components/theme.h"
#include "features/administration/first_sync/first_sync_screen.h"

namespace korvanto::bench {
namespace {

// Everything but the last name follows from the number, so the same number on both sides gives the
// same street, contact id and address: 90123 becomes "Hauptstr. 123" and "c-90123" on each.
Customer firstSyncBenchCustomer(int number, const std::string& last) {
  Customer c;
  c.number = std::to_string(number);
  c.firstName = "Eva";
  c.lastName = last;
  c.street = "Hauptstr. " + std::to_string(number % 200);
  c.plz = "10115";
  c.city = "Berlin";
  c.lexContactId = "c-" + std::to_string(number);
  c.version = 1;
  return c;
}

// Numbers run without gaps from first to first + count - 1, so the two ranges a caller picks
// decide how far the sides overlap.
std::vector<Customer> firstSyncBenchSide(int count, int first, const std::string& last) {
  std::vector<Customer> out;
  out.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) out.push_back(firstSyncBenchCustomer(first + i, last));
  return out;
}

void BM_PairTwentyThousandWithAHundredThousand(benchmark::State& state) {
  // The service side holds 90000 to 109999 and the shop 10000 to 109999, so each service customer
  // has a shop record with its number and contact id, differing only in the last name.
  const auto service = firstSyncBenchSide(20'000, 90'000, "Muster");
  const auto shop = firstSyncBenchSide(100'000, 10'000, "Musterfrau");
  for (auto _ : state) {
    // The pairing consumes its first list, so each pass needs a fresh copy; making those 20,000
    // records stays out of the time.
    state.PauseTiming();
    auto read = service;  // the page pairs the list it has just read, moving its records
    state.ResumeTiming();
    benchmark::DoNotOptimize(pairSyncCustomers(std::move(read), shop));
  }
}
BENCHMARK(BM_PairTwentyThousandWithAHundredThousand)->Unit(benchmark::kMillisecond);

void BM_TwentyThousandRowsShown(benchmark::State& state) {
  LexofficeInitialSyncState s;
  // Here the shop holds only 100000 to 109999: half of the service customers have a counterpart by
  // number, the other half have none.
  s.customers = pairSyncCustomers(firstSyncBenchSide(20'000, 90'000, "Muster"),
                                  firstSyncBenchSide(10'000, 100'000, "Musterfrau"));
  for (auto _ : state) {
    auto bloc = std::make_shared<LexofficeInitialSyncBloc>(LexofficeInitialSyncRepositories{},
                                                           BlocOptions{}, s);
    LexofficeInitialSyncScreen page(bloc, [] {});
    page.resize(1280, 900);
    page.show();
    QApplication::processEvents();
    benchmark::DoNotOptimize(page.grab());
    // Only close() is left out of the time; the page is destroyed after the timer resumes.
    state.PauseTiming();
    bloc->close();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TwentyThousandRowsShown)->Unit(benchmark::kMillisecond);

// A tick on the page of 20,000 rows: the event, the state (rows shared) and the repaint.
void BM_TickAmongTwentyThousandRows(benchmark::State& state) {
  LexofficeInitialSyncState s;
  s.customers = pairSyncCustomers(firstSyncBenchSide(20'000, 90'000, "Muster"),
                                  firstSyncBenchSide(10'000, 100'000, "Musterfrau"));
  auto bloc = std::make_shared<LexofficeInitialSyncBloc>(LexofficeInitialSyncRepositories{},
                                                         BlocOptions{}, s);
  LexofficeInitialSyncScreen page(bloc, [] {});
  page.resize(1280, 900);
  page.show();
  // The first layout and paint happen here, before the loop, so that no tick is charged for them.
  QApplication::processEvents();
  bool selected = false;
  for (auto _ : state) {
    bloc->add(ChangeSyncSelection{.selected = selected, .index = 5, .customer = true});
    bloc->waitUntilIdle();
    QApplication::processEvents();
    benchmark::DoNotOptimize(page.grab());
    // Flipped on each pass, so that no two ticks in a row send the same value.
    selected = !selected;
  }
  bloc->close();
}
BENCHMARK(BM_TickAmongTwentyThousandRows)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvanto::bench

int main(int argc, char** argv) {
  return korvanto::bench::runScreenBenchmarks(argc, argv, [](QApplication& app) {
    korvanto::applyTheme(app, korvanto::Theme::make(korvanto::ThemeMode::light));
  });
}
