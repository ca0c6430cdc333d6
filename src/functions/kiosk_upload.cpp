#include "functions/kiosk_upload.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QUuid>

#include <cmath>
#include <functional>
#include <optional>
#include <string>

#include "core/logger.h"
#include "core/store_context.h"
#include "functions/shop_data_service.h"
#include "packages/job_repository/models/job.h"
#include "packages/repository_frame/drawn_numbers.h"
#include "packages/repository_frame/repository_frame.h"
#include "packages/statistics_repository/appwrite_statistics_repository.h"
#include "platform/backend/embedded/embedded_backend.h"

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
  long long number = 0;  // the customer number drawn for a new one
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
        return {customer, false, 0};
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
  const long long number = takeStoreNumber(r, "customerNumber");
  fresh.number = std::to_string(number);
  try {
    auto created =
        backend::Databases(r.server())
            .createDocument(r.databaseId, ids::customers, "unique()", fresh.toEntity().toJson());
    return {Customer::fromEntity(CustomerEntity::fromJson(created)), true, number};
  } catch (const std::exception& e) {
    if (frame::refusedWrite(e))
      frame::giveBackNumbers(backend::Databases(r.server()), r.storeId, "customerNumber", number);
    throw;
  }
}

// A signature the kiosk uploaded for a job that was not filed: the kiosk sends a new one
// with every try, so nothing will ever name it. A file a job names stays.
void dropUnfiledSignature(const ShopDataRequest& r, const std::string& fileId) {
  if (fileId.rfind(kKioskSignaturePrefix, 0) != 0) return;
  try {
    const auto used = backend::Databases(r.server())
                          .listDocuments(r.databaseId, ids::jobs,
                                         {backend::Query::limit(1),
                                          backend::Query::equal("signatureIDCreated", fileId)});
    if (!used.documents.empty()) return;
    backend::Storage(r.server()).deleteFile(ids::signatureImages, fileId);
  } catch (const std::exception& e) {
    const auto* failure = dynamic_cast<const backend::BackendException*>(&e);
    if (failure && failure->code() == 404) return;
    logger().e("Unterschrift " + fileId + " zum abgelehnten Kioskauftrag bleibt liegen: ", e);
  }
}

// Runs the writes of one intake so that they are kept together or not at all: on the
// embedded backend in one transaction; elsewhere work undoes what it wrote itself.
void kioskWritesTogether(const ShopDataRequest& r, const std::function<void()>& work) {
  if (auto embedded = std::dynamic_pointer_cast<backend::EmbeddedBackend>(r.server()))
    embedded->exclusive(work);
  else
    work();
}

struct FiledJob {
  KioskCustomer owner;
  Json document;
};

// The customer (when new), both numbers and the job.
FiledJob fileJob(const ShopDataRequest& r, Job stored, const CustomerEntity& customer,
                 bool customerExists) {
  FiledJob out;
  kioskWritesTogether(r, [&] {
    out.owner = resolveCustomer(r, customer, customerExists);
    stored.customerId = out.owner.customer.id;
    const long long number = takeStoreNumber(r, "jobNumber");
    stored.number = std::to_string(number);
    try {
      out.document = backend::Databases(r.server())
                         .createDocument(r.databaseId, ids::jobs, "unique()",
                                         stored.toEntity().toJson(out.owner.customer));
    } catch (const std::exception& e) {
      const backend::Databases databases(r.server());
      if (frame::refusedWrite(e)) frame::giveBackNumbers(databases, r.storeId, "jobNumber", number);
      if (out.owner.created) {
        try {
          databases.deleteDocument(r.databaseId, ids::customers, out.owner.customer.id);
          if (frame::refusedWrite(e))
            frame::giveBackNumbers(databases, r.storeId, "customerNumber", out.owner.number);
        } catch (const std::exception& gone) {
          logger().e("Kunde zum gescheiterten Kioskauftrag konnte nicht entfernt werden: ", gone);
        }
      }
      throw;
    }
  });
  return out;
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

  FiledJob filed;
  try {
    JobEntity job;
    CustomerEntity customer;
    try {
      job = JobEntity::fromJson(sentJob);
      customer = CustomerEntity::fromJson(sentCustomer);
    } catch (const std::exception&) {
      throw ShopDataError("Die Angaben zum Auftrag sind unvollständig.");
    }
    filed = fileJob(r, rebuildJob(r, job), customer, customerExists);
  } catch (...) {
    const auto signature = sentJob.find("signatureIDCreated");
    if (signature != sentJob.end() && signature->is_string())
      dropUnfiledSignature(r, signature->get<std::string>());
    throw;
  }
  const KioskCustomer& owner = filed.owner;
  const Json& document = filed.document;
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
