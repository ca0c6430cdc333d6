#include "invoice_screens.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "components/custom_dialog.h"
#include "components/page_host.h"
#include "core/preferences.h"
#include "features/invoices/dialogs/invoice_dialogs.h"
#include "features/invoices/dialogs/print_multiple_invoices.h"
#include "features/invoices/screens/add_invoice_screen.h"
#include "features/invoices/screens/invoices_screen.h"
#include "packages/customer_repository/appwrite_customer_repository.h"
#include "packages/invoice_repository/appwrite_invoice_repository.h"
#include "packages/job_repository/appwrite_job_repository.h"
#include "packages/part_repository/appwrite_part_repository.h"
#include "packages/store_repository/appwrite_store_repository.h"
#include "packages/invoice_repository/utils/calculate_invoice_sum_and_taxes.h"
#include "settle.h"

namespace korvanto::screens {
namespace {

struct InvoiceScreensSeed {
  Customer customer;
  Part display;
  std::vector<InvoicePosition> lines;
  Invoice paid, cancelled;
};

InvoicePosition invoiceScreensLine(long long number, const std::string& name,
                                   const std::string& description, double count, double gross,
                                   std::optional<double> tax) {
  InvoicePosition p;
  p.number = number;
  p.name = name;
  p.description = description;
  p.count = count;
  p.b2c = gross;
  p.b2b = gross / 1.19;
  p.tax = tax;
  return p;
}

// Written once per demo shop.
InvoiceScreensSeed seedInvoiceScreens(DemoShop& shop) {
  static std::optional<InvoiceScreensSeed> seeded;
  if (seeded) return *seeded;
  InvoiceScreensSeed seed;
  for (double rate : {19.0, 7.0}) shop.create(ids::taxRates, Tax{rate, ""}.toJson());
  Customer c = demo::customer(demo::Who::miriam);
  c.id = shop.create(ids::customers, c.toEntity().toJson());
  seed.customer = c;
  seed.lines = {invoiceScreensLine(10, "Displaytausch", "Original-Display inkl. Einbau", 1,
                                   189.0, 19.0),
                invoiceScreensLine(20, "Panzerglas", "", 2, 14.9, std::nullopt),
                invoiceScreensLine(30, "Fachbuch Reparatur", "ermäßigter Satz", 1, 24.0, 7.0)};
  seed.lines[0].partNumber = "DSP-12";
  seed.lines[0].partId = {"3fa81c2e"};

  Invoice i;
  i.invoiceNumber = std::to_string(demo::kNextInvoice - 2);
  i.date = DateTime::local(2025, 6, 3);
  i.customer = c;
  i.customerId = c.id;
  i.positions = seed.lines;
  i.sumBrutto = calculateInvoiceSumBrutto(false, seed.lines);
  i.sumNetto = calculateInvoiceSumNetto(false, seed.lines);
  i.freeText = "Vielen Dank für Ihren Auftrag.";
  i.id = shop.create(ids::invoices, i.toEntity().toJson());
  i.payments = std::vector<InvoicePayment>{
      {DateTime::local(2025, 6, 3, 10), 100.0, i.id, std::string("Bar")},
      {DateTime::local(2025, 6, 10, 15), 50.0, i.id, std::string("Karte")}};
  // Stored too, so the list's open amount is what the invoice shows.
  AppwriteInvoiceRepository invoices(shop.owner);
  for (const auto& payment : *i.payments) invoices.addInvoicePayment(payment, false);
  i.open = true;
  seed.paid = i;
  Invoice x = i;
  x.invoiceNumber = std::to_string(demo::kNextInvoice - 1);
  x.payments = std::vector<InvoicePayment>{};
  x.id = shop.create(ids::invoices, x.toEntity().toJson());
  shop.create(ids::invoiceCancellations, stornoRecordJson(x.id));
  x.storno = DateTime::local(2025, 6, 12, 9);
  x.open = false;
  seed.cancelled = x;
  seeded = seed;
  return seed;
}

struct InvoicePage {
  std::unique_ptr<StackedPageHost> host;
  std::shared_ptr<AddInvoiceBloc> bloc;
  AddInvoiceScreen* screen = nullptr;
};

InvoicePage openInvoicePage(DemoShop& shop, const QSize& size, bool mobile,
                            LoadInvoiceById load) {
  InvoicePage p;
  p.host = std::make_unique<StackedPageHost>();
  AddInvoiceRepositories repos{std::make_shared<AppwriteInvoiceRepository>(shop.owner),
                               std::make_shared<AppwriteCustomerRepository>(shop.owner),
                               std::make_shared<AppwriteJobRepository>(shop.owner),
                               std::make_shared<AppwritePartRepository>(shop.owner),
                               std::make_shared<AppwriteStoreRepository>(shop.owner)};
  Store store;
  demo::fillShop(store);
  p.bloc = std::make_shared<AddInvoiceBloc>(false, repos, store);
  p.bloc->add(LoadTaxes{});
  p.bloc->add(std::move(load));
  auto* base = new QWidget;
  p.host->addWidget(base);
  p.screen = new AddInvoiceScreen(p.bloc, repos.part, {.mobile = mobile}, *p.host);
  p.host->openPage(p.screen);
  p.host->resize(size);
  p.host->show();
  auto bloc = p.bloc;
  settleScreens([bloc] {
    bloc->waitUntilIdle();
    return bloc->state().status != AddInvoiceStatus::loading;
  }, 300);
  return p;
}

// A dialog is a window of its own: the topmost is saved.
void saveInvoiceDialog(const std::function<void(QWidget*, const QString&)>& save,
                       const QString& name) {
  const auto open = CustomDialog::openDialogs();
  if (!open.isEmpty()) save(open.back(), name);
}

void closeInvoicePage(InvoicePage& p) {
  for (auto* d : CustomDialog::openDialogs()) d->reject();
  settleScreens({}, 50);
  p.host.reset();
  p.bloc->close();
}

}  // namespace

void renderInvoiceScreens(DemoShop& shop, const QSize& size, bool mobile,
                          const std::function<void(QWidget*, const QString&)>& save) {
  const InvoiceScreensSeed seed = seedInvoiceScreens(shop);
  Job job;
  job.number = "24077";
  {
    auto p = openInvoicePage(shop, size, mobile,
                             LoadInvoiceById{.job = std::vector<Job>{job},
                                             .customer = seed.customer,
                                             .positions = seed.lines});
    save(p.host.get(), "invoice-new");
    showInvoicePositionDialog(p.screen, p.bloc, std::make_shared<AppwritePartRepository>(shop.owner),
                              seed.lines[1], 1);
    settleScreens({}, 300);
    saveInvoiceDialog(save, "invoice-position-dialog");
    for (auto* d : CustomDialog::openDialogs()) d->reject();
    showInvoicePositionDialog(p.screen, p.bloc, std::make_shared<AppwritePartRepository>(shop.owner),
                              std::nullopt, std::nullopt);
    settleScreens({}, 300);
    saveInvoiceDialog(save, "invoice-position-new");
    if (!CustomDialog::openDialogs().isEmpty()) {
      sendWithMistakes(CustomDialog::openDialogs().back(), "invoicePosition.save", {},
                       {{"invoicePosition.b2b", "12,5,0"}});
      saveInvoiceDialog(save, "invoice-position-invalid");
    }
    for (auto* d : CustomDialog::openDialogs()) d->reject();
    Part product;
    product.partNumber = "DSP-12";
    product.name = "Display";
    showInvoicePositionSerialDialog(p.screen, std::make_shared<AppwritePartRepository>(shop.owner),
                                    product, 2, "3fa81c2e", {}, {});
    settleScreens({}, 300);
    saveInvoiceDialog(save, "invoice-serial-dialog");
    for (auto* d : CustomDialog::openDialogs()) d->reject();
    showDraftDialog(p.screen, {});
    settleScreens({}, 300);
    saveInvoiceDialog(save, "invoice-draft-dialog");
    closeInvoicePage(p);
  }
  if (size.width() < 620) {
    // A narrow window in the desktop layout: the sums go below the add button.
    auto p = openInvoicePage(shop, size, false,
                             LoadInvoiceById{.job = std::vector<Job>{job},
                                             .customer = seed.customer,
                                             .positions = seed.lines});
    if (auto* scroll = p.screen->findChild<QScrollArea*>())
      scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    settleScreens({}, 100);
    save(p.host.get(), "invoice-new-desktop-bottom");
    closeInvoicePage(p);
  }
  {
    auto p = openInvoicePage(shop, size, mobile, LoadInvoiceById{.invoice = seed.paid});
    save(p.host.get(), "invoice-stored");
    showInvoicePaymentDialog(p.screen, p.bloc);
    settleScreens({}, 300);
    saveInvoiceDialog(save, "invoice-payment-dialog");
    if (!CustomDialog::openDialogs().isEmpty()) {
      sendWithMistakes(CustomDialog::openDialogs().back(), "invoicePayment.save",
                       {"invoicePayment.amount"});
      saveInvoiceDialog(save, "invoice-payment-invalid");
    }
    for (auto* d : CustomDialog::openDialogs()) d->reject();
    showStornoDialog(p.screen, p.bloc);
    settleScreens({}, 300);
    saveInvoiceDialog(save, "invoice-storno-dialog");
    for (auto* d : CustomDialog::openDialogs()) d->reject();
    showZeroInvoiceDialog(p.screen, {});
    settleScreens({}, 300);
    saveInvoiceDialog(save, "invoice-zero-dialog");
    for (auto* d : CustomDialog::openDialogs()) d->reject();
    // The one-time notice, as a shop without letter paper sees it before its first print.
    prefs::setBool(kInvoiceLetterPaperNoticeKey, false);
    beforeInvoiceWithoutLetterPaper(p.screen, Store{}, {});
    settleScreens({}, 300);
    saveInvoiceDialog(save, "invoice-letter-paper-notice");
    for (auto* d : CustomDialog::openDialogs()) d->reject();
    closeInvoicePage(p);
  }
  {
    auto p = openInvoicePage(shop, size, mobile, LoadInvoiceById{.invoice = seed.cancelled});
    save(p.host.get(), "invoice-cancelled");
    closeInvoicePage(p);
  }
  if (!mobile) {
    // Between a phone and the wide window: the positions fit as a table or become cards.
    for (const int width : {900, 650}) {
      const QSize between(width, size.height());
      const QString suffix = QStringLiteral("-") + QString::number(width);
      const std::pair<const char*, LoadInvoiceById> loads[] = {
          {"invoice-new", LoadInvoiceById{.job = std::vector<Job>{job},
                                          .customer = seed.customer,
                                          .positions = seed.lines}},
          {"invoice-stored", LoadInvoiceById{.invoice = seed.paid}},
          {"invoice-cancelled", LoadInvoiceById{.invoice = seed.cancelled}}};
      for (const auto& [name, load] : loads) {
        auto p = openInvoicePage(shop, between, false, load);
        save(p.host.get(), QString::fromUtf8(name) + suffix);
        closeInvoicePage(p);
      }
    }
  }
  {
    AddInvoiceRepositories repos{std::make_shared<AppwriteInvoiceRepository>(shop.owner),
                                 std::make_shared<AppwriteCustomerRepository>(shop.owner),
                                 std::make_shared<AppwriteJobRepository>(shop.owner),
                                 std::make_shared<AppwritePartRepository>(shop.owner),
                                 std::make_shared<AppwriteStoreRepository>(shop.owner)};
    auto list = startInvoiceBloc(repos, Store{});
    auto screen = std::make_unique<InvoicesScreen>(list, InvoicesScreenOptions{.mobile = mobile});
    // The cards count what the list below shows, as the statistics job would.
    StatisticDocument statistics;
    AppwriteInvoiceRepository invoices(shop.owner);
    const auto open = invoices.listAllOpenInvoices();
    statistics.openInvoices = static_cast<long long>(open.size());
    for (const auto& invoice : open) statistics.openSum += invoice.openSum.value_or(invoice.sumBrutto);
    statistics.sales = invoices.calculateSalesPerMonth();
    screen->setStatistics(statistics);
    screen->resize(size);
    screen->show();
    settleScreens([list] {
      list->waitUntilIdle();
      return list->state().status == InvoiceStatus::loaded;
    }, 300);
    save(screen.get(), "invoices");
    if (!mobile) {
      showPrintMultipleInvoicesDialog(screen.get(), list,
                                      [] { return DateTime::local(2025, 3, 15, 10); });
      settleScreens({}, 300);
      saveInvoiceDialog(save, "invoices-range-dialog");
      for (auto* d : CustomDialog::openDialogs()) d->reject();
      settleScreens({}, 50);
    }
    screen.reset();
    list->close();
  }
}

}  // namespace korvanto::screens
