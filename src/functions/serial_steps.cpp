#include "functions/serial_steps.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/logger.h"
#include "core/record_json.h"
#include "packages/job_repository/entities/job_entity.h"
#include "packages/job_repository/job_changed.h"
#include "packages/job_repository/models/job_historie.h"
#include "packages/loaner_repository/entities/loaner_entity.h"
#include "packages/maintenance_repository/entities/maintenance_entity.h"
#include "packages/maintenance_repository/utils/calculate_next_maintenance_date.h"
#include "packages/part_repository/models/part_availability_status.h"
#include "packages/repository_frame/repository_frame.h"
#include "packages/statistics_repository/entities/statistic_document_entity.h"
#include "platform/backend/embedded/embedded_backend.h"

// Every step runs inside SerialServer::exclusive: in the embedded backend one
// transaction of the folder, so no other program's write comes between what a step
// reads and what it writes; on a shop server under the shop's lock document, its writes
// staged in one database transaction of the server (serial_steps_remote.h). Either way a
// step that fails leaves nothing of itself.
// The rules a claim follows are written at each claim below.

namespace korvanto {

// Named so that its helpers stay apart from other files' in a unity build.
namespace serial_steps_impl {

namespace Query = backend::Query;

// A refusal goes back as the reply's "error" and changes nothing; one with a code goes
// back with it, so that the program can tell it from other failures.
struct StepRefusal {
  std::string text;
  int code = 0;
  std::string type = {};
};

const char* const kBadStepRequest = "Ungültige Anfrage.";
const char* const kSaveAbandoned =
    "Der Auftrag wurde nicht gespeichert: der Speichervorgang wurde abgebrochen.";

std::string stepText(const Json& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end() || it->is_null()) return "";
  if (!it->is_string()) throw StepRefusal{kBadStepRequest};
  return it->get<std::string>();
}

std::string stepId(const Json& body, const char* key) {
  std::string id = stepText(body, key);
  if (id.empty()) throw StepRefusal{kBadStepRequest};
  return id;
}

double stepNumber(const Json& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end() || !it->is_number() || !std::isfinite(it->get<double>()))
    throw StepRefusal{kBadStepRequest};
  return it->get<double>();
}

bool stepFlag(const Json& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end() || it->is_null()) return false;
  if (!it->is_boolean()) throw StepRefusal{kBadStepRequest};
  return it->get<bool>();
}

std::vector<std::string> stepTexts(const Json& body, const char* key) {
  std::vector<std::string> out;
  auto it = body.find(key);
  if (it == body.end() || it->is_null()) return out;
  if (!it->is_array()) throw StepRefusal{kBadStepRequest};
  for (const auto& v : *it) {
    if (!v.is_string()) throw StepRefusal{kBadStepRequest};
    out.push_back(v.get<std::string>());
  }
  return out;
}

// A text attribute of a stored document; anything else reads as "".
std::string storedText(const Json& doc, const char* key) {
  auto it = doc.find(key);
  return it != doc.end() && it->is_string() ? it->get<std::string>() : std::string();
}

void addUnique(std::vector<std::string>& to, const std::vector<std::string>& from) {
  for (const auto& v : from)
    if (std::find(to.begin(), to.end(), v) == to.end()) to.push_back(v);
}

struct Step {
  SerialServer& server;
  backend::Databases db;
  std::string database;
  const Json& body;

  Json get(const char* collection, const std::string& id) const {
    return db.getDocument(database, collection, id);
  }
  std::optional<Json> find(const char* collection, const std::string& id) const {
    try {
      return get(collection, id);
    } catch (const backend::BackendException& e) {
      if (e.code() == 404) return std::nullopt;
      throw;
    }
  }
  Json update(const char* collection, const std::string& id, const Json& data) const {
    return db.updateDocument(database, collection, id, data);
  }
};

// ---- statistics ----

[[noreturn]] void notChangeable(const std::string& attribute) {
  throw StepRefusal{"Der Statistikwert \"" + attribute + "\" kann so nicht geändert werden."};
}

template <class T>
void addAt(std::vector<T>& series, long long slot, double amount, const std::string& attribute) {
  if (slot < 0 || static_cast<std::size_t>(slot) >= series.size())
    throw StepRefusal{"Ungültiger Monat " + std::to_string(slot + 1) + " für die Statistik"};
  if constexpr (std::is_integral_v<T>) {
    if (amount != std::trunc(amount)) notChangeable(attribute);  // a count holds whole numbers
    series[static_cast<std::size_t>(slot)] += static_cast<T>(amount);
  } else {
    series[static_cast<std::size_t>(slot)] += amount;
  }
}

