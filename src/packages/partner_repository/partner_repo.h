#pragma once
// The shop's link to the accounting service: OAuth sign-in, token renewal, the
// connection documents and their removal.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "packages/partner_repository/models/partner_configuration.h"
#include "packages/partner_repository/models/partner_connection.h"
#include "packages/repository_frame/repository_frame.h"

namespace korvanto {

class PartnerRepository {
 public:
  virtual ~PartnerRepository() = default;

  // Writes the pending sign-in document (code verifier and a single-use nonce) and
  // opens the service's sign-in page in the system browser.
  virtual void startLoginFlow(const PartnerConfiguration& configuration) = 0;
  // The sign-in return: "state" is database, store and nonce joined by "__". Calls the
  // token function; true when it stored the connection. Neither code nor state is logged.
  virtual bool completeLoginFlow(const std::string& code, const std::string& state) = 0;
  // A connection whose access token is good for at least five more minutes. The
  // caller keeps the result in place of the connection it gave.
  virtual PartnerConnection refreshToken(const PartnerConfiguration& configuration,
                                         const PartnerConnection& connection) = 0;
  // The connections whose refresh token has not expired.
  virtual std::vector<PartnerConnection> listAllConnections() = 0;
  // Watches the connection documents: a connection per change, or none for a change
  // of another use case (when useCase is given) or a document that is no connection.
  // Replaces the watch started before; cancelSubscription ends it as well.
  [[nodiscard]] virtual frame::StreamSubscription connectedPartners(
      std::function<void(std::optional<PartnerConnection>)> listener,
      const std::optional<std::string>& useCase = std::nullopt) = 0;
  virtual void cancelSubscription() = 0;
  // Removes the service's event subscriptions (failures are only logged), clears the
  // store's "lexOrganizationId" and deletes the connection document.
  virtual void removePartner(const PartnerConfiguration& configuration,
                             const PartnerConnection& connection) = 0;
  // Deletes every event subscription the service holds for the shop; failures are
  // logged, never thrown.
  virtual void cancelAllLexofficeSubscriptions(const PartnerConfiguration& configuration,
                                               const PartnerConnection& connection) = 0;
};

}  // namespace korvanto
