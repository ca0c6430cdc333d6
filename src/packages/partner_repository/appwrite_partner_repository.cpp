#include "packages/partner_repository/appwrite_partner_repository.h"

#include <chrono>
#include <stdexcept>

#include "core/logger.h"
#include "core/store_context.h"
#include "packages/partner_repository/lexoffice_request.h"
#include "packages/partner_repository/oauth_utilities.h"

namespace korvanto {

namespace Query = backend::Query;

namespace {

PartnerConnection partnerRead(const Json& document) {
  return PartnerConnection::fromEntity(PartnerConnectionEntity::fromJson(document));
}

// Realtime events carry no tokens; the connection is read from its document. A
// deleted one is reported from the event alone, with empty tokens.
PartnerConnection partnerFromEvent(const backend::Databases& databases,
                                   const std::string& databaseId, const Json& payload) {
  if (payload.contains("accessToken") && payload.contains("refreshToken"))
    return partnerRead(payload);
  try {
    return partnerRead(databases.getDocument(databaseId, ids::accountingConnections,
                                             json::reqString(payload, "$id")));
  } catch (const backend::BackendException& e) {
    if (e.code() != 404) throw;
  }
  Json gone = payload;
  gone["accessToken"] = "";
  gone["refreshToken"] = "";
  return partnerRead(gone);
}

}  // namespace

AppwritePartnerRepository::~AppwritePartnerRepository() {
  if (!watch_) return;  // moved away
  std::lock_guard lock(watch_->mutex);
  watch_->subscription.cancel();
}

void AppwritePartnerRepository::startLoginFlow(const PartnerConfiguration& configuration) {
  const auto context = StoreContext::get();
  if (context.databaseId.empty() || context.storeId.empty())
    throw std::runtime_error("Kein Shop geladen: die Anmeldung kann nicht beginnen");
  if (!openUrl_) throw std::runtime_error("Der Browser kann nicht geöffnet werden");
  const std::string verifier = oauth::generateCodeVerifier();
  const std::string nonce = oauth::generateNonce();
  const std::string url = oauth::authorizationUrl(
      configuration, oauth::joinState({context.databaseId, context.storeId, nonce}),
      oauth::codeChallenge(verifier));
  // Only the token function reads the verifier back; the address carries its digest. A
  // pending sign-in has no dates yet: none are written rather than empty texts.
  databases_.createDocument(
      context.databaseId, ids::accountingConnections, "unique()",
      Json{
          {"useCase", configuration.verifierUseCase}, {"accessToken", verifier}, {"nonce", nonce}});
  openUrl_(url);
}

bool AppwritePartnerRepository::completeLoginFlow(const std::string& code,
                                                  const std::string& state) {
  // Code and state are credentials of the sign-in: neither goes into any log.
  const auto parts = oauth::splitState(state);
  if (code.empty() || !parts) {
    logger().t("Anmeldung fehlgeschlagen: unvollständige Rückmeldung von Lexware Office");
    return false;
  }
  try {
    frame::callFunction(functions_, ids::tokenFunction,
                        Json{{"application", PartnerConfiguration::lexoffice().useCase},
                             {"code", code},
                             {"storeSpecificDatabase", parts->databaseId},
                             {"storeID", parts->storeId},
                             {"nonce", parts->nonce}});
    return true;
  } catch (const std::exception& e) {  // the function's error or a backend failure
    logger().t(std::string("Anmeldung fehlgeschlagen: ") + e.what());
  }
  return false;
}

PartnerConnection AppwritePartnerRepository::refreshToken(const PartnerConfiguration& configuration,
                                                          const PartnerConnection& connection) {
  if (!connection.accessDies.isBefore(DateTime::now().addSeconds(300))) return connection;
  logger().i("refreshing access token for " + configuration.name);
  const auto context = StoreContext::get();
  Json answer;
  try {
    answer = frame::callFunction(functions_, ids::tokenFunction,
                                 Json{{"application", configuration.useCase},
                                      {"code", connection.refreshToken},
                                      {"storeSpecificDatabase", context.databaseId},
                                      {"createRefresh", true},
                                      {"storeID", context.storeId}});
  } catch (const FunctionError& e) {
    logger().e(std::string("error refreshing lexoffice access token ") + e.what());
    throw;
  }
  const Json document = databases_.getDocument(context.databaseId, ids::accountingConnections,
                                               json::reqString(answer, "id"));
  return connection.copyWith({.accessToken = json::optString(document, "accessToken"),
                              .accessDies = json::reqDate(document, "accessDies"),
                              .refreshToken = json::optString(document, "refreshToken"),
                              .refreshDies = json::reqDate(document, "refreshDies"),
                              .id = json::reqString(document, "$id")});
}

std::vector<PartnerConnection> AppwritePartnerRepository::listAllConnections() {
  Json useCases = Json::array();
  for (const auto& u : PartnerConfiguration::useCases()) useCases.push_back(u);
  const auto list = databases_.listDocuments(StoreContext::databaseId(), ids::accountingConnections,
                                             {Query::equal("useCase", useCases)});
  const DateTime now = DateTime::now();
  std::vector<PartnerConnection> usable;
  for (const auto& d : list.documents) {
    auto connection = partnerRead(d);
    if (connection.refreshDies.isAfter(now)) usable.push_back(std::move(connection));
  }
  return usable;
}

frame::StreamSubscription AppwritePartnerRepository::connectedPartners(
    std::function<void(std::optional<PartnerConnection>)> listener,
    const std::optional<std::string>& useCase) {
  {
    std::lock_guard lock(watch_->mutex);
    try {
      watch_->subscription.cancel();
    } catch (const std::exception& e) {
      logger().t(std::string("partner subscription could not be canceled 2 ") + e.what());
    }
    watch_->subscription = {};
  }
  // No pause before the new watch: cancelling above has already closed the old one, and
  // the partner state container schedules its own wait instead of blocking a worker.
  const std::string databaseId = StoreContext::databaseId();
  auto callback = [databases = databases_, databaseId, useCase,
                   listener = std::move(listener)](const backend::RealtimeMessage& m) {
    const Json& payload = m.payload;
    const std::string eventUseCase =
        payload.is_object() && payload.contains("useCase") && payload["useCase"].is_string()
            ? payload["useCase"].get<std::string>()
            : std::string();
    if (useCase && eventUseCase != *useCase) {
      listener(std::nullopt);
      return;
    }
    std::optional<PartnerConnection> connection;
    try {
      connection = partnerFromEvent(databases, databaseId, payload);
    } catch (const std::exception& e) {
      logger().e("Fehler beim parsen in der partner subscription ", e);
      listener(std::nullopt);
      return;
    }
    logger().t("updated partnerconnection for " + eventUseCase);
    listener(std::move(connection));
  };
  frame::StreamSubscription subscription(realtime_.subscribe(
      {frame::collectionChannel(databaseId, ids::accountingConnections)}, std::move(callback)));
  std::lock_guard lock(watch_->mutex);
  watch_->subscription = subscription;
  return subscription;
}

void AppwritePartnerRepository::cancelSubscription() {
  std::lock_guard lock(watch_->mutex);
  try {
    watch_->subscription.cancel();
  } catch (const std::exception& e) {
    logger().t(std::string("partner subscription could not be canceled ") + e.what());
  }
  watch_->subscription = {};
}

void AppwritePartnerRepository::removePartner(const PartnerConfiguration& configuration,
                                              const PartnerConnection& connection) {
  if (configuration == PartnerConfiguration::lexoffice()) {
    try {
      cancelAllLexofficeSubscriptions(configuration, connection);
    } catch (const std::exception& e) {
      logger().e("error canceling lexoffice subscriptions ", e);
    }
    databases_.updateDocument(ids::globalDatabase, ids::stores, StoreContext::storeId(),
                              Json{{"lexOrganizationId", nullptr}});
  }
  databases_.deleteDocument(StoreContext::databaseId(), ids::accountingConnections, connection.id);
}

void AppwritePartnerRepository::cancelAllLexofficeSubscriptions(
    const PartnerConfiguration& configuration, const PartnerConnection& connection) {
  const auto renewed = refreshToken(configuration, connection);
  const auto list = lexoffice::request(renewed, "GET", "/v1/event-subscriptions");
  if (list.status != 200) {
    logger().e("error deleting subscription " + std::to_string(list.status));
    return;
  }
  // Every subscription goes, not only the first: a left-over one would keep calling.
  const Json subscriptions = lexoffice::decode(list);
  for (const auto& s : subscriptions.at("content")) {
    const auto id = json::reqString(s, "subscriptionId");
    const auto answer =
        lexoffice::request(renewed, "DELETE", "/v1/event-subscriptions/" + lexoffice::segment(id));
    if (answer.status != 204)
      logger().e("error deleting subscription " + std::to_string(answer.status));
  }
}

}  // namespace korvanto
