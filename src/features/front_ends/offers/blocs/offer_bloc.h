#pragma once
// The offer list: one page of the shop's offers with the pictures loaded so far,
// reloaded from the first page on every realtime change of an offer.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "packages/offer_repository/offer_repo.h"
#include "platform/bloc/bloc.h"

namespace korvanto {

enum class OfferStatus { loading, loaded, error };

struct OfferState {
  OfferStatus status = OfferStatus::loading;
  std::optional<std::vector<Offer>> data;
  std::optional<std::map<std::string, std::string>> images;
  std::optional<long long> totalDocumentCount;
  long long offset = 0;
  std::optional<std::string> message;

  bool operator==(const OfferState&) const = default;
};

struct OfferSubscribe {
  bool operator==(const OfferSubscribe&) const = default;
};
struct LoadOffers {
  std::optional<long long> offset;
  bool operator==(const LoadOffers&) const = default;
};
struct DeleteOfferOverview {
  Offer offer;
  bool operator==(const DeleteOfferOverview&) const = default;
};
using OfferEvent = std::variant<OfferSubscribe, LoadOffers, DeleteOfferOverview>;

// The page offset a request comes to: negative -> 0, past the count (and at least a
// page) -> one page back.
long long clampOfferOffset(std::optional<long long> requested,
                           std::optional<long long> totalDocumentCount);

class OfferBloc : public Bloc<OfferEvent, OfferState> {
 public:
  explicit OfferBloc(std::shared_ptr<OfferRepository> repository, BlocOptions options = {});
  ~OfferBloc() override { close(); }
  const std::shared_ptr<OfferRepository>& repository() const { return repository_; }

 protected:
  void onEvent(const OfferEvent& event) override;

 private:
  void load(std::optional<long long> offset);
  std::shared_ptr<OfferRepository> repository_;
};

// As the program starts it: the first page, then realtime reloads.
std::shared_ptr<OfferBloc> startOfferBloc(std::shared_ptr<OfferRepository> repository);

}  // namespace korvanto
