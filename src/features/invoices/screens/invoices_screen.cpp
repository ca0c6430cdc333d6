/*
 * Turns each InvoiceState into the rows of a list and sends the list's searches, page changes and
 * customer taps back to the bloc as events. The constructor describes the columns, wires the
 * table's callbacks and then binds render() to the bloc. render() hands a fresh view to the table,
 * and react() compares the previous state with the new one to raise messages and the customer
 * dialog on changes. The invoices behind the visible rows stay in rows_, so a clicked row index
 * can be turned back into an invoice. Statistics arrive separately through setStatistics(), which
 * rebuilds the cards and renders the last state again.
 */
#include "features/invoices/screens/invoices_screen.h"

#include <QPointer>
#include <QVBoxLayout>

#include "components/customer_dialog.h"
#include "components/layout_mode.h"
#include "components/message_bar.h"
#include "components/statistics_card.h"
#include "components/theme.h"
#include "core/number_text.h"
#include "core/utils/pz.h"
#include "features/invoices/dialogs/print_multiple_invoices.h"
#include "packages/invoice_repository/utils/calculate_invoice_sum_and_taxes.h"

namespace korvanto {
namespace {

// Fixed colours, unlike the currentTheme() ones, which cells() reads anew for each row it builds.
const QColor kInvoicesPaid(0x2E, 0x7D, 0x32);
const QColor kInvoicesOpenRed(0xC6, 0x28, 0x28);

}  // namespace

InvoicesScreen::InvoicesScreen(std::shared_ptr<InvoiceBloc> bloc, InvoicesScreenOptions options,
                               QWidget* parent)
    : QWidget(parent), bloc_(std::move(bloc)), options_(std::move(options)) {
  // From here on only options_ is valid: the parameter was moved into it above.
  setObjectName(QStringLiteral("invoicesScreen"));
  DataTableOptions table;
  table.name = QStringLiteral("invoices");
  table.onMenu = options_.openMenu;
  table.singular = QStringLiteral("Rechnung");
  table.plural = QStringLiteral("Rechnungen");
  table.searchArticle = QStringLiteral("einer");
  table.mobile = options_.mobile;
  table.showCsv = false;
  // The order here must match the order in which cells() pushes its eight cells; a column added,
  // moved or dropped needs the same change there.
  std::vector<DataColumn> columns;
  // Room for the widest status pill ("Storniert") uncut; on a card the pill at the title.
  columns.push_back(
      {.size = DataColumn::Size::fixed, .width = 116, .card = DataColumn::Card::pill});
  // State, number, customer and sum carry an invoice; the B2B mark, the date and the open
  // amount step out where the width does not hold them.
  columns.push_back(
      {.label = QStringLiteral("Datum"), .size = DataColumn::Size::small, .stepOut = 2});
  columns.push_back({.label = QStringLiteral("Nummer"),
                     .size = DataColumn::Size::small,
                     .whole = true,
                     .card = DataColumn::Card::title});
  columns.push_back({.label = QStringLiteral("Kunde"),
                     .size = DataColumn::Size::large,
                     .card = DataColumn::Card::title});
  columns.push_back(
      {.label = QStringLiteral("B2B"), .size = DataColumn::Size::fixed, .width = 64, .stepOut = 1});
  columns.push_back(
      {.label = QStringLiteral("Summe"), .size = DataColumn::Size::fixed, .width = 110});
  columns.push_back({.label = QStringLiteral("Offen"),
                     .size = DataColumn::Size::fixed,
                     .width = 110,
                     .stepOut = 3});
  columns.push_back({.size = DataColumn::Size::fixed, .width = 44});
  table.columns = std::move(columns);

  // Shared by the add button and the row click. Both callbacks copy it, since this local is gone
  // once the constructor returns.
  auto openEditor = [this](std::optional<Invoice> invoice) {
    if (!options_.openInvoice) {
      MessageBar::show(this, QStringLiteral("Fehler"),
                       QStringLiteral("Der Rechnungseditor ist noch nicht verfügbar."),
                       MessageKind::error);
      return;
    }
    // The closed callback may run after this screen was destroyed; the QPointer is null by then
    // and the reload is skipped.
    QPointer<InvoicesScreen> self(this);
    // Back on the list: the first page of the current search.
    options_.openInvoice(this, std::move(invoice), [self] {
      if (self) self->bloc_->add(LoadInvoice{});
    });
  };
  table.addElement = [openEditor] { openEditor(std::nullopt); };
  table.openRow = [this, openEditor](int row) {
    // The index counts within the rows on display, not the whole result. The range check covers a
    // click that arrives after rows_ was emptied or replaced by a shorter list.
    if (row >= 0 && row < static_cast<int>(rows_.size())) openEditor(rows_[row]);
  };
  table.queryData = [this](const QString& text, bool) {
    bloc_->add(LoadInvoice{.query = text.toStdString()});
  };
  table.changePage = [this](long long offset, const std::optional<std::string>& query) {
    // Keeps the search while paging; with no search an empty query is sent.
    bloc_->add(LoadInvoice{.offset = offset, .query = query.value_or("")});
  };
  frame_ = new CustomDataTable(std::move(table), this);
  if (!mobile()) {
    auto* print = makeIconButton(
        QStringLiteral("invoices.print"), Icon::print, QStringLiteral("Zeitraum\ndrucken"),
        [this] { showPrintMultipleInvoicesDialog(this, bloc_, options_.now); }, "tool", frame_);
    frame_->addHeaderButton(print);
  }
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(frame_);
  // Comes last because render() writes to frame_, which must exist before a state arrives.
  bloc_->bind(this, [this](const InvoiceState& state) { render(state); });
}

bool InvoicesScreen::mobile() const {
  // A value set in the options wins over mobileMode().
  return options_.mobile.value_or(mobileMode());
}

DataRow InvoicesScreen::cells(const Invoice& invoice) {
  DataRow row;
  {
    // Cancellation is tested first, so a cancelled invoice reads "Storniert" even if it is also
    // open. An invoice with no open flag counts as open.
    if (invoice.storno)
      row.push_back({.text = QStringLiteral("Storniert"), .tooltip = QStringLiteral("Storniert"),
                     .badge = currentTheme().danger});
    else if (invoice.open.value_or(true))
      row.push_back({.text = QStringLiteral("Offen"), .tooltip = QStringLiteral("Offen"),
                     .badge = currentTheme().primary});
    else
      row.push_back({.text = QStringLiteral("Bezahlt"), .tooltip = QStringLiteral("Bezahlt"),
                     .badge = kInvoicesPaid});
  }
  row.push_back({.text = QString::fromStdString(dateText(invoice.date.toLocal()))});
  row.push_back({.text = QString::fromStdString(invoice.invoiceNumber)});
  DataCell customer{.text = QString::fromStdString(invoice.customer.toShortString())};
  // Only an invoice that names its customer record opens the quick view.
  if (invoice.customerId && !invoice.customerId->empty())
    customer.onTap = [this, id = *invoice.customerId] {
      bloc_->add(InvoiceLoadCustomerDialog{id});
    };
  row.push_back(std::move(customer));
  row.push_back({.icon = invoice.b2b ? Icon::shop : Icon::person,
                 .tooltip = invoice.b2b ? QStringLiteral("B2B") : QStringLiteral("B2C")});
  const double total = storedInvoiceTotal(invoice);
  DataCell sum{.text = QString::fromStdString(num::money(total))};
  // Green marks a sum that is not zero, not a payment: an open invoice over 50 gets it too, a sum
  // of 0 stays plain.
  if (total != 0) sum.badge = kInvoicesPaid;
  row.push_back(sum);
  const double open = invoiceOpenAmount(invoice);
  DataCell openCell{.text = QString::fromStdString(num::money(open))};
  if (open != 0) openCell.badge = kInvoicesOpenRed;
  row.push_back(openCell);
  // The icon has no tap handler of its own; the editor opens through the table's openRow.
  row.push_back({.icon = Icon::edit, .tooltip = QStringLiteral("Rechnung öffnen")});
  return row;
}

void InvoicesScreen::setStatistics(const std::optional<StatisticDocument>& statistics) {
  statistics_ = statistics;
  // Deleting a widget also takes it out of its layout. The list is cleared at once so that no
  // dangling pointer remains, and without new statistics the row stays empty.
  for (auto* card : cards_) delete card;
  cards_.clear();
  if (statistics_) {
    // A missing callback counts as not connected, so the sales card is shown. The answer is read
    // only here, so a changed connection shows up with the next statistics.
    const bool online = options_.connected && options_.connected();
    auto add = [this](const QString& name, StatisticsCardOptions o) {
      auto* card = new StatisticsCard(name, std::move(o), frame_);
      frame_->statisticsRow()->addWidget(card);
      cards_.push_back(card);
    };
    add(QStringLiteral("invoices.openInvoices"),
        {.title = QStringLiteral("Offene Rechnungen"),
         .value = static_cast<double>(statistics_->openInvoices),
         .asInteger = true,
         .color = kInvoicesOpenRed,
         .icon = Icon::clock});
    add(QStringLiteral("invoices.openSum"), {.title = QStringLiteral("Offener Betrag"),
                                             .value = statistics_->openSum,
                                             .euro = true,
                                             // A deep amber: white reads on it and on its mark.
                                             .color = QColor(0x8A, 0x53, 0x00),
                                             .icon = Icon::clock});
    if (!online) {
      // Months count from 1, the sales from 0: March (3) reads sales[2]. If the list holds only
      // two entries, the card shows 0.
      const auto month = static_cast<std::size_t>(DateTime::now().toLocal().month() - 1);
      add(QStringLiteral("invoices.sales"),
          {.title = QStringLiteral("Umsatz diesen Monat"),
           .value = month < statistics_->sales.size() ? statistics_->sales[month] : 0.0,
           .euro = true,
           .color = kInvoicesPaid,
           .icon = Icon::clock});
    }
    // The row ends at the right edge of the list below it: no gap after the last card.
    if (!cards_.empty()) cards_.back()->setTrailingGap(0);
  }
  // Passes showStatistics on to the table. The state is compared with itself here, so react()
  // repeats neither the error message nor the dialog.
  if (shown_) render(*shown_);
}

void InvoicesScreen::render(const InvoiceState& state) {
  if (state.data) rows_ = *state.data;
  DataTableView view;
  view.loading = state.status == InvoiceStatus::loading;
  if (state.data) {
    // Creates a list even for zero invoices, so that an empty result differs from having no data.
    view.rows.emplace();
    for (const auto& invoice : *state.data) {
      view.rows->push_back(cells(invoice));

    }
  } else if (state.status != InvoiceStatus::loading) {
    // Without data, rows_ is dropped only once loading is over. During loading the previous
    // invoices stay, and view.rows is left unset.
    rows_.clear();
  }
  view.offset = state.offset;
  view.total = state.totalDocumentCount;
  view.query = state.query;
  view.showStatistics = statistics_.has_value();
  view.failure = listFailure(state.status == InvoiceStatus::error, state.data.has_value(), state.message);
  frame_->setView(view);
  // Must run before shown_ is overwritten, as it needs the previous state. The first render is
  // compared with a default state.
  react(shown_.value_or(InvoiceState{}), state);
  shown_ = state;
}

void InvoicesScreen::react(const InvoiceState& previous, const InvoiceState& next) {
  // Stands before the early return because a saved document can change while status and dialog
  // data stay the same.
  MessageBar::showNewDocument(this, previous.savedDocument, next.savedDocument);
  if (previous.status == next.status && previous.customerDialogData == next.customerDialogData)
    return;
  // Reports the step into the error state: error after error shows one message, error, loading,
  // error shows two.
  if (next.status == InvoiceStatus::error && previous.status != InvoiceStatus::error) {
    MessageBar::show(this, QStringLiteral("Fehler"),
                     next.message ? QString::fromStdString(*next.message)
                                  : QStringLiteral("Es ist ein unbekannter Fehler aufgetreten"),
                     MessageKind::error);
  } else if (next.status == InvoiceStatus::openCustomerDialog && next.customerDialogData) {
    showCustomerDialog(this, *next.customerDialogData,
                       {.openUrl = options_.openUrl, .openCustomer = options_.openCustomer});
  }
}

}  // namespace korvanto
