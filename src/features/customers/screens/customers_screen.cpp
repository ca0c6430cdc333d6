#include "features/customers/screens/customers_screen.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include "components/buttons.h"
#include "components/csv_export.h"
#include "components/data_table.h"
#include "components/message_bar.h"
#include "components/theme.h"

namespace korvanto {

CustomersScreen::CustomersScreen(std::shared_ptr<CustomerBloc> bloc,
                                 CustomersScreenOptions options, QWidget* parent)
    : QWidget(parent), bloc_(std::move(bloc)), options_(std::move(options)) {
  setObjectName(QStringLiteral("customersScreen"));
  if (!options_.saveCsv) options_.saveCsv = saveCsvFile;
  if (!options_.openUrl) options_.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  if (!options_.copyText)
    options_.copyText = [](const QString& text) { QGuiApplication::clipboard()->setText(text); };

  DataTableOptions table;
  table.name = QStringLiteral("customers");
  table.singular = QStringLiteral("Kunde");
  table.plural = QStringLiteral("Kunden");
  using Size = DataColumn::Size;
  table.columns = {{.label = QStringLiteral("Nummer"), .size = Size::small},
                   {.label = QStringLiteral("Vorname")},
                   {.label = QStringLiteral("Nachname")},
                   {.label = QStringLiteral("Firma")},
                   {.label = QStringLiteral("Straße")},
                   {.label = QStringLiteral("Plz"), .size = Size::small},
                   {.label = QStringLiteral("Stadt")},
                   {.label = QStringLiteral("Email")},
                   {.label = QStringLiteral("Telefon")},
                   {.size = Size::fixed, .width = 50},
                   {.size = Size::fixed, .width = 50}};
  table.showCsv = options_.showCsv;
  table.mobile = options_.mobile;
  table.addElement = [this] { openEditor(std::nullopt); };
  table.openRow = [this](int row) {
    if (row >= 0 && row < static_cast<int>(rows_.size())) openEditor(rows_[row]);
  };
  // Clearing the search also returns to the customers.
  table.queryData = [this](const QString& text, bool reset) {
    LoadCustomer load{.query = text.toStdString()};
    if (reset) load.showSupplier = false;
    bloc_->add(load);
  };
  table.changePage = [this](long long offset, const std::optional<std::string>& query) {
    bloc_->add(LoadCustomer{.offset = offset, .query = query.value_or("")});
  };
  table.csvExport = [this] { bloc_->add(ExportCsvCustomer{}); };
  table.csvImport = [this] {
    if (options_.csvImport)
      options_.csvImport(this);
    else
      MessageBar::show(this, QStringLiteral("Nicht verfügbar"),
                       QStringLiteral("Der CSV Import ist noch nicht verfügbar."));
  };

  frame_ = new CustomDataTable(std::move(table), this);
  supplier_ = makeIconButton(
      QStringLiteral("customers.suppliers"), Icon::shop, QStringLiteral("Lieferanten\nanzeigen"),
      [this] { bloc_->add(LoadCustomer{.showSupplier = !bloc_->state().showSupplier}); }, "flat",
      frame_);
  frame_->filterRow()->addWidget(supplier_);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(frame_);

  bloc_->bind(this, [this](const CustomerState& state) { render(state); });
}

void CustomersScreen::contact(const QString& scheme, const QString& value,
                              const QString& copied) {
  if (value.isEmpty()) return;
  if (options_.mobile) {
    QUrl url;
    url.setScheme(scheme);
    url.setPath(value);
    options_.openUrl(url);
    return;
  }
  options_.copyText(value);
  MessageBar::show(this, QStringLiteral("Kopiert"), copied);
}

void CustomersScreen::render(const CustomerState& state) {
  if (state.data) rows_ = *state.data;
  DataTableView view;
  view.loading = state.status == CustomerStatus::loading;
  if (state.data) {
    view.rows.emplace();
    for (const auto& c : *state.data) {
      const QString email = QString::fromStdString(c.email.value_or(""));
      const std::string phone = c.mobile && !c.mobile->empty() ? *c.mobile
                                                               : c.telephone.value_or("");
      const QString phoneText = QString::fromStdString(phone);
      // The contact cells never open the row, not even when empty.
      DataCell emailCell{.text = email};
      emailCell.onTap = [this, email] {
        contact(QStringLiteral("mailto"), email,
                QStringLiteral("Die E-Mail Adresse wurde in die Zwischenablage kopiert"));
      };
      DataCell phoneCell{.text = phoneText};
      phoneCell.onTap = [this, phoneText] {
        contact(QStringLiteral("tel"), phoneText,
                QStringLiteral("Die Telefonnummer wurde in die Zwischenablage kopiert"));
      };
      view.rows->push_back(
          {{.text = QString::fromStdString(c.number)},
           {.text = QString::fromStdString(c.firstName)},
           {.text = QString::fromStdString(c.lastName)},
           {.text = QString::fromStdString(c.firm.value_or(""))},
           {.text = QString::fromStdString(c.street)},
           {.text = QString::fromStdString(c.plz)},
           {.text = QString::fromStdString(c.city)},
           emailCell,
           phoneCell,
           {.icon = Icon::copy,
            .tooltip = QStringLiteral("Auftrag für\nKunde erstellen"),
            .onTap =
                [this, c] {
                  if (options_.createJob) options_.createJob(this, c);
                }},
           {.icon = Icon::edit, .tooltip = QStringLiteral("Kunde bearbeiten")}});
    }
  } else if (state.status != CustomerStatus::loading) {
    rows_.clear();
  }
  view.offset = state.offset;
  view.total = state.totalDocumentCount;
  view.query = state.query;
  frame_->setView(view);
  supplier_->setIcon(makeIcon(Icon::shop, state.showSupplier ? currentTheme().primary
                                                             : currentTheme().muted));
  supplier_->setProperty("active", state.showSupplier);

  react(shown_.value_or(CustomerState{}), state);
  shown_ = state;
}

void CustomersScreen::react(const CustomerState& previous, const CustomerState& next) {
  if (previous.status == next.status) return;
  if (next.status == CustomerStatus::error) {
    MessageBar::show(this, QStringLiteral("Fehler"),
                     next.message ? QString::fromStdString(*next.message)
                                  : QStringLiteral("Es ist ein unbekannter Fehler aufgetreten"),
                     MessageKind::error);
  } else if (next.status == CustomerStatus::csvSuccess) {
    exportCsv(this, "Kunden", next.csvData.value_or(std::vector<CsvRow>{}), options_.saveCsv);
  }
}

void CustomersScreen::openEditor(std::optional<Customer> customer) {
  QPointer<CustomersScreen> self(this);
  routeToCustomer(this,
                  {.customers = bloc_->customerRepository(),
                   .jobs = bloc_->jobRepository(),
                   .options = options_.editor},
                  std::move(customer), [self](const std::optional<Customer>&) {
                    // Back on the list: the first page of the current search and filter.
                    if (self) self->bloc_->add(LoadCustomer{});
                  });
}

}  // namespace korvanto