// Adds amount to one month of a series, or to a worker's month, of the statistics
// document and writes back that one key in its stored form.
Json addToStatistics(const Step& s, const std::string& documentId, const std::string& attribute,
                     long long slot, double amount, const std::string& key = "") {
  // only the changed value is read: a malformed other value does not stop this one
  const Json stored = s.get(ids::statistics, documentId);
  Json value{{"$id", documentId}};
  if (stored.contains(attribute)) value[attribute] = stored[attribute];
  auto doc = StatisticDocumentEntity::fromJson(value);
  if (attribute == "newJobs") {
    addAt(doc.newJobs, slot, amount, attribute);
  } else if (attribute == "newCustomers") {
    addAt(doc.newCustomers, slot, amount, attribute);
  } else if (attribute == "sales") {
    addAt(doc.sales, slot, amount, attribute);
  } else if (attribute == "projectedSales") {
    doc.projectedSales += amount;
  } else if (attribute == "workerStatistics" && !key.empty()) {
    auto& stats = doc.workerStatistics;
    auto it =
        std::find_if(stats.begin(), stats.end(), [&](const auto& e) { return e.first == key; });
    if (it == stats.end()) it = stats.insert(stats.end(), {key, std::vector<long long>(12, 0)});
    addAt(it->second, slot, amount, attribute);
  } else {
    notChangeable(attribute);
  }
  Json data{{attribute, doc.toJson().at(attribute)}};
  s.update(ids::statistics, documentId, data);
  return data;
}

Json statisticsStep(const Step& s) {
  const Json data = addToStatistics(s, stepId(s.body, "documentId"), stepId(s.body, "attribute"),
                                    static_cast<long long>(stepNumber(s.body, "slot")),
                                    stepNumber(s.body, "amount"), stepText(s.body, "key"));
  return Json{{"value", data.begin().value()}};
}

// ---- storage places ----
// A place is free while its "jobID" is empty. A job takes it only while it is free or
// already its own; it gives it back only while it is still its own.

Json takeStoragePlace(const Step& s) {
  const std::string placeId = stepId(s.body, "placeId");
  const std::string jobId = stepId(s.body, "jobID");
  const std::string number = stepText(s.body, "jobNumber");
  const Json place = s.get(ids::storagePlaces, placeId);
  const std::string holder = storedText(place, "jobID");
  if (!holder.empty() && holder != jobId)
    throw StepRefusal{"Der Lagerplatz \"" + storedText(place, "name") +
                      "\" ist bereits durch Auftrag " + storedText(place, "connectedJob") +
                      " belegt. Bitte einen anderen Lagerplatz wählen."};
  if (holder != jobId || storedText(place, "connectedJob") != number)
    s.update(ids::storagePlaces, placeId, Json{{"jobID", jobId}, {"connectedJob", number}});
  return Json{{"taken", holder.empty()}};
}

bool releaseStoragePlace(const Step& s, const std::string& placeId, const std::string& holder) {
  auto place = s.find(ids::storagePlaces, placeId);
  if (!place || storedText(*place, "jobID") != holder) return false;
  s.update(ids::storagePlaces, placeId, Json{{"jobID", nullptr}, {"connectedJob", nullptr}});
  return true;
}

// ---- loaners ----
// A loaner is free while it names no job ("jobID" and "connectedJob" empty). Issuing
// and taking back add their line to the loaner's history in the same write.

Json loanerHistoryWith(const Json& loaner, const std::string& line) {
  Json lines = Json::array();
  lines.push_back(line);
  auto it = loaner.find("historie");
  if (it != loaner.end() && it->is_array())
    for (const auto& l : *it) lines.push_back(l);
  return lines;
}

std::string loanerLine(const std::string& message, const std::string& worker) {
  return json::encodeText(
      JobHistorie::empty()
          .copyWith({.autogenerated = true, .message = message, .isPublic = true, .worker = worker})
          .toJson());
}

