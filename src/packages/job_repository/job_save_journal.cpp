/*
 * Builds the requests a job save sends to the server and keeps the journal entry that lets the
 * save be undone. A save calls open, then noteTaken, then commit and finish, or undo when it
 * fails. finishInterrupted goes through the entries still stored and hands those that no running
 * save can own to undo. Entries whose undo failed in this process are remembered in a set under
 * givenUpMutex, which undo writes and finishInterrupted reads.
 */
#include "packages/job_repository/job_save_journal.h"

#include <unistd.h>

#include <QFile>
#include <QSysInfo>
#include <cstdio>
#include <mutex>
#include <random>
#include <set>

#include "core/clock.h"
#include "core/logger.h"
#include "core/store_context.h"
#include "packages/repository_frame/repository_frame.h"
#include "packages/repository_frame/serial_steps.h"

namespace korvanto {

Json JobSaveHoldings::toJson() const {
  return Json{{"places", places}, {"loaners", loaners}, {"units", units}, {"files", files}};
}

Json JobSavePlan::commitBody(const std::string& jobId, const std::string& jobNumber,
                             const std::string& worker) const {
  // Turns the steps into two-element arrays in their given order, so a step of 1 for "f1" and -1
  // for "f2" becomes [["f1",1],["f2",-1]]. A key that occurs twice stays twice.
  auto pairs = [](const std::vector<std::pair<std::string, long long>>& steps) {
    Json out = Json::array();
    for (const auto& [key, step] : steps) out.push_back(Json::array({key, step}));
    return out;
  };
  Json body{{"holder", jobId},
            {"jobNumber", jobNumber},
            {"worker", worker},
            {"faults", pairs(faults)},
            {"manufacturers", pairs(manufacturers)},
            {"releasePlaces", releasePlaces},
            {"returnLoaners", returnLoaners},
            {"releaseUnits", releaseUnits},
            {"markImages", markImages},
            {"unmarkImages", unmarkImages},
            {"deleteFiles", deleteFiles}};
  // Without a delivery target the key is left out altogether rather than sent as null.
  if (deliveryTarget)
    body["deliveryTarget"] = Json{{"id", deliveryTarget->first}, {"data", deliveryTarget->second}};
  return body;
}

Json JobSavePlan::statisticsBody(const std::string& documentId) const {
  // The slot counts months from zero: January is 0 and December 11. The keys below are added only
  // for what this save really counts.
  Json statistics{{"documentId", documentId}, {"slot", DateTime::now().month() - 1}};
  if (newJob) statistics["newJobs"] = 1;
  if (workerInRepair) statistics["worker"] = *workerInRepair;
  if (projectedSales) statistics["projectedSales"] = *projectedSales;
  return statistics;
}

namespace job_journal {

namespace {

std::string thisMachine() {
  // Worked out once per process, so every writer id made or checked here compares against the same
  // value. The host name steps in where the system has no machine id.
  static const std::string id = [] {
    QByteArray machine = QSysInfo::machineUniqueId();
    return machine.isEmpty() ? QSysInfo::machineHostName().toStdString() : machine.toStdString();
  }();
  return id;
}

// The start of a process in clock ticks since boot (field 22 of its stat line), so
// that a process number given again to another program is not taken for the writer.
std::string processStart(long long pid) {
  QFile stat(QString("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return "";
  const std::string line = stat.readAll().toStdString();
  // The program name in field 2 stands in parentheses and may itself hold spaces or parentheses,
  // so counting starts behind the last one. In "42 (a b) S 1" that is index 7, and pos becomes 9,
  // the "S" of field 3.
  const auto close = line.rfind(')');
  if (close == std::string::npos) return "";
  std::size_t pos = close + 2;  // at field 3
  // Nineteen rounds, each stepping past one space, lead from field 3 to field 22. A line that ends
  // too early gives an empty string, as does a process that does not exist.
  for (int field = 3; field < 22 && pos < line.size(); ++field) {
    pos = line.find(' ', pos);
    if (pos == std::string::npos) return "";
    ++pos;
  }
  return line.substr(pos, line.find(' ', pos) - pos);
}

// Entries of this program whose undo failed (the connection was gone): the next save
// tries again instead of waiting for the entry's time to run out.
std::mutex givenUpMutex;
// Callers must hold givenUpMutex for as long as they use the returned reference.
std::set<std::string>& givenUpHere() {
  static std::set<std::string> entries;
  return entries;
}

// A missing or malformed list counts as empty, so an answer without files needs no special case in
// undo.
std::vector<std::string> filesOf(const Json& answer) {
  std::vector<std::string> out;
  auto it = answer.find("deleteFiles");
  if (it != answer.end() && it->is_array())
    for (const auto& f : *it)
      if (f.is_string()) out.push_back(f.get<std::string>());
  return out;
}

std::vector<std::string> productsOf(const Json& answer) {
  std::vector<std::string> out;
  auto it = answer.find("products");
  if (it != answer.end() && it->is_array())
    for (const auto& p : *it)
      if (p.is_string() && !p.get<std::string>().empty()) out.push_back(p.get<std::string>());
  return out;
}

}  // namespace

std::string newDocumentId() {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  char buf[40];
  // Thirteen hex digits of microseconds followed by seven random ones give 20 characters. The time
  // comes first so that ids sort by age; the random part keeps apart ids made in the same
  // microsecond.
  std::snprintf(buf, sizeof buf, "%013llx%07llx",
                static_cast<unsigned long long>(nowMicros()) & 0xFFFFFFFFFFFFFULL,
                static_cast<unsigned long long>(random() & 0xFFFFFFFULL));
  return buf;
}

// The form is machine/pid/start, for example "m1/4242/98765"; writerGone takes it apart again, so
// both must change together.
std::string writerId() {
  const long long pid = ::getpid();
  return thisMachine() + "/" + std::to_string(pid) + "/" + processStart(pid);
}

bool writerGone(const std::string& writer) {
  const auto a = writer.find('/'), b = writer.rfind('/');
  // A malformed id or one from another machine proves nothing about its process, so it is not
  // reported as gone; for such entries the lease decides.
  if (a == std::string::npos || a == b || writer.substr(0, a) != thisMachine()) return false;
  long long pid = 0;
  try {
    pid = std::stoll(writer.substr(a + 1, b - a - 1));
  } catch (const std::exception&) {
    return false;
  }
  // If "m1/4242/98765" is checked while process 4242 has start 120000, the number was given out
  // again and the writer is gone. An empty start means there is no such process now.
  return processStart(pid) != writer.substr(b + 1) || processStart(pid).empty();
}

Journal::Journal(std::shared_ptr<backend::BackendClient> client)
    : client_(std::move(client)), databases_(client_), functions_(client_) {}

void Journal::open(const std::string& entryId, const std::string& jobId,
                   const std::string& jobNumber, const std::string& worker,
                   const JobSaveHoldings& take) {
  // The lease end is an absolute time, 900,000,000 microseconds from now. Both holdings are stored
  // as JSON text, and took stays "{}" until noteTaken replaces it.
  const Json entry{{"jobID", jobId},
                   {"jobNumber", jobNumber},
                   {"worker", worker},
                   {"writer", writerId()},
                   {"until", static_cast<long long>(nowMicros()) + kSaveLeaseMicros},
                   {"state", "open"},
                   {"take", json::encodeText(take.toJson())},
                   {"took", "{}"}};
  const auto db = StoreContext::databaseId();
  try {
    databases_.createDocument(db, ids::jobSaveJournal, entryId, entry);
    return;
  } catch (const backend::BackendException& e) {
    if (e.type() != "collection_not_found") throw;
  }
  // A shop provisioned before the journal existed: the server adds the collection.
  frame::runSerialStep(functions_, "openJournal", Json::object());
  // The second try uses the same entry id, so the id the caller already holds stays valid. If it
  // fails too, the error reaches the caller.
  databases_.createDocument(db, ids::jobSaveJournal, entryId, entry);
}

void Journal::noteTaken(const std::string& entry, const JobSaveHoldings& took) {
  databases_.updateDocument(StoreContext::databaseId(), ids::jobSaveJournal, entry,
                            Json{{"took", json::encodeText(took.toJson())}});
}

Json Journal::commit(Json body) {
  Json answer = frame::runSerialStep(functions_, "commitJobSave", std::move(body));
  // The job is written by now, so the callback must deal with its own errors: one thrown here
  // would look like a failed commit to the caller.
  if (recountStock) recountStock(productsOf(answer));
  return answer;
}

std::optional<std::string> Journal::undo(const std::string& entry) {
  try {
    const Json answer =
        frame::runSerialStep(functions_, "abandonJobSave", Json{{"journalId", entry}});
    if (recountStock) recountStock(productsOf(answer));
    // The files go before the entry. If a deletion fails, the entry is still there to repeat the
    // work from, and files already deleted do not disturb the second run.
    deleteFiles(filesOf(answer));
    remove(entry);
    std::lock_guard lock(givenUpMutex);
    givenUpHere().erase(entry);
    const auto state = answer.find("state");
    // An answer without a state still returns a value, since nullopt is reserved for an undo that
    // failed.
    return state != answer.end() && state->is_string() ? state->get<std::string>() : "";
  } catch (const std::exception& e) {
    // The entry stays; the next save or start puts it right.
    {
      std::lock_guard lock(givenUpMutex);
      givenUpHere().insert(entry);
    }
    logger().e("Abgebrochenes Speichern eines Auftrags (Journaleintrag " + entry +
                   ") konnte nicht rückgängig gemacht werden: ",
               e);
    return std::nullopt;
  }
}

void Journal::finish(const std::string& entry, const std::vector<std::string>& files) {
  if (files.empty()) return;  // the commit has removed the entry already
  try {
    deleteFiles(files);
    remove(entry);
  } catch (const std::exception& e) {
    // The job is already written, so a failed cleanup is only logged. The entry then stays until
    // finishInterrupted finds its writer gone or its time up.
    logger().e("Abschluss des Speicherns eines Auftrags: ", e);
  }
}

int Journal::finishInterrupted() {
  backend::DocumentList list;
  try {
    // One run handles at most 100 entries; what is left over waits for a later run.
    list = databases_.listDocuments(StoreContext::databaseId(), ids::jobSaveJournal,
                                    {backend::Query::limit(100)});
  } catch (const backend::BackendException& e) {
    if (e.type() == "collection_not_found") return 0;  // nothing was ever journaled here
    throw;
  }
  int done = 0;
  const long long now = static_cast<long long>(nowMicros());
  for (const auto& entry : list.documents) {
    const auto until = entry.find("until");
    // An entry without a usable end time counts as expired, otherwise it could stay for good.
    const bool timeUp =
        until == entry.end() || !until->is_number_integer() || until->get<long long>() < now;
    const std::string id = entry.at("$id").get<std::string>();
    bool givenUp = false;
    {
      // The lock covers only the lookup, because undo takes the same mutex and would deadlock if
      // it were still held.
      std::lock_guard lock(givenUpMutex);
      givenUp = givenUpHere().count(id) > 0;
    }
    const auto writer = entry.find("writer");
    const bool gone =
        writer != entry.end() && writer->is_string() && writerGone(writer->get<std::string>());
    // One reason is enough. An entry inside its lease is left alone unless this process gave it up
    // or its writer is known to have ended.
    if (!timeUp && !givenUp && !gone) continue;
    if (undo(id)) {
      const auto number = entry.find("jobNumber");
      logger().i("Unterbrochenes Speichern von Auftrag " +
                 (number != entry.end() && number->is_string() ? number->get<std::string>() : "") +
                 " (Journaleintrag " + id + ") rückgängig gemacht");
    }
    // Counts the entries attempted, including those whose undo failed.
    ++done;
  }
  return done;
}

void Journal::deleteFiles(const std::vector<std::string>& files) {
  backend::Storage storage(client_);
  for (const auto& id : files) {
    try {
      storage.deleteFile(ids::jobHistoryImages, id);
    } catch (const backend::BackendException& e) {
      // Any other error stops the loop, so the files after this one are not tried and the caller
      // keeps the entry.
      if (e.code() != 404) throw;  // gone already
    }
  }
}

// An entry that is already gone counts as removed, so repeating a cleanup does no harm.
void Journal::remove(const std::string& entry) {
  try {
    databases_.deleteDocument(StoreContext::databaseId(), ids::jobSaveJournal, entry);
  } catch (const backend::BackendException& e) {
    if (e.code() != 404) throw;
  }
}

}  // namespace job_journal
}  // namespace korvanto
