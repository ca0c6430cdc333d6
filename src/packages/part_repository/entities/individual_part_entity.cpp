#include "packages/part_repository/entities/individual_part_entity.h"

#include <QByteArray>
#include <QCryptographicHash>

#include "core/record_json.h"

namespace korvanto {
namespace {

std::optional<DateTime> readDay(const Json& map, const char* key) {
  const std::string text = json::reqString(map, key);
  if (text.empty()) return std::nullopt;
  auto d = DateTime::tryParse(text);
  if (!d) throw TypeError(std::string("Feld \"") + key + "\": gültiges Datum erwartet");
  return d;
}

}  // namespace

std::string shortCodeFor(const std::string& documentId) {
  const QByteArray digest = QCryptographicHash::hash(
      QByteArray(documentId.data(), static_cast<qsizetype>(documentId.size())),
      QCryptographicHash::Sha256);
  return digest.toHex().left(8).toStdString();
}

bool isShortCode(const std::string& text) {
  // Count characters, not bytes: a code typed with umlauts is still 8 characters.
  std::size_t chars = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++chars;
  return chars == 8;
}

IndividualPartEntity IndividualPartEntity::fromJson(const Json& map) {
  json::requireObject(map);
  IndividualPartEntity p;
  p.supplier = json::reqString(map, "supplier");
  p.deliveryNoteNumber = json::reqString(map, "deliveryNoteNumber");
  p.deliveryNoteId = json::optString(map, "deliveryNoteId");
  p.orderedOn = readDay(map, "orderedOn");
  p.deliveredOn = readDay(map, "deliveredOn");
  p.used = json::reqBool(map, "used");
  p.targetNumber = json::optString(map, "targetNumber");
  p.targetId = json::optString(map, "targetId");
  p.jobTarget = json::optBool(map, "jobTarget");
  p.partInfoId = json::reqString(map, "partInfoId");
  p.id = json::reqString(map, "$id");
  p.shortCode = json::stringOr(map, "short", "");
  if (p.shortCode.empty()) p.shortCode = shortCodeFor(p.id);
  return p;
}

Json IndividualPartEntity::toJson() const {
  auto day = [](const std::optional<DateTime>& d) { return d ? d->toIso8601String() : ""; };
  Json j = Json::object();
  j["supplier"] = supplier;
  j["deliveryNoteNumber"] = deliveryNoteNumber;
  j["deliveryNoteId"] = json::orNull(deliveryNoteId);
  j["orderedOn"] = day(orderedOn);
  j["deliveredOn"] = day(deliveredOn);
  j["used"] = used;
  j["targetNumber"] = json::orNull(targetNumber);
  j["targetId"] = json::orNull(targetId);
  j["jobTarget"] = json::orNull(jobTarget);
  j["partInfoId"] = partInfoId;
  j["short"] = shortCode;
  return j;
}

}  // namespace korvanto
