#pragma once
// The partner portal of one forwarded job: the job as the portal function gives it,
// the statuses a partner may choose, the partner's estimates, and the working copy of
// the history and the chosen status until the partner saves. Shop number, job number
// and PIN are the whole credential and go with every call.
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "packages/job_repository/job_repo.h"
#include "platform/bloc/bloc.h"

namespace korvanto {

enum class ThirdPartyStatus { loading, loaded, saved, error };

struct ThirdPartyState {
  ThirdPartyStatus status = ThirdPartyStatus::loaded;
  std::string store;
  std::string jobNumber;
  std::string pin;
  std::optional<Job> job;
  std::optional<std::vector<Status>> statusList;
  std::vector<ExternalKVA> externalKva;
  std::optional<Status> selectedStatus;
  std::optional<std::vector<JobHistorie>> jobHistory;
  std::optional<std::string> message;
  // A load that failed: the page sends the partner back to the sign-in with this text.
  std::optional<std::string> signInMessage;

  bool operator==(const ThirdPartyState&) const = default;
};

struct LoadThirdPartyJob {
  std::string jobNumber;
  std::string pin;
  bool operator==(const LoadThirdPartyJob&) const = default;
};
struct ChangeStatus {
  Status status;
  bool operator==(const ChangeStatus&) const = default;
};
struct AddHistoryEntry {
  std::string worker;
  std::string message;
  bool operator==(const AddHistoryEntry&) const = default;
};
struct EditHistoryEntry {
  int index = 0;
  std::string worker;
  std::string message;
  bool operator==(const EditHistoryEntry&) const = default;
};
struct RemoveHistoryEntry {
  int index = 0;
  bool operator==(const RemoveHistoryEntry&) const = default;
};
struct CreateThirdPartyKva {
  ExternalKVA kva;
  bool operator==(const CreateThirdPartyKva&) const = default;
};
struct SaveThirdPartyJob {
  bool operator==(const SaveThirdPartyJob&) const = default;
};
using ThirdPartyEvent =
    std::variant<LoadThirdPartyJob, ChangeStatus, AddHistoryEntry, EditHistoryEntry,
                 RemoveHistoryEntry, CreateThirdPartyKva, SaveThirdPartyJob>;

// Whether the partner may edit or delete the entry: only the partners' own entries
// that the system did not write.
bool partnerMayEdit(const JobHistorie& entry);
// The history line a status change writes.
std::string statusLineText(const std::string& statusName);

class ThirdPartyBloc : public Bloc<ThirdPartyEvent, ThirdPartyState> {
 public:
  ThirdPartyBloc(std::shared_ptr<JobRepository> jobs, std::string store, BlocOptions options = {});
  ~ThirdPartyBloc() override { close(); }

 protected:
  void onEvent(const ThirdPartyEvent& event) override;

 private:
  void load(const LoadThirdPartyJob& e);
  void failed(const std::exception& e);
  std::shared_ptr<JobRepository> jobs_;
};

}  // namespace korvanto
