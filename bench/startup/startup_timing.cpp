// Start-up time of the program on a shop of 100,000 jobs: from starting the process to
// the sign-in form (no stored session) and to the filled home page (a stored session).
// The program reports both points itself (STARTUP_PROBE); each figure is the median of
// several starts on a fresh copy of the shop. The generated shop is cached in the build
// folder; delete it to generate again.
//
//   startup_timing [RUNS]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "core/store_context.h"
#include "functions/shop_provisioning.h"
#include "packages/customer_repository/models/customer.h"
#include "packages/error_repository/models/error.h"
#include "packages/job_repository/models/job.h"
#include "packages/repository_frame/repository_frame.h"
#include "packages/status_repository/models/status.h"
#include "platform/backend/embedded/embedded_backend.h"

#include "../common/working_copy.h"

using namespace korvanto;

namespace {

constexpr int kJobs = 100'000;
constexpr int kCustomers = 10'000;
const std::string kFolder = std::string(KORVANTO_BENCH_CACHE) + "/v1";
const char* kEmail = "inhaber@example.de";
const char* kPassword = "startzeit-messen";

const char* const kFirst[] = {"Anna", "Ben", "Clara", "David", "Emma", "Felix", "Greta", "Hans"};
const char* const kLast[] = {"Müller", "Schmidt", "Schneider", "Fischer", "Weber", "Meyer"};
const char* const kMakers[] = {"Apple", "Samsung", "Huawei", "Xiaomi", "Google", "Sony"};
const char* const kModels[] = {"iPhone 13", "Galaxy S21", "P30 Lite", "Redmi Note 10", "Pixel 6"};
const char* const kStatuses[] = {"Angenommen", "In Reparatur", "Warten auf Teile", "Fertig",
                                 "Abgeholt"};
const char* const kFaults[] = {"Display gebrochen", "Akku schwach", "Ladebuchse defekt"};

template <std::size_t N>
std::string startupPick(std::mt19937& r, const char* const (&list)[N]) {
  return list[r() % N];
}

void makeShop() {
  if (QFile::exists(QString::fromStdString(kFolder + "/ready"))) return;
  std::cerr << "Erzeuge den Shop mit " << kJobs << " Aufträgen …\n";
  QDir(QString::fromStdString(kFolder)).removeRecursively();
  auto server = backend::EmbeddedBackend::open(kFolder, {false})->elevated();
  provisioning::provisionShop(
      *server, {.shopName = "Startzeit", .ownerEmail = kEmail, .password = kPassword});
  const Json store = *provisioning::existingShop(*server);
  const std::string db = store.value("storeSpecificDatabase", "");
  StoreContext::set(db, store.value("$id", ""));
  std::mt19937 r(20241214);
  std::vector<Status> statuses;
  for (int i = 0; i < 5; ++i) {
    Status s;
    s.name = kStatuses[i];
    s.index = i;
    statuses.push_back(Status::fromEntity(StatusEntity::fromJson(
        server->createDocument(db, ids::statuses, "unique()", s.toEntity().toJson(), {}))));
  }
  std::vector<Error> faults;
  for (int i = 0; i < 3; ++i) {
    Error e;
    e.name = kFaults[i];
    e.index = i;
    faults.push_back(Error::fromEntity(ErrorEntity::fromJson(
        server->createDocument(db, ids::faults, "unique()", e.toEntity().toJson(), {}))));
  }
  std::vector<std::pair<std::string, std::string>> customers;  // id, name
  for (int i = 0; i < kCustomers; ++i) {
    Customer c;
    c.number = std::to_string(10000 + i);
    c.firstName = startupPick(r, kFirst);
    c.lastName = startupPick(r, kLast);
    c.category = "Kunde";
    const Json doc =
        server->createDocument(db, ids::customers, "unique()", c.toEntity().toJson(), {});
    customers.emplace_back(doc.value("$id", ""), c.firstName + " " + c.lastName);
  }
  for (int i = 0; i < kJobs; ++i) {
    Job j;
    j.number = std::to_string(100000 + i);
    const auto& customer = customers[r() % customers.size()];
    j.customerId = customer.first;
    j.customer = customer.second;
    const Status& st = statuses[r() % statuses.size()];
    j.statusId = st.id;
    j.statusName = st.name;
    j.manufacturer = startupPick(r, kMakers);
    j.modell = startupPick(r, kModels);
    j.imei = std::to_string(350000000000000ULL + r());
    j.error = {faults[r() % faults.size()]};
    j.archived = r() % 4 == 0;
    j.historie = std::vector<JobHistorie>{};
    server->createDocument(db, ids::jobs, "unique()", j.toEntity().toJson(), {});
  }
  server.reset();
  QFile ready(QString::fromStdString(kFolder + "/ready"));
  if (!ready.open(QIODevice::WriteOnly)) throw std::runtime_error("ready-Datei nicht schreibbar");
}

// Milliseconds from starting the program to its report of `until`; -1 when it never came.
double startupTimed(const std::string& folder, const char* until) {
  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("KORVANTO_DATA_DIR", QString::fromStdString(folder));
  env.insert("KORVANTO_STARTUP_PROBE", QString::fromLatin1(until));
  env.insert("KORVANTO_DOCUMENTS_DIR", QString::fromStdString(folder));
  if (!env.contains("QT_QPA_PLATFORM")) env.insert("QT_QPA_PLATFORM", "offscreen");
  program.setProcessEnvironment(env);
  program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  QElapsedTimer clock;
  clock.start();
  program.start(QStringLiteral(KORVANTO_PROGRAM), {});
  double at = -1;
  while (program.state() != QProcess::NotRunning || program.bytesAvailable() > 0) {
    if (!program.canReadLine() && !program.waitForReadyRead(30000)) break;
    while (program.canReadLine()) {
      const QByteArray line = program.readLine().trimmed();
      if (line == until && at < 0) at = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    }
    if (at >= 0) break;
  }
  if (!program.waitForFinished(30000)) program.kill();
  return at;
}

double startupMedian(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  makeShop();

  std::vector<double> signIn, home;
  for (int i = 0; i < runs; ++i) {
    const std::string copy = bench::workingCopy(kFolder);
    signIn.push_back(startupTimed(copy, "signIn"));
  }
  for (int i = 0; i < runs; ++i) {
    const std::string copy = bench::workingCopy(kFolder);
    {
      // A stored session, as after an earlier sign-in on this computer.
      auto client = backend::EmbeddedBackend::open(copy);
      client->createEmailPasswordSession(kEmail, kPassword);
    }
    home.push_back(startupTimed(copy, "home"));
  }
  std::printf("Start bis Anmeldeformular: %.0f ms (Median aus %d)\n", startupMedian(signIn), runs);
  std::printf("Start bis gefüllte Startseite: %.0f ms (Median aus %d)\n", startupMedian(home),
              runs);
  const bool failed = std::find(signIn.begin(), signIn.end(), -1.0) != signIn.end() ||
                      std::find(home.begin(), home.end(), -1.0) != home.end();
  return failed ? 1 : 0;
}
