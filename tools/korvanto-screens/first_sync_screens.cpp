#include "first_sync_screens.h"

#include <future>

#include "features/administration/first_sync/first_sync_screen.h"
#include "features/administration/partners/lexoffice_return_screen.h"
#include "settle.h"

namespace korvanto::screens {
namespace {

Customer firstSyncDemoCustomer(const std::string& number, const std::string& first,
                               const std::string& last, const std::string& street,
                               const std::string& email, const std::string& contact, long long version) {
  Customer c = Customer::empty();
  c.number = number;
  c.anrede = "Frau";
  c.firstName = first;
  c.lastName = last;
  c.street = street;
  c.plz = "10115";
  c.city = "Berlin";
  c.email = email;
  c.telephone = "030 123456";
  c.lexContactId = contact;
  c.version = version;
  return c;
}

LexofficeInitialSyncState firstSyncDemoState() {
  const Customer newOne = firstSyncDemoCustomer("23350", "Hanna", "Lorenz", "Hauptstr. 4",
                                                "hanna@example.de", "c-23", 2);
  // Values as long as real ones: a double name, a street with its building, a long address.
  const Customer changed = firstSyncDemoCustomer(
      "23007", "Jonas", "Weber-Łukasik", "Karl-Liebknecht-Straße 128, Aufgang B",
      "jonas.weber-lukasik@praxis-am-marktplatz-bln.de", "c-17", 4);
  Customer shopChanged = changed;
  shopChanged.street = "Karl-Liebknecht-Straße 126, Hinterhaus";
  shopChanged.version = 3;
  const Customer linked = firstSyncDemoCustomer("23351", "Mia", "Schulz", "Ringstr. 1",
                                                "mia@example.de", "c-11", 1);
  Customer shopUnlinked = linked;
  shopUnlinked.lexContactId.reset();
  LexofficeInitialSyncState s;
  s.customers = pairSyncCustomers({newOne, changed, linked}, {shopChanged, shopUnlinked});
  InvoiceOverview invoice{.voucherNumber = "RE-2024-0042", .contactName = "Lorenz, Hanna",
                          .sumBrutto = 1234.5, .id = "inv-42"};
  InvoiceOverview shopInvoice = invoice;
  shopInvoice.id.reset();
  shopInvoice.localInvoiceId = "r42";
  InvoiceOverview other{.voucherNumber = "RE-2024-0043", .contactName = "Weber, Jonas",
                        .sumBrutto = 89.9, .id = "inv-43"};
  s.invoices = pairSyncInvoices({invoice, other}, {shopInvoice});
  return s;
}

}  // namespace

void renderFirstSyncScreens(const QSize& size,
                            const std::function<void(QWidget*, const QString&)>& save) {
  {
    std::promise<void> go;
    auto pending = go.get_future().share();
    auto bloc = std::make_shared<LexofficeReturnBloc>(
        [pending](const std::string&, const std::string&) {
          pending.wait();
          return true;
        });
    LexofficeReturnScreen page(bloc, "code", "db__store__nonce");
    page.resize(size);
    page.show();
    settleScreens({}, 100);
    save(&page, QStringLiteral("lexoffice-return-loading"));
    go.set_value();
    settleScreens([&] { return bloc->state().status == LexofficeReturnStatus::success; }, 100);
    save(&page, QStringLiteral("lexoffice-return-success"));
  }
  {
    auto bloc = std::make_shared<LexofficeReturnBloc>(
        [](const std::string&, const std::string&) { return false; });
    LexofficeReturnScreen page(bloc, "", "");
    page.resize(size);
    page.show();
    settleScreens([&] { return bloc->state().status == LexofficeReturnStatus::failure; }, 100);
    save(&page, QStringLiteral("lexoffice-return-failure"));
  }
  {
    auto bloc = std::make_shared<LexofficeInitialSyncBloc>(LexofficeInitialSyncRepositories{});
    LexofficeInitialSyncScreen page(bloc, [] {});
    page.resize(size);
    page.show();
    settleScreens({}, 150);
    save(&page, QStringLiteral("first-sync"));
    bloc->close();
  }
  for (bool all : {false, true}) {
    auto state = firstSyncDemoState();
    state.showConflictCustomers = all;
    auto bloc = std::make_shared<LexofficeInitialSyncBloc>(LexofficeInitialSyncRepositories{},
                                                           BlocOptions{}, state);
    LexofficeInitialSyncScreen page(bloc, [] {});
    page.resize(size);
    page.show();
    settleScreens({}, 150);
    save(&page, all ? QStringLiteral("first-sync-compared-all") : QStringLiteral("first-sync-compared"));
    bloc->close();
  }
  {
    auto state = firstSyncDemoState();
    state.status = LexofficeInitialSyncStatus::loading;
    state.message = "Kunden werden synchronisiert";
    auto bloc = std::make_shared<LexofficeInitialSyncBloc>(LexofficeInitialSyncRepositories{},
                                                           BlocOptions{}, state);
    LexofficeInitialSyncScreen page(bloc, [] {});
    page.resize(size);
    page.show();
    settleScreens({}, 150);
    save(&page, QStringLiteral("first-sync-importing"));
    bloc->close();
  }
}

}  // namespace korvanto::screens
