/*
 * Answers the "trackJob" action, which lets someone look up a job by its number and the day it was
 * taken in. Both texts are checked first, then the newest jobs with that number are searched for
 * one whose local intake day matches. The reply is a small extract of that job.
 */
#include "functions/customer_tracking.h"

#include <QDateTime>
#include <QString>

#include "functions/shop_data_service.h"
#include "packages/repository_frame/repository_frame.h"

namespace korvanto {

namespace Query = backend::Query;

namespace {

// Used for unusable input, an unknown number and a wrong day alike, so the reply does not reveal
// whether a number exists.
constexpr const char* kNoTrackedJob = "Zu diesen Angaben wurde kein Auftrag gefunden.";

std::string trackedJobText(const Json& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end() || !it->is_string() || it->get<std::string>().empty() ||
      it->get<std::string>().size() > 64)
    throw ShopDataError(kNoTrackedJob);
  return it->get<std::string>();
}

// The day the job was taken in, as this computer's calendar shows it.
std::string trackedIntakeDay(const Json& job) {
  // A job created at 23:30 UTC belongs to the next day on a computer at UTC+1. An unreadable time
  // gives an empty day, which matches no request because trackedJobText() refuses empty texts.
  const QDateTime created = QDateTime::fromString(
      QString::fromStdString(job.value("$createdAt", std::string())), Qt::ISODateWithMs);
  return created.isValid() ? created.toLocalTime().date().toString(Qt::ISODate).toStdString()
                           : std::string();
}

std::string trackedString(const Json& job, const char* key) {
  auto it = job.find(key);
  return it != job.end() && it->is_string() ? it->get<std::string>() : std::string();
}

Json trackJobAction(const ShopDataRequest& r) {
  const std::string number = trackedJobText(r.body, "jobNumber");
  const std::string day = trackedJobText(r.body, "date");
  // Several jobs may share a number. The ten newest are looked at, newest first, so of two from
  // the same day the later one is returned.
  auto jobs = backend::Databases(r.server())
                  .listDocuments(r.databaseId, ids::jobs,
                                 {Query::limit(10), Query::orderDesc("$createdAt"),
                                  Query::equal("number", number)});
  for (const Json& job : jobs.documents) {
    if (trackedIntakeDay(job) != day) continue;
    Json archived = job.value("archived", Json(false));
    // Fields are picked one by one, so others in the job document stay out of the reply.
    return Json{{"job",
                 {{"number", trackedString(job, "number")},
                  {"status", trackedString(job, "status")},
                  {"manufacturer", trackedString(job, "manufacturer")},
                  {"modell", trackedString(job, "modell")},
                  {"createdAt", trackedString(job, "$createdAt")},
                  {"updatedAt", trackedString(job, "$updatedAt")},
                  {"archived", archived.is_boolean() && archived.get<bool>()}}}};
  }
  throw ShopDataError(kNoTrackedJob);
}

}  // namespace

void registerCustomerTrackingAction() {
  addShopDataAction("trackJob", ShopDataAccess::anyone, trackJobAction);
}

}  // namespace korvanto
