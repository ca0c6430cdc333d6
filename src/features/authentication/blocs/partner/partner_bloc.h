#pragma once
// The shop's connections to outside services (the accounting service) and their
// connection and disconnection, including the wait for the connection that the
// service's sign-in creates on the backend. Lives above the home screen.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "packages/partner_repository/models/partner_configuration.h"
#include "packages/partner_repository/models/partner_connection.h"
#include "packages/partner_repository/partner_repo.h"
#include "packages/repository_frame/repository_frame.h"
#include "platform/bloc/bloc.h"

namespace korvanto {

enum class PartnerStatus { loading, success, failure };

struct PartnerState {
  PartnerStatus status = PartnerStatus::loading;
  std::vector<PartnerConnection> partnerConnections;   // the shop's live connections
  std::vector<PartnerConnection> previousConnections;  // those of the state before this one
  std::vector<PartnerConfiguration> partnerConfigurations = PartnerConfiguration::all();
  std::optional<std::string> message;  // the text of the last failure; stays

  // previousConnections always becomes the old partnerConnections; absent arguments keep.
  PartnerState copyWith(PartnerStatus newStatus,
                        std::optional<std::vector<PartnerConnection>> connections = std::nullopt,
                        std::optional<std::string> newMessage = std::nullopt) const;
  bool operator==(const PartnerState&) const = default;
};

struct PartnerSubscribe {};
struct LoadPartnerConnections {};
struct AddRemovePartner {
  PartnerConfiguration configuration;
};
struct StartLogin {
  PartnerConfiguration configuration;
};
struct RemovePartner {
  PartnerConfiguration configuration;
};
// Stops waiting for the connection of a sign-in begun with StartLogin.
struct CancelPartnerLogin {};

// Scheduled by the container itself: `watch` tells which request it belongs to, so
// one overtaken by a later subscribe or sign-in does nothing.
struct OpenPartnerWatch {
  std::uint64_t watch = 0;
};
struct PartnerLoginTimeout {
  std::uint64_t watch = 0;
};

using PartnerEvent =
    std::variant<PartnerSubscribe, LoadPartnerConnections, AddRemovePartner, StartLogin,
                 RemovePartner, CancelPartnerLogin, OpenPartnerWatch, PartnerLoginTimeout>;

struct PartnerBlocTimes {
  // Between closing the old watch and opening the new one.
  std::chrono::milliseconds resubscribePause{500};
  // How long a sign-in in the browser is waited for.
  std::chrono::milliseconds loginTimeout{std::chrono::minutes(5)};
};

class PartnerBloc : public Bloc<PartnerEvent, PartnerState> {
 public:
  explicit PartnerBloc(std::shared_ptr<PartnerRepository> repository, BlocOptions options = {},
                       PartnerBlocTimes times = {});
  ~PartnerBloc() override;

  const std::shared_ptr<PartnerRepository>& repository() const { return repository_; }

 protected:
  void onEvent(const PartnerEvent& event) override;

 private:
  void subscribe();
  void openWatch(std::uint64_t watch);
  void load();
  void addRemove(const PartnerConfiguration& configuration);
  void startLogin(const PartnerConfiguration& configuration);
  void remove(const PartnerConfiguration& configuration);
  void cancelLogin(bool timedOut, std::uint64_t watch);
  // Ends the kept watch and the repository's channel.
  void dropWatch();

  std::shared_ptr<PartnerRepository> repository_;
  PartnerBlocTimes times_;

  // Touched by the worker and by close() (which may run on the GUI thread).
  struct Watch;
  std::shared_ptr<Watch> watch_;
  std::uint64_t watchNumber_ = 0;  // worker thread only
  bool waitingForLogin_ = false;   // worker thread only
};

}  // namespace korvanto
