#pragma once
// The fixed description of an outside service the shop can link itself to through
// an OAuth sign-in. The accounting service is the only one.
#include <string>
#include <vector>

namespace korvanto {

struct PartnerConfiguration {
  std::string name;
  std::string description;
  std::string logoAsset;
  std::string imageAsset;
  std::string website;
  std::string clientId;         // OAuth client id of the program's app registration (public)
  std::string appHost;          // serves the sign-in page and the web views
  std::string apiHost;          // target of the REST requests
  std::string verifierUseCase;  // use case of the pending document of a sign-in
  std::string useCase;          // use case of a completed connection

  // The accounting service. Description, website and hosts are settings:
  // LEXOFFICE_DESCRIPTION, LEXOFFICE_WEBSITE, LEXOFFICE_APP_HOST, LEXOFFICE_API_HOST.
  static PartnerConfiguration lexoffice();
  // Every configuration.
  static std::vector<PartnerConfiguration> all();
  // The use cases of every configuration: {"lexoffice"}.
  static std::vector<std::string> useCases();

  bool operator==(const PartnerConfiguration&) const = default;
};

}  // namespace korvanto
