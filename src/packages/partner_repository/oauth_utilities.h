#pragma once
// The pieces of the OAuth sign-in with proof key (PKCE): verifier and challenge, the
// single-use nonce, the "state" that carries shop and nonce, the sign-in address.
#include <optional>
#include <string>

#include "packages/partner_repository/models/partner_configuration.h"

namespace korvanto::oauth {

// 43 characters from A-Z, a-z and 0-9, drawn with the system's secure random source.
std::string generateCodeVerifier();
// base64url of the verifier's SHA-256 digest without fill characters (43 characters).
std::string codeChallenge(const std::string& verifier);
// 32 random characters from A-Z, a-z and 0-9.
std::string generateNonce();

// The sign-in state: database id, store id and nonce joined by "__".
struct SignInState {
  std::string databaseId;
  std::string storeId;
  std::string nonce;
};
std::string joinState(const SignInState& state);
// Nothing unless the text has three non-empty pieces.
std::optional<SignInState> splitState(const std::string& text);

// Where the service sends the browser back: the setting WEB_FRONTEND_URL followed by
// "/authentication/lexoffice". Throws a German text when the setting is missing.
std::string redirectUri();

// The program's OAuth client id: the setting LEXOFFICE_CLIENT_ID, else the
// configuration's own.
std::string clientId(const PartnerConfiguration& configuration);

// The service's sign-in page with client, return address, state and code challenge.
std::string authorizationUrl(const PartnerConfiguration& configuration, const std::string& state,
                             const std::string& challenge);

// How long a started sign-in may take before its pending document is refused.
inline constexpr long long kSignInValiditySeconds = 600;

}  // namespace korvanto::oauth
