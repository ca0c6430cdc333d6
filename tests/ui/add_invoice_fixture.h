/*
 * Builds the data and objects that tests of the invoice editor start from, using a shop the base
 * fixture has provisioned on a test server. SetUp writes customers and deliveries through real
 * repositories, then fills the `store` record whose mail settings point at the SMTP server held
 * here. Nothing is opened yet: a test calls open(), which hands `repos` and `store` to a new
 * container and records its statuses in `seen`. Paths sent to the file opener land in `opened`;
 * both lists have their own mutex. TearDown closes the container before the base goes.
 */
#pragma once
// The invoice editor's container on a provisioned shop: an invoice counter of 41, tax
// rates 19 and 7 %, a customer with and one without an e-mail address, a serial and
// a bulk product in stock, and a shop record mailing through a loopback SMTP server.
// The invoice repository writes through a client whose later save steps can fail.
#include <mutex>
#include <vector>

#include "core/preferences.h"
#include "features/invoices/blocs/add_invoice_bloc.h"
#include "features/invoices/dialogs/invoice_dialogs.h"
#include "mail_senders/mail_senders.h"
#include "functions/invoice/faulty_writes_client.h"
#include "functions/shop_fixture.h"
#include "packages/customer_repository/appwrite_customer_repository.h"
#include "packages/invoice_repository/appwrite_invoice_repository.h"
#include "packages/job_repository/appwrite_job_repository.h"
#include "packages/part_repository/appwrite_part_repository.h"
#include "packages/store_repository/appwrite_store_repository.h"
#include "platform/documents/smtp_test_server.h"
#include "platform/pdf/document_files.h"
#include "support/test_env.h"

namespace korvanto::test {

class AddInvoiceTest : public ShopTest {
 protected:
  // Declared before `smtp` because members are built in this order: the variable is set before the
  // server starts and outlives it.
  ScopedEnv ca_{"KORVANTO_MAIL_CA_FILE", SmtpTestServer::caFile()};
  SmtpTestServer smtp{SmtpTestServer::Mode::ImplicitTls};
  std::shared_ptr<FaultyWritesClient> client;
  AddInvoiceRepositories repos;
  std::shared_ptr<AppwritePartRepository> parts;
  Store store;
  Customer mailed, unmailed;
  Part display, glue;
  std::vector<IndividualPart> displays;
  std::shared_ptr<AddInvoiceBloc> bloc;
  std::mutex openedMutex;
  std::vector<std::string> opened;  // files handed to the file opener

  std::mutex seenMutex;
  std::vector<AddInvoiceStatus> seen;

