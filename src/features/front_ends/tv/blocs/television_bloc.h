#pragma once
// The television display: the shop's active offers, the number of jobs handled (the
// jobs in the system plus those handled before it) and a 6 s celebration for every new
// job.
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "packages/job_repository/job_repo.h"
#include "packages/offer_repository/offer_repo.h"
#include "platform/bloc/bloc.h"

namespace korvanto {

enum class TelevisionStatus { loading, loaded, animation, error };

inline constexpr std::chrono::milliseconds kTelevisionCelebration{6000};

struct TelevisionState {
  TelevisionStatus status = TelevisionStatus::loaded;
  std::vector<Offer> offers;
  std::map<std::string, std::string> offerImages;
  long long count = 0;
  std::optional<std::string> message;
  // Which celebration is running; a new job starts a new one.
  long long celebration = 0;

  bool operator==(const TelevisionState&) const = default;
};

struct TelevisionLoadOffers {
  bool operator==(const TelevisionLoadOffers&) const = default;
};
struct TelevisionLoadCount {
  bool operator==(const TelevisionLoadCount&) const = default;
};
struct TelevisionSubscribeJobs {
  bool operator==(const TelevisionSubscribeJobs&) const = default;
};
struct TelevisionAnimation {
  bool operator==(const TelevisionAnimation&) const = default;
};
// Ends the celebration it names; an older one's end is ignored.
struct TelevisionAnimationEnd {
  long long celebration = 0;
  bool operator==(const TelevisionAnimationEnd&) const = default;
};
using TelevisionEvent = std::variant<TelevisionLoadOffers, TelevisionLoadCount,
                                     TelevisionSubscribeJobs, TelevisionAnimation,
                                     TelevisionAnimationEnd>;

class TelevisionBloc : public Bloc<TelevisionEvent, TelevisionState> {
 public:
  // jobOffset: the jobs the shop handled before the system, added to the count.
  TelevisionBloc(std::shared_ptr<JobRepository> jobs, std::shared_ptr<OfferRepository> offers,
                 long long jobOffset, BlocOptions options = {});
  ~TelevisionBloc() override { close(); }

 protected:
  void onEvent(const TelevisionEvent& event) override;

 private:
  void fail(const char* log, const std::exception& e);
  std::shared_ptr<JobRepository> jobs_;
  std::shared_ptr<OfferRepository> offers_;
  long long jobOffset_;
};

// As the settings tile starts it: offers, count, then the new-job listener.
std::shared_ptr<TelevisionBloc> startTelevisionBloc(std::shared_ptr<JobRepository> jobs,
                                                    std::shared_ptr<OfferRepository> offers,
                                                    long long jobOffset);

}  // namespace korvanto
