#pragma once
// The customer's status page of one job, read as a guest: loads once and keeps the
// answer or why there is none.
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "packages/job_repository/job_tracking.h"
#include "platform/bloc/bloc.h"

namespace korvanto {

enum class TrackingStatus { loading, loaded, failed };

struct TrackingState {
  TrackingStatus status = TrackingStatus::loading;
  std::string shopName;
  std::optional<TrackedJob> job;
  std::string message;  // why nothing is shown
  bool operator==(const TrackingState&) const = default;
};

struct LoadTracking {
  bool operator==(const LoadTracking&) const = default;
};
using TrackingEvent = std::variant<LoadTracking>;

// The shop's name and the job; throws a German text when either cannot be read.
struct TrackingAnswer {
  std::string shopName;
  TrackedJob job;
};
using TrackingLoader = std::function<TrackingAnswer()>;

class TrackingBloc : public Bloc<TrackingEvent, TrackingState> {
 public:
  explicit TrackingBloc(TrackingLoader load, BlocOptions options = {});
  ~TrackingBloc() override;

 protected:
  void onEvent(const TrackingEvent& event) override;

 private:
  TrackingLoader load_;
};

}  // namespace korvanto
