#include "features/customers/screens/customers_screen.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include "components/buttons.h"
#include "components/data_table.h"
#include "components/message_bar.h"
#include "components/theme.h"

namespace korvanto {
namespace {

CatalogueListOptions customerListOptions(const CustomersScreenOptions& o) {
  CatalogueListOptions list;
  list.showCsv = o.showCsv;
  list.mobile = o.mobile;
  list.saveCsv = o.saveCsv;
  list.onMenu = o.openMenu;
  if (o.csvImport)
    list.importCsv = [import = o.csvImport](QWidget* from, const CatalogueTexts&) { import(from); };
  return list;
}

std::vector<DataColumn> customerColumns() {
  using Size = DataColumn::Size;
  using Card = DataColumn::Card;
  // Name, firm, e-mail and phone carry a customer; the address and then the number step
  // out where the width does not hold them.
  return {{.label = QStringLiteral("Nummer"),
           .size = Size::small,
           .whole = true,
           .stepOut = 4,
           .card = Card::title},
          {.label = QStringLiteral("Vorname"), .card = Card::title},
          {.label = QStringLiteral("Nachname"), .card = Card::title},
          {.label = QStringLiteral("Firma")},
          {.label = QStringLiteral("Straße"), .stepOut = 1},
          {.label = QStringLiteral("PLZ"), .size = Size::small, .whole = true, .stepOut = 3},
          {.label = QStringLiteral("Stadt"), .stepOut = 2},
          {.label = QStringLiteral("E-Mail")},
          {.label = QStringLiteral("Telefon"), .whole = true},
          {.size = Size::fixed, .width = 44},
          {.size = Size::fixed, .width = 44}};
}

}  // namespace

CustomersScreen::CustomersScreen(std::shared_ptr<CustomerBloc> bloc,
                                 CustomersScreenOptions options, QWidget* parent)
    : CatalogueListScreen(bloc, customerColumns(), customerListOptions(options), parent),
      customers_(std::move(bloc)),
      customerOptions_(std::move(options)) {
  if (!customerOptions_.openUrl)
    customerOptions_.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  if (!customerOptions_.copyText)
    customerOptions_.copyText = [](const QString& text) {
      QGuiApplication::clipboard()->setText(text);
    };
  supplier_ = makeIconButton(
      QStringLiteral("customers.suppliers"), Icon::shop, QStringLiteral("Lieferanten\nanzeigen"),
      [this] { customers_->add(LoadCustomer{.filter = !customers_->state().filter}); }, "tool",
      frame_);
  frame_->filterRow()->addWidget(supplier_);
  start();
}

void CustomersScreen::contact(const QString& scheme, const QString& value,
                              const QString& copied) {
  if (value.isEmpty()) return;
  if (customerOptions_.mobile) {
    QUrl url;
    url.setScheme(scheme);
    url.setPath(value);
    customerOptions_.openUrl(url);
    return;
  }
  customerOptions_.copyText(value);
  MessageBar::show(this, QStringLiteral("Kopiert"), copied);
}

DataRow CustomersScreen::cells(const Customer& c) const {
  // The taps of the row act on the page.
  QPointer<CustomersScreen> self(const_cast<CustomersScreen*>(this));
  const QString email = QString::fromStdString(c.email.value_or(""));
  const std::string phone = c.mobile && !c.mobile->empty() ? *c.mobile : c.telephone.value_or("");
  const QString phoneText = QString::fromStdString(phone);
  // The contact cells never open the row, not even when empty.
  DataCell emailCell{.text = email};
  emailCell.onTap = [self, email] {
    if (self)
      self->contact(QStringLiteral("mailto"), email,
                    QStringLiteral("Die E-Mail-Adresse wurde in die Zwischenablage kopiert"));
  };
  DataCell phoneCell{.text = phoneText};
  phoneCell.onTap = [self, phoneText] {
    if (self)
      self->contact(QStringLiteral("tel"), phoneText,
                    QStringLiteral("Die Telefonnummer wurde in die Zwischenablage kopiert"));
  };
  return {{.text = QString::fromStdString(c.number)},
          {.text = QString::fromStdString(c.firstName)},
          {.text = QString::fromStdString(c.lastName)},
          {.text = QString::fromStdString(c.firm.value_or(""))},
          {.text = QString::fromStdString(c.street)},
          {.text = QString::fromStdString(c.plz)},
          {.text = QString::fromStdString(c.city)},
          emailCell,
          phoneCell,
          {.icon = Icon::add,
           .tooltip = QStringLiteral("Auftrag für\nKunde erstellen"),
           .onTap =
               [self, c] {
                 if (self && self->customerOptions_.createJob)
                   self->customerOptions_.createJob(self, c);
               }},
          {.icon = Icon::edit, .tooltip = QStringLiteral("Kunde bearbeiten")}};
}

void CustomersScreen::rendered(const CustomerState& state) {
  supplier_->setIcon(
      makeIcon(Icon::shop, state.filter ? currentTheme().accent : currentTheme().muted));
  supplier_->setProperty("active", state.filter);
}

// Clearing the search also returns to the customers.
void CustomersScreen::sendReset() {
  customers_->add(LoadCustomer{.query = std::string(), .filter = false});
}

void CustomersScreen::openEditor(std::optional<Customer> customer) {
  QPointer<CustomersScreen> self(this);
  routeToCustomer(this,
                  {.customers = customers_->customerRepository(),
                   .jobs = customers_->jobRepository(),
                   .options = customerOptions_.editor},
                  std::move(customer), [self](const std::optional<Customer>&) {
                    // Back on the list: the first page of the current search and filter.
                    if (self) self->customers_->add(LoadCustomer{});
                  });
}

}  // namespace korvanto