Json takeLoaner(const Step& s) {
  const std::string loanerId = stepId(s.body, "loanerId");
  const std::string jobId = stepId(s.body, "jobID");
  const std::string number = stepText(s.body, "jobNumber");
  const Json loaner = s.get(ids::loaners, loanerId);
  const std::string holder = storedText(loaner, "jobID");
  if (holder == jobId) return Json{{"loaner", loaner}};  // already this job's: no second line
  if (!holder.empty() || !storedText(loaner, "connectedJob").empty())
    throw StepRefusal{"Das Leihgerät \"" + storedText(loaner, "name") +
                      "\" ist bereits an Auftrag " + storedText(loaner, "connectedJob") +
                      " ausgegeben. Bitte ein anderes Leihgerät wählen."};
  Json data = Json::object();
  data["connectedJob"] = number;
  data["jobID"] = jobId;
  data["historie"] = loanerHistoryWith(loaner, stepId(s.body, "historyLine"));
  data["issued"] = true;
  return Json{{"loaner", s.update(ids::loaners, loanerId, data)}};
}

// Without a holder the loaner is taken back whoever has it; with one only from it.
std::optional<Json> returnLoaner(const Step& s, const std::string& loanerId,
                                 const std::string& holder, const std::string& line) {
  auto loaner = holder.empty() ? std::optional<Json>(s.get(ids::loaners, loanerId))
                               : s.find(ids::loaners, loanerId);
  if (!loaner || (!holder.empty() && storedText(*loaner, "jobID") != holder)) return std::nullopt;
  Json data = Json::object();
  data["connectedJob"] = nullptr;
  data["jobID"] = nullptr;
  data["historie"] = loanerHistoryWith(*loaner, line);
  data["issued"] = false;
  return s.update(ids::loaners, loanerId, data);
}

Json returnLoanerStep(const Step& s) {
  auto loaner = returnLoaner(s, stepId(s.body, "loanerId"), stepText(s.body, "jobID"),
                             stepId(s.body, "historyLine"));
  return Json{{"loaner", loaner ? *loaner : Json(nullptr)}};
}

// An editor's save of a loaner: only the editor's keys (issuing and taking back belong
// to the steps above), and the history lines stored since the editor read the loaner
// ("seen": the lines it read) are kept beside the editor's, newest first. With "base"
// (the loaner as the editor read it) only the keys it changed are written, and a key
// changed meanwhile to another value refuses the save.
Json updateLoanerStep(const Step& s) {
  const std::string loanerId = stepId(s.body, "loanerId");
  auto changesIt = s.body.find("changes");
  if (changesIt == s.body.end() || !changesIt->is_object()) throw StepRefusal{kBadStepRequest};
  Json changes = *changesIt;
  for (const char* key : {"jobID", "connectedJob", "issued", "storeID"}) changes.erase(key);
  if (auto baseIt = s.body.find("base"); baseIt != s.body.end() && !baseIt->is_null()) {
    if (!baseIt->is_object()) throw StepRefusal{kBadStepRequest};
    const Json now = LoanerEntity::fromJson(s.get(ids::loaners, loanerId)).toJson();
    bool clash = false;
    for (auto it = changes.begin(); it != changes.end();) {
      if (it.key() == "historie") {  // merged line by line below
        ++it;
        continue;
      }
      const Json was = baseIt->value(it.key(), Json());
      if (it.value() == was) {
        it = changes.erase(it);
        continue;
      }
      const Json there = now.value(it.key(), Json());
      if (there != was && there != it.value()) clash = true;
      ++it;
    }
    if (clash)
      throw StepRefusal{
          "Das Leihgerät wurde inzwischen an anderer Stelle geändert und deshalb nicht "
          "gespeichert. Bitte neu öffnen und die Änderung wiederholen."};
  }
  auto seenIt = s.body.find("seen");
  if (seenIt != s.body.end() && seenIt->is_array()) {
    auto read = [](const Json& list) {
      return list.is_array() ? json::nestedList<JobHistorie>(list, "historie", JobHistorie::fromJson)
                             : std::vector<JobHistorie>{};
    };
    const Json stored = s.get(ids::loaners, loanerId);
    const auto seen = read(*seenIt);
    auto lines = read(changes.value("historie", Json()));
    bool added = false;
    for (const auto& line : read(stored.value("historie", Json()))) {
      if (std::find(seen.begin(), seen.end(), line) != seen.end()) continue;
      if (std::find(lines.begin(), lines.end(), line) != lines.end()) continue;
      lines.push_back(line);
      added = true;
    }
    if (added) {
      std::stable_sort(lines.begin(), lines.end(), [](const JobHistorie& a, const JobHistorie& b) {
        return b.datum < a.datum;
      });
      Json texts = Json::array();
      for (const auto& line : lines) texts.push_back(json::encodeText(line.toJson()));
      changes["historie"] = texts;
    }
  }
  return Json{{"loaner", s.update(ids::loaners, loanerId, changes)}};
}

