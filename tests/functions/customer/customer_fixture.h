#pragma once
// A shop with its number counters set, and small ways to seed customers and jobs.
#include <string>

#include "functions/shop_fixture.h"
#include "packages/customer_repository/models/customer.h"

namespace korvanto::test {

class CustomerShopTest : public ShopTest {
 protected:
  void SetUp() override {
    ShopTest::SetUp();
    server->updateDocument(ids::globalDatabase, ids::stores, storeId,
                           Json{{"customerNumber", 23000}, {"deliveryNumber", 70000}},
                           std::nullopt);
  }

  static Customer person(const std::string& first, const std::string& last,
                         const std::string& category = "Kunde") {
    Customer c = Customer::empty();
    c.firstName = first;
    c.lastName = last;
    c.street = "Hauptstr. 1";
    c.plz = "12345";
    c.city = "Musterstadt";
    c.email = "";
    c.category = category;
    return c;
  }

  // A customer document written directly, as another program would have.
  Json seedCustomer(const Customer& c) {
    return server->createDocument(shopDb, ids::customers, "unique()", c.toEntity().toJson(),
                                  std::nullopt);
  }

  Json seedJob(const Json& data) {
    Json job{{"number", "1"}, {"modell", "iPhone 12"}, {"imei", ""}, {"customer", ""}};
    for (auto it = data.begin(); it != data.end(); ++it) job[it.key()] = it.value();
    return server->createDocument(shopDb, ids::jobs, "unique()", job, std::nullopt);
  }
};

}  // namespace korvanto::test
