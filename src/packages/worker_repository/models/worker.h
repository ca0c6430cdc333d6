#pragma once
#include <optional>
#include <string>

#include "core/patch.h"
#include "packages/worker_repository/entities/worker_entity.h"

namespace korvanto {

struct WorkerChanges {
  std::optional<std::string> id;
  Patch<std::string> profilePicture;    // may be cleared
  Patch<std::string> profilePictureId;  // may be cleared
  std::optional<DateTime> updatedAt;
};

struct Worker : WorkerFields {
  std::optional<std::string> profilePicture;    // the picture's bytes
  std::optional<std::string> profilePictureId;  // file id in the profile-picture bucket

  // Without picture; the repositories attach it afterwards.
  static Worker fromEntity(const WorkerEntity& e) {
    return Worker{static_cast<const WorkerFields&>(e)};
  }
  WorkerEntity toEntity() const { return WorkerEntity{static_cast<const WorkerFields&>(*this)}; }
  Worker copyWith(const WorkerChanges& c) const;

  bool operator==(const Worker&) const = default;
};

// A worker as its editor shows it: the record and the branch that lists it. A save
// names the one the editor opened, so that only what it changed is written.
struct WorkerAccount {
  Worker worker;
  std::string branchId;

  // The record's stored form with "branchID" beside its keys.
  Json toJson() const;
  // The stored form read back; the picture is not part of it.
  static WorkerAccount fromJson(const Json& json);
  bool operator==(const WorkerAccount&) const = default;
};

}  // namespace korvanto
