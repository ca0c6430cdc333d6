// Invoicing on a shop of 100,000 invoices (paid, part paid, open and cancelled ones), as
// the user sees it: opening the invoice list until its first page with the payment
// states is on screen, a keystroke in its search until the table shows that search, a
// stored invoice opened until its form is filled, and the print of a range of 1,000
// invoices to the finished PDF.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>

#include "components/page_host.h"
#include "features/invoices/screens/add_invoice_screen.h"
#include "features/invoices/screens/invoices_screen.h"
#include "functions/server_functions.h"
#include "packages/invoice_repository/models/invoice_payment.h"
#include "platform/pdf/document_files.h"

#include "../common/shop_pages.h"
#include "../common/screen_main.h"


using namespace korvanto;

namespace {

constexpr int kBenchInvoices = 100'000;
constexpr int kRangeInvoices = 1'000;  // one day of them lies in the print range
const char* const kBenchLines[] = {"Displaytausch", "Akkutausch", "Ladebuchse", "Diagnose",
                                   "Wasserschaden", "Backcover"};

// The shop of full_shop.h with the invoices of some ten years, the newest 1,000 on one
// day; every third paid, every fifth part paid, every twentieth cancelled.
std::string invoiceShop(const std::string& cacheDir) {
  return bench::shopOnFullShop(
      cacheDir, "invoices-v1", [](backend::EmbeddedBackend& server, const std::string& db) {
        std::cerr << "Erzeuge " << kBenchInvoices << " Rechnungen …\n";
        const auto customers =
            server.listDocuments(db, ids::customers, {backend::Query::limit(500)});
        std::mt19937 r(20241216);
        const DateTime last = DateTime::local(2025, 6, 30, 12, 0);
        for (int i = 0; i < kBenchInvoices; ++i) {
          const Json& doc = customers.documents[r() % customers.documents.size()];
          Invoice invoice;
          invoice.invoiceNumber = std::to_string(100000 + i);
          const int back = kBenchInvoices - 1 - i;
          invoice.date = back < kRangeInvoices ? last : last.addDays(-(back / 25) - 1);
          invoice.customer = Customer::fromEntity(CustomerEntity::fromJson(doc));
          invoice.customerId = invoice.customer.id;
          double gross = 0;
          for (int k = 0, n = 1 + static_cast<int>(r() % 3); k < n; ++k) {
            InvoicePosition line;
            line.number = 10 * (k + 1);
            line.name = bench::fullShopPick(r, kBenchLines);
            line.count = 1;
            line.b2c = 20.0 + r() % 180;
            line.b2b = *line.b2c / 1.19;
            line.tax = 19;
            gross += *line.b2c;
            invoice.positions.push_back(line);
          }
          invoice.sumBrutto = gross;
          invoice.sumNetto = gross / 1.19;
          const std::string id =
              server.createDocument(db, ids::invoices, "unique()", invoice.toEntity().toJson(), {})
                  .value("$id", "");
          if (i % 20 == 0) {
            server.createDocument(db, ids::invoiceCancellations, "unique()", stornoRecordJson(id), {});
            server.createDocument(db, ids::invoiceStates, "unique()", invoiceClosedRecordJson(id), {});
          } else if (i % 3 == 0) {
            server.createDocument(db, ids::invoicePayments, "unique()",
                              InvoicePayment{invoice.date, gross, id, "Bar"}.toJson(), {});
            server.createDocument(db, ids::invoiceStates, "unique()", invoiceClosedRecordJson(id), {});
          } else if (i % 5 == 0) {
            server.createDocument(db, ids::invoicePayments, "unique()",
                              InvoicePayment{invoice.date, gross / 2, id, "Karte"}.toJson(), {});
          }
        }
      });
}

struct InvoiceShop {
  bench::SignedInShop opened;
  AddInvoiceRepositories invoiceRepositories;
  Store store;
};

InvoiceShop& shop() {
  static InvoiceShop s = [] {
    InvoiceShop c;
    c.opened = bench::openSignedIn(invoiceShop(KORVANTO_BENCH_CACHE));
    const Repositories& r = c.opened.repositories;
    c.invoiceRepositories = {r.invoices, r.customers, r.jobs, r.parts, r.store};
    c.store = r.store->getStoreById(c.opened.storeId);
    // Indexes made at the first opening, once in the shop's life.
    r.invoices->queryInvoices("Müller", 0);
    setOpenFileHandler([](const std::string&) {});  // the PDF is made, nothing opens it
    return c;
  }();
  return s;
}

using bench::runUntil;
using bench::tableShows;

struct OpenList {
  std::shared_ptr<InvoiceBloc> bloc;
  std::unique_ptr<InvoicesScreen> screen;
  OpenList() = default;
  OpenList(OpenList&&) = default;
  ~OpenList() {
    screen.reset();
    if (bloc) bloc->close();
  }
};

OpenList openList() {
  OpenList list;
  list.bloc = startInvoiceBloc(shop().invoiceRepositories, shop().store);
  list.screen = std::make_unique<InvoicesScreen>(list.bloc, InvoicesScreenOptions{.mobile = false});
  list.screen->resize(1280, 800);
  list.screen->show();
  return list;
}

void InvoiceListVisible(benchmark::State& state) {
  for (auto _ : state) {
    OpenList list = openList();
    if (!tableShows(*list.screen->frame(), "")) state.SkipWithError("Liste nicht geladen");
  }
}
BENCHMARK(InvoiceListVisible)->Unit(benchmark::kMillisecond)->Iterations(10);

void InvoiceSearchKeystroke(benchmark::State& state) {
  OpenList list = openList();
  tableShows(*list.screen->frame(), "");
  QLineEdit* search = list.screen->frame()->searchField();
  const char* texts[] = {"Müller", "Anna Weber", "123456", "Schmidt Ben"};
  std::size_t i = 0;
  for (auto _ : state) {
    const QString text = QString::fromUtf8(texts[i++ % 4]);
    search->setText(text);
    Q_EMIT search->textEdited(text);
    if (!tableShows(*list.screen->frame(), text.toStdString()))
      state.SkipWithError("Suche nicht geladen");
  }
}
BENCHMARK(InvoiceSearchKeystroke)->Unit(benchmark::kMillisecond)->Iterations(12);

// The repository's part of the two above: one page of 25 with the payment states, and
// a search's first page, without the screen.
void InvoicePageRead(benchmark::State& state) {
  const auto& invoices = shop().opened.repositories.invoices;
  for (auto _ : state) benchmark::DoNotOptimize(invoices->queryInvoices("", 0));
}
BENCHMARK(InvoicePageRead)->Unit(benchmark::kMillisecond)->Iterations(10);

void InvoiceSearchRead(benchmark::State& state) {
  const auto& invoices = shop().opened.repositories.invoices;
  const char* texts[] = {"Müller", "Anna Weber", "123456", "Schmidt Ben"};
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(invoices->queryInvoices(texts[i++ % 4], 0));
}
BENCHMARK(InvoiceSearchRead)->Unit(benchmark::kMillisecond)->Iterations(12);

// A stored invoice opened from the list by its id, until its form shows it.
void StoredInvoiceFilled(benchmark::State& state) {
  const auto page = shop().opened.repositories.invoices->queryInvoices("", 0);
  if (page.items.empty()) {
    state.SkipWithError("keine Rechnungen");
    return;
  }
  std::size_t i = 0;
  for (auto _ : state) {
    const Invoice& pick = page.items[i++ % page.items.size()];
    StackedPageHost host;
    host.addWidget(new QWidget);
    auto bloc = std::make_shared<AddInvoiceBloc>(false, shop().invoiceRepositories, shop().store);
    bloc->add(LoadTaxes{});
    bloc->add(LoadInvoiceById{.invoiceId = pick.id});
    auto* screen = new AddInvoiceScreen(bloc, shop().opened.repositories.parts, {.mobile = false}, host);
    host.openPage(screen);
    host.resize(1280, 800);
    host.show();
    const QString title = QStringLiteral("Rechnung %1 verwalten")
                              .arg(QString::fromStdString(pick.invoiceNumber));
    const bool filled = runUntil([&] {
      auto* label = screen->findChild<QLabel*>(QStringLiteral("invoice.title"));
      return label && label->text() == title &&
             bloc->state().status != AddInvoiceStatus::loading;
    });
    if (!filled) state.SkipWithError("Rechnung nicht gezeigt");
    bloc->close();
  }
}
BENCHMARK(StoredInvoiceFilled)->Unit(benchmark::kMillisecond)->Iterations(12);

// "Drucken" of the range dialog for the last day: 1,000 invoices into one PDF.
void RangePrintOfAThousand(benchmark::State& state) {
  OpenList list = openList();
  tableShows(*list.screen->frame(), "");
  const DateTime day = DateTime::local(2025, 6, 30);
  for (auto _ : state) {
    list.bloc->add(PrintInvoices{.start = day, .end = day.addDays(1).addSeconds(-1)});
    list.bloc->waitUntilIdle();
    if (list.bloc->state().status == InvoiceStatus::error)
      state.SkipWithError(list.bloc->state().message.value_or("Druck nicht fertig").c_str());
  }
}
BENCHMARK(RangePrintOfAThousand)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  return korvanto::bench::runScreenBenchmarks(argc, argv, [](QApplication&) {
    shop();
  });
}
