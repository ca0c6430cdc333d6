#include "packages/partner_repository/oauth_utilities.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QRandomGenerator>
#include <stdexcept>

#include "core/config.h"
#include "platform/http/http_client.h"

namespace korvanto::oauth {

namespace {

std::string oauthRandomText(int length) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string out;
  out.reserve(length);
  auto* random = QRandomGenerator::system();  // the operating system's secure source
  for (int i = 0; i < length; ++i) out += kAlphabet[random->bounded(62)];
  return out;
}

}  // namespace

std::string generateCodeVerifier() {
  return oauthRandomText(43);
}

std::string codeChallenge(const std::string& verifier) {
  const QByteArray digest =
      QCryptographicHash::hash(QByteArray::fromStdString(verifier), QCryptographicHash::Sha256);
  return digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
      .toStdString();
}

std::string generateNonce() {
  return oauthRandomText(32);
}

std::string joinState(const SignInState& state) {
  return state.databaseId + "__" + state.storeId + "__" + state.nonce;
}

std::optional<SignInState> splitState(const std::string& text) {
  const auto first = text.find("__");
  if (first == std::string::npos) return std::nullopt;
  const auto second = text.find("__", first + 2);
  if (second == std::string::npos) return std::nullopt;
  SignInState s{text.substr(0, first), text.substr(first + 2, second - first - 2),
                text.substr(second + 2)};
  if (s.databaseId.empty() || s.storeId.empty() || s.nonce.empty()) return std::nullopt;
  return s;
}

std::string redirectUri() {
  auto base = config::value("WEB_FRONTEND_URL");
  if (!base || base->empty())
    throw std::runtime_error(
        "Die Anmeldung bei Lexware Office ist nicht eingerichtet (es fehlt die Einstellung "
        "WEB_FRONTEND_URL).");
  std::string uri = *base;
  while (!uri.empty() && uri.back() == '/') uri.pop_back();
  return uri + "/authentication/lexoffice";
}

std::string clientId(const PartnerConfiguration& configuration) {
  return config::valueOr("LEXOFFICE_CLIENT_ID", configuration.clientId);
}

std::string authorizationUrl(const PartnerConfiguration& configuration, const std::string& state,
                             const std::string& challenge) {
  auto q = [](const std::string& text) { return http::percentEncode(text); };
  return http::serviceOrigin(configuration.appHost) +
         "/oauth2/authorize?client_id=" + q(clientId(configuration)) +
         "&redirect_uri=" + q(redirectUri()) + "&response_type=code&state=" + q(state) +
         "&connection_name=Korvanto" +
         "&grant_type=authorization_code&code_challenge=" + q(challenge) +
         "&code_challenge_method=S256";
}

}  // namespace korvanto::oauth
