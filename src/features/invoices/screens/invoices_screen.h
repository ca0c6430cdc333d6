#pragma once
// The invoices page: the list frame over InvoiceBloc with the payment state of each
// invoice, the statistic cards, the customer quick view and the range print.
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "components/data_table.h"
#include "features/invoices/blocs/invoice_bloc.h"
#include "packages/statistics_repository/models/statistic_document.h"

namespace korvanto {

class CustomDataTable;
class StatisticsCard;

struct InvoicesScreenOptions {
  std::optional<bool> mobile;  // default: mobileMode()
  std::function<void()> openMenu;  // the menu icon of the mobile layout
  // Whether the shop is connected to the accounting service, read at each use.
  std::function<bool()> connected;
  // The editor for a stored invoice or a new one (none); `closed` runs once it is gone.
  std::function<void(QWidget* from, std::optional<Invoice> invoice, std::function<void()> closed)>
      openInvoice;
  // "Anzeigen" of the customer quick view; absent: a note that it is not available.
  std::function<void(QWidget* from, const Customer&, std::function<void()> closed)> openCustomer;
  std::function<void(const QUrl&)> openUrl;  // mailto: links of the quick view
  std::function<DateTime()> now;             // the range dialog's clock
};

class InvoicesScreen : public QWidget {
 public:
  InvoicesScreen(std::shared_ptr<InvoiceBloc> bloc, InvoicesScreenOptions options,
                 QWidget* parent = nullptr);

  void render(const InvoiceState& state);
  // The current year's statistics, pushed by the page (none: no cards).
  void setStatistics(const std::optional<StatisticDocument>& statistics);
  CustomDataTable* frame() const { return frame_; }

 private:
  void react(const InvoiceState& previous, const InvoiceState& next);
  DataRow cells(const Invoice& invoice);
  bool mobile() const;

  std::shared_ptr<InvoiceBloc> bloc_;
  InvoicesScreenOptions options_;
  CustomDataTable* frame_;
  std::vector<StatisticsCard*> cards_;
  std::optional<StatisticDocument> statistics_;
  std::optional<InvoiceState> shown_;
  std::vector<Invoice> rows_;
};

}  // namespace korvanto
