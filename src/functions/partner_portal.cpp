/*
 * Answers a guest's request about one repair job, naming it by shop number, job number and PIN,
 * and either reads it, saves status and history, or files a cost estimate. Control runs from
 * answer, which picks the request kind, through authorise, which yields a PortalJob, to read, save
 * or createEstimate. Expected failures travel as a thrown Refusal and become the German text of
 * the reply. The counters behind Attempts live in the global database, so they are shared between
 * requests, and authorise must reserve a try there before it compares the PIN.
 */
#include "functions/partner_portal.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/logger.h"
#include "core/store_context.h"
#include "functions/shop_data_service.h"
#include "packages/job_repository/models/external_kva.h"
#include "packages/job_repository/models/job_historie.h"
#include "packages/repository_frame/repository_frame.h"
#include "platform/backend/embedded/embedded_backend.h"

namespace korvanto {

namespace partner_portal {

namespace Query = backend::Query;

// One text for every way the credentials can fail, so that nobody learns which part
// was wrong.
const char* const kMismatch = "Der Auftrag wurde nicht gefunden oder die PIN ist falsch.";
// Used for the shop limit and the job limit alike, so the text does not tell which of the two was
// reached.
const char* const kLocked =
    "Zu viele falsche Eingaben. Bitte versuchen Sie es in einer Stunde erneut.";

// The job limit bounds guesses at one PIN, the shop limit those spread over many job numbers of
// one shop.
constexpr long long kTriesPerJob = 10;
constexpr long long kTriesPerShop = 100;
// The product is 3,600,000,000, which does not fit into 32 bits, hence the LL on the first factor.
constexpr std::int64_t kWindowMicros = 3600LL * 1'000'000;

// A refusal with its text; the answer's form depends on the request.
struct Refusal {
  // Not derived from std::exception, so the handlers for std::exception let it pass and answer
  // needs a catch of its own for it.
  std::string text;
};

// ---- wrong tries ----
//
// Failures are counted per hour in one document per key and hour. A try is allowed
// while the current and the previous hour together hold fewer failures than the
// limit, so no sliding hour ever sees more. Each try reserves a failure with a
// bounded atomic increment before the PIN is compared and gives it back when the PIN
// was right: parallel guesses cannot slip past the limit.

std::string attemptsDocumentId(const std::string& key, long long hour) {
  // Hashing gives every key the same length and a plain alphabet, whatever the shop, database and
  // job ids contain. The first 24 hex digits keep 96 bits of the digest, and the hour follows
  // after an underscore, so one key gets a new document each hour.
  const QByteArray digest =
      QCryptographicHash::hash(QByteArray::fromStdString(key), QCryptographicHash::Sha256)
          .toHex()
          .left(24);
  return digest.toStdString() + "_" + std::to_string(hour);
}

// Made anew for each request. The hour is fixed in the constructor, so a reservation and its
// return hit the same document even when the clock passes into the next hour in between.
class Attempts {
 public:
  explicit Attempts(std::shared_ptr<backend::BackendClient> server)
      : server_(std::move(server)), hour_(nowMicros() / kWindowMicros) {}

  // Reserves one failure under key; false when the limit is reached.
  bool reserve(const std::string& key, long long limit) {
    // What the previous hour used up lowers the ceiling of the current one. With a limit of 10 and
    // 4 earlier failures, the increment below is bounded at 6, so the seventh try of this hour is
    // refused.
    const long long earlier = failures(attemptsDocumentId(key, hour_ - 1));
    if (earlier >= limit) return false;
    const std::string id = attemptsDocumentId(key, hour_);
    // The increment needs an existing document, so it is created with zero failures first.
    ensureDocument(id);
    try {
      server_->incrementDocumentAttribute(ids::globalDatabase, ids::portalAttempts, id, "failures",
                                          1, static_cast<double>(limit - earlier));
    } catch (const backend::BackendException& e) {
      // Only the reached ceiling means "locked". Any other backend error goes on to the caller, so
      // a try that could not be counted never gets as far as the PIN comparison.
      if (e.type() == "attribute_limit_exceeded") return false;
      throw;
    }
    return true;
  }

