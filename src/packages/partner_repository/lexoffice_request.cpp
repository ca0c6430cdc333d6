#include "packages/partner_repository/lexoffice_request.h"

#include <chrono>

namespace korvanto::lexoffice {

http::Response request(const PartnerConnection& connection, const std::string& method,
                       const std::string& pathAndQuery, const std::optional<Json>& body,
                       const std::string& accept) {
  http::Request r;
  r.method = method;
  r.url = http::serviceOrigin(connection.configuration.apiHost) + pathAndQuery;
  r.headers.emplace_back("Authorization", "Bearer " + connection.accessToken);
  if (body) {
    r.headers.emplace_back("Content-Type", "application/json");
    r.body = body->dump();
  }
  r.headers.emplace_back("Accept", accept);
  return http::send(r);
}

Json decode(const http::Response& response) {
  return Json::parse(response.body);
}

std::string failureText(const std::string& prefix, const http::Response& response,
                        bool withReason) {
  std::string text = prefix + "{" + std::to_string(response.status) + "} ";
  if (withReason) text += response.reason + " ";
  return text + response.body;
}

std::string segment(const std::string& id) {
  return http::percentEncode(id);
}

std::vector<Json> listTwoPages(const PartnerConnection& connection, const std::string& pathAndQuery,
                               const std::function<void(const http::Response&)>& fail) {
  auto first = request(connection, "GET", pathAndQuery);
  if (first.status != 200) fail(first);
  const Json page = decode(first);
  std::vector<Json> entries = page.at("content").get<std::vector<Json>>();
  if (page.at("totalPages").get<long long>() < 2) return entries;
  // The service limits the request rate; the second page waits a moment.
  http::pause(std::chrono::seconds(1));
  auto second = request(connection, "GET", pathAndQuery + "&page=1");
  if (second.status != 200) fail(second);
  const Json next = decode(second);
  for (const auto& e : next.at("content")) entries.push_back(e);
  return entries;
}

}  // namespace korvanto::lexoffice