// ---- maintenance contracts ----

// A contract's job was archived: the dates move on by the cycle stored at this moment,
// not one an editor changed since the contract was read.
Json executedMaintenanceStep(const Step& s) {
  const std::string id = stepId(s.body, "maintenanceId");
  const auto stored = MaintenanceEntity::fromJson(s.get(ids::maintenances, id));
  const auto now = DateTime::now();
  s.update(ids::maintenances, id,
           Json{{"lastMaintenanceDate", now.toIso8601String()},
                {"nextMaintenanceDate",
                 calculateNextMaintenanceDate(now, now, stored.repeatTime).toIso8601String()}});
  return Json::object();
}

// ---- part units ----
// A unit is booked out once: a used unit can only be booked again to the target that
// already holds it; given back with a holder, only from that holder.

std::optional<Json> findUnit(const Step& s, const std::string& code) {
  if (code.size() == 8) {
    auto list = s.db.listDocuments(s.database, ids::individualParts,
                                   {Query::limit(1), Query::equal("short", code)});
    if (!list.documents.empty()) return list.documents.front();
  }
  return s.find(ids::individualParts, code);
}

// The product's free units and stock state, counted in the same step as the change of
// a unit, so that no kill between the two leaves a wrong count.
void recountStock(const Step& s, const std::string& partId) {
  auto part = s.find(ids::parts, partId);
  if (!part) return;
  if (part->value("service", Json(false)) == Json(true)) return;  // never used up
  const long long free = s.db.listDocuments(s.database, ids::individualParts,
                                            {Query::limit(1), Query::equal("partInfoId", partId),
                                             Query::equal("used", false)})
                             .total;
  const auto warnAt = part->find("warnAt");
  const long long level =
      warnAt != part->end() && warnAt->is_number_integer() ? warnAt->get<long long>() : 1;
  s.update(
      ids::parts, partId,
      Json{{"availableCount", free}, {"partStatus", indexOf(partAvailabilityFor(free, level))}});
}

Json unitTarget(const std::string& targetId, const std::string& number,
                const std::optional<bool>& jobTarget, bool used) {
  Json data = Json::object();
  data["targetNumber"] = number.empty() ? Json(nullptr) : Json(number);
  data["targetId"] = targetId.empty() ? Json(nullptr) : Json(targetId);
  data["jobTarget"] = jobTarget ? Json(*jobTarget) : Json(nullptr);
  data["used"] = used;
  return data;
}

Json bookUnit(const Step& s) {
  const std::string unitId = stepId(s.body, "unitId");
  const std::string targetId = stepText(s.body, "targetId");
  const bool free = stepFlag(s.body, "free");
  const Json unit = s.get(ids::individualParts, unitId);
  const bool used = unit.value("used", Json(false)) == Json(true);
  const std::string holder = storedText(unit, "targetId");
  if (free) {
    const std::string from = stepText(s.body, "holder");
    if (!from.empty() && (!used || holder != from)) return Json{{"booked", false}};
  } else if (used && (targetId.empty() || holder != targetId)) {
    throw StepRefusal{"Das Teil " + storedText(unit, "short") +
                      " ist bereits einem anderen Auftrag oder einer Rechnung zugeordnet."};
  }
  std::optional<bool> jobTarget;
  if (s.body.contains("jobTarget") && !s.body["jobTarget"].is_null())
    jobTarget = stepFlag(s.body, "jobTarget");
  s.update(ids::individualParts, unitId,
           unitTarget(free ? "" : targetId, free ? "" : stepText(s.body, "targetNumber"),
                      free ? std::nullopt : jobTarget, !free));
  recountStock(s, storedText(unit, "partInfoId"));
  return Json{{"booked", true}};
}

// Gives back the units the job holds; the products whose stock changed.
std::vector<std::string> releaseUnits(const Step& s, const std::vector<std::string>& codes,
                                      const std::string& holder) {
  std::vector<std::string> products;
  for (const auto& code : codes) {
    auto unit = findUnit(s, code);
    if (!unit || unit->value("used", Json(false)) != Json(true) ||
        storedText(*unit, "targetId") != holder)
      continue;
    s.update(ids::individualParts, storedText(*unit, "$id"),
             unitTarget("", "", std::nullopt, false));
    addUnique(products, {storedText(*unit, "partInfoId")});
  }
  for (const auto& part : products) recountStock(s, part);
  return products;
}

