#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <set>
#include <thread>

#include "functions/invoice/invoice_fixture.h"

namespace korvanto::test {
namespace {

namespace Query = backend::Query;

// ---- numbers ----

TEST_F(InvoiceTest, NumbersComeFromTheShopCounter) {
  EXPECT_EQ(repo->getNextInvoiceNumber(), 42);
  auto created = repo->createInvoice(invoiceOf(119), false, false);
  EXPECT_EQ(created.invoiceNumber, "42");
  EXPECT_FALSE(created.id.empty());
  EXPECT_FALSE(created.open.has_value());  // no status values on the created invoice
  EXPECT_EQ(counter(), 42);
  EXPECT_EQ(repo->createInvoice(invoiceOf(10), false, false).invoiceNumber, "43");

  repo->updateInvoiceNumber(99);
  EXPECT_EQ(repo->getNextInvoiceNumber(), 100);
  EXPECT_EQ(repo->createInvoice(invoiceOf(10), true, true).invoiceNumber, "100");
}

TEST_F(InvoiceTest, AStoreWithoutCounterMakesNoInvoice) {
  server->updateDocument(ids::globalDatabase, ids::stores, storeId,
                         Json{{"invoiceNumber", nullptr}}, std::nullopt);
  EXPECT_THROW(repo->getNextInvoiceNumber(), std::runtime_error);
  EXPECT_THROW(repo->createInvoice(invoiceOf(10), false, false), std::runtime_error);
  EXPECT_EQ(count(ids::invoices), 0);
}

TEST_F(InvoiceTest, ParallelCreatorsGetDistinctNumbers) {
  auto other = member(teamId, "kasse@example.de");
  std::vector<std::string> numbers;
  std::mutex m;
  auto work = [&](std::shared_ptr<backend::EmbeddedBackend> client) {
    AppwriteInvoiceRepository r(client);
    for (int i = 0; i < 8; ++i) {
      auto n = r.createInvoice(invoiceOf(10), false, false).invoiceNumber;
      std::lock_guard lock(m);
      numbers.push_back(n);
    }
  };
  std::thread a(work, user), b(work, other);
  a.join();
  b.join();
  std::set<std::string> distinct(numbers.begin(), numbers.end());
  EXPECT_EQ(distinct.size(), 16u);
  EXPECT_EQ(counter(), 57);
  EXPECT_EQ(statistics().openInvoices, 16);
}

TEST_F(InvoiceTest, BadAmountsAreRefusedBeforeAnythingIsWritten) {
  InvoicePosition line;
  line.number = 10;
  line.count = std::nan("");
  EXPECT_THROW(repo->createInvoice(invoiceOf(10, {line}), false, false), std::runtime_error);
  EXPECT_THROW(repo->createInvoice(invoiceOf(INFINITY), false, false), std::runtime_error);
  EXPECT_EQ(count(ids::invoices), 0);
  EXPECT_EQ(counter(), 41);
}

// ---- payments, closing and cancelling, with the statistics ----

struct Step {
  enum Kind { pay, payAndClose, close, storno, stornoRefused } kind;
  double amount = 0;
};
struct StateCase {
  const char* name;
  std::vector<Step> steps;
  bool open;
  std::optional<double> openSum;  // as loaded
  bool cancelled;
  std::optional<std::size_t> payments;  // loaded only while open
  long long openInvoices;               // change of the statistics
  double openSumChange;
  double sales;
  long long closingRecords;
};

TEST_F(InvoiceTest, PaymentsClosingAndCancellingWithTheirStatistics) {
  using S = Step;
  const std::vector<StateCase> cases = {
      {"unpaid", {}, true, 100, false, 0, 1, 100, 0, 0},
      {"partly paid", {{S::pay, 30}}, true, 70, false, 1, 1, 70, 30, 0},
      {"paid exactly", {{S::pay, 100}}, true, 0, false, 1, 1, 0, 100, 0},
      {"overpaid", {{S::pay, 60}, {S::pay, 60}}, false, -20, false, 2, 1, 0, 120, 0},
      {"closing payment", {{S::payAndClose, 30}}, false, {}, false, {}, 0, 0, 30, 1},
      {"closed twice",
       {{S::payAndClose, 30}, {S::payAndClose, 20}},
       false,
       {},
       false,
       {},
       0,
       0,
       50,
       1},
      {"closed without payment", {{S::close}}, false, {}, false, {}, 0, 0, 0, 1},
      {"closed, then closed again", {{S::close}, {S::close}}, false, {}, false, {}, 0, 0, 0, 1},
      {"cancelled", {{S::storno}}, false, {}, true, {}, 0, 0, 0, 1},
      {"cancelled after a payment", {{S::pay, 40}, {S::storno}}, false, {}, true, {}, 0, 0, 40, 1},
      {"cancelled after closing",
       {{S::payAndClose, 30}, {S::storno}},
       false,
       {},
       true,
       {},
       0,
       0,
       30,
       1},
      {"cancelled twice", {{S::storno}, {S::stornoRefused}}, false, {}, true, {}, 0, 0, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = statistics();
    auto invoice = repo->createInvoice(invoiceOf(100), false, false);
    for (const auto& step : c.steps) {
      switch (step.kind) {
        case Step::pay:
          repo->addInvoicePayment(paymentOf(invoice, step.amount), false);
          break;
        case Step::payAndClose:
          repo->addInvoicePayment(paymentOf(invoice, step.amount), true);
          break;
        case Step::close:
          repo->closeInvoice(invoice.id);
          break;
        case Step::storno:
          repo->stornoInvoice(invoice);
          break;
        case Step::stornoRefused:
          EXPECT_THROW(repo->stornoInvoice(invoice), std::runtime_error);
          break;
      }
    }
    auto loaded = repo->getInvoiceById(invoice.id);
    EXPECT_EQ(loaded.open, c.open);
    EXPECT_EQ(loaded.openSum, c.openSum);
    EXPECT_EQ(loaded.storno.has_value(), c.cancelled);
    EXPECT_EQ(loaded.payments ? std::optional(loaded.payments->size()) : std::nullopt, c.payments);

    const auto after = statistics();
    EXPECT_EQ(after.openInvoices - before.openInvoices, c.openInvoices);
    EXPECT_NEAR(after.openSum - before.openSum, c.openSumChange, 1e-9);
    EXPECT_NEAR(after.sales[5] - before.sales[5], c.sales, 1e-9);
    EXPECT_EQ(
        server->listDocuments(shopDb, ids::invoiceStates, {Query::equal("invoiceID", invoice.id)})
            .total,
        c.closingRecords);
  }
}

TEST_F(InvoiceTest, AnOverpaidInvoiceIsNotRememberedAsClosed) {
  auto invoice = repo->createInvoice(invoiceOf(50), false, false);
  repo->addInvoicePayment(paymentOf(invoice, 80), false);
  for (int load = 0; load < 2; ++load) {
    auto loaded = repo->getInvoiceById(invoice.id);
    EXPECT_EQ(loaded.open, false);
    EXPECT_EQ(loaded.openSum, -30.0);
    ASSERT_TRUE(loaded.payments);
    EXPECT_EQ(loaded.payments->size(), 1u);
  }
  // Closing it later still counts it out of the open invoices.
  const auto before = statistics().openInvoices;
  repo->closeInvoice(invoice.id);
  EXPECT_EQ(statistics().openInvoices, before - 1);
}

TEST_F(InvoiceTest, APaymentOfAnotherYearIsNoSaleOfThisYear) {
  auto invoice = repo->createInvoice(invoiceOf(100), false, false);
  repo->addInvoicePayment(paymentOf(invoice, 25, DateTime::local(2024, 3, 5)), false);
  const auto stats = statistics();
  EXPECT_EQ(stats.sales, std::vector<double>(12, 0.0));
  EXPECT_DOUBLE_EQ(stats.openSum, 75);
}

TEST_F(InvoiceTest, BadPaymentsWriteNothing) {
  auto invoice = repo->createInvoice(invoiceOf(100), false, false);
  EXPECT_THROW(repo->addInvoicePayment(paymentOf(invoice, -5), false), std::runtime_error);
  EXPECT_THROW(repo->addInvoicePayment(paymentOf(invoice, std::nan("")), true), std::runtime_error);
  auto stranger = paymentOf(invoice, 5);
  stranger.invoiceID = "00000000000000000000";
  try {
    repo->addInvoicePayment(stranger, true);
    ADD_FAILURE() << "a payment for an unknown invoice was taken";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Die Rechnung wurde nicht gefunden");
  }
  EXPECT_EQ(count(ids::invoicePayments), 0);
  EXPECT_EQ(count(ids::invoiceStates), 0);
  EXPECT_DOUBLE_EQ(statistics().openSum, 100);
}

// ---- invoices of the accounting service ----

TEST_F(InvoiceTest, ServiceStatusesDecideStateAndCancellation) {
  struct ServiceCase {
    const char* status;
    std::optional<double> claimed;
    bool open;
    bool cancelled;
    std::optional<double> openSum;
    double stornoTakesOff;  // from the open sum
  };
  const std::vector<ServiceCase> cases = {
      {"paid", std::nullopt, false, false, std::nullopt, 0},
      {"voided", std::nullopt, false, true, 0.0, 0},
      {"open", 30.0, true, false, 70.0, 70},
      {"draft", std::nullopt, true, false, 100.0, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    auto given = invoiceOf(100);
    given.invoiceNumber = std::string("RE-") + c.status;
    given.status = c.status;
    given.claimed = c.claimed;
    given.lexInvoiceId = std::string("lx-") + c.status;
    auto invoice = storeDirectly(given);

    auto loaded = repo->getInvoiceById(invoice.id);
    EXPECT_EQ(loaded.open, c.open);
    EXPECT_EQ(loaded.storno.has_value(), c.cancelled);
    EXPECT_EQ(loaded.openSum, c.openSum);
    EXPECT_FALSE(loaded.payments);

    const auto before = statistics();
    repo->stornoInvoice(loaded);
    const auto after = statistics();
    EXPECT_NEAR(before.openSum - after.openSum, c.stornoTakesOff, 1e-9);
    EXPECT_EQ(before.openInvoices - after.openInvoices, 1);
  }
}

// ---- pieces of stock on the lines ----

class InvoiceStockTest : public InvoiceTest {
 protected:
  std::unique_ptr<AppwritePartRepository> parts;
  Part serial, bulk;
  std::vector<IndividualPart> serialUnits, bulkUnits;

  void SetUp() override {
    InvoiceTest::SetUp();
    parts = std::make_unique<AppwritePartRepository>(user);
    Part s;
    s.partNumber = "DSP-1";
    s.name = "Display";
    s.warnAt = 0;
    Part b = s;
    b.partNumber = "KL-1";
    b.name = "Kleber";
    b.useSerial = false;
    serialUnits =
        parts->createDelivery({s}, {3}, "L", "LS-1", std::nullopt, std::nullopt, std::nullopt);
    bulkUnits =
        parts->createDelivery({b}, {5}, "L", "LS-1", std::nullopt, std::nullopt, std::nullopt);
    serial = productOf(serialUnits[0].partInfoId);
    bulk = productOf(bulkUnits[0].partInfoId);
  }
  Part productOf(const std::string& id) {
    return Part::fromEntity(PartEntity::fromJson(server->getDocument(shopDb, ids::parts, id, {})));
  }
  Json unit(const std::string& id) {
    return server->getDocument(shopDb, ids::individualParts, id, {});
  }
  static InvoicePosition lineOf(long long number, std::vector<std::string> pieces,
                                std::optional<Part> product = std::nullopt, double count = 1) {
    InvoicePosition p;
    p.number = number;
    p.partId = std::move(pieces);
    p.product = std::move(product);
    p.count = count;
    p.b2c = 10;
    return p;
  }
};

TEST_F(InvoiceStockTest, LinesBookTheirPieces) {
  auto invoice = repo->createInvoice(
      invoiceOf(40, {lineOf(10, {serialUnits[0].shortCode, serialUnits[1].id}, serial, 2),
                     lineOf(20, {}, bulk, 2.5),    // cut to 2
                     lineOf(30, {}, serial, 1)}),  // serial product without pieces: nothing
      false, false);
  for (const auto& u : {serialUnits[0], serialUnits[1]}) {
    auto d = unit(u.id);
    EXPECT_EQ(d["used"], true);
    EXPECT_EQ(d["targetId"], invoice.id);
    EXPECT_EQ(d["targetNumber"], "42");
    EXPECT_EQ(d["jobTarget"], false);
  }
  EXPECT_EQ(unit(serialUnits[2].id)["used"], false);
  EXPECT_EQ(parts->listIndividualParts(bulk.id, {.used = true}).total, 2);
  EXPECT_EQ(productOf(bulk.id).availableCount, 3);
}

TEST_F(InvoiceStockTest, PiecesListedTwiceSoldOrUnknownAreRefused) {
  repo->createInvoice(invoiceOf(10, {lineOf(10, {serialUnits[0].id}, serial)}), false, false);
  const auto invoicesBefore = count(ids::invoices);
  struct Refusal {
    const char* name;
    std::vector<InvoicePosition> lines;
    const char* says;
  };
  const std::vector<Refusal> refusals = {
      {"one piece on two lines",
       {lineOf(10, {serialUnits[1].id}, serial), lineOf(20, {serialUnits[1].shortCode}, serial)},
       "mehrfach"},
      {"one piece twice on a line",
       {lineOf(10, {serialUnits[2].id, serialUnits[2].id}, serial)},
       "mehrfach"},
      {"a sold piece", {lineOf(10, {serialUnits[1].id, serialUnits[0].id}, serial)}, "ausgebucht"},
      {"an unknown piece", {lineOf(10, {serialUnits[1].id, "zzzzzzzz"}, serial)}, "nicht gefunden"},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.name);
    try {
      repo->createInvoice(invoiceOf(10, r.lines), false, false);
      ADD_FAILURE() << "the invoice was created";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(r.says), std::string::npos) << e.what();
    }
    EXPECT_EQ(count(ids::invoices), invoicesBefore);
    EXPECT_EQ(counter(), 42);
    EXPECT_EQ(unit(serialUnits[1].id)["used"], false);
    EXPECT_EQ(unit(serialUnits[2].id)["used"], false);
  }
  EXPECT_EQ(statistics().openInvoices, 1);
}

// ---- reads ----

TEST_F(InvoiceTest, AStatusPageTakesOneReadPerCollectionAndRemembersFinalStates) {
  auto recording = std::make_shared<RecordingClient>(user);
  AppwriteInvoiceRepository r(recording);
  for (int i = 0; i < 25; ++i) {
    auto invoice = storeDirectly(invoiceOf(10 + i));
    if (i < 5)
      recordDirectly(ids::invoiceCancellations, stornoRecordJson(invoice.id));
    else if (i < 10)
      recordDirectly(ids::invoiceStates, invoiceClosedRecordJson(invoice.id));
  }
  auto statusReads = [&] {
    return recording->lists(ids::invoiceCancellations).size() +
           recording->lists(ids::invoiceStates).size() +
           recording->lists(ids::invoicePayments).size();
  };
  auto page = r.queryInvoices("", 0);
  EXPECT_EQ(page.total, 25);
  EXPECT_EQ(page.items.size(), 25u);
  EXPECT_EQ(statusReads(), 3u);
  EXPECT_EQ(std::count_if(page.items.begin(), page.items.end(),
                          [](const Invoice& i) { return i.storno.has_value(); }),
            5);

  recording->forget();
  page = r.queryInvoices("", 0);
  // Cancelled: nothing to ask; closed: only whether it was cancelled since; open: all
  // three, each collection once for the whole page.
  EXPECT_EQ(statusReads(), 3u);
  EXPECT_EQ(recording->lists(ids::invoiceCancellations).size(), 1u);
  EXPECT_EQ(std::count_if(page.items.begin(), page.items.end(),
                          [](const Invoice& i) { return i.open == true; }),
            15);
}

// The records of a page are asked by the list of its ids: ids of every shape (upper and
// lower case, ids that read as dates, an underscore, one made now among older ones) find
// each invoice's records, and only its own.
TEST_F(InvoiceTest, StatusRecordsAreFoundForIdsOfEveryShape) {
  const char* const shapes[] = {"Zulu-1", "alpha-2", "B3", "2025-06-01", "20250602", "m_1", "mb"};
  std::vector<Invoice> page;
  for (const char* id : shapes) {
    auto d = server->createDocument(shopDb, ids::invoices, id, invoiceOf(100).toEntity().toJson(),
                                    std::nullopt);
    page.push_back(Invoice::fromEntity(InvoiceEntity::fromJson(d)));
  }
  page.push_back(storeDirectly(invoiceOf(100)));  // an id of the usual kind
  for (const auto& invoice : page)
    recordDirectly(ids::invoicePayments, paymentOf(invoice, 10).toJson());
  recordDirectly(ids::invoicePayments, paymentOf(page[0], 95).toJson());  // overpaid: closed
  recordDirectly(ids::invoiceStates, invoiceClosedRecordJson("alpha-2"));
  recordDirectly(ids::invoiceCancellations, stornoRecordJson("2025-06-01"));
  recordDirectly(ids::invoicePayments, paymentOf(invoiceOf(5), 5).toJson());  // no invoice's

  // Each group of shapes on its own and all together.
  for (const auto& asked : {page, std::vector<Invoice>{page[1], page[2]},
                            std::vector<Invoice>{page[3], page[4], page[7]},
                            std::vector<Invoice>{page[5], page[6]}}) {
    for (const auto& i : repo->loadInvoiceStatusDetails(asked)) {
      SCOPED_TRACE(i.id);
      const bool closed = i.id == "Zulu-1" || i.id == "alpha-2" || i.id == "2025-06-01";
      EXPECT_EQ(i.open, !closed);
      EXPECT_EQ(i.storno.has_value(), i.id == "2025-06-01");
      if (!closed) {
        EXPECT_EQ(i.payments.value_or(std::vector<InvoicePayment>{}).size(), 1u);
        EXPECT_EQ(i.openSum, 90);
      }
    }
  }
}

TEST_F(InvoiceTest, SearchByNumberAndCustomer) {
  repo->createInvoice(invoiceOf(10, {}, "Mustermann"), false, false);      // 42
  repo->createInvoice(invoiceOf(10, {}, "Schmidt"), false, false);         // 43
  repo->createInvoice(invoiceOf(10, {}, "Muster-Schmidt"), false, false);  // 44

  auto numbers = [&](const std::string& text) {
    std::vector<std::string> out;
    for (const auto& i : repo->queryInvoices(text, 0).items) out.push_back(i.invoiceNumber);
    std::sort(out.begin(), out.end());
    return out;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(numbers(""), (V{"42", "43", "44"}));
  EXPECT_EQ(numbers("   "), (V{"42", "43", "44"}));
  EXPECT_EQ(numbers("43"), (V{"43"}));
  EXPECT_EQ(numbers("Schmidt"), (V{"43", "44"}));
  EXPECT_EQ(numbers("Muster  Schmidt"), (V{"44"}));  // the empty word between is dropped
  EXPECT_EQ(numbers("Erika 4"), (V{"42", "43", "44"}));
}

TEST_F(InvoiceTest, DateRangeHoldsTheShopsOwnInvoicesByNumber) {
  std::vector<Invoice> made;
  for (const char* n : {"9", "10", "11"}) {
    auto i = invoiceOf(10);
    i.invoiceNumber = n;
    made.push_back(storeDirectly(i));
  }
  auto service = invoiceOf(10);
  service.invoiceNumber = "12";
  service.lexInvoiceId = "lx-12";
  storeDirectly(service);
  auto later = invoiceOf(10);
  later.invoiceNumber = "13";
  later.date = DateTime::local(2025, 8, 1);
  storeDirectly(later);
  recordDirectly(ids::invoiceCancellations, stornoRecordJson(made[2].id));

  auto numbers = [](const std::vector<Invoice>& list) {
    std::vector<std::string> out;
    for (const auto& i : list) out.push_back(i.invoiceNumber);
    return out;
  };
  const auto from = DateTime::local(2025, 5, 1), to = DateTime::local(2025, 7, 1);
  using V = std::vector<std::string>;
  EXPECT_EQ(numbers(repo->listInvoicesInDateRange(from, to, false)), (V{"9", "10"}));
  auto all = repo->listInvoicesInDateRange(from, to, true);
  EXPECT_EQ(numbers(all), (V{"9", "10", "11"}));
  for (const auto& i : all) EXPECT_EQ(i.open, true);  // only the cancellation is looked at
}

// A range print of more invoices than one query may name, each with its payment state.
TEST_F(InvoiceTest, ARangeOfMoreThanAThousandInvoicesIsRead) {
  constexpr int kMany = 1'050;
  std::string cancelled, paid;
  for (int n = 0; n < kMany; ++n) {
    auto i = invoiceOf(10);
    i.invoiceNumber = std::to_string(n + 1);
    const auto stored = storeDirectly(i);
    if (n == 1'020) cancelled = stored.id;
    if (n == 1'030) paid = stored.id;
  }
  recordDirectly(ids::invoiceCancellations, stornoRecordJson(cancelled));
  recordDirectly(ids::invoicePayments, paymentOf(repo->getInvoiceById(paid), 4).toJson());
  const auto from = DateTime::local(2025, 5, 1), to = DateTime::local(2025, 7, 1);
  EXPECT_EQ(repo->listInvoicesInDateRange(from, to, false).size(), std::size_t{kMany - 1});
  const auto page = repo->loadInvoiceStatusDetails(repo->listInvoicesInDateRange(from, to, true));
  ASSERT_EQ(page.size(), std::size_t{kMany});
  for (const auto& i : page) {
    if (i.id == cancelled) {
      EXPECT_TRUE(i.storno.has_value());
    }
    if (i.id == paid) {
      EXPECT_EQ(i.payments.value_or(std::vector<InvoicePayment>{}).size(), 1u);
    }
  }
}

TEST_F(InvoiceTest, FullListsReadEveryPage) {
  auto invoice = storeDirectly(invoiceOf(1000));
  for (int i = 0; i < 150; ++i)
    recordDirectly(ids::invoicePayments, paymentOf(invoice, 1).toJson());
  EXPECT_EQ(repo->getInvoicePayments(invoice.id).size(), 150u);

  for (int i = 0; i < 104; ++i) {
    auto other = storeDirectly(invoiceOf(5));
    if (i % 20 == 0) recordDirectly(ids::invoiceStates, invoiceClosedRecordJson(other.id));
  }
  // 105 invoices, 6 of them closed.
  EXPECT_EQ(repo->listAllOpenInvoices().size(), 99u);
  EXPECT_EQ(repo->listAllInvoiceOverviews().size(), 105u);
}

TEST_F(InvoiceTest, JobInvoicesAndOverviews) {
  auto withJob = invoiceOf(10);
  withJob.jobIds = std::vector<std::string>{"job-a", "job-b"};
  auto stored = repo->createInvoice(withJob, false, false);
  repo->createInvoice(invoiceOf(20), false, false);
  auto forJob = repo->listAllJobInvoices("job-b");
  ASSERT_EQ(forJob.size(), 1u);
  EXPECT_EQ(forJob[0].id, stored.id);
  EXPECT_EQ(forJob[0].open, true);
  EXPECT_TRUE(repo->listAllJobInvoices("job-c").empty());

  auto overviews = repo->listAllInvoiceOverviews();
  ASSERT_EQ(overviews.size(), 2u);
  EXPECT_EQ(overviews[0].contactName, "Mustermann, Erika");
  EXPECT_EQ(overviews[0].voucherStatus, "");
}

TEST_F(InvoiceTest, SalesPerMonthOfTheCurrentYear) {
  auto invoice = storeDirectly(invoiceOf(1000));
  for (auto [date, sum] :
       std::vector<std::pair<DateTime, double>>{{DateTime::local(2025, 1, 5), 10},
                                                {DateTime::local(2025, 1, 20), 5},
                                                {DateTime::local(2025, 6, 10, 18), 7.5},
                                                {DateTime::local(2024, 12, 31, 23), 99},
                                                {DateTime::local(2026, 1, 1), 99}})
    recordDirectly(ids::invoicePayments, paymentOf(invoice, sum, date).toJson());
  auto sales = repo->calculateSalesPerMonth();
  std::vector<double> expected(12, 0.0);
  expected[0] = 15;
  expected[5] = 7.5;
  EXPECT_EQ(sales, expected);
}

TEST_F(InvoiceTest, TheStreamReportsInvoicesAndSignalsOtherChanges) {
  std::mutex m;
  std::vector<std::optional<Invoice>> seen;
  auto subscription = repo->invoice([&](std::optional<Invoice> i) {
    std::lock_guard lock(m);
    seen.push_back(std::move(i));
  });
  auto invoice = repo->createInvoice(invoiceOf(10), false, false);
  repo->addInvoicePayment(paymentOf(invoice, 10), true);
  auto waitFor = [&](std::size_t n) {
    return eventually([&] {
      std::lock_guard lock(m);
      return seen.size() >= n;
    });
  };
  ASSERT_TRUE(waitFor(3));  // invoice, payment, closing record
  {
    std::lock_guard lock(m);
    ASSERT_TRUE(seen[0]);
    EXPECT_EQ(seen[0]->invoiceNumber, "42");
    EXPECT_FALSE(seen[1]);
    EXPECT_FALSE(seen[2]);
  }
  subscription.cancel();
  EXPECT_FALSE(subscription.active());
}

TEST_F(InvoiceTest, WithoutConnectionTheServiceOperationsFailAndOpeningOnlyLogs) {
  EXPECT_THROW(repo->getLexofficeInvoicePdf("lx-1"), std::runtime_error);
  EXPECT_THROW(repo->listLexofficeInvoiceOverviews(), std::runtime_error);
  EXPECT_THROW(repo->listLexofficeInvoiceDetails({"lx-1"}), std::runtime_error);
  EXPECT_NO_THROW(repo->openInvoiceInLexoffice("lx-1"));
}

}  // namespace
}  // namespace korvanto::test