  // Gives a reserved failure back (the PIN was right, or the try was not made).
  void giveBack(const std::string& key) {
    // The lower bound of 0 keeps the counter from going negative. An error is only logged, because
    // the request's outcome is already settled; the count then stays one too high until its hour
    // no longer matters.
    try {
      server_->decrementDocumentAttribute(ids::globalDatabase, ids::portalAttempts,
                                          attemptsDocumentId(key, hour_), "failures", 1, 0.0);
    } catch (const std::exception& e) {
      logger().e("Partnerportal: Versuch konnte nicht zurückgegeben werden: ", e);
    }
  }

  // Drops the documents of hours that no longer count.
  void sweep() {
    try {
      // The range ends at hour_ - 2 because reserve still reads the previous hour. One call
      // removes at most 25 documents and leaves the rest to later requests; a failure here must
      // not stop the request, so it is only logged.
      auto old = server_->listDocuments(ids::globalDatabase, ids::portalAttempts,
                                        {Query::limit(25), Query::between("hour", 0, hour_ - 2)});
      for (const auto& d : old.documents)
        server_->deleteDocument(ids::globalDatabase, ids::portalAttempts,
                                d.at("$id").get<std::string>());
    } catch (const std::exception& e) {
      logger().e("Partnerportal: alte Versuche konnten nicht entfernt werden: ", e);
    }
  }

 private:
  long long failures(const std::string& id) {
    // A missing document means no failures in that hour. Other errors are passed on instead of
    // being read as zero, which would lift the limit.
    try {
      const Json d = server_->getDocument(ids::globalDatabase, ids::portalAttempts, id, {});
      return d.value("failures", 0LL);
    } catch (const backend::BackendException& e) {
      if (e.code() == 404) return 0;
      throw;
    }
  }

  void ensureDocument(const std::string& id) {
    // The second round exists for the case that the collection had to be made first; if it is
    // still missing then, the error is passed on.
    for (int round = 0; round < 2; ++round) {
      try {
        server_->createDocument(ids::globalDatabase, ids::portalAttempts, id,
                                Json{{"hour", hour_}, {"failures", 0}}, std::vector<std::string>{});
        return;
      } catch (const backend::BackendException& e) {
        // A parallel request created the document first. Its count must stand, so nothing is
        // overwritten.
        if (e.code() == 409) return;
        if (e.type() != "collection_not_found" || round > 0) throw;
        createCollection();
      }
    }
  }

  // The embedded backend makes the collection on first use; a remote server has it
  // provisioned. No permissions: the server alone reaches it.
  void createCollection() {
    auto* embedded = dynamic_cast<backend::EmbeddedBackend*>(server_.get());
    if (!embedded) throw std::runtime_error("Die Sammlung der Portal-Versuche fehlt.");
    try {
      embedded->createCollection(ids::globalDatabase, ids::portalAttempts, "portalAttempts", {});
    } catch (const backend::BackendException& e) {
      // A conflict means that another request has just made the collection, which is as good as
      // having made it here.
      if (e.code() != 409) throw;
    }
  }

