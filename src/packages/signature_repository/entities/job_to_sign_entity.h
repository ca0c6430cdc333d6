#pragma once
// A request to a signature pad: sign a job or enter a code. The pad answers
// through the same document.
#include <optional>
#include <string>

#include "core/json.h"
#include "packages/job_repository/models/job.h"
#include "packages/signature_repository/models/signature_type.h"

namespace korvanto {

struct JobToSignFields {
  std::optional<Job> job;
  std::optional<std::string> customerName;
  long long keypadNumber = 1;  // the pad the request is for
  SignatureType type = SignatureType::jobCreated;
  std::optional<std::string> signatureId;  // file id of the uploaded signature
  std::optional<std::string> enteredCode;
  std::string id;

  bool operator==(const JobToSignFields&) const = default;
};

struct JobToSignEntity : JobToSignFields {
  // "$id" is required; "jobJson" holds the job document as JSON text.
  static JobToSignEntity fromJson(const Json& map);
  // "jobJson", "customerName", "signaturePad", "created", "code", "signatureID",
  // "enteredCode", "storeID".
  Json toJson() const;

  bool operator==(const JobToSignEntity&) const = default;
};

}  // namespace korvanto
