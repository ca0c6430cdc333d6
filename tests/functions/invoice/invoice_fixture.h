#pragma once
// A shop with an invoice counter of 41, a fixed clock in June 2025 and helpers to
// make invoices, read the statistics and count the status reads.
#include <memory>
#include <string>

#include "core/cache.h"
#include "core/clock.h"
#include "functions/catalogue/recording_client.h"
#include "functions/shop_fixture.h"
#include "packages/invoice_repository/appwrite_invoice_repository.h"

namespace korvanto::test {

class InvoiceTest : public ShopTest {
 protected:
  ManualClock clock{DateTime::local(2025, 6, 15, 12).microsecondsSinceEpoch()};
  std::unique_ptr<AppwriteInvoiceRepository> repo;

  void SetUp() override {
    ShopTest::SetUp();
    server->updateDocument(ids::globalDatabase, ids::stores, storeId, Json{{"invoiceNumber", 41}},
                           std::nullopt);
    repo = std::make_unique<AppwriteInvoiceRepository>(user);
  }

  static Invoice invoiceOf(double sum, std::vector<InvoicePosition> positions = {},
                           const std::string& lastName = "Mustermann") {
    Invoice i;
    i.date = DateTime::local(2025, 6, 1);
    i.customer = Customer::empty();
    i.customer.firstName = "Erika";
    i.customer.lastName = lastName;
    i.customer.number = "23001";
    i.positions = std::move(positions);
    i.sumBrutto = sum;
    i.sumNetto = sum / 1.19;
    i.tax = 19;
    return i;
  }
  static InvoicePayment paymentOf(const Invoice& invoice, double sum,
                                  DateTime date = DateTime::local(2025, 6, 10)) {
    return InvoicePayment{date, sum, invoice.id, std::string("Bar")};
  }

  // An invoice document written straight into the shop, as a sync or restore would.
  Invoice storeDirectly(Invoice invoice) {
    auto d = server->createDocument(shopDb, ids::invoices, "unique()", invoice.toEntity().toJson(),
                                    std::nullopt);
    return Invoice::fromEntity(InvoiceEntity::fromJson(d));
  }
  void recordDirectly(const char* collection, const Json& data) {
    server->createDocument(shopDb, collection, "unique()", data, std::nullopt);
  }

  StatisticDocument statistics() {
    return AppwriteStatisticsRepository(databases(), realtime()).loadStatisticDocument();
  }
  long long count(const char* collection) {
    return server->listDocuments(shopDb, collection, {}).total;
  }
  long long counter() { return storeDocument()["invoiceNumber"].get<long long>(); }
};

}  // namespace korvanto::test