  std::shared_ptr<backend::BackendClient> server_;
  long long hour_;
};

// Compares in time independent of where the texts differ.
bool samePin(const std::string& given, const std::string& stored) {
  // Both sides are hashed so that the loop compares two digests of equal length, whatever length
  // was typed. Differences are gathered with OR and judged once at the end; an early return would
  // reveal the position of the first difference.
  const QByteArray a =
      QCryptographicHash::hash(QByteArray::fromStdString(given), QCryptographicHash::Sha256);
  const QByteArray b =
      QCryptographicHash::hash(QByteArray::fromStdString(stored), QCryptographicHash::Sha256);
  unsigned char difference = 0;
  for (int i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

// ---- the job a request names ----

struct PortalJob {
  std::string storeId;
  std::string databaseId;
  Json document;
};

// A missing field and one of the wrong type are refused with the same text as a wrong PIN. The
// values must be texts: "12" is accepted, the JSON number 12 is not.
std::string credential(const Json& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end() || !it->is_string()) throw Refusal{kMismatch};
  return it->get<std::string>();
}

std::optional<long long> shopNumber(const std::string& text) {
  // Fifteen digits always fit into a long long, so std::stoll below cannot overflow. With digits
  // as the only characters allowed, signs and spaces are turned away, while "007" is read as 7.
  if (text.empty() || text.size() > 15) return std::nullopt;
  if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  return std::stoll(text);
}

std::optional<Json> storeByNumber(backend::BackendClient& server, const std::string& text) {
  const auto number = shopNumber(text);
  if (!number) return std::nullopt;
  // Two documents are asked for in order to notice a number used twice. In that case no shop is
  // returned, since picking one could open the wrong shop's jobs.
  auto list = server.listDocuments(ids::globalDatabase, ids::stores,
                                   {Query::limit(2), Query::equal("storeNumber", *number)});
  if (list.documents.size() != 1) return std::nullopt;
  const Json& store = list.documents.front();
  if (!provisionedStore(server, store) || store.value("storeSpecificDatabase", "").empty())
    return std::nullopt;
  return store;
}

// The PIN may be stored as an integer or as a text; both are brought into text form for samePin.
// An empty result means that the job has no usable PIN, and authorise refuses such a job even if
// an empty PIN was sent.
std::string storedPin(const Json& job) {
  auto it = job.find("pin");
  if (it == job.end()) return "";
  if (it->is_number_integer()) return std::to_string(it->get<long long>());
  if (it->is_string()) return it->get<std::string>();
  return "";
}

// A job is open to the portal only once its "deliveryNote" holds a non-empty text. authorise
// checks this together with the PIN, so the reply does not reveal which of them was lacking.
bool handedOver(const Json& job) {
  auto it = job.find("deliveryNote");
  return it != job.end() && it->is_string() && !it->get<std::string>().empty();
}

// The job for shop number, job number and PIN, counting wrong tries.
PortalJob authorise(const std::shared_ptr<backend::BackendClient>& server, const Json& body) {
  const std::string storeNumber = credential(body, "storeNumber");
  const std::string jobNumber = credential(body, "jobNumber");
  const std::string pin = credential(body, "jobPin");

  const auto store = storeByNumber(*server, storeNumber);
  if (!store) throw Refusal{kMismatch};
  PortalJob found{store->at("$id").get<std::string>(),
                  store->at("storeSpecificDatabase").get<std::string>(), Json()};

  // The order matters from here on: reserve for the shop, look up the job, reserve for the job,
  // compare. An unknown job number thereby uses up a try of the shop as well.
  Attempts attempts(server);
  attempts.sweep();
  const std::string shopKey = "shop:" + found.storeId;
  if (!attempts.reserve(shopKey, kTriesPerShop)) throw Refusal{kLocked};

  // If several jobs carry the number, the one created last is taken.
  auto jobs = server->listDocuments(
      found.databaseId, ids::jobs,
      {Query::limit(1), Query::orderDesc("$createdAt"), Query::equal("number", jobNumber)});
  if (jobs.documents.empty()) throw Refusal{kMismatch};  // counts for the shop
  found.document = jobs.documents.front();

  // The key uses the document id and not the typed number, so the count belongs to this one job,
  // and the database id keeps equal job ids of two shops apart.
  const std::string jobKey =
      "job:" + found.databaseId + ":" + found.document.at("$id").get<std::string>();
  if (!attempts.reserve(jobKey, kTriesPerJob)) {
    // The PIN was not compared, so this request must not use up the shop's tries. Otherwise
    // repeated requests for one locked job would end up locking the whole shop.
    attempts.giveBack(shopKey);
    throw Refusal{kLocked};
  }
  const std::string stored = storedPin(found.document);
  const bool right = samePin(pin, stored);  // compared even when nothing can match
  // Both reservations stay in place here and thereby become counted failures, also when the PIN
  // was right but the job has no delivery note.
  if (!right || stored.empty() || !handedOver(found.document)) throw Refusal{kMismatch};
  // Reached only on full success. Without these two calls, a partner who opens a job ten times
  // with the right PIN would lock it.
  attempts.giveBack(jobKey);
  attempts.giveBack(shopKey);
  return found;
}

// ---- reading ----

Json withoutPermissions(Json document) {
  document.erase("$permissions");
  return document;
}

// The statuses a partner may set: those the shop marked for partners ("external"),
// never the shop's last status, which archives the job at the counter's hand-back.
std::vector<Json> offeredStatuses(const std::shared_ptr<backend::BackendClient>& server,
                                  const PortalJob& job) {
  // The last status can only be found in the complete list in ascending order of "index", so every
  // page is read, and it is dropped before the filter below. Filtering first could remove a
  // different status instead.
  auto all = frame::listAllDocuments(backend::Databases(server), job.databaseId, ids::statuses,
                                     {Query::orderAsc("index")}, frame::StopRule::untilTotal);
  if (!all.empty()) all.pop_back();
  std::vector<Json> out;
  for (auto& d : all) {
    auto external = d.find("external");
    // Only an explicit false takes a status out; one without the field, or with a value that is no
    // boolean, is offered.
    if (external != d.end() && external->is_boolean() && !external->get<bool>()) continue;
    out.push_back(withoutPermissions(std::move(d)));
  }
  return out;
}

// Highest version first. read sends the list in this order, and createEstimate uses it to look for
// an open estimate and the next version number.
std::vector<Json> estimatesOf(const std::shared_ptr<backend::BackendClient>& server,
                              const PortalJob& job) {
  std::vector<Json> out;
  for (auto& d : frame::listAllDocuments(
           backend::Databases(server), job.databaseId, ids::partnerEstimates,
           {Query::orderDesc("version"), Query::equal("jobID", job.document.at("$id"))},
           frame::StopRule::untilTotal))
    out.push_back(withoutPermissions(std::move(d)));
  return out;
}

// The job as a partner sees it: nothing about the customer and no signatures.
Json partnerView(Json job) {
  // Works on its own copy, so the caller's document keeps its values. The customer and signature
  // fields are blanked and not erased, so their keys are still present for the reader.
  job = withoutPermissions(std::move(job));
  job["customer"] = "";
  job["customerID"] = nullptr;
  job["signatureIDCreated"] = "";
  job["signatureIDFinished"] = "";
  return job;
}

// The reply nests JSON as text: "job" and "status" are each one encoded string, while "kvaList" is
// an array with one encoded string per estimate. The receiver has to parse these strings a second
// time.
Json read(const std::shared_ptr<backend::BackendClient>& server, const PortalJob& job) {
  Json statuses = Json::array();
  for (auto& s : offeredStatuses(server, job)) statuses.push_back(std::move(s));
  Json estimates = Json::array();
  for (const auto& e : estimatesOf(server, job)) estimates.push_back(e.dump());
  return Json{{"job", partnerView(job.document).dump()},
              {"status", statuses.dump()},
              {"kvaList", estimates}};
}

// ---- saving ----

void requireSameJob(const Json& body, const PortalJob& job) {
  // The PIN was checked for the job found by number, so a write has to name that same document.
  // When a number is used twice, this also stops a change meant for the older job from landing on
  // the newer one.
  auto it = body.find("jobID");
  if (it == body.end() || !it->is_string() || *it != job.document.at("$id"))
    throw Refusal{kMismatch};
}

// The job arrives as JSON text inside a string. Parsing without exceptions yields a value that is
// no object when the text is malformed, so a missing field, a wrong type and broken text all end
// in the same refusal.
Json sentJob(const Json& body) {
  auto it = body.find("job");
  Json job;
  if (it != body.end() && it->is_string())
    job = Json::parse(it->get<std::string>(), nullptr, false);
  if (!job.is_object()) throw Refusal{"Die Angaben zum Auftrag fehlen."};
  return job;
}

// Pairs an entry with its time, so that shop and partner entries can be sorted together without
// decoding the stored form again.
struct HistoryLine {
  DateTime datum;
  Json stored;  // as it is written into the document
};

// The partner's entries as sent, rebuilt: external, without pictures (a partner
// adds none, and a borrowed picture id would be deleted with the entry).
std::vector<HistoryLine> partnerLines(const Json& job) {
  std::vector<HistoryLine> out;
  auto it = job.find("historie");
  if (it == job.end() || it->is_null()) return out;
  if (!it->is_array()) throw Refusal{"Die Historie des Auftrags ist ungültig."};
  for (const auto& element : *it) {
    JobHistorie line;
    try {
      line = JobHistorie::fromJson(json::decodeTextOrMap(element));
    } catch (const std::exception&) {
      throw Refusal{"Ein Eintrag der Historie ist ungültig."};
    }
    // Shop entries that come back with the request are ignored; save takes those from the stored
    // job through shopLines. A partner can therefore neither change nor forge an entry of the
    // shop.
    if (!line.external) continue;
    line.imageIDs.clear();
    out.push_back({line.datum, json::encodeText(line.toJson())});
  }
  return out;
}

// The shop's own entries stay exactly as stored.
std::vector<HistoryLine> shopLines(const Json& job) {
  std::vector<HistoryLine> out;
  auto it = job.find("historie");
  if (it == job.end() || !it->is_array()) return out;
  for (const auto& element : *it) {
    try {
      const auto line = JobHistorie::fromJson(json::decodeTextOrMap(element));
      // The partner's stored entries are left out because the sent list replaces them. An external
      // entry that the request no longer contains is thereby deleted.
      if (line.external) continue;
      out.push_back({line.datum, element});
    } catch (const std::exception&) {
      out.push_back({DateTime(), element});  // unreadable, but not the partner's to drop
    }
  }
  return out;
}

// Of the sent job only "statusID" and the history are used. The update names just three fields, so
// altered prices or customer data in the request have no effect.
Json save(const std::shared_ptr<backend::BackendClient>& server, const PortalJob& job,
          const Json& body) {
  requireSameJob(body, job);
  const Json sent = sentJob(body);
  auto statusIt = sent.find("statusID");
  if (statusIt == sent.end() || !statusIt->is_string())
    throw Refusal{"Bitte wählen Sie einen Status aus."};
  const std::string statusId = statusIt->get<std::string>();
  // The list is read again at this point, so an id that was never offered, or is no longer, is
  // refused. The status name written below comes from the shop's own record and not from the
  // request.
  const auto statuses = offeredStatuses(server, job);
  auto status = std::find_if(statuses.begin(), statuses.end(), [&](const Json& s) {
    return s.value("$id", std::string()) == statusId;
  });
  if (status == statuses.end()) throw Refusal{"Der gewählte Status steht nicht zur Auswahl."};

  auto lines = shopLines(job.document);
  for (auto& line : partnerLines(sent)) lines.push_back(std::move(line));
  // Newest entries come first. The sort is stable and the shop's entries were put in first, so at
  // equal times they stay ahead of the partner's.
  std::stable_sort(lines.begin(), lines.end(),
                   [](const HistoryLine& a, const HistoryLine& b) { return a.datum > b.datum; });
  Json history = Json::array();
  for (auto& line : lines) history.push_back(std::move(line.stored));

  server->updateDocument(
      job.databaseId, ids::jobs, job.document.at("$id").get<std::string>(),
      Json{{"status", status->value("name", "")}, {"statusID", statusId}, {"historie", history}},
      std::nullopt);
  return Json{{"exitCode", 0}, {"error", nullptr}};
}

// ---- estimates ----

std::mutex& estimateMutex() {
  // One lock for the whole process, created on first use. It covers the estimates of all shops.
  static std::mutex m;
  return m;
}

// Takes over only what the partner may decide. The job id, the answer and the version are set by
// createEstimate, whatever the request says about them.
ExternalKVA sentEstimate(const Json& body) {
  auto it = body.find("kvaString");
  Json kva;
  if (it != body.end() && it->is_string())
    kva = Json::parse(it->get<std::string>(), nullptr, false);
  if (!kva.is_object()) throw Refusal{"Der Kostenvoranschlag fehlt."};
  ExternalKVA out;
  try {
    out.price = json::reqDouble(kva, "price");
    out.description = json::reqString(kva, "description");
    out.email = json::reqString(kva, "email");
    out.phonenNumber = json::optString(kva, "phonenNumber");
    // A price without this flag counts as net.
    out.netto = json::boolOr(kva, "netto", true);
  } catch (const std::exception&) {
    throw Refusal{"Der Kostenvoranschlag ist unvollständig."};
  }
  // The check for finite values is needed besides the comparison, since NaN < 0 is false. A price
  // of 0 is allowed.
  if (!std::isfinite(out.price) || out.price < 0) throw Refusal{"Der Preis ist ungültig."};
  // Trimming makes a text of nothing but spaces count as empty.
  if (QString::fromStdString(out.description).trimmed().isEmpty() ||
      QString::fromStdString(out.email).trimmed().isEmpty())
    throw Refusal{"Beschreibung und E-Mail-Adresse dürfen nicht leer sein."};
  return out;
}

Json createEstimate(const std::shared_ptr<backend::BackendClient>& server, const PortalJob& job,
                    const Json& body) {
  requireSameJob(body, job);
  ExternalKVA kva = sentEstimate(body);
  const std::string jobId = job.document.at("$id").get<std::string>();

  // Held until the function returns, so that looking for an open estimate, choosing the version
  // and creating the document form one step. Without it, two requests handled at once could both
  // find nothing open and create the same version.
  std::lock_guard lock(estimateMutex());
  const auto earlier = estimatesOf(server, job);
  for (const auto& e : earlier) {
    auto accepted = e.find("accepted");
    // An estimate without an answer is still open and blocks the next one. Once "accepted" holds a
    // value, whether yes or no, a new estimate may follow.
    if (accepted == e.end() || accepted->is_null())
      throw Refusal{"Ein Kostenvoranschlag wartet noch auf eine Antwort."};
  }
  kva.jobID = jobId;
  kva.accepted.reset();
  kva.version = 0;
  // The first estimate gets version 0. With versions 0 and 1 present the new one gets 2; an
  // earlier document without a version counts as 0.
  for (const auto& e : earlier) kva.version = std::max(kva.version, e.value("version", 0LL) + 1);

  // The id is assigned on creation, so the job's reference to its newest estimate can only be
  // written afterwards.
  Json created = server->createDocument(job.databaseId, ids::partnerEstimates, "unique()",
                                        kva.toJson(true), std::nullopt);
  server->updateDocument(job.databaseId, ids::jobs, jobId,
                         Json{{"externalKvaID", created.at("$id")}}, std::nullopt);
  return Json{{"exitCode", 0}, {"error", nullptr}};
}

// ---- the function ----

enum class Request { read, save, estimate };

// The request kind is settled before the try block because failure needs it in every handler: a
// read is answered with "error" alone, a write with "exitCode" 1 as well. Only a literal true
// selects a write, and "createKva" wins if both flags are set.
std::string answer(const backend::FunctionCall& call) {
  Json body = Json::parse(call.body, nullptr, false);
  Request request = Request::read;
  if (body.is_object()) {
    if (body.value("createKva", Json(false)) == Json(true))
      request = Request::estimate;
    else if (body.value("uploadJob", Json(false)) == Json(true))
      request = Request::save;
  }
  // Captures the request kind by reference and builds the one form in which every handler replies.
  auto failure = [&](const std::string& text) {
    if (request == Request::read) return Json{{"error", text}}.dump();
    return Json{{"exitCode", 1}, {"error", text}}.dump();
  };
  try {
    if (!body.is_object()) throw Refusal{"Ungültige Anfrage."};
    const PortalJob job = authorise(call.server, body);
    // Records written here belong to the job's shop.
    ScopedStoreContext shop(job.databaseId, job.storeId);
    switch (request) {
      case Request::read:
        return read(call.server, job).dump();
      case Request::save:
        return save(call.server, job, body).dump();
      case Request::estimate:
        return createEstimate(call.server, job, body).dump();
    }
    return failure("Ungültige Anfrage.");
  } catch (const Refusal& r) {
    // An expected refusal goes to the partner word for word and is not logged, unlike the backend
    // and other errors below.
    return failure(r.text);
  } catch (const backend::BackendException& e) {
    logger().e("Partnerportal: ", e);
    // A value the store refused: its report names the field, which the portal words in
    // German; anything else stays as unspecific as before.
    if (e.code() == 400 && e.type() == "document_invalid_structure") return failure(e.what());
    return failure(request == Request::read ? "Der Auftrag konnte nicht geladen werden."
                                            : "Die Änderungen konnten nicht gespeichert werden.");
  } catch (const std::exception& e) {
    logger().e("Partnerportal: ", e);
    return failure(request == Request::read ? "Der Auftrag konnte nicht geladen werden."
                                            : "Die Änderungen konnten nicht gespeichert werden.");
  }
}

}  // namespace partner_portal

// Registered for guests, and answer does not look at the caller at all. Access rests entirely on
// the check in authorise, so every new request kind has to pass through it first.
void registerPartnerPortalFunction() {
  backend::FunctionRegistry::instance().add(ids::partnerJobsFunction, partner_portal::answer,
                                            /*guests=*/true);
}

}  // namespace korvanto
