// The job list on a shop of 100,000 jobs, as the user sees it: from opening the list to
// its first page on screen, and from a keystroke in the search to the table showing that
// search's page (also when several keystrokes come faster than the searches).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <optional>

#include "app/repositories.h"
#include "components/data_table.h"
#include "features/jobs/blocs/job_add_bloc/add_job_repositories.h"
#include "features/jobs/screens/job_editor/add_job_screen.h"
#include "features/jobs/screens/jobs_screen.h"
#include "functions/server_functions.h"
#include "platform/backend/embedded/embedded_backend.h"

#include "../common/full_shop.h"
#include "../common/screen_main.h"
#include "../common/working_copy.h"

using namespace korvanto;

namespace {

struct ListShop {
  std::string folder;
  std::shared_ptr<backend::EmbeddedBackend> client;
  Repositories repositories;
};

// The shop as a program sees it right after its start (a folder opened for the first time).
ListShop openShop(const std::string& folder) {
  ListShop s;
  s.folder = folder;
  s.client = backend::EmbeddedBackend::open(folder, {false});
  s.client->createEmailPasswordSession(bench::kFullShopEmail, bench::kFullShopPassword);
  const Json store = *provisioning::existingShop(*s.client->elevated());
  StoreContext::set(store.value("storeSpecificDatabase", ""), store.value("$id", ""));
  s.repositories = makeRepositories(s.client, [](const std::string&) {});
  return s;
}

ListShop& listShop() {
  static ListShop shop = [] {
    ListShop s = openShop(bench::workingCopy(bench::fullShop(KORVANTO_BENCH_CACHE)));
    // The indexes the list orders and filters by are made at its first opening, once in the
    // shop's life (about a second for 100,000 jobs); the figures are for every later one.
    s.repositories.branches->listBranchs(0);
    s.repositories.jobs->queryJobs("", false, {});
    return s;
  }();
  return shop;
}

// Runs the event loop until the table shows a loaded page for query (none: the default).
bool listShows(const JobsScreen& screen, const std::optional<std::string>& query) {
  QElapsedTimer limit;
  limit.start();
  while (limit.elapsed() < 30000) {
    const DataTableView& v = screen.frame()->view();
    if (!v.loading && v.rows && v.query.value_or("") == query.value_or("")) return true;
    QApplication::processEvents(QEventLoop::AllEvents, 1);
  }
  return false;
}

struct OpenList {
  std::shared_ptr<JobBloc> bloc;
  std::unique_ptr<JobsScreen> screen;
  OpenList() = default;
  OpenList(OpenList&&) = default;
  ~OpenList() {
    if (bloc) bloc->close();
  }
};

OpenList openList(const Repositories& r = listShop().repositories) {
  OpenList list;
  list.bloc =
      startJobBloc(r.branches, r.customers, r.devices, r.errors, r.jobs, r.kvas, std::nullopt);
  JobsScreenOptions options;
  options.mobile = false;
  list.screen = std::make_unique<JobsScreen>(list.bloc, options);
  list.screen->resize(1280, 800);
  list.screen->show();
  return list;
}

void ListVisible(benchmark::State& state) {
  for (auto _ : state) {
    OpenList list = openList();
    if (!listShows(*list.screen, std::nullopt)) state.SkipWithError("Liste nicht geladen");
  }
}
BENCHMARK(ListVisible)->Unit(benchmark::kMillisecond)->Iterations(20);

// Each round types the next text into the search and waits for its page.
void searchRounds(benchmark::State& state, OpenList& list, const std::vector<const char*>& texts) {
  QLineEdit* search = list.screen->frame()->searchField();
  std::size_t i = 0;
  for (auto _ : state) {
    const QString text = QString::fromUtf8(texts[i++ % texts.size()]);
    search->setText(text);
    Q_EMIT search->textEdited(text);
    if (!listShows(*list.screen, text.toStdString())) state.SkipWithError("Suche nicht geladen");
  }
}

void SearchKeystroke(benchmark::State& state) {
  OpenList list = openList();
  listShows(*list.screen, std::nullopt);
  searchRounds(state, list, {"Müller Apple", "Schmidt Pixel", "Weber 1001", "Meyer Galaxy"});
}
BENCHMARK(SearchKeystroke)->Unit(benchmark::kMillisecond)->Iterations(20);

// The database's part of a keystroke: the list's query (open jobs only) without the screen,
// for fourteen pairs of words, each three times; "slowest" is the pair with the longest mean.
void SearchQuery(benchmark::State& state) {
  auto& jobs = *listShop().repositories.jobs;
  const std::vector<std::string> texts{
      "Müller Apple", "Schmidt Pixel",    "Weber 1001",      "Meyer Galaxy",     "10 Müller",
      "Anna Fertig",  "Schneider iPhone", "Galaxy Abgeholt", "Reparatur Müller", "Fischer Redmi",
      "Note 10",      "Hans Samsung",     "Emma Lite",       "Teile Schmidt"};
  std::vector<double> took(texts.size());
  std::size_t i = 0;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    benchmark::DoNotOptimize(jobs.queryJobs(texts[i % texts.size()], false, {}));
    took[i++ % texts.size()] += static_cast<double>(timer.nsecsElapsed()) / 1e6;
  }
  const auto slowest = std::max_element(took.begin(), took.end()) - took.begin();
  state.counters["slowest_ms"] = took[slowest] * texts.size() / static_cast<double>(i);
  state.SetLabel("slowest: " + texts[slowest]);
}
BENCHMARK(SearchQuery)->Unit(benchmark::kMillisecond)->Iterations(42);

