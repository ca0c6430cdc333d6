#pragma once
// The invoice editor page: a form for a new invoice, a read-only view with print, mail,
// pay and cancel for a stored one. Renders AddInvoiceBloc and sends its events.
#include <QList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "features/invoices/blocs/add_invoice_bloc.h"
#include "packages/invoice_repository/utils/calculate_invoice_sum_and_taxes.h"

class QBoxLayout;
class QCheckBox;
class QFrame;
class QGridLayout;
class QScrollArea;
class QLabel;
class QRadioButton;
class QTableWidget;
class QToolButton;
class QVBoxLayout;

namespace korvanto {

class CenterBadge;
class CustomAppBar;
class CustomTextField;
class LoadingOverlay;
class PageHost;
class PriceBox;

struct AddInvoiceScreenOptions {
  bool mobile = false;
  // Whether the shop is connected to the accounting service, read at each use.
  std::function<bool()> connected;
  // The shop record as it is now (mail, vat-free); default: the container's.
  std::function<Store()> currentStore;
  // Create (none) or edit a customer; `done` gets the customer this route saved.
  std::function<void(QWidget* from, std::optional<Customer> customer,
                     std::function<void(std::optional<Customer>)> done)>
      routeToCustomer;
};

class AddInvoiceScreen : public QWidget {
 public:
  AddInvoiceScreen(std::shared_ptr<AddInvoiceBloc> bloc, std::shared_ptr<PartRepository> parts,
                   AddInvoiceScreenOptions options, PageHost& pages, QWidget* parent = nullptr);

  void render(const AddInvoiceState& state);
  const std::shared_ptr<AddInvoiceBloc>& bloc() const { return bloc_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The positions table as tall as its title band and rows.
  void fitPositionsHeight();
  // Each column's least width: its title at its narrowest, its widest figure or price.
  void measurePositionFloors();
  // The columns share the table's width by weight, none below its floor.
  void fitPositionColumns();
  // The width the positions table gets in the desktop form.
  int positionsRoom() const;
  // Cards where the columns cannot be shown (and always in the phone form).
  void choosePositionForm();
  void react(const AddInvoiceState& previous, const AddInvoiceState& next);
  void renderPositions(const AddInvoiceState& state, bool composing);
  void renderPositionCards(const AddInvoiceState& state, bool composing);
  void renderTaxRows(const InvoiceTotals& totals);
  void save();
  // The save's texts as typed.
  AddInvoice typed() const;
  // The rest of the save, once the container answered its check.
  void saveChecked(const AddInvoiceState& state);
  void print(bool letterPaper);
  void pickDate(bool delivery);
  void chooseCustomer(std::optional<Customer> customer);
  bool connected() const;
  Store currentStore() const;
  void arrangeRows();

  std::shared_ptr<AddInvoiceBloc> bloc_;
  std::shared_ptr<PartRepository> parts_;
  AddInvoiceScreenOptions options_;
  bool mobile_;  // the phone form: position cards, a short title
  bool cardsShown_ = false;  // the positions as cards in place of the table
  std::vector<int> positionFloors_;
  // Side by side while the page is wide enough, else one below the other.
  QBoxLayout* sumsRow_ = nullptr;
  QBoxLayout* payLayout_ = nullptr;
  PageHost& pages_;
  CustomAppBar* bar_;
  QToolButton* mail_;
  QToolButton* print_;
  QToolButton* printLetter_;
  QScrollArea* scroll_;
  QWidget* body_;
  QFrame* card_;
  QWidget* stampRoom_;  // the cancelled stamp's band above the fields
  QWidget* fields_;     // the fields above the positions
  QVBoxLayout* jobLines_;
  CustomTextField* customer_;
  QWidget* customerEdit_;
  QRadioButton* b2c_;
  QRadioButton* b2b_;
  CustomTextField* taxId_;
  QToolButton* dateButton_;
  QLabel* date_;
  QToolButton* deliveryButton_;
  QLabel* deliveryDate_;
  QCheckBox* deliverySwitch_;
  CustomTextField* header_;
  CustomTextField* freeText_;
  QTableWidget* positions_;
  QWidget* positionCards_;  // the mobile layout's cards in place of the table
  QVBoxLayout* positionCardsColumn_;
  QWidget* addPosition_;
  QGridLayout* sumsGrid_;
  QLabel* netSum_;
  QList<QLabel*> taxRows_;  // caption and amount of each rate
  QLabel* sumCaption_ = nullptr;
  QLabel* sum_;
  QWidget* save_;
  QWidget* resume_;
  QWidget* lexoffice_;
  QWidget* payRow_;
  QWidget* payments_;
  PriceBox* paymentsSum_;
  QTableWidget* paymentRows_;
  CenterBadge* badge_ = nullptr;
  LoadingOverlay* loading_;
  std::optional<AddInvoiceState> shown_;
  bool waitingForSave_ = false;
};

}  // namespace korvanto
