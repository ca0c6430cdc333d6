#pragma once
#include <optional>
#include <string>
#include <vector>

#include "core/patch.h"
#include "core/utils/save_csv_file.h"
#include "packages/job_repository/entities/job_entity.h"

namespace korvanto {

// copyWith parameters: absent keeps the field. deliveryNote, externalKvaId, pin and
// storagePlaceId can also be cleared; returnCard and loanerID are emptied with "".
struct JobChanges {
  std::optional<bool> archived;
  std::optional<std::string> customerId;
  Patch<DeliveryNote> deliveryNote;
  std::optional<std::string> deliveryService;
  Patch<std::string> externalKvaId;
  std::optional<std::vector<JobHistorie>> historie;
  std::optional<std::string> id;
  std::optional<std::vector<Kva>> kvaData;
  std::optional<std::string> loanerID;
  std::optional<std::string> number;
  Patch<long long> pin;
  std::optional<std::string> returnCard;
  std::optional<std::string> signatureIDCreated;
  std::optional<std::string> signatureIDFinished;
  std::optional<bool> signedCreated;
  std::optional<bool> signedFinished;
  std::optional<Status> status;
  std::optional<std::string> statusId;
  std::optional<std::string> storage;
  Patch<std::string> storagePlaceId;
  std::optional<std::string> trackingNumber;
  std::optional<std::vector<std::string>> usedParts;
};

// The job as the editor, the lists, the documents and the repositories use it.
struct Job : JobFields {
  // CSV export: a header row of German column names, then one row per record.
  static std::vector<CsvRow> toCsvRows(const std::vector<Job>& jobs);
  static Job fromEntity(const JobEntity& e) { return Job{static_cast<const JobFields&>(e)}; }
  JobEntity toEntity() const { return JobEntity{static_cast<const JobFields&>(*this)}; }
  Job copyWith(const JobChanges& c) const;

  bool operator==(const Job&) const = default;
};

}  // namespace korvanto
