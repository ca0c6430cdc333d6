#pragma once
// One received unit of a product, as stored.
#include <optional>
#include <string>

#include "core/date_time.h"
#include "core/json.h"

namespace korvanto {

struct IndividualPartFields {
  std::string supplier;
  std::string deliveryNoteNumber;
  std::optional<std::string> deliveryNoteId;
  std::optional<DateTime> orderedOn;
  std::optional<DateTime> deliveredOn;
  bool used = false;
  std::optional<std::string> targetNumber;
  std::optional<std::string> targetId;
  std::optional<bool> jobTarget;  // true: booked into a job, false: into an invoice
  std::string partInfoId;
  std::string shortCode;  // stored as "short"
  std::string id;

  bool operator==(const IndividualPartFields&) const = default;
};

struct IndividualPartEntity : IndividualPartFields {
  // "orderedOn"/"deliveredOn" must be present; "" reads as no date. A missing or
  // empty "short" is computed from the id (shortCodeFor).
  static IndividualPartEntity fromJson(const Json& map);
  // Keys "supplier" to "short"; no date is written as "".
  Json toJson() const;

  bool operator==(const IndividualPartEntity&) const = default;
};

// The eight-character code printed on a unit's label: the first 8 lower-case hex
// digits of SHA-256 over the UTF-8 bytes of the document id.
std::string shortCodeFor(const std::string& documentId);
// A scanned or typed text of exactly 8 characters is a short code, any other text
// a document id.
bool isShortCode(const std::string& text);

}  // namespace korvanto