// ---- usage counters ----

// A counter never goes below 0 and a missing document (a fault deleted meanwhile) is
// passed over, as the live counting does.
void addToUsage(const Step& s, const char* collection, const std::string& id, long long step) {
  try {
    if (step > 0)
      s.db.incrementDocumentAttribute(s.database, collection, id, "timesUsed",
                                      static_cast<double>(step));
    else if (step < 0)
      s.db.decrementDocumentAttribute(s.database, collection, id, "timesUsed",
                                      static_cast<double>(-step), 0.0);
  } catch (const backend::BackendException& e) {
    if (e.code() != 404 && e.type() != "attribute_limit_exceeded") throw;
    logger().e("Zähler von " + id + " nicht geändert: ", e);
  }
}

// Counting up makes the manufacturer when it is new; counting down never does.
std::optional<std::string> manufacturerId(const Step& s, const std::string& name, bool make) {
  auto found = s.db.listDocuments(s.database, ids::manufacturers,
                                  {Query::limit(1), Query::equal("manufacturer", name)});
  if (!found.documents.empty()) return storedText(found.documents.front(), "$id");
  if (!make) return std::nullopt;
  return storedText(
      s.db.createDocument(s.database, ids::manufacturers, "unique()", {{"manufacturer", name}}),
      "$id");
}

// [[id or name, step], ...] in the order given.
std::vector<std::pair<std::string, long long>> counterSteps(const Json& body, const char* key) {
  std::vector<std::pair<std::string, long long>> out;
  auto it = body.find(key);
  if (it == body.end() || it->is_null()) return out;
  if (!it->is_array()) throw StepRefusal{kBadStepRequest};
  for (const auto& e : *it) {
    if (!e.is_array() || e.size() != 2 || !e[0].is_string() || !e[1].is_number_integer())
      throw StepRefusal{kBadStepRequest};
    out.emplace_back(e[0].get<std::string>(), e[1].get<long long>());
  }
  return out;
}

// ---- picture deletion marks (global database) ----

void markImages(const Step& s, const std::string& jobId, const std::vector<std::string>& files) {
  if (files.empty()) return;
  try {
    const std::string team = s.server.databaseTeam(s.database);
    std::optional<std::vector<std::string>> permissions;
    if (!team.empty())
      permissions =
          std::vector<std::string>{"read(\"team:" + team + "\")", "delete(\"team:" + team + "\")"};
    s.db.createDocument(
        ids::globalDatabase, ids::imagesToDelete, "unique()",
        Json{{"storeSpecificDatabase", s.database}, {"jobID", jobId}, {"imageIDs", files}},
        permissions);
  } catch (const backend::BackendException& e) {
    logger().e("Bilder konnten nicht zum Löschen vorgemerkt werden: ", e);
  }
}

void unmarkImages(const Step& s, const std::string& jobId) {
  try {
    auto list = s.db.listDocuments(
        ids::globalDatabase, ids::imagesToDelete,
        {Query::limit(100), Query::and_({Query::equal("storeSpecificDatabase", s.database),
                                         Query::equal("jobID", jobId)})});
    for (const auto& d : list.documents)
      s.db.deleteDocument(ids::globalDatabase, ids::imagesToDelete, storedText(d, "$id"));
  } catch (const backend::BackendException& e) {
    logger().e("Löschvormerkung der Bilder konnte nicht entfernt werden: ", e);
  }
}

// ---- the job save ----
// A save writes its journal entry ("open", with what it will take) before its first
// write. Its commit writes the job together with every counter, release and mark of
// the save and ends the entry; an undo gives back what the entry names. Both run only
// on an entry that is still open, so exactly one of them happens, once.

Json journalOf(const Step& s, const std::string& journalId) {
  auto journal = s.find(ids::jobSaveJournal, journalId);
  if (!journal || storedText(*journal, "state") != "open") throw StepRefusal{kSaveAbandoned};
  return *journal;
}

// Without files to delete afterwards the entry goes at once; otherwise it stays with
// them until they are gone.
void endJournal(const Step& s, const std::string& journalId, const std::string& state,
                const std::vector<std::string>& files) {
  if (files.empty())
    s.db.deleteDocument(s.database, ids::jobSaveJournal, journalId);
  else
    s.update(ids::jobSaveJournal, journalId, Json{{"state", state}, {"deleteFiles", files}});
}

