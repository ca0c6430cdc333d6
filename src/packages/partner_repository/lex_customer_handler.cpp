#include "packages/partner_repository/lex_customer_handler.h"

#include <stdexcept>

#include "core/logger.h"
#include "packages/partner_repository/lexoffice_request.h"

namespace korvanto {

namespace {

bool lexHasFirm(const Customer& customer) {
  return customer.firm && !customer.firm->empty();
}

Json lexContactBody(const Customer& customer) {
  return customer.toEntity().toLexofficeJson(lexHasFirm(customer));
}

[[noreturn]] void lexFail(const std::string& logPrefix, const http::Response& response,
                          const std::string& thrownPrefix) {
  logger().e(lexoffice::failureText(logPrefix, response, true));
  throw std::runtime_error(thrownPrefix + std::to_string(response.status));
}

}  // namespace

Customer LexCustomerHandler::createLexofficeCustomer(const PartnerConnection& connection,
                                                     const Customer& customer) {
  auto response = lexoffice::request(connection, "POST", "/v1/contacts/", lexContactBody(customer));
  if (response.status != 200)
    lexFail("Error creating a lexoffice customer ", response, "Fehlercode ");
  // What the service assigned comes from reading the contact back.
  const auto id = lexoffice::decode(response).at("id").get<std::string>();
  const auto contact = getLexofficeCustomer(connection, id);
  return customer.copyWith(
      {.lexContactId = contact.lexContactId, .number = contact.number, .version = contact.version});
}

Customer LexCustomerHandler::getLexofficeCustomer(const PartnerConnection& connection,
                                                  const std::string& contactId) {
  if (contactId.empty())
    throw std::runtime_error("Der Kunde ist nicht mit Lexware Office verknüpft");
  auto response =
      lexoffice::request(connection, "GET", "/v1/contacts/" + lexoffice::segment(contactId));
  if (response.status == 404) throw std::runtime_error("Kontakt konnte nicht gefunden werden");
  if (response.status != 200)
    lexFail("Error getting a lexoffice customer ", response, "Fehlercode: ");
  const Json contact = lexoffice::decode(response);
  logger().t("lexoffice contact read " + contactId);
  return Customer::fromEntity(CustomerEntity::fromLexofficeJson(contact));
}

Customer LexCustomerHandler::updateLexofficeCustomer(const PartnerConnection& connection,
                                                     const Customer& customer, int nested) {
  // Without an id the request would go to the list address instead of one contact.
  if (!customer.lexContactId || customer.lexContactId->empty())
    throw std::runtime_error("Der Kunde ist nicht mit Lexware Office verknüpft");
  auto response = lexoffice::request(connection, "PUT",
                                     "/v1/contacts/" + lexoffice::segment(*customer.lexContactId),
                                     lexContactBody(customer));
  if (response.status == 406 && response.body.find("\"source\":\"version\"") != std::string::npos &&
      nested < 3) {
    logger().t("retry customer update");
    return updateLexofficeCustomer(
        connection, customer.copyWith({.version = customer.version.value_or(0) + 1}), nested + 1);
  }
  if (response.status != 200)
    lexFail("Error updating a lexoffice customer ", response, "Fehlercode ");
  const Json answer = lexoffice::decode(response);
  return customer.copyWith(
      {.lexContactId = json::optString(answer, "id"), .version = json::optInt(answer, "version")});
}

std::vector<Customer> LexCustomerHandler::listLexofficeCustomers(
    const PartnerConnection& connection) {
  const auto entries = lexoffice::listAllPages(
      connection, "/v1/contacts?vendor=false&customer=true&size=250",
      [](const http::Response& response) {
        if (response.status == 404)
          throw std::runtime_error("Kontaktliste konnte nicht gefunden werden");
        lexFail("Error listing lexoffice customers ", response, "Fehlercode: ");
      });
  std::vector<Customer> customers;
  customers.reserve(entries.size());
  for (const auto& e : entries)
    customers.push_back(Customer::fromEntity(CustomerEntity::fromLexofficeJson(e)));
  return customers;
}

}  // namespace korvanto
