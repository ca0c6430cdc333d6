/*
 * Loads and saves the shop's own record along with its logo, letter paper, profile pictures, staff
 * list and number counters. Loading a shop also sets StoreContext, from which the number, file,
 * section and stream methods take the shop's id, so the context has to be set before they run.
 * Page updates gather their keys into a section and hand it to writeSection, which overwrites the
 * section when there is no base and merges the changes when there is one. Logo and letter paper
 * bytes are cached together with the id of their file.
 */
#include "packages/store_repository/appwrite_store_repository.h"

#include <QByteArray>

#include "core/cache.h"
#include "core/logger.h"
#include "core/store_context.h"
#include "packages/repository_frame/record_merge.h"
#include "packages/repository_frame/serial_steps.h"

namespace korvanto {

namespace Query = backend::Query;

namespace {

Store readStore(const Json& document) {
  return Store::fromEntity(StoreEntity::fromJson(document));
}

void setContext(const Store& s) {
  StoreContext::set(s.storeSpecificDatabase, s.id);
}

// Id and bytes change together: without bytes the old ones are removed, so a shop without a logo
// does not show the previous one. No logo is stored as the id "", the same form getCurrentStore
// compares with.
void cacheLogo(const std::optional<std::string>& id, const std::optional<std::string>& bytes) {
  cache().set("logoID", id.value_or(""));
  if (bytes)
    cache().set("logoBytes", *bytes);
  else
    cache().remove("logoBytes");
}

// An exception of another type gives false, because the pointer cast then yields null.
bool is404(const std::exception& e) {
  const auto* b = dynamic_cast<const backend::BackendException*>(&e);
  return b && b->code() == 404;
}

}  // namespace

// Throws when the reply has no "workers" key. Nothing is caught here, so one worker that cannot be
// read fails the whole list.
std::vector<Worker> workersOfReply(const Json& reply) {
  std::vector<Worker> out;
  const Json& workers = reply.at("workers");
  for (const auto& text : workers)  // object values or array elements, in order
    out.push_back(Worker::fromEntity(WorkerEntity::fromJson(json::decodeTextOrMap(text))));
  return out;
}

// Finds the shop through the team of the signed-in user. A missing shop or a failed request is
// logged and returned as nullopt, so the caller learns that it failed but not why.
std::optional<Store> AppwriteStoreRepository::getCurrentStore() {
  try {
    std::string team = users_.getUserTeamID();
    auto list = databases_.listDocuments(ids::globalDatabase, ids::stores,
                                         {Query::limit(1), Query::equal("teamID", team)});
    if (list.documents.empty())
      throw std::runtime_error("Kein Shop zum Team " + team + " gefunden.");
    Store s = readStore(list.documents.front());
    setContext(s);
    // The logo is fetched again when its id differs from the cached one: cached "a" and stored "a"
    // cost no download, stored "b" replaces id and bytes.
    if (cache().get<std::string>("logoID") != s.logo.value_or(""))
      cacheLogo(s.logo, getStoreLogo(s.logo));
    return s;
  } catch (const std::exception& e) {
    logger().e(e.what());
    return std::nullopt;
  }
}

// Errors reach the caller here, unlike in getCurrentStore. Cache and context are set after the
// document and logo have been read, so a failed read leaves the previous shop's values in place.
Store AppwriteStoreRepository::getStoreById(const std::string& id) {
  Json document;
  std::optional<std::string> logo;
  bool member = true;
  try {
    document = databases_.getDocument(ids::globalDatabase, ids::stores, id);
  } catch (const backend::BackendException& e) {
    // Without a session (or outside the shop's team) the document is out of reach:
    // the public view without secrets takes its place.
    if (e.code() != 401 && e.code() != 404) throw;
    member = false;
  }
  // On this path the logo comes as base64 text inside the reply and storage is not asked. A reply
  // without one leaves the logo empty, which also clears the cached bytes.
  if (!member) {
    Json reply = frame::callFunction(functions_, ids::publicStoreFunction, Json{{"storeID", id}});
    document = reply.at("store");
    if (reply.contains("logo") && reply["logo"].is_string()) {
      QByteArray bytes =
          QByteArray::fromBase64(QByteArray::fromStdString(reply["logo"].get<std::string>()));
      logo = bytes.toStdString();
    }
  }
  Store s = readStore(document);
  if (member) logo = getStoreLogo(s.logo);
  cacheLogo(s.logo, logo);
  setContext(s);
  return s;
}

std::optional<std::string> AppwriteStoreRepository::getStoreLogo(
    const std::optional<std::string>& fileId) {
  // No id and an empty id both mean that there is no logo, and neither costs a request.
  if (!fileId || fileId->empty()) return std::nullopt;
  return storage_.getFileDownload(ids::logos, *fileId);
}

std::optional<std::string> AppwriteStoreRepository::getLetterPaper(
    const std::optional<std::string>& fileId) {
  if (!fileId || fileId->empty()) return std::nullopt;
  // The cached copy counts when its id matches and its bytes are present; otherwise the file is
  // downloaded and both entries are replaced.
  if (cache().get<std::string>("letterId") == *fileId) {
    if (auto bytes = cache().get<std::string>("letterBytes")) return bytes;
  }
  std::string bytes = storage_.getFileDownload(ids::letterPapers, *fileId);
  cache().set("letterBytes", bytes);
  cache().set("letterId", *fileId);
  return bytes;
}

// A missing build number reads as 0, while the version text and the four platform flags are
// required.
AvailableVersion AppwriteStoreRepository::getMostCurrentVersion() {
  Json d = databases_.getDocument(ids::templateDatabase, ids::appVersions, ids::appVersionDocument);
  AvailableVersion v;
  v.version = json::reqString(d, "version");
  v.buildNumber = json::intOr(d, "buildNumber", 0);
  v.mac = json::reqBool(d, "mac");
  v.windows = json::reqBool(d, "windows");
  v.ios = json::reqBool(d, "ios");
  v.android = json::reqBool(d, "android");
  return v;
}

// Replaces the cached pictures as a whole and reports failures to the log, not to the caller.
void AppwriteStoreRepository::loadProfilePics(const Store& store) {
  try {
    std::vector<std::pair<std::string, std::string>> entries;
    // Entries have the form worker;;;file, so "w1;;;f9" gives worker "w1" and file "f9"; the 3
    // skips the separator. Splitting comes before the first download, so a malformed entry stops
    // the load early and leaves the cached pictures as they were.
    for (const auto& entry : store.userProfilePics) {
      auto cut = entry.find(";;;");
      if (cut == std::string::npos)
        throw std::runtime_error("Ungültiger Profilbild-Eintrag: " + entry);
      entries.emplace_back(entry.substr(0, cut), entry.substr(cut + 3));
    }
    ProfilePictures pictures;
    for (const auto& [worker, file] : entries) {
      // Caught per picture: one file that cannot be loaded leaves out that worker's picture and
      // the others still reach the cache.
      try {
        pictures[worker] = storage_.getFileDownload(ids::profilePictures, file);
      } catch (const std::exception& e) {
        logger().e("Fehler beim Laden eines Profilbildes ", e);
      }
    }
    cache().set("profilePictures", pictures);
  } catch (const std::exception& e) {
    logger().e(e.what());
  }
}

// A FunctionError gives an empty list, so the caller cannot tell it from a team without workers.
// The reply is parsed outside the try, and a malformed one therefore throws.
std::vector<Worker> AppwriteStoreRepository::listWorkers(const std::string& teamId) {
  Json reply;
  try {
    reply = frame::callFunction(functions_, ids::userManagementFunction,
                                Json{{"listUsers", true}, {"teamID", teamId}});
  } catch (const FunctionError&) {
    return {};
  }
  return workersOfReply(reply);
}

// An event counts when it starts with the prefix. The dot after the id matters: "teams.t1." does
// not match an event of team "t10".
frame::StreamSubscription AppwriteStoreRepository::teamMembers(const std::string& teamId,
                                                               std::function<void()> listener) {
  // The channel carries every team the user belongs to; the event names the team.
  const std::string prefix = "teams." + teamId + ".memberships.";
  return frame::StreamSubscription(realtime_.subscribe(
      {"memberships"}, [prefix, listener = std::move(listener)](const backend::RealtimeMessage& m) {
        for (const std::string& event : m.events)
          if (event.rfind(prefix, 0) == 0) {
            // Returning after the first match calls the listener once per message, even when the
            // message names several matching events.
            listener();
            return;
          }
      }));
}

// The channel is fixed to the shop that is open at the time of the call; after a change of shop a
// new subscription is needed. The reader holds its own copy of the database handle and does not
// refer back to this repository.
frame::StreamSubscription AppwriteStoreRepository::store(
    std::function<void(std::optional<Store>)> listener) {
  std::string channel = "databases." + std::string(ids::globalDatabase) + ".collections." +
                        ids::stores + ".documents." + StoreContext::storeId();
  // The channel carries the document without its secrets: the mail server is read from
  // the stored document, or the shop would lose it with every change.
  auto reread = [databases = databases_](const Json& payload) {
    Json document = payload;
    try {
      const Json stored = databases.getDocument(ids::globalDatabase, ids::stores,
                                                json::reqString(payload, "$id"));
      if (auto it = stored.find("customSMTP"); it != stored.end()) document["customSMTP"] = *it;
    } catch (const backend::BackendException& e) {
      logger().e("Der Mailserver des Shops konnte nicht gelesen werden: ", e);
    }
    return readStore(document);
  };
  return frame::StreamSubscription(
      frame::mappedStream<Store>(realtime_, channel, reread, std::move(listener)));
}

// Gives the numbers to use next, which is the stored counter plus one: a stored jobNumber of
// 120005 gives 120006, and without a stored one the result is 120001 + 1 = 120002. Nothing is
// reserved by reading. The vendor counter is stored under "deliveryNumber".
NextNumbers AppwriteStoreRepository::getNumbers() {
  Json d = databases_.getDocument(ids::globalDatabase, ids::stores, StoreContext::storeId());
  return NextNumbers{{"customerNumber", json::intOr(d, "customerNumber", 23001) + 1},
                     {"vendorNumber", json::intOr(d, "deliveryNumber", 70000) + 1},
                     {"jobNumber", json::intOr(d, "jobNumber", 120001) + 1},
                     {"invoiceNumber", json::intOr(d, "invoiceNumber", 1200001) + 1}};
}

// Works in two steps: the entered numbers are first compared with those in use, then the counters
// are written. A refusal in the first step throws before anything is written. With force the first
// step is left out, and the flag is passed on to the second.
void AppwriteStoreRepository::updateNumbers(long long customerNumber, long long vendorNumber,
                                            long long jobNumber, long long invoiceNumber,
                                            bool force, const std::optional<NextNumbers>& loaded) {
  // Both steps answer in the same form. A missing or empty "numbersErrors" means accepted;
  // otherwise the refusals are collected into one exception, so the screen can show them together.
  auto refusedNumbers = [](const Json& answer) {
    const Json refused = answer.value("numbersErrors", Json::array());
    if (refused.empty()) return;
    std::vector<NumberError> errors;
    for (const auto& e : refused)
      errors.push_back({e.at("label").get<std::string>(), e.at("expected").get<long long>(),
                        e.at("entered").get<long long>()});
    throw NumbersError(std::move(errors));
  };
  // The numbers in use are compared by value next to the data: a read of a few index
  // ranges that does not hold the shop.
  if (!force)
    refusedNumbers(frame::callFunction(functions_, ids::numberRangesFunction,
                                       Json{{"storeID", StoreContext::storeId()},
                                            {"customerNumber", customerNumber},
                                            {"vendorNumber", vendorNumber},
                                            {"jobNumber", jobNumber},
                                            {"invoiceNumber", invoiceNumber}}));
  // The counters are checked and written together on the server: a number taken since
  // loading is not given out again.
  Json body{{"storeID", StoreContext::storeId()},
            {"customerNumber", customerNumber},
            {"vendorNumber", vendorNumber},
            {"jobNumber", jobNumber},
            {"invoiceNumber", invoiceNumber},
            {"force", force}};
  // Sent when the caller still has the numbers it was shown, so the server can compare its
  // counters with them.
  if (loaded) body["loaded"] = Json(*loaded);
  refusedNumbers(frame::runSerialStep(functions_, "updateNumbers", std::move(body)));
}

// Returns the name of one occupied place, or nullopt when none is found. A place counts as
// occupied here when both its job id and its job number are filled.
std::optional<std::string> AppwriteStoreRepository::allowDisableStoragePlaces() {
  auto list = databases_.listDocuments(
      StoreContext::databaseId(), ids::storagePlaces,
      {Query::limit(1),
       Query::and_({Query::notEqual("jobID", ""), Query::isNotNull("jobID"),
                    Query::notEqual("connectedJob", ""), Query::isNotNull("connectedJob")})});
  if (list.documents.empty()) return std::nullopt;
  return json::reqString(list.documents.front(), "name");
}

// Returns the id the shop should name from now on and notes the replaced file in toDelete without
// deleting it. With old id "a", new bytes give the new file's id and note "a", remove alone gives
// "" and notes "a", and neither gives "a" and notes nothing. New bytes win over remove.
std::string AppwriteStoreRepository::replaceFile(const char* bucket, const std::string& namePrefix,
                                                 const std::optional<std::string>& oldId,
                                                 const std::optional<std::string>& bytes,
                                                 bool remove, std::vector<std::string>& toDelete) {
  std::string id = oldId.value_or("");
  if (bytes) {
    Json file =
        storage_.createFile(bucket, "unique()", namePrefix + StoreContext::storeId(), *bytes);
    id = file.at("$id").get<std::string>();
  } else if (remove) {
    id.clear();
  }
  if ((bytes || remove) && oldId && !oldId->empty()) toDelete.push_back(*oldId);
  return id;
}

// The order protects the files in use: upload the new ones, write their ids to the shop, and
// delete the old ones last. Deleting earlier would leave the shop naming missing files if the
// write failed.
void AppwriteStoreRepository::updateLetterAndLogo(const Store& store,
                                                  const std::optional<std::string>& letterPaper,
                                                  const std::optional<std::string>& logo,
                                                  bool removeOldLogo, bool removeOldPdf) {
  std::vector<std::string> oldLetters, oldLogos;
  // Stands outside the try because a failure here comes before there is another upload to undo.
  std::string letterId = replaceFile(ids::letterPapers, "letterPaper_", store.pdfLetter,
                                     letterPaper, removeOldPdf, oldLetters);
  std::string logoId;
  try {
    logoId = replaceFile(ids::logos, "logo_", store.logo, logo, removeOldLogo, oldLogos);
    writeStore(Json{{"logo", logoId}, {"pdfLetter", letterId}});
  } catch (const std::exception& e) {
    logger().e("Briefpapier und Logo konnten nicht gespeichert werden: ", e);
    // The shop still points at its old files; drop what was uploaded for nothing.
    auto drop = [&](const char* bucket, const std::string& id,
                    const std::optional<std::string>& old) {
      // An empty id means nothing was uploaded, for example because the logo upload itself threw;
      // an id equal to the old one means the file was kept and is still in use.
      if (id.empty() || id == old.value_or("")) return;
      try {
        storage_.deleteFile(bucket, id);
      } catch (const std::exception& inner) {
        logger().e("Hochgeladene Datei konnte nicht entfernt werden: ", inner);
      }
    };
    drop(ids::letterPapers, letterId, store.pdfLetter);
    drop(ids::logos, logoId, store.logo);
    // Passes on the first error. Failures while dropping files were caught inside drop and do not
    // replace it.
    throw;
  }
  // A failed deletion is logged and does not fail the save, which is already complete. A 404 means
  // the file is gone anyway and is logged as information.
  auto removeOld = [&](const char* bucket, const std::vector<std::string>& files) {
    for (const auto& id : files) {
      try {
        storage_.deleteFile(bucket, id);
      } catch (const std::exception& e) {
        // The document already names the new file; an old file left behind is harmless.
        if (is404(e))
          logger().i(e.what());
        else
          logger().e("Alte Datei konnte nicht gelöscht werden: ", e);
      }
    }
  };
  removeOld(ids::letterPapers, oldLetters);
  removeOld(ids::logos, oldLogos);
}

// Writes to the shop named by StoreContext, not to the id of a Store a caller may hold.
void AppwriteStoreRepository::writeStore(const Json& data) {
  databases_.updateDocument(ids::globalDatabase, ids::stores, StoreContext::storeId(), data);
}

// Saves the named keys of the shop and leaves the rest of the document out of the write. The names
// are those of the stored JSON, not of the Store fields.
void AppwriteStoreRepository::writeKeys(const Store& store,
                                        std::initializer_list<const char*> keys,
                                        const std::optional<Store>& base) {
  // The same function cuts both store and base, so the two sections have equal shape and differ
  // where a value differs. A key that toJson does not produce throws at this point and nothing is
  // written.
  auto section = [&](const Store& s) {
    const Json all = s.toEntity().toJson();
    Json data = Json::object();
    for (const char* k : keys) data[k] = all.at(k);
    return data;
  };
  writeSection(section(store), base ? std::optional<Json>(section(*base)) : std::nullopt);
}

// Without a base the section is written as it stands and replaces what another window saved in
// these keys.
void AppwriteStoreRepository::writeSection(const Json& section, const std::optional<Json>& base) {
  if (!base) {
    writeStore(section);
    return;
  }
  // Another window or counter may have saved another section, or another key of this
  // one, since the page opened the store: those stay.
  frame::saveChanges(databases_, ids::globalDatabase, ids::stores, StoreContext::storeId(),
                     *base, section,
                     [](const Json& d) {
                       // A section is compared key by key; a shop document that an older
                       // version left without some other key is compared as stored.
                       try {
                         return readStore(d).toEntity().toJson();
                       } catch (const std::exception&) {
                         return d;
                       }
                     });
}

// Each page saves its own group of keys through writeKeys. A new shop field has to be added to one
// of these lists, or editing it on a page has no effect on the stored document.
void AppwriteStoreRepository::updateStoreData(const Store& store,
                                              const std::optional<Store>& base) {
  writeKeys(store,
            {"storeName", "street", "plz", "city", "telephoneNumber", "email", "url", "appColor",
             "secondaryColor", "jobOffset", "FirstTime", "vatFree", "taxNumber"},
            base);
}

void AppwriteStoreRepository::updateKioskMode(const Store& store,
                                              const std::optional<Store>& base) {
  writeKeys(store, {"addCustomerPin", "enableExternalKiosk", "showPrices", "forcePin"}, base);
}

void AppwriteStoreRepository::updateChecklist(const Store& store,
                                              const std::optional<Store>& base) {
  writeKeys(store, {"checklist"}, base);
}

void AppwriteStoreRepository::updateFooter(const Store& store,
                                           const std::optional<Store>& base) {
  writeKeys(store, {"storeNotices"}, base);
}

void AppwriteStoreRepository::updateMaintenances(const Store& store,
                                                 const std::optional<Store>& base) {
  writeKeys(store, {"coffeeMode"}, base);
}

void AppwriteStoreRepository::updateKvaInfo(const Store& store,
                                            const std::optional<Store>& base) {
  writeKeys(store, {"kvaFooter", "kvaCost"}, base);
}

void AppwriteStoreRepository::updateInvoiceText(const Store& store,
                                                const std::optional<Store>& base) {
  writeKeys(store, {"invoiceText"}, base);
}

// Builds its section by hand, and an empty bccEmail becomes null. No address and "" therefore
// compare as equal, and clearing the field removes the stored address.
void AppwriteStoreRepository::updateEmailTemplates(const Store& store,
                                                   const std::optional<Store>& base) {
  auto section = [](const Store& s) {
    return Json{{"jobEmail", s.jobEmail},
                {"kvaEmail", s.kvaEmail},
                {"invoiceEmail", s.invoiceEmail},
                {"email_signature", s.emailSignature},
                {"bccEmail",
                 s.bccEmail && !s.bccEmail->empty() ? Json(*s.bccEmail) : Json(nullptr)}};
  };
  writeSection(section(store), base ? std::optional<Json>(section(*base)) : std::nullopt);
}

void AppwriteStoreRepository::updateStyles(const Store& store,
                                           const std::optional<Store>& base) {
  writeKeys(store, {"showRepeatTime", "showIMEI", "useStoragePlaces", "reducedColor",
                    "etikettStyle", "kvaStyle"}, base);
}

// Without a value null is written, which clears the stored mail server. The data is stored as
// encoded text, and the write does not compare with an earlier state.
void AppwriteStoreRepository::updateSMTPData(const std::optional<CustomSMTP>& smtp) {
  writeStore(Json{{"customSMTP", smtp ? Json(json::encodeText(smtp->toJson())) : Json(nullptr)}});
}

// Applies change to the stored list and writes it back if nobody else changed it meanwhile. After
// a conflict the list is read anew and change runs again, so it must work on the list it is given
// and bear being called up to five times.
std::vector<std::string> AppwriteStoreRepository::updateProfilePictures(
    const std::function<void(std::vector<std::string>&)>& change) {
  constexpr int kWriteTries = 5;
  for (int attempt = 1;; ++attempt) {
    const Json stored =
        databases_.getDocument(ids::globalDatabase, ids::stores, StoreContext::storeId());
    // Kept exactly as stored, because this value is the condition of the write below; list may
    // differ from it, since entries that are not text are dropped.
    const Json read = stored.value("userProfilePics", Json());
    std::vector<std::string> list;
    if (read.is_array())
      for (const auto& entry : read)
        if (entry.is_string()) list.push_back(entry.get<std::string>());
    change(list);
    // If change altered nothing, the write is saved. A missing key reads as null and differs from
    // an empty list, so in that case [] is written.
    if (read == Json(list)) return list;
    try {
      databases_.updateDocumentIfUnchanged(ids::globalDatabase, ids::stores,
                                           StoreContext::storeId(), Json{{"userProfilePics", read}},
                                           Json{{"userProfilePics", list}});
      return list;
    } catch (const backend::BackendException& e) {
      // Another worker's picture was saved between the read and this write: again onto it.
      if (e.code() != 409 || e.type() != backend::kUpdateConflictType || attempt >= kWriteTries)
        throw;
    }
  }
}

// Writes this one key directly, without comparing it with an earlier value.
void AppwriteStoreRepository::checkoutVersion(const std::string& version) {
  writeStore(Json{{"lastActiveVersion", version}});
}

}  // namespace korvanto
