#pragma once
// A signature request as the job editor and the pad use it.
#include <optional>
#include <string>

#include "packages/customer_repository/models/customer.h"
#include "packages/signature_repository/entities/job_to_sign_entity.h"

namespace korvanto {

// The pad's answer; absent keeps the field (nothing can be cleared).
struct JobToSignChanges {
  std::optional<std::string> enteredCode;
  std::optional<Job> job;
  std::optional<std::string> signatureId;
};

struct JobToSign : JobToSignFields {
  static JobToSign fromEntity(const JobToSignEntity& e) {
    return JobToSign{static_cast<const JobToSignFields&>(e)};
  }
  JobToSignEntity toEntity() const {
    return JobToSignEntity{static_cast<const JobToSignFields&>(*this)};
  }
  JobToSign copyWith(const JobToSignChanges& c) const;

  bool operator==(const JobToSign&) const = default;
};

// A new request for the job: the customer's "first last" name (none without a
// customer), no answer yet, and no id until the backend gives one.
JobToSign packageJobForSigning(const Job& job, const std::optional<Customer>& customer,
                               long long keypadNumber, SignatureType type);

}  // namespace korvanto
