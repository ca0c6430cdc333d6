#pragma once
// Contacts in the accounting service: create, read, update and list. Stateless; the
// caller renews the connection's token first (PartnerRepository::refreshToken).
#include <string>
#include <vector>

#include "packages/customer_repository/models/customer.h"
#include "packages/partner_repository/models/partner_connection.h"

namespace korvanto {

class LexCustomerHandler {
 public:
  // Creates the contact and reads it back: the customer with the contact's number,
  // id and version. Throws "Fehlercode <status>" when the service refuses.
  static Customer createLexofficeCustomer(const PartnerConnection& connection,
                                          const Customer& customer);
  // Throws "Kontakt konnte nicht gefunden werden" (404) or "Fehlercode: <status>".
  static Customer getLexofficeCustomer(const PartnerConnection& connection,
                                       const std::string& contactId);
  // Sends the customer under its lexContactId; a version conflict is retried with
  // the next version, at most four requests in all. Throws "Fehlercode <status>".
  static Customer updateLexofficeCustomer(const PartnerConnection& connection,
                                          const Customer& customer, int nested = 0);
  // The customers among the contacts, every page of 250.
  // Throws "Kontaktliste konnte nicht gefunden werden" (404) or "Fehlercode: <status>".
  static std::vector<Customer> listLexofficeCustomers(const PartnerConnection& connection);
};

}  // namespace korvanto