// The first letter typed: nearly every job matches.
void SearchOneLetter(benchmark::State& state) {
  OpenList list = openList();
  listShows(*list.screen, std::nullopt);
  searchRounds(state, list, {"S", "F"});
}
BENCHMARK(SearchOneLetter)->Unit(benchmark::kMillisecond)->Iterations(6);

// The first letter with the archived jobs shown: no filter narrows the matches down.
void SearchOneLetterWithArchived(benchmark::State& state) {
  OpenList list = openList();
  listShows(*list.screen, std::nullopt);
  list.bloc->add(LoadJob{.showArchived = true});
  QElapsedTimer limit;
  limit.start();
  while (!(list.bloc->state().showArchived && list.bloc->state().status == JobStatus::loaded) &&
         limit.elapsed() < 30000)
    QApplication::processEvents(QEventLoop::AllEvents, 1);
  searchRounds(state, list, {"S", "F"});
}
BENCHMARK(SearchOneLetterWithArchived)->Unit(benchmark::kMillisecond)->Iterations(6);

// The second letter: still too short for the trigram index.
void SearchTwoLetters(benchmark::State& state) {
  OpenList list = openList();
  listShows(*list.screen, std::nullopt);
  searchRounds(state, list, {"Sc", "Fi", "12"});
}
BENCHMARK(SearchTwoLetters)->Unit(benchmark::kMillisecond)->Iterations(9);

// A job saved between two first letters (the shop at work): the search follows the save
// without reading all texts again.
void SearchOneLetterAfterSave(benchmark::State& state) {
  OpenList list = openList();
  listShows(*list.screen, std::nullopt);
  const auto jobs = list.bloc->state().data.value_or(std::vector<Job>{});
  if (jobs.empty()) {
    state.SkipWithError("keine Aufträge");
    return;
  }
  auto server = listShop().client->elevated();
  QLineEdit* search = list.screen->frame()->searchField();
  const char* texts[] = {"S", "F"};
  int i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    server->updateDocument(StoreContext::databaseId(), ids::jobs, jobs.front().id,
                           {{"storage", "Fach " + std::to_string(i)}}, std::nullopt);
    state.ResumeTiming();
    const QString text = QString::fromUtf8(texts[i++ % 2]);
    search->setText(text);
    Q_EMIT search->textEdited(text);
    if (!listShows(*list.screen, text.toStdString())) state.SkipWithError("Suche nicht geladen");
  }
}
BENCHMARK(SearchOneLetterAfterSave)->Unit(benchmark::kMillisecond)->Iterations(6);

// The shop as another start of the program sees it: another path to the same folder gives
// a core of its own.
struct StartedShop {
  QString path;
  std::optional<ListShop> shop;
  std::optional<OpenList> list;
  explicit StartedShop(int start) {
    path = QString::fromStdString(listShop().folder) + "-start-" + QString::number(start);
    QFile::remove(path);
    QFile::link(QString::fromStdString(listShop().folder), path);
    shop = openShop(path.toStdString());
    list.emplace(openList(shop->repositories));
    listShows(*list->screen, std::nullopt);
  }
  ~StartedShop() {
    list.reset();
    shop.reset();  // the program ends: what it keeps for the next start is stored
    QFile::remove(path);
  }
  // Types text into the search and waits for its page.
  bool search(const QString& text) {
    QLineEdit* field = list->screen->frame()->searchField();
    field->setText(text);
    Q_EMIT field->textEdited(text);
    return listShows(*list->screen, text.toStdString());
  }
};

// An earlier run of the program that searched the list and ended, once per process.
void searchedInAnEarlierRun() {
  static const bool done = [] {
    StartedShop before(0);
    return before.search(QStringLiteral("M"));
  }();
  (void)done;
}

