/*
 * Trades a sign-in code or a refresh token for new tokens at the accounting service and keeps them
 * in the shop's own database. answerToken parses the request, has tokenCheckedStore compare the
 * caller with the named store, and then hands over to tokenRenewal or tokenExchange. Both hold the
 * shop's lock from their first database read to their last write, the HTTP request included. A
 * successful reply carries just the connection document's id. Refusals are thrown as TokenError
 * and become the reply's error text in answerToken.
 */
#include "functions/token_function.h"

#include <QByteArray>
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include "core/clock.h"
#include "core/config.h"
#include "core/logger.h"
#include "functions/shop_data_service.h"
#include "packages/partner_repository/oauth_utilities.h"
#include "packages/repository_frame/repository_frame.h"
#include "platform/http/http_client.h"

namespace korvanto {

namespace Query = backend::Query;

namespace {

// Its text reaches the caller unchanged, so it must never quote a token, a code or the secret.
class TokenError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One text for an unknown store, a foreign team and a foreign database: the reply does not reveal
// which check failed.
const char* const kTokenNoAccess = "Kein Zugriff auf die Daten dieses Shops.";
const char* const kTokenSignInFailed = "Die Anmeldung bei Lexware Office ist fehlgeschlagen.";
// An access token with this many seconds or fewer left is treated as used up, so a caller does not
// receive one that runs out during its next requests.
constexpr long long kTokenFreshSeconds = 300;

// One lock per shop database: renewals and exchanges of a shop run one at a time.
std::mutex& tokenShopMutex(const std::string& databaseId) {
  // Guards just the map. It is released on return, before the caller locks the shop's mutex, so a
  // shop that waits for the service does not hold up the others. Entries are not removed, which
  // keeps the returned reference valid.
  static std::mutex guard;
  static std::map<std::string, std::unique_ptr<std::mutex>> locks;
  std::lock_guard lock(guard);
  auto& m = locks[databaseId];
  if (!m) m = std::make_unique<std::mutex>();
  return *m;
}

// A missing field, another JSON type and an empty text are refused alike, with the key named in
// the error.
std::string tokenText(const Json& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end() || !it->is_string() || it->get<std::string>().empty())
    throw TokenError(std::string("Ungültige Anfrage: ") + key + " fehlt.");
  return it->get<std::string>();
}

// The clock counts microseconds: 3600 seconds add 3,600,000,000 to it before the sum is written as
// ISO text.
std::string tokenIsoAfter(long long seconds) {
  return DateTime::fromMicrosecondsSinceEpoch(nowMicros() + seconds * 1'000'000, true)
      .toIso8601String();
}

// The store named by the call, if the caller belongs to its team and the database is
// the store's own.
Json tokenCheckedStore(const backend::FunctionCall& call, const std::string& storeId,
                       const std::string& databaseId) {
  // Refused before the first read, so a call without a user costs no database access.
  if (call.caller.userId.empty()) throw TokenError(kTokenNoAccess);
  Json store;
  try {
    store = call.server->getDocument(ids::globalDatabase, ids::stores, storeId, {});
  } catch (const backend::BackendException& e) {
    if (e.code() == 404) throw TokenError(kTokenNoAccess);
    throw;
  }
  const std::string team = store.value("teamID", std::string());
  const auto& teams = call.caller.teamIds;
  // An empty team is turned away before the comparison, so a store without a teamID cannot match
  // an empty entry in the caller's list.
  if (team.empty() || std::find(teams.begin(), teams.end(), team) == teams.end())
    throw TokenError(kTokenNoAccess);
  // The handlers open the database named in the request, not the one in the store. This comparison
  // is what ties the two together and has to come before them.
  if (store.value("storeSpecificDatabase", std::string()) != databaseId)
    throw TokenError(kTokenNoAccess);
  if (!provisionedStore(*call.server, store)) throw TokenError(kTokenNoAccess);
  return store;
}

struct TokenGrant {
  std::string accessToken;
  std::string refreshToken;  // empty when the service keeps the old one
  // Holds when the answer names no lifetime for the access token.
  long long expiresIn = 3600;
  // Stays empty when the service does not tell it; tokenRefreshLifetime then falls back to the
  // setting.
  std::optional<long long> refreshExpiresIn;
};

// A request to the service's token endpoint; the client authenticates with Basic.
TokenGrant tokenRequest(const std::string& form, const char* failure) {
  const auto configuration = PartnerConfiguration::lexoffice();
  // Looked up for each request and checked before anything is sent, so a missing setting gives its
  // own message instead of a status from the service.
  const auto secret = config::value("LEXOFFICE_CLIENT_SECRET");
  if (!secret || secret->empty())
    throw TokenError(
        "Die Anmeldung bei Lexware Office ist nicht eingerichtet (es fehlt die Einstellung "
        "LEXOFFICE_CLIENT_SECRET).");
  // Both halves are encoded before they are joined, so the plain colon between them stays the one
  // separator: a secret "a:b" goes in as "a%3Ab".
  const std::string credentials =
      http::percentEncode(oauth::clientId(configuration)) + ":" + http::percentEncode(*secret);
  http::Request r;
  r.method = "POST";
  r.url = http::serviceOrigin(configuration.appHost) +
          config::valueOr("LEXOFFICE_TOKEN_PATH", "/oauth2/token");
  r.headers = {
      {"Authorization", "Basic " + QByteArray::fromStdString(credentials).toBase64().toStdString()},
      {"Content-Type", "application/x-www-form-urlencoded"},
      {"Accept", "application/json"}};
  // Sent as it comes: the callers have to percent-encode each value, or an "&" in a code would
  // start a new field.
  r.body = form;
  const auto response = http::send(r);
  if (response.status != 200) {
    // The answer may echo what was sent; only the status is logged.
    logger().e("Token-Funktion: der Token-Endpunkt antwortet mit Status " +
               std::to_string(response.status));
    throw TokenError(std::string(failure) + " (Fehlercode " + std::to_string(response.status) +
                     ").");
  }
  // Parsing without exceptions gives a discarded value for broken JSON. That is no object either,
  // so it ends in the same "unerwartete Antwort" as an answer without an access token.
  const Json answer = Json::parse(response.body, nullptr, false);
  TokenGrant grant;
  if (!answer.is_object() || !answer.contains("access_token") ||
      !answer["access_token"].is_string())
    throw TokenError(failure + std::string(" (unerwartete Antwort)."));
  grant.accessToken = answer["access_token"].get<std::string>();
  // Left empty if absent. The two callers read that differently: tokenExchange refuses,
  // tokenRenewal keeps the stored token.
  if (answer.contains("refresh_token") && answer["refresh_token"].is_string())
    grant.refreshToken = answer["refresh_token"].get<std::string>();
  if (answer.contains("expires_in") && answer["expires_in"].is_number())
    grant.expiresIn = answer["expires_in"].get<long long>();
  if (answer.contains("refresh_token_expires_in") && answer["refresh_token_expires_in"].is_number())
    grant.refreshExpiresIn = answer["refresh_token_expires_in"].get<long long>();
  return grant;
}

// The service's own figure comes first, then the setting, then 730 days, which are 63,072,000
// seconds. A setting without a leading number or beyond the range makes stoll throw, and the 730
// already in place stay.
long long tokenRefreshLifetime(const TokenGrant& grant) {
  if (grant.refreshExpiresIn) return *grant.refreshExpiresIn;
  long long days = 730;
  try {
    days = std::stoll(config::valueOr("LEXOFFICE_REFRESH_DAYS", "730"));
  } catch (const std::exception&) {
  }
  return days * 86400;
}

// The organisation and user behind the new tokens; a failure only costs these values.
// Returns the service user's id, or null.
Json tokenReadProfile(const backend::FunctionCall& call, const std::string& storeId,
                      const std::string& accessToken) {
  Json userId = nullptr;
  // The try spans the store update too, so a failed write there is logged and the sign-in goes on.
  try {
    http::Request r;
    r.url = http::serviceOrigin(PartnerConfiguration::lexoffice().apiHost) + "/v1/profile";
    r.headers = {{"Authorization", "Bearer " + accessToken}, {"Accept", "application/json"}};
    const auto response = http::send(r);
    if (response.status != 200) {
      logger().e("Token-Funktion: Profil nicht lesbar, Status " + std::to_string(response.status));
      return userId;
    }
    const Json profile = Json::parse(response.body, nullptr, false);
    if (!profile.is_object()) return userId;
    // Taken before the store is updated, so the user id is still returned when that update throws.
    if (profile.contains("created") && profile["created"].is_object() &&
        profile["created"].contains("userId") && profile["created"]["userId"].is_string())
      userId = profile["created"]["userId"];
    if (profile.contains("organizationId") && profile["organizationId"].is_string())
      call.server->updateDocument(ids::globalDatabase, ids::stores, storeId,
                                  Json{{"lexOrganizationId", profile["organizationId"]}}, {});
  } catch (const std::exception& e) {
    logger().e("Token-Funktion: Profil nicht lesbar: ", e);
  }
  return userId;
}

// Sign-ins that were never finished leave their verifier behind; it is of no use
// after ten minutes.
void tokenSweepAbandoned(const backend::FunctionCall& call, const std::string& databaseId,
                         const std::string& verifierUseCase) {
  // With a validity of ten minutes and a clock at 12:00:00, documents created before 11:50:00 go
  // and one from exactly 11:50:00 stays. One whose creation time cannot be read is left alone. A
  // run looks at no more than 100 documents; later sign-ins take care of the rest.
  const auto limit = nowMicros() - oauth::kSignInValiditySeconds * 1'000'000;
  auto pending =
      call.server->listDocuments(databaseId, ids::accountingConnections,
                                 {Query::limit(100), Query::equal("useCase", verifierUseCase)});
  for (const auto& d : pending.documents) {
    const auto created = DateTime::tryParse(d.value("$createdAt", std::string()));
    if (created && created->microsecondsSinceEpoch() < limit)
      call.server->deleteDocument(databaseId, ids::accountingConnections,
                                  d.at("$id").get<std::string>());
  }
}

Json tokenExchange(const backend::FunctionCall& call, const Json& body, const Json& store) {
  // All four fields are read before the pending document is touched, so an incomplete request does
  // not use up the sign-in.
  const std::string databaseId = tokenText(body, "storeSpecificDatabase");
  const std::string storeId = tokenText(body, "storeID");
  const std::string code = tokenText(body, "code");
  const std::string nonce = tokenText(body, "nonce");
  const auto configuration = PartnerConfiguration::lexoffice();

  // Held to the end of the function: of two returns with the same nonce, the second searches after
  // the first has deleted the document.
  std::lock_guard lock(tokenShopMutex(databaseId));
  // The pending document of this sign-in, taken once: a replayed return finds nothing.
  auto pending = call.server->listDocuments(
      databaseId, ids::accountingConnections,
      {Query::limit(10), Query::equal("useCase", configuration.verifierUseCase),
       Query::equal("nonce", nonce)});
  const Json* found = nullptr;
  for (const auto& d : pending.documents)
    if (d.value("nonce", std::string()) == nonce) found = &d;
  if (!found)
    throw TokenError(
        "Die Anmeldung ist ungültig oder wurde bereits abgeschlossen. Bitte erneut anmelden.");
  const Json document = *found;
  // Deleted before the age check and the request to the service. Whatever fails after this point,
  // the user has to start a new sign-in.
  call.server->deleteDocument(databaseId, ids::accountingConnections,
                              document.at("$id").get<std::string>());
  // Runs after this sign-in's own document is gone; the other way round, an expired one would be
  // swept first and the delete above would find nothing.
  tokenSweepAbandoned(call, databaseId, configuration.verifierUseCase);
  // Works on the copy taken before the deletion. A creation time that cannot be read counts as
  // expired.
  const auto created = DateTime::tryParse(document.value("$createdAt", std::string()));
  if (!created ||
      nowMicros() - created->microsecondsSinceEpoch() > oauth::kSignInValiditySeconds * 1'000'000)
    throw TokenError("Die Anmeldung ist abgelaufen. Bitte erneut anmelden.");
  // The pending document keeps the verifier in the field that holds the access token in a finished
  // connection; useCase tells the two kinds apart.
  const std::string verifier = document.value("accessToken", std::string());
  if (verifier.empty()) throw TokenError(kTokenSignInFailed);

  // OAuth wants the same redirect URI here as in the authorisation request, and the verifier
  // proves that the code is redeemed by whoever began the sign-in.
  const auto grant =
      tokenRequest("grant_type=authorization_code&code=" + http::percentEncode(code) +
                       "&redirect_uri=" + http::percentEncode(oauth::redirectUri()) +
                       "&code_verifier=" + http::percentEncode(verifier),
                   kTokenSignInFailed);
  // Without a refresh token the connection could not be renewed later, so none is stored.
  if (grant.refreshToken.empty()) throw TokenError(kTokenSignInFailed);

  Json data = Json::object();
  data["useCase"] = configuration.useCase;
  // Needs the new access token and may be null; the connection is stored either way.
  data["userId"] = tokenReadProfile(call, storeId, grant.accessToken);
  data["accessToken"] = grant.accessToken;
  data["accessDies"] = tokenIsoAfter(grant.expiresIn);
  data["refreshToken"] = grant.refreshToken;
  data["refreshDies"] = tokenIsoAfter(tokenRefreshLifetime(grant));
  // Every member of the shop's team may read, change and delete the connection, as the document's
  // permissions name the team and not the user who signed in.
  const std::string team = "team:" + store.value("teamID", std::string());
  const Json written = call.server->createDocument(
      databaseId, ids::accountingConnections, "unique()", data,
      std::vector<std::string>{"read(\"" + team + "\")", "update(\"" + team + "\")",
                               "delete(\"" + team + "\")"});
  logger().i("Token-Funktion: Verbindung zu Lexware Office gespeichert");
  return Json{{"id", written.at("$id")}};
}

// At 12:00 a token that ends at 12:06 is good and one that ends at 12:05 is not, since more than
// 300 seconds must remain. A missing or unreadable end counts as used up.
bool tokenStillGood(const Json& document) {
  const auto dies = DateTime::tryParse(document.value("accessDies", std::string()));
  return dies && dies->microsecondsSinceEpoch() > nowMicros() + kTokenFreshSeconds * 1'000'000;
}

Json tokenRenewal(const backend::FunctionCall& call, const Json& body) {
  const std::string databaseId = tokenText(body, "storeSpecificDatabase");
  // In a renewal the field "code" carries the refresh token.
  const std::string refreshToken = tokenText(body, "code");
  const auto configuration = PartnerConfiguration::lexoffice();

  // Taken before the connections are read, so a caller who had to wait sees the tokens the one
  // before it has just written.
  std::lock_guard lock(tokenShopMutex(databaseId));
  auto connections =
      call.server->listDocuments(databaseId, ids::accountingConnections,
                                 {Query::limit(100), Query::equal("useCase", configuration.useCase),
                                  Query::orderDesc("$updatedAt")});
  // Both point into connections.documents. As the list comes newest first and each keeps its first
  // match, they name the most recently changed document of their kind.
  const Json* current = nullptr;
  const Json* fresh = nullptr;
  for (const auto& d : connections.documents) {
    if (!current && d.value("refreshToken", std::string()) == refreshToken) current = &d;
    if (!fresh && tokenStillGood(d)) fresh = &d;
  }
  // Someone renewed a moment ago (the refresh token has rotated since the caller read
  // it): the renewed connection is the answer.
  if (current && tokenStillGood(*current)) return Json{{"id", current->at("$id")}};
  // The caller's refresh token is in none of the documents, as happens after it was rotated. A
  // connection with a good access token answers instead; otherwise only a new sign-in helps.
  if (!current) {
    if (fresh) return Json{{"id", fresh->at("$id")}};
    throw TokenError(
        "Die Verbindung zu Lexware Office ist nicht mehr gültig. Bitte erneut verbinden.");
  }

  const auto grant =
      tokenRequest("grant_type=refresh_token&refresh_token=" + http::percentEncode(refreshToken),
                   "Der Zugang zu Lexware Office konnte nicht erneuert werden");
  Json update = Json::object();
  update["accessToken"] = grant.accessToken;
  update["accessDies"] = tokenIsoAfter(grant.expiresIn);
  // If the service sent no new refresh token, both fields are left out of the update and the old
  // token keeps its old end.
  if (!grant.refreshToken.empty()) {
    update["refreshToken"] = grant.refreshToken;
    update["refreshDies"] = tokenIsoAfter(tokenRefreshLifetime(grant));
  }
  const std::string id = current->at("$id").get<std::string>();
  call.server->updateDocument(databaseId, ids::accountingConnections, id, update, std::nullopt);
  return Json{{"id", id}};
}

std::string answerToken(const backend::FunctionCall& call) {
  try {
    const Json body = Json::parse(call.body, nullptr, false);
    if (!body.is_object()) throw TokenError("Ungültige Anfrage.");
    // Compared as JSON values, so a missing or mistyped application is simply unequal and gets the
    // plain refusal instead of a type error.
    if (body.value("application", Json()) != Json(PartnerConfiguration::lexoffice().useCase))
      throw TokenError("Unbekannte Anwendung.");
    // Has to pass before either handler runs: both trust that the database in the request belongs
    // to the caller's shop.
    const Json store = tokenCheckedStore(call, tokenText(body, "storeID"),
                                         tokenText(body, "storeSpecificDatabase"));
    // Only the boolean true asks for a renewal. Left out, false or the text "true" leads to the
    // exchange, which then demands a nonce.
    if (body.value("createRefresh", Json(false)) == Json(true))
      return tokenRenewal(call, body).dump();
    return tokenExchange(call, body, store).dump();
  } catch (const TokenError& e) {
    return Json{{"error", e.what()}}.dump();
  } catch (const http::HttpError& e) {
    // The service gave no usable connection at all; an answer with a bad status arrives as
    // TokenError instead.
    logger().e("Token-Funktion: ", e);
    return Json{{"error", std::string("Lexware Office ist nicht erreichbar: ") + e.what()}}.dump();
  } catch (const std::exception& e) {
    // The text of other errors may quote the tokens: it stays out of log and answer.
    logger().e("Token-Funktion: interner Fehler");
    return Json{{"error", kTokenSignInFailed}}.dump();
  }
}

}  // namespace

void registerTokenFunction() {
  // Even with guests shut out here, tokenCheckedStore tests for an empty user id itself.
  backend::FunctionRegistry::instance().add(ids::tokenFunction, answerToken, /*guests=*/false);
}

}  // namespace korvanto
