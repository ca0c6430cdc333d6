#pragma once
#include <functional>
#include <memory>
#include <mutex>

#include "packages/partner_repository/partner_repo.h"
#include "platform/backend/backend.h"

namespace korvanto {

// Opens an address in the system browser; the app posts it to the GUI thread.
using UrlOpener = std::function<void(const std::string& url)>;

class AppwritePartnerRepository : public PartnerRepository {
 public:
  explicit AppwritePartnerRepository(const std::shared_ptr<backend::BackendClient>& client,
                                     UrlOpener openUrl = {})
      : AppwritePartnerRepository(backend::Databases(client), backend::Functions(client),
                                  backend::Realtime(client), std::move(openUrl)) {}
  AppwritePartnerRepository(backend::Databases databases, backend::Functions functions,
                            backend::Realtime realtime, UrlOpener openUrl = {})
      : databases_(std::move(databases)),
        functions_(std::move(functions)),
        realtime_(std::move(realtime)),
        openUrl_(std::move(openUrl)) {}
  AppwritePartnerRepository(AppwritePartnerRepository&&) = default;
  AppwritePartnerRepository& operator=(AppwritePartnerRepository&&) = default;
  ~AppwritePartnerRepository() override;

  void startLoginFlow(const PartnerConfiguration& configuration) override;
  bool completeLoginFlow(const std::string& code, const std::string& state) override;
  PartnerConnection refreshToken(const PartnerConfiguration& configuration,
                                 const PartnerConnection& connection) override;
  std::vector<PartnerConnection> listAllConnections() override;
  [[nodiscard]] frame::StreamSubscription connectedPartners(
      std::function<void(std::optional<PartnerConnection>)> listener,
      const std::optional<std::string>& useCase = std::nullopt) override;
  void cancelSubscription() override;
  void removePartner(const PartnerConfiguration& configuration,
                     const PartnerConnection& connection) override;
  void cancelAllLexofficeSubscriptions(const PartnerConfiguration& configuration,
                                       const PartnerConnection& connection) override;

 private:
  backend::Databases databases_;
  backend::Functions functions_;
  backend::Realtime realtime_;
  UrlOpener openUrl_;
  // Held apart so that the repository can be moved into its owner.
  struct Watch {
    std::mutex mutex;
    frame::StreamSubscription subscription;
  };
  std::unique_ptr<Watch> watch_ = std::make_unique<Watch>();
};

}  // namespace korvanto