  void SetUp() override {
    ShopTest::SetUp();
    // The next number given out by the shop itself is therefore 42.
    server->updateDocument(ids::globalDatabase, ids::stores, storeId,
                           Json{{"invoiceNumber", 41}, {"customerNumber", 1000}}, std::nullopt);
    client = std::make_shared<FaultyWritesClient>(user);
    parts = std::make_shared<AppwritePartRepository>(user);
    repos.invoice = std::make_shared<AppwriteInvoiceRepository>(client);
    repos.customer = std::make_shared<AppwriteCustomerRepository>(user);
    repos.job = std::make_shared<AppwriteJobRepository>(user);
    // The same object as `parts`, which keeps the concrete type for createDelivery and
    // updateTaxRates.
    repos.part = parts;
    repos.store = std::make_shared<AppwriteStoreRepository>(user);
    parts->updateTaxRates({}, {Tax{19, ""}, Tax{7, ""}}, {});

    Customer c = Customer::empty();
    c.firstName = "Jürgen";
    c.lastName = "Größmann";
    c.email = "kunde@example.de";
    mailed = repos.customer->createCustomer(c);
    c.firstName = "Ute";
    c.lastName = "Ohnemail";
    // `c` is reused, so the address of the first customer has to be cleared.
    c.email = std::nullopt;
    unmailed = repos.customer->createCustomer(c);

    Part s;
    s.partNumber = "DSP-1";
    s.name = "Display";
    s.warnAt = 0;
    s.priceBruttoB2C = 119;
    s.priceNettoB2B = 100;
    // A copy, so the bulk product also keeps the net price of 100 and the warning level of 0.
    Part b = s;
    b.partNumber = "KL-1";
    b.name = "Kleber";
    b.useSerial = false;
    b.priceBruttoB2C = 5;
    displays = parts->createDelivery({s}, {2}, "L", "LS-1", std::nullopt, std::nullopt,
                                     std::nullopt);
    auto glues =
        parts->createDelivery({b}, {3}, "L", "LS-1", std::nullopt, std::nullopt, std::nullopt);
    // The delivery returns units that carry the product's id; the product itself is read back from
    // the server.
    display = productOf(displays[0].partInfoId);
    glue = productOf(glues[0].partInfoId);

    store.id = storeId;
    store.storeName = "Handy-Klinik";
    store.email = "werkstatt@handy-klinik.de";
    store.bccEmail = "kopie@handy-klinik.de";
    store.customSMTP =
        CustomSMTP{"werkstatt@handy-klinik.de", "geheim", "localhost", smtp.port(), true};
    // The one-time notice on invoices without letter paper is its own test's business.
    prefs::setBool(kInvoiceLetterPaperNoticeKey, true);
    resetNoMailServerNotice();
    // The handler captures `this`, so TearDown has to replace it before the fixture is destroyed.
    setOpenFileHandler([this](const std::string& path) {
      std::lock_guard lock(openedMutex);
      opened.push_back(path);
    });
  }
  void TearDown() override {
    // Null when the test opened no editor. A test may have closed it already, so close() has to
    // bear a second call.
    if (bloc) bloc->close();
    bloc.reset();
    setOpenFileHandler({});
    ShopTest::TearDown();
  }

  Part productOf(const std::string& id) {
    return Part::fromEntity(PartEntity::fromJson(server->getDocument(shopDb, ids::parts, id, {})));
  }
  long long invoiceCount() { return server->listDocuments(shopDb, ids::invoices, {}).total; }
  long long counter() { return storeDocument()["invoiceNumber"].get<long long>(); }

  // Replaces the previous container but leaves `seen` as it is; call forgetSeen() to separate two
  // editors.
  void open(bool b2b = false) {
    bloc = std::make_shared<AddInvoiceBloc>(b2b, repos, store);
    bloc->listen([this](const AddInvoiceState& s) {
      std::lock_guard lock(seenMutex);
      seen.push_back(s.status);
    });
  }
  std::vector<AddInvoiceStatus> seenNow() {
    std::lock_guard lock(seenMutex);
    return seen;
  }
  void forgetSeen() {
    std::lock_guard lock(seenMutex);
    seen.clear();
  }
  // A local invoice of one free line, saved through the repository.
  Invoice storedInvoice(const Customer& customer, double sum,
                        DateTime date = DateTime::local(2025, 6, 1), bool withCustomerId = true) {
    Invoice i;
    i.date = date;
    i.customer = customer;
    if (withCustomerId) i.customerId = customer.id;
    i.positions = {lineOf(10, std::nullopt, {}, 1, sum)};
    i.sumBrutto = sum;
    // Net at 19 %: a sum of 119 gives 100.
    i.sumNetto = sum / 1.19;
    return repos.invoice->createInvoice(i, false, false);
  }
  static InvoicePosition lineOf(long long number, const std::optional<Part>& product,
                                std::vector<std::string> pieces, double count, double b2c = 10,
                                std::optional<double> tax = std::nullopt) {
    InvoicePosition p;
    p.number = number;
    p.product = product;
    p.name = product ? product->name : "Arbeitszeit";
    p.partId = std::move(pieces);
    p.count = count;
    p.b2c = b2c;
    p.b2b = b2c / 1.19;
    // Left empty when not given; the editor then taxes the line at 19 %.
    p.tax = tax;
    return p;
  }
};

}  // namespace korvanto::test
