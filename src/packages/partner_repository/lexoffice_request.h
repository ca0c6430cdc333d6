#pragma once
// What the accounting-service handlers share: the request with the connection's
// bearer token, the failure log line and the list read over all pages.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "packages/partner_repository/models/partner_connection.h"
#include "platform/http/http_client.h"

namespace korvanto::lexoffice {

// A request to the service's API host. With a body the headers are Authorization,
// Content-Type, Accept; without one Authorization, Accept.
http::Response request(const PartnerConnection& connection, const std::string& method,
                       const std::string& pathAndQuery, const std::optional<Json>& body = {},
                       const std::string& accept = "application/json");

// The answer's body as JSON; a body that is no JSON throws.
Json decode(const http::Response& response);

// "<prefix>{<status>} <reason> <body>", or without the reason phrase.
std::string failureText(const std::string& prefix, const http::Response& response, bool withReason);

// A path segment made safe (ids come from documents and answers).
std::string segment(const std::string& id);

// The "content" entries of every page the service reports, a pause of one second
// before each page after the first. Any answer but 200 goes to fail, which must throw.
std::vector<Json> listAllPages(const PartnerConnection& connection, const std::string& pathAndQuery,
                               const std::function<void(const http::Response&)>& fail);

}  // namespace korvanto::lexoffice
