#pragma once
// The device-condition list: one page of 25 conditions at a time, with search,
// realtime reload and CSV export. The pattern every catalogue list follows.
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/utils/save_csv_file.h"
#include "packages/condition_repository/condition_repo.h"
#include "platform/bloc/bloc.h"

namespace korvanto {

enum class ConditionStatus { loading, loaded, error, csvSuccess };

struct ConditionState {
  ConditionStatus status = ConditionStatus::loading;
  std::optional<std::vector<Condition>> data;  // the page; absent while loading, after a failure
  long long totalDocumentCount = 0;            // matching the current query
  long long offset = 0;                        // of the page's first record
  std::optional<std::string> query;            // the search the page was loaded with
  std::optional<std::vector<CsvRow>> csvData;  // rows of the last export
  std::optional<std::string> message;          // the failure text

  // Keeps every field not given.
  ConditionState copyWith(ConditionStatus newStatus,
                          std::optional<std::vector<CsvRow>> newCsvData = std::nullopt,
                          std::optional<std::string> newMessage = std::nullopt) const;
  bool operator==(const ConditionState&) const = default;
};

struct ConditionSubscribe {};
struct LoadCondition {
  std::optional<long long> offset;   // absent: the first page
  std::optional<std::string> query;  // absent: the state's query
};
struct ExportCsvCondition {};
using ConditionEvent = std::variant<ConditionSubscribe, LoadCondition, ExportCsvCondition>;

class ConditionBloc : public Bloc<ConditionEvent, ConditionState> {
 public:
  explicit ConditionBloc(std::shared_ptr<ConditionRepository> repository, BlocOptions options = {});
  ~ConditionBloc() override;

  // Shared with the editors the list opens.
  const std::shared_ptr<ConditionRepository>& repository() const { return repository_; }

 protected:
  void onEvent(const ConditionEvent& event) override;

 private:
  void subscribe();
  void load(const LoadCondition& event);
  void exportCsv();

  std::shared_ptr<ConditionRepository> repository_;
};

// A list container as the program starts one: the first page, then realtime reloads.
std::shared_ptr<ConditionBloc> startConditionBloc(std::shared_ptr<ConditionRepository> repository);

}  // namespace korvanto
