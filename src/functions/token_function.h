#pragma once

namespace korvanto {

// The token function of the accounting-service sign-in. Two calls, both only for a
// member of the named shop's team and that shop's own database:
//   code exchange {"application", "code", "storeSpecificDatabase", "storeID", "nonce"}:
//     takes the pending sign-in document of that nonce (once, within ten minutes),
//     exchanges the code with its verifier and stores the connection document;
//   renewal {"application", "code" (refresh token), "storeSpecificDatabase",
//     "createRefresh": true, "storeID"}: renews the tokens of the connection.
// Answers {"id": connection document} or {"error": German text}. Renewals of one shop
// run one after the other, and a connection renewed a moment ago is answered as it is,
// so two callers holding the same rotating refresh token both get good tokens.
//
// Settings: LEXOFFICE_CLIENT_SECRET (required), LEXOFFICE_CLIENT_ID, LEXOFFICE_TOKEN_PATH
// ("/oauth2/token" on the service's app host), LEXOFFICE_REFRESH_DAYS (lifetime of a
// refresh token when the service does not tell it, 730), WEB_FRONTEND_URL.
void registerTokenFunction();

}  // namespace korvanto
