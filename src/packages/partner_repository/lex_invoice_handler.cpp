#include "packages/partner_repository/lex_invoice_handler.h"

#include <stdexcept>

#include "core/logger.h"
#include "packages/partner_repository/lex_customer_handler.h"
#include "packages/partner_repository/lexoffice_request.h"

namespace korvanto {

namespace {

[[noreturn]] void lexInvoiceFail(const std::string& logPrefix, const http::Response& response) {
  logger().e(lexoffice::failureText(logPrefix, response, false));
  throw std::runtime_error("Fehlercode: " + std::to_string(response.status));
}

std::string lexRefusalMessage(const http::Response& response) {
  const Json answer = Json::parse(response.body, nullptr, false);
  if (answer.is_object() && answer.contains("message") && answer["message"].is_string())
    return answer["message"].get<std::string>();
  return {};
}

}  // namespace

Invoice LexInvoiceHandler::createInvoice(const PartnerConnection& connection,
                                         const Invoice& invoice, bool draft, bool vatFree) {
  const Json body = invoice.toEntity().toLexofficeJson(vatFree);
  auto response = lexoffice::request(
      connection, "POST", std::string("/v1/invoices?finalize=") + (draft ? "false" : "true"), body);
  if (response.status != 200 && response.status != 201) {
    if (response.status == 406) {
      const auto message = lexRefusalMessage(response);
      if (message == "Referenced contact needs to have role customer.")
        throw std::runtime_error("Kunde muss vom Typ „Kunde“ sein");
      if (message == "Name and countryCode are required address fields.")
        throw std::runtime_error("Kunde in Lexware Office nicht bekannt");
    }
    lexInvoiceFail("Error creating a lexoffice invoice ", response);
  }
  const auto id = lexoffice::decode(response).at("id").get<std::string>();
  const auto created = getInvoice(connection, id);
  return invoice.copyWith({.customerId = created.customer.id,
                           .invoiceNumber = created.invoiceNumber,
                           .lexContactId = created.customer.lexContactId,
                           .lexInvoiceId = created.lexInvoiceId,
                           .status = created.status});
}

Invoice LexInvoiceHandler::getInvoice(const PartnerConnection& connection,
                                      const std::string& lexInvoiceId) {
  auto response =
      lexoffice::request(connection, "GET", "/v1/invoices/" + lexoffice::segment(lexInvoiceId));
  if (response.status != 200) lexInvoiceFail("Error getting a lexoffice invoice ", response);
  auto invoice = Invoice::fromEntity(InvoiceEntity::fromLexofficeJson(lexoffice::decode(response)));
  if (!invoice.lexContactId || invoice.lexContactId->empty())
    throw std::runtime_error("Die Rechnung aus Lexware Office hat keinen Kontakt");
  const auto contact = LexCustomerHandler::getLexofficeCustomer(connection, *invoice.lexContactId);
  return invoice.copyWith({.customer = contact});
}

std::string LexInvoiceHandler::downloadPdf(const PartnerConnection& connection,
                                           const std::string& lexInvoiceId) {
  auto document = lexoffice::request(
      connection, "GET", "/v1/invoices/" + lexoffice::segment(lexInvoiceId) + "/document");
  if (document.status != 200 && document.status != 201)
    lexInvoiceFail("Error downloading lexoffice pdf ", document);
  const auto fileId = lexoffice::decode(document).at("documentFileId").get<std::string>();
  auto file =
      lexoffice::request(connection, "GET", "/v1/files/" + lexoffice::segment(fileId), {}, "*/*");
  if (file.status != 200) lexInvoiceFail("Error downloading lexoffice pdf document ", file);
  return file.body;
}

std::vector<InvoiceOverview> LexInvoiceHandler::listInvoiceOverviews(
    const PartnerConnection& connection, const std::string& voucherStatus) {
  const auto entries = lexoffice::listAllPages(
      connection,
      "/v1/voucherlist?voucherType=invoice&voucherStatus=" + http::percentEncode(voucherStatus) +
          "&size=250",
      [](const http::Response& response) {
        lexInvoiceFail("Error getting lexoffice invoices ", response);
      });
  std::vector<InvoiceOverview> overviews;
  overviews.reserve(entries.size());
  for (const auto& e : entries) overviews.push_back(InvoiceOverview::fromLexofficeJson(e));
  return overviews;
}

}  // namespace korvanto