Json withoutSystemKeys(const Json& data) {
  if (!data.is_object()) throw StepRefusal{kBadStepRequest};
  Json out = Json::object();
  for (auto it = data.begin(); it != data.end(); ++it)
    if (it.key().empty() || it.key()[0] != '$') out[it.key()] = it.value();
  return out;
}

// The statistics part of a request: the series changes of a save or a deletion.
void changeStatistics(const Step& s, const Json& st) {
  if (!st.is_object()) throw StepRefusal{kBadStepRequest};
  const std::string documentId = stepId(st, "documentId");
  const auto slot = static_cast<long long>(stepNumber(st, "slot"));
  if (st.contains("newJobs"))
    addToStatistics(s, documentId, "newJobs", slot, stepNumber(st, "newJobs"));
  if (!stepText(st, "worker").empty())
    addToStatistics(s, documentId, "workerStatistics", slot, 1, stepText(st, "worker"));
  if (st.contains("projectedSales"))
    addToStatistics(s, documentId, "projectedSales", slot, stepNumber(st, "projectedSales"));
}

// The job an update was built on must still be the stored one: a save from an older
// state would write back what was changed since (parts booked, lines added).
void refuseStaleJob(const Step& s, const std::string& id, const Json& job) {
  const std::string expected = stepText(job, "expectedUpdatedAt");
  if (expected.empty()) return;
  const auto stored = s.find(ids::jobs, id);
  if (!stored)
    throw StepRefusal{"Der Auftrag wurde inzwischen gelöscht und deshalb nicht gespeichert.", 404,
                      kJobChangedType};
  const std::string current = storedText(*stored, "$updatedAt");
  bool same = current == expected;
  try {
    same = DateTime::parse(current).microsecondsSinceEpoch() ==
           DateTime::parse(expected).microsecondsSinceEpoch();
  } catch (const std::exception&) {
  }
  if (!same) throw StepRefusal{kJobChangedText, 409, kJobChangedType};
}

Json commitJobSave(const Step& s) {
  const Json& b = s.body;
  const std::string journalId = stepText(b, "journalId");
  const std::string holder = stepText(b, "holder");  // the job; empty for one not yet stored
  const std::string number = stepText(b, "jobNumber");
  const std::string worker = stepText(b, "worker");
  if (!journalId.empty()) journalOf(s, journalId);
  Json out = Json::object();

  if (b.contains("deliveryTarget")) {
    const Json& target = b["deliveryTarget"];
    if (!target.is_object()) throw StepRefusal{kBadStepRequest};
    const std::string id = stepId(target, "id");
    if (!s.find(ids::deliveryTargets, id))
      s.db.createDocument(s.database, ids::deliveryTargets, id,
                          withoutSystemKeys(target.value("data", Json::object())));
  }
  if (b.contains("job")) {
    const Json& job = b["job"];
    if (!job.is_object()) throw StepRefusal{kBadStepRequest};
    const std::string id = stepId(job, "id");
    if (id != holder) throw StepRefusal{kBadStepRequest};  // releases follow the written job
    const Json data = withoutSystemKeys(job.value("data", Json()));
    if (!stepFlag(job, "create")) refuseStaleJob(s, id, job);
    out["job"] = stepFlag(job, "create") ? s.db.createDocument(s.database, ids::jobs, id, data)
                                         : s.update(ids::jobs, id, data);
  }

  out["products"] = Json::array();
  if (!holder.empty()) {
    for (const auto& place : stepTexts(b, "releasePlaces")) releaseStoragePlace(s, place, holder);
    for (const auto& loaner : stepTexts(b, "returnLoaners"))
      returnLoaner(s, loaner, holder,
                   loanerLine("Gerät zurückgegeben für Auftrag " + number, worker));
    out["products"] = releaseUnits(s, stepTexts(b, "releaseUnits"), holder);
  }

  for (const auto& [fault, step] : counterSteps(b, "faults"))
    addToUsage(s, ids::faults, fault, step);
  for (const auto& [name, step] : counterSteps(b, "manufacturers"))
    if (auto id = manufacturerId(s, name, step > 0)) addToUsage(s, ids::manufacturers, *id, step);

  if (b.contains("statistics")) changeStatistics(s, b["statistics"]);

  if (stepFlag(b, "unmarkImages") && !holder.empty()) unmarkImages(s, holder);
  markImages(s, holder, stepTexts(b, "markImages"));

  if (!journalId.empty()) endJournal(s, journalId, "committed", stepTexts(b, "deleteFiles"));
  return out;
}