// Starts the program on a shop searched before, waits lookMs after the list shows and times
// the first letter typed; each round a fresh start (numbered from firstStart).
void firstLetterRounds(benchmark::State& state, int firstStart, int lookMs) {
  searchedInAnEarlierRun();
  int start = firstStart;
  for (auto _ : state) {
    state.PauseTiming();
    std::optional<StartedShop> started(std::in_place, ++start);
    QElapsedTimer look;
    look.start();
    while (look.elapsed() < lookMs) QApplication::processEvents(QEventLoop::AllEvents, 10);
    state.ResumeTiming();
    if (!started->search(QString::fromUtf8(start % 2 ? "S" : "F")))
      state.SkipWithError("Suche nicht geladen");
    state.PauseTiming();
    started.reset();
    state.ResumeTiming();
  }
}

// The user opens the list and looks at it for a second, then types.
void FirstLetterAfterStart(benchmark::State& state) {
  firstLetterRounds(state, 0, 1000);
}
BENCHMARK(FirstLetterAfterStart)->Unit(benchmark::kMillisecond)->Iterations(4);

std::pair<double, double> residentMemory();

// The same without the look: the letter typed as soon as the list shows, while the texts
// of the earlier run may still be being read. peak_MB: the process's peak so far.
void FirstLetterRightAfterStart(benchmark::State& state) {
  firstLetterRounds(state, 100, 0);
  state.counters["peak_MB"] = residentMemory().second;
}
BENCHMARK(FirstLetterRightAfterStart)->Unit(benchmark::kMillisecond)->Iterations(4);

// Typing "Schmidt" letter by letter with no wait between: only the last text's page counts.
void TypingAWord(benchmark::State& state) {
  OpenList list = openList();
  listShows(*list.screen, std::nullopt);
  QLineEdit* search = list.screen->frame()->searchField();
  const QString words[] = {QStringLiteral("Schmidt"), QStringLiteral("Fischer")};
  int i = 0;
  for (auto _ : state) {
    const QString word = words[i++ % 2];
    for (int n = 1; n <= word.size(); ++n) {
      search->setText(word.left(n));
      Q_EMIT search->textEdited(word.left(n));
      QApplication::processEvents();
    }
    if (!listShows(*list.screen, word.toStdString())) state.SkipWithError("Suche nicht geladen");
  }
}
BENCHMARK(TypingAWord)->Unit(benchmark::kMillisecond)->Iterations(10);

// The resident set of the process (VmRSS) and its peak (VmHWM) in MB, from /proc.
std::pair<double, double> residentMemory() {
  QFile status(QStringLiteral("/proc/self/status"));
  double rss = 0, peak = 0;
  if (!status.open(QIODevice::ReadOnly)) return {rss, peak};
  for (const QByteArray& line : status.readAll().split('\n')) {
    const QList<QByteArray> parts = line.simplified().split(' ');
    if (parts.size() < 2) continue;
    if (parts[0] == "VmRSS:") rss = parts[1].toDouble() / 1024;
    if (parts[0] == "VmHWM:") peak = parts[1].toDouble() / 1024;
  }
  return {rss, peak};
}

// The memory of the program at work: the job list open, one letter searched, two words
// searched, a job opened in the editor. Run it alone (--benchmark_filter=ResidentMemory)
// so that no other benchmark's memory is counted.
void ResidentMemory(benchmark::State& state) {
  for (auto _ : state) {
    OpenList list = openList();
    listShows(*list.screen, std::nullopt);
    state.counters["list_MB"] = residentMemory().first;
    QLineEdit* search = list.screen->frame()->searchField();
    for (const char* text : {"S", "Müller Apple"}) {
      search->setText(QString::fromUtf8(text));
      Q_EMIT search->textEdited(QString::fromUtf8(text));
      if (!listShows(*list.screen, std::string(text))) state.SkipWithError("Suche nicht geladen");
      state.counters[text[1] ? "words_MB" : "letter_MB"] = residentMemory().first;
    }
    auto& shop = listShop();
    const auto jobs = shop.repositories.jobs->queryJobs("", false, {}).items;
    if (jobs.empty()) {
      state.SkipWithError("keine Aufträge");
      return;
    }
    MyUser user;
    user.id = shop.client->getAccount().at("$id").get<std::string>();
    user.admin = true;
    Store store;
    store.id = StoreContext::storeId();
    auto bloc = std::make_shared<AddJobBloc>(
        AddJobArgs{.user = user, .jobId = jobs.front().id, .store = store},
        makeAddJobRepositories(shop.client, {}));
    auto* editor = new AddJobScreen({.bloc = bloc, .store = store, .user = user}, true);
    bloc->add(LoadData{});
    QElapsedTimer limit;
    limit.start();
    while (!(editor->shownState().job && editor->shownState().status != AddJobStatus::loading) &&
           limit.elapsed() < 30000)
      QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const auto [rss, peak] = residentMemory();
    state.counters["editor_MB"] = rss;
    state.counters["peak_MB"] = peak;
    delete editor;
    bloc->close();
    bloc->waitUntilIdle();
  }
}
BENCHMARK(ResidentMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  return korvanto::bench::runScreenBenchmarks(argc, argv);
}
