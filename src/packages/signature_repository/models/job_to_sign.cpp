/*
 * Builds a new signature request from a job and later merges the pad's answer into a copy of it,
 * leaving the original untouched.
 */
#include "packages/signature_repository/models/job_to_sign.h"

namespace korvanto {

JobToSign JobToSign::copyWith(const JobToSignChanges& c) const {
  JobToSign out = *this;
  if (c.enteredCode) out.enteredCode = c.enteredCode;
  if (c.job) out.job = c.job;
  if (c.signatureId) out.signatureId = c.signatureId;
  return out;
}

JobToSign packageJobForSigning(const Job& job, const std::optional<Customer>& customer,
                               long long keypadNumber, SignatureType type) {
  JobToSign request;
  request.job = job;
  // The blank is added even when one name is empty, so "" and "B" give " B".
  if (customer) request.customerName = customer->firstName + " " + customer->lastName;
  request.keypadNumber = keypadNumber;
  request.type = type;
  return request;
}

}  // namespace korvanto