// A deleted job stops counting for its faults, its manufacturer and the new jobs, and
// gives back its place and loaner, all with the deletion; its booked units stay used.
Json deleteJob(const Step& s) {
  const std::string jobId = stepId(s.body, "jobID");
  const auto job = JobEntity::fromJson(s.get(ids::jobs, jobId));
  s.db.deleteDocument(s.database, ids::jobs, jobId);
  for (const auto& fault : job.error) addToUsage(s, ids::faults, fault.id, -1);
  if (auto id = manufacturerId(s, job.manufacturer, false))
    addToUsage(s, ids::manufacturers, *id, -1);
  if (job.storagePlaceId) releaseStoragePlace(s, *job.storagePlaceId, jobId);
  if (!job.loanerID.empty())
    returnLoaner(
        s, job.loanerID, jobId,
        loanerLine("Gerät zurückgegeben für Auftrag " + job.number, stepText(s.body, "worker")));
  if (s.body.contains("statistics")) changeStatistics(s, s.body["statistics"]);
  return Json::object();
}

Json abandonJobSave(const Step& s) {
  const std::string journalId = stepId(s.body, "journalId");
  auto journal = s.find(ids::jobSaveJournal, journalId);
  if (!journal) return Json{{"state", "gone"}, {"deleteFiles", Json::array()}};
  const std::string state = storedText(*journal, "state");
  if (state != "open")
    return Json{{"state", state},
                {"deleteFiles", journal->value("deleteFiles", Json::array())},
                {"products", Json::array()}};

  auto listsOf = [&](const char* key) {
    Json lists = Json::parse(storedText(*journal, key), nullptr, false);
    return lists.is_object() ? lists : Json::object();
  };
  const Json take = listsOf("take"), took = listsOf("took");
  auto both = [&](const char* key) {
    std::vector<std::string> all = stepTexts(take, key);
    addUnique(all, stepTexts(took, key));
    return all;
  };
  const std::string holder = storedText(*journal, "jobID");
  const std::string number = storedText(*journal, "jobNumber");
  for (const auto& place : both("places")) releaseStoragePlace(s, place, holder);
  for (const auto& loaner : both("loaners"))
    returnLoaner(
        s, loaner, holder,
        loanerLine("Gerät zurückgegeben für Auftrag " + number, storedText(*journal, "worker")));
  const auto products = releaseUnits(s, both("units"), holder);
  const auto files = both("files");
  endJournal(s, journalId, "undoing", files);
  return Json{{"state", "undone"}, {"deleteFiles", files}, {"products", products}};
}

// Shops provisioned before the journal existed get its collection on first use.
Json openJournal(const Step& s) {
  try {
    s.server.createJournal(s.database);
  } catch (const backend::BackendException& e) {
    if (e.code() != 409) throw;
  }
  return Json::object();
}

// ---- number ranges ----

// Sets the four counters of the shop's store document to the numbers before the wanted
// next ones. Without force, a counter that moved since the caller loaded it (a number
// was taken meanwhile, its record may not exist yet) must stay below the wanted next
// number. Checked and written in one step, so no number is given out in between; the
// caller has checked the numbers in use before (a read that must not hold the shop).
Json updateNumbersStep(const Step& s) {
  const std::string storeId = stepId(s.body, "storeID");
  const Json store = s.db.getDocument(ids::globalDatabase, ids::stores, storeId);
  if (storedText(store, "storeSpecificDatabase") != s.database)
    throw StepRefusal{"Kein Zugriff auf die Daten dieses Shops."};
  struct Range {
    const char* label;
    const char* wantedKey;
    const char* counterKey;
  };
  const Range ranges[] = {{"Kundennummer", "customerNumber", "customerNumber"},
                          {"Lieferantennummer", "vendorNumber", "deliveryNumber"},
                          {"Auftragsnummer", "jobNumber", "jobNumber"},
                          {"Rechnungsnummer", "invoiceNumber", "invoiceNumber"}};
  const bool force = stepFlag(s.body, "force");
  const Json loaded = s.body.value("loaded", Json());
  Json counters = Json::object();
  Json errors = Json::array();
  for (const auto& r : ranges) {
    const double wantedValue = stepNumber(s.body, r.wantedKey);
    if (wantedValue != std::trunc(wantedValue) || wantedValue < 1 || wantedValue > 1e17)
      throw StepRefusal{kBadStepRequest};
    const auto wanted = static_cast<long long>(wantedValue);
    counters[r.counterKey] = wanted - 1;
    if (force || !loaded.is_object() || !loaded.contains(r.wantedKey) ||
        !loaded[r.wantedKey].is_number())
      continue;
    const long long counter = json::intOr(store, r.counterKey, 0);
    if (counter + 1 > loaded[r.wantedKey].get<long long>() && counter >= wanted)
      errors.push_back(Json{{"label", r.label}, {"expected", counter + 1}, {"entered", wanted}});
  }
  if (!errors.empty()) return Json{{"numbersErrors", errors}};
  s.db.updateDocument(ids::globalDatabase, ids::stores, storeId, counters);
  return Json::object();
}

