#include "packages/partner_repository/models/partner_configuration.h"

#include "core/config.h"

namespace korvanto {

PartnerConfiguration PartnerConfiguration::lexoffice() {
  return {
      .name = "Lexware Office",
      .description = config::valueOr(
          "LEXOFFICE_DESCRIPTION",
          "Lexware Office ist die Buchhaltung im Browser für kleine Unternehmen und "
          "Selbstständige. "
          "Verbinden Sie Ihr Konto, um Kunden und Rechnungen direkt zu übertragen."),
      .logoAsset = "assets/lexoffice_logo.png",
      .imageAsset = "assets/Lexoffice.png",
      .website = config::valueOr("LEXOFFICE_WEBSITE", "https://office.lexware.de"),
      .clientId = "5e0b7c1d-2f4a-4b9e-8c3d-6a7f1e2b9c0d",
      .appHost = config::valueOr("LEXOFFICE_APP_HOST", "app.lexoffice.de"),
      .apiHost = config::valueOr("LEXOFFICE_API_HOST", "api.lexoffice.io"),
      .verifierUseCase = "lexofficeVerifier",
      .useCase = "lexoffice",
  };
}

std::vector<PartnerConfiguration> PartnerConfiguration::all() {
  return {lexoffice()};
}

std::vector<std::string> PartnerConfiguration::useCases() {
  std::vector<std::string> out;
  for (const auto& c : all()) out.push_back(c.useCase);
  return out;
}

}  // namespace korvanto
