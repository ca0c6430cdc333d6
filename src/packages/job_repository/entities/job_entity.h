#pragma once
#include <optional>
#include <string>
#include <vector>

#include "core/date_time.h"
#include "core/json.h"
#include "packages/customer_repository/models/customer.h"
#include "packages/error_repository/models/error.h"
#include "packages/job_repository/models/delivery_note.h"
#include "packages/job_repository/models/job_historie.h"
#include "packages/kva_repository/models/kva.h"
#include "packages/status_repository/models/status.h"
#include "packages/store_repository/models/checklist_item.h"

namespace korvanto {

// A repair job. Shared by the stored and the screen form; the comments name the
// stored key where it differs.
struct JobFields {
  std::string number;
  std::string customer;                   // the customer's JSON text, or its short text once read
  std::optional<std::string> statusName;  // "status"
  std::optional<std::string> statusId;    // "statusID"
  std::string storage;
  std::string notes;
  std::optional<std::string> worker;
  std::string group;
  std::string manufacturer;
  std::string modell;
  std::string color;
  std::string imei;
  std::string additions;
  std::string condition;
  std::string conditionNotes;
  std::string code;
  std::vector<Error> error;
  std::string errorNotes;
  bool kva = false;
  std::string kvaFrom;
  std::string internalNotes;
  std::optional<std::vector<JobHistorie>> historie;  // newest first once read
  std::string repairCost;
  std::optional<std::vector<ChecklistItem>> checklist;
  std::string loanerID;
  bool signedCreated = false;
  bool signedFinished = false;
  std::string signatureIDCreated;
  std::string signatureIDFinished;
  std::optional<std::string> branchID;
  std::vector<std::string> usedParts;
  std::vector<std::string> storedParts;
  std::optional<double> rabatt;
  std::optional<std::string> returnCard;
  bool externalAccess = false;  // written as "has a delivery note"
  std::optional<long long> pin;
  std::optional<std::string> externalKvaId;  // "externalKvaID"
  std::optional<DeliveryNote> deliveryNote;  // with its free text
  std::optional<std::string> reference;
  std::optional<std::string> maintenanceID;
  bool archived = false;
  std::optional<std::string> customerId;  // "customerID"
  std::optional<std::string> deviceID;
  std::optional<std::string> conditionID;
  std::optional<std::string> storagePlaceId;  // "storagePlaceID"
  std::optional<std::string> process;
  std::optional<std::string> trackingNumber;
  std::optional<std::string> deliveryService;
  std::optional<double> jobSum;
  std::string id;
  DateTime updatedAt;
  DateTime createdAt;
  // Never stored: the status record looked up by the caller, and the job's cost
  // estimates that the editor loads and the save uses.
  std::optional<Status> status;
  std::optional<std::vector<Kva>> kvaData;

  bool operator==(const JobFields&) const = default;
};

struct JobEntity : JobFields {
  // status: the record the caller looked up for "statusID"; kept unchanged.
  static JobEntity fromJson(const Json& map, std::optional<Status> status = std::nullopt);
  // The 51 data keys. With passedCustomer, "customer" is that customer's full
  // JSON text (with "$id" and "$updatedAt"); without it, the field as it is.
  Json toJson(const std::optional<Customer>& passedCustomer = std::nullopt) const;
  // Faults stored as JSON texts; an element that is a map instead is read as such
  // (and logged).
  static std::vector<Error> decodeErrors(const Json& list);

  bool operator==(const JobEntity&) const = default;
};

}  // namespace korvanto