using StepAction = Json (*)(const Step&);
const std::map<std::string, StepAction>& stepActions() {
  static const std::map<std::string, StepAction> actions{
      {"statistics", statisticsStep},
      {"takeStoragePlace", takeStoragePlace},
      {"takeLoaner", takeLoaner},
      {"returnLoaner", returnLoanerStep},
      {"bookUnit", bookUnit},
      {"commitJobSave", commitJobSave},
      {"abandonJobSave", abandonJobSave},
      {"openJournal", openJournal},
      {"deleteJob", deleteJob},
      {"updateNumbers", updateNumbersStep},
      {"updateLoaner", updateLoanerStep},
      {"executedMaintenance", executedMaintenanceStep},
  };
  return actions;
}

// The embedded backend: one write transaction of the folder.
class EmbeddedSerialServer : public SerialServer {
 public:
  explicit EmbeddedSerialServer(std::shared_ptr<backend::EmbeddedBackend> server)
      : server_(std::move(server)) {}
  std::string databaseTeam(const std::string& database) override {
    return server_->databaseTeam(database);
  }
  void createJournal(const std::string& database) override {
    server_->createCollection(database, ids::jobSaveJournal, "jobSaveJournal");
  }
  void exclusive(const std::string&, const StepWork& work) override {
    server_->exclusive([&] { work(server_); });
  }

 private:
  std::shared_ptr<backend::EmbeddedBackend> server_;
};

std::string answerEmbeddedSerialStep(const backend::FunctionCall& call) {
  auto server = std::dynamic_pointer_cast<backend::EmbeddedBackend>(call.server);
  if (!server) return Json{{"error", "Dieser Schritt ist hier nicht verfügbar."}}.dump();
  EmbeddedSerialServer embedded(server);
  return answerSerialStep(call, embedded);
}

}  // namespace serial_steps_impl

std::string answerSerialStep(const backend::FunctionCall& call, SerialServer& server) {
  using namespace serial_steps_impl;
  try {
    Json body = Json::parse(call.body, nullptr, false);
    if (!body.is_object()) throw StepRefusal{kBadStepRequest};
    auto action = stepActions().find(stepText(body, "action"));
    if (action == stepActions().end()) throw StepRefusal{kBadStepRequest};
    const std::string database = stepId(body, "storeSpecificDatabase");
    // The shop's database belongs to the shop's team: only its members are served.
    if (!call.caller.userId.empty()) {
      const std::string team = server.databaseTeam(database);
      const auto& teams = call.caller.teamIds;
      if (team.empty() || std::find(teams.begin(), teams.end(), team) == teams.end())
        throw StepRefusal{"Kein Zugriff auf die Daten dieses Shops."};
    }
    Json reply;
    server.exclusive(database, [&](const std::shared_ptr<backend::BackendClient>& client) {
      reply = action->second(Step{server, backend::Databases(client), database, body});
    });
    reply["error"] = nullptr;
    return reply.dump();
  } catch (const StepRefusal& r) {
    if (r.code != 0) return Json{{"error", r.text}, {"code", r.code}, {"type", r.type}}.dump();
    return Json{{"error", r.text}}.dump();
  } catch (const backend::BackendException& e) {
    return Json{{"error", e.message()}, {"code", e.code()}, {"type", e.type()}}.dump();
  } catch (const std::exception& e) {
    // A stored document in a form the step cannot read, or a malformed request.
    logger().e("Serverschritt: ", e);
    return Json{{"error", std::string("Der Schritt konnte nicht ausgeführt werden: ") + e.what()}}
        .dump();
  }
}

void registerSerialStepsFunction() {
  backend::FunctionRegistry::instance().add(ids::serialStepsFunction,
                                            serial_steps_impl::answerEmbeddedSerialStep);
}

}  // namespace korvanto
