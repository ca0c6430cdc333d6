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

std::vector<Json> listAllPages(const PartnerConnection& connection, const std::string& pathAndQuery,
                               const std::function<void(const http::Response&)>& fail) {
  std::vector<Json> entries;
  long long pages = 1;
  for (long long number = 0; number < pages; ++number) {
    // The service limits the request rate; every further page waits a moment.
    if (number > 0) http::pause(std::chrono::seconds(1));
    auto answer = request(connection, "GET",
                          number == 0 ? pathAndQuery
                                      : pathAndQuery + "&page=" + std::to_string(number));
    if (answer.status != 200) fail(answer);
    const Json page = decode(answer);
    for (const auto& e : page.at("content")) entries.push_back(e);
    pages = page.at("totalPages").get<long long>();
  }
  return entries;
}

}  // namespace korvanto::lexoffice
