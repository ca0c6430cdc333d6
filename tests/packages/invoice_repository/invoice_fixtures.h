/*
 * Builders the invoice tests share: one parses a fixed customer document, the other assembles a
 * position from prices, count and rate.
 */
#pragma once
#include "packages/invoice_repository/models/invoice.h"

namespace korvanto::test {

inline Customer invoiceCustomer() {
  return Customer::fromEntity(CustomerEntity::fromJson(Json::parse(
      R"({"number":"K-7","firstName":"Max","lastName":"Muster","street":"Weg 1","plz":"10115","city":"Berlin","lecContactId":"lex-c","$id":"c1"})")));
}

inline InvoicePosition line(std::optional<double> b2b, std::optional<double> b2c, double count,
                            std::optional<double> tax,
                            std::optional<double> productRate = std::nullopt) {
  InvoicePosition p;
  p.b2b = b2b;
  p.b2c = b2c;
  p.count = count;
  p.tax = tax;
  // The product exists only when its rate is given; otherwise the line has no product to take a
  // rate from.
  if (productRate) {
    Part product;
    product.tax = Tax{*productRate, "t"};
    p.product = product;
  }
  return p;
}

}  // namespace korvanto::test
