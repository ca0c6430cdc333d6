#include "functions/kiosk_upload.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QUuid>

#include <cmath>
#include <optional>
#include <string>

#include "core/logger.h"
#include "core/store_context.h"
#include "functions/shop_data_service.h"
#include "packages/job_repository/models/job.h"
#include "packages/repository_frame/repository_frame.h"
#include "packages/statistics_repository/appwrite_statistics_repository.h"

namespace korvanto {

namespace kiosk_upload {

// A document sent as JSON text; anything else is refused.
Json sentDocument(const Json& body, const char* key, const char* what) {
  auto it = body.find(key);
  Json document;
  if (it != body.end() && it->is_string())
    document = Json::parse(it->get<std::string>(), nullptr, false);
  if (!document.is_object())
    throw ShopDataError(std::string("Ungültige Anfrage: ") + what + " fehlt.");
  return document;
}

// The document, or nothing when the id names none.
std::optional<Json> storedDocument(const ShopDataRequest& r, const char* collection,
                                   const std::string& id) {
  if (id.empty()) return std::nullopt;
  try {
    return backend::Databases(r.server()).getDocument(r.databaseId, collection, id);
  } catch (const backend::BackendException& e) {
    if (e.code() == 404 || e.code() == 400) return std::nullopt;
    throw;
  }
}

// Signature files the kiosk's own upload made carry this prefix; no other file of the
// bucket can be named by a kiosk job.
constexpr const char* kKioskSignaturePrefix = "kiosk-";
constexpr std::size_t kMaxSignatureBytes = 1024 * 1024;

bool signatureExists(const ShopDataRequest& r, const std::string& fileId) {
  if (fileId.rfind(kKioskSignaturePrefix, 0) != 0) return false;
  try {
    backend::Storage(r.server()).getFileDownload(ids::signatureImages, fileId);
  } catch (const backend::BackendException& e) {
    if (e.code() == 404 || e.code() == 400) return false;
    throw;
  }
  return true;
}

bool sameText(const std::string& a, const std::string& b) {
  return QString::fromStdString(a).trimmed().compare(QString::fromStdString(b).trimmed(),
                                                     Qt::CaseInsensitive) == 0;
}

bool blank(const std::string& text) {
  return QString::fromStdString(text).trimmed().isEmpty();
}

// Adds one to a counter of the store document in one step; the number it now holds.
long long takeStoreNumber(const ShopDataRequest& r, const char* counter) {
  Json store =
      backend::Databases(r.server())
          .incrementDocumentAttribute(ids::globalDatabase, ids::stores, r.storeId, counter, 1);
  const Json& value = store.at(counter);
  return value.is_number_integer() ? value.get<long long>()
                                   : static_cast<long long>(std::llround(value.get<double>()));
}

// The job with what the kiosk may set, every reference checked against the shop.
Job rebuildJob(const ShopDataRequest& r, const JobEntity& sent) {
  Job job;
  const auto statusDocument = storedDocument(r, ids::statuses, sent.statusId.value_or(""));
  if (!statusDocument) throw ShopDataError("Der Status des Auftrags ist nicht vorhanden.");
  job.status = Status::fromEntity(StatusEntity::fromJson(*statusDocument));
  job.statusName = job.status->name;
  job.statusId = job.status->id;

  if (sent.branchID && !sent.branchID->empty()) {
    if (!storedDocument(r, ids::branches, *sent.branchID))
      throw ShopDataError("Die Filiale des Auftrags ist nicht vorhanden.");
    job.branchID = sent.branchID;
  }
  if (!signatureExists(r, sent.signatureIDCreated))
    throw ShopDataError("Die Unterschrift zum Auftrag ist nicht vorhanden.");
  // One signature, one job: a file already signed for a job is not taken again.
  const auto used = backend::Databases(r.server())
                        .listDocuments(r.databaseId, ids::jobs,
                                       {backend::Query::limit(1),
                                        backend::Query::equal("signatureIDCreated",
                                                              sent.signatureIDCreated)});
  if (!used.documents.empty())
    throw ShopDataError("Die Unterschrift wurde bereits für einen Auftrag verwendet.");
  job.signedCreated = true;
  job.signatureIDCreated = sent.signatureIDCreated;

  job.group = sent.group;
  job.manufacturer = sent.manufacturer;
  job.modell = sent.modell;
  if (sent.deviceID && !sent.deviceID->empty()) {
    if (!storedDocument(r, ids::devices, *sent.deviceID))
      throw ShopDataError("Das Gerät des Auftrags ist nicht vorhanden.");
    job.deviceID = sent.deviceID;
  }
  // Faults as the shop keeps them, whatever name or index the copy claims.
  for (const auto& fault : sent.error) {
    const auto stored = storedDocument(r, ids::faults, fault.id);
    if (!stored) throw ShopDataError("Ein Fehler des Auftrags ist nicht vorhanden.");
    job.error.push_back(Error::fromEntity(ErrorEntity::fromJson(*stored)));
  }
  job.imei = sent.imei;
  job.notes = sent.notes;
  job.additions = sent.additions;
  job.code = sent.code;
  job.reference = sent.reference;
  job.repairCost = sent.repairCost;
  job.errorNotes = sent.errorNotes;
  return job;
}

struct KioskCustomer {
  Customer customer;
  bool created = false;
};

// The stored customer when the copy names one whose names and postcode it matches;
// otherwise a new customer made of the copy's kiosk fields.
KioskCustomer resolveCustomer(const ShopDataRequest& r, const CustomerEntity& sent,
                              bool customerExists) {
  if (customerExists) {
    if (auto stored = storedDocument(r, ids::customers, sent.id)) {
      auto customer = Customer::fromEntity(CustomerEntity::fromJson(*stored));
      if (sameText(customer.firstName, sent.firstName) &&
          sameText(customer.lastName, sent.lastName) && sameText(customer.plz, sent.plz))
        return {customer, false};
    }
  }
  if (blank(sent.firstName) || blank(sent.lastName))
    throw ShopDataError("Vor- und Nachname des Kunden fehlen.");
  Customer fresh = Customer::empty();
  fresh.anrede = sent.anrede;
  fresh.firstName = sent.firstName;
  fresh.lastName = sent.lastName;
  fresh.street = sent.street;
  fresh.plz = sent.plz;
  fresh.city = sent.city;
  fresh.email = sent.email;
  fresh.telephone = sent.telephone;
  fresh.category = "Kunde";
  fresh.number = std::to_string(takeStoreNumber(r, "customerNumber"));
  auto created =
      backend::Databases(r.server())
          .createDocument(r.databaseId, ids::customers, "unique()", fresh.toEntity().toJson());
  return {Customer::fromEntity(CustomerEntity::fromJson(created)), true};
}

// The job is stored whatever becomes of its statistics.
void countIntake(const ShopDataRequest& r, bool newCustomer) {
  AppwriteStatisticsRepository statistics(r.server());
  try {
    statistics.incrementStatisticsValue(StatisticsCategory::newJobs);
    if (newCustomer) {
      statistics.incrementStatisticsValue(StatisticsCategory::newCustomers);
      statistics.incrementStatisticsValue(StatisticsCategory::customerCount);
    }
  } catch (const std::exception& e) {
    logger().e("Statistik zum Kioskauftrag konnte nicht erhöht werden: ", e);
  }
}

Json uploadJob(const ShopDataRequest& r) {
  // Records written here carry the kiosk shop's ids, not those of whoever runs the program.
  ScopedStoreContext shop(r.databaseId, r.storeId);
  const Json sentJob = sentDocument(r.body, "job", "job");
  const Json sentCustomer = sentDocument(r.body, "customer", "customer");
  const bool customerExists = r.body.value("customerExists", Json(false)) == Json(true);

  JobEntity job;
  CustomerEntity customer;
  try {
    job = JobEntity::fromJson(sentJob);
    customer = CustomerEntity::fromJson(sentCustomer);
  } catch (const std::exception&) {
    throw ShopDataError("Die Angaben zum Auftrag sind unvollständig.");
  }
  Job stored = rebuildJob(r, job);
  const KioskCustomer owner = resolveCustomer(r, customer, customerExists);
  stored.customerId = owner.customer.id;
  stored.number = std::to_string(takeStoreNumber(r, "jobNumber"));

  Json document;
  try {
    document = backend::Databases(r.server())
                   .createDocument(r.databaseId, ids::jobs, "unique()",
                                   stored.toEntity().toJson(owner.customer));
  } catch (...) {
    if (owner.created) {
      try {
        backend::Databases(r.server())
            .deleteDocument(r.databaseId, ids::customers, owner.customer.id);
      } catch (const std::exception& e) {
        logger().e("Kunde zum gescheiterten Kioskauftrag konnte nicht entfernt werden: ", e);
      }
    }
    throw;
  }
  countIntake(r, owner.created);
  // A guest learns what the confirmation shows: the job's number and date and the
  // customer's number, nothing of the stored records.
  const Json owned{{"number", owner.customer.number}};
  const Json answer{{"number", document.value("number", std::string())},
                    {"$createdAt", document.value("$createdAt", std::string())},
                    {"customer", owned.dump()}};
  return Json{{"newJob", answer.dump()}};
}

// The kiosk's signature, written with the shop team's rights (guests cannot write the
// bucket): a PNG of at most 1 MB, sent as base64.
Json uploadSignature(const ShopDataRequest& r) {
  auto it = r.body.find("signature");
  if (it == r.body.end() || !it->is_string())
    throw ShopDataError("Ungültige Anfrage: signature fehlt.");
  const std::string& text = it->get_ref<const std::string&>();
  if (text.size() > kMaxSignatureBytes * 4 / 3 + 8)
    throw ShopDataError("Die Unterschrift ist größer als 1 MB.");
  auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(text),
                                                QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) throw ShopDataError("Die Unterschrift ist kein PNG-Bild.");
  const QByteArray& png = *decoded;
  if (static_cast<std::size_t>(png.size()) > kMaxSignatureBytes)
    throw ShopDataError("Die Unterschrift ist größer als 1 MB.");
  QImage image;
  if (!png.startsWith("\x89PNG\r\n\x1a\n") || !image.loadFromData(png, "PNG"))
    throw ShopDataError("Die Unterschrift ist kein PNG-Bild.");
  const Json store = backend::Databases(r.server()).getDocument(ids::globalDatabase, ids::stores, r.storeId);
  const std::string team = "team:" + store.value("teamID", std::string());
  const std::vector<std::string> rights{"read(\"" + team + "\")", "update(\"" + team + "\")",
                                        "delete(\"" + team + "\")"};
  Json file = backend::Storage(r.server())
                  .createFile(ids::signatureImages, kKioskSignaturePrefix + QUuid::createUuid().toString(QUuid::Id128).left(20).toStdString(),
                              "kiosk_signature.png", png.toStdString(), rights);
  return Json{{"fileID", file.at("$id")}};
}

}  // namespace kiosk_upload

void registerKioskUploadAction() {
  addShopDataAction("uploadJob", ShopDataAccess::openKiosk, kiosk_upload::uploadJob);
  addShopDataAction("uploadSignature", ShopDataAccess::openKiosk, kiosk_upload::uploadSignature);
}

}  // namespace korvanto
