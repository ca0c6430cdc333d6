#pragma once
// The customer editor page: the customer's fields, category, notes, save (with or
// without a new job), the accounting-service link and the customer's jobs. In kiosk
// mode a walk-in customer fills in the address fields in their language.
//
// objectNames: addCustomer.<field> (number, anrede, titel, firstName, lastName, firm,
// street, plz, city, email, mobile, telephone, notice), addCustomer.category,
// .save, .saveWithJob, .sync, .openLexoffice, .delete, .historyToggle, .history.previousPage,
// .history.pageIndicator, .history.nextPage, .history<i>, .loading
#include <QWidget>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "features/customers/blocs/add_customer_bloc.h"

class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace korvanto {

class CustomAppBar;
class CustomTextField;
class LoadingOverlay;
class PageHost;
class Pager;

// What the page needs beyond its container; the job seams come from app.
struct CustomerEditorOptions {
  bool closeOnSave = false;  // close after a successful save (opened from another editor)
  bool accountingConnected = false;  // the shop holds an accounting-service connection
  // "Mit Auftrag speichern": a new job of the stored customer; `closed` once it is gone.
  std::function<void(QWidget* from, const Customer& customer, std::function<void()> closed)>
      createJob;
  // "Anzeigen" of a history row.
  std::function<void(QWidget* from, const std::string& jobId)> openJob;
};

class AddCustomerScreen : public QWidget {
 public:
  // pages takes the page away when it is done. closed runs once when the page is gone:
  // with the stored customer when this page saved one, else none.
  AddCustomerScreen(std::shared_ptr<AddCustomerBloc> bloc, PageHost& pages,
                    CustomerEditorOptions options, QWidget* parent = nullptr);
  ~AddCustomerScreen() override;

  void render(const AddCustomerState& state);
  const std::shared_ptr<AddCustomerBloc>& bloc() const { return bloc_; }
  // The record this page stored last, if it stored one; shared so that the opener reads
  // it after the page is gone.
  std::shared_ptr<std::optional<Customer>> storedResult() const { return stored_; }
  // A new customer's fields filled in advance (the name typed where it was asked for).
  void prefill(const Customer& draft) { fill(draft); }
  // The save buttons and the delete icon.
  void save(bool createJob);
  // The customer as the form stands, unchecked: what a save writes.
  Customer draft() const;
  void askDelete();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  enum Field { number, anrede, titel, firstName, lastName, firm, street, plz, city, email,
               mobile, telephone, notice, fieldCount };
  void fill(const Customer& c);
  void react(const AddCustomerState& previous, const AddCustomerState& next);
  void askConflict(const frame::SaveConflict<Customer>& conflict);
  void renderHistory(const AddCustomerState& state);
  QString label(const char* german) const;
  void leave();

  std::shared_ptr<AddCustomerBloc> bloc_;
  PageHost& pages_;
  CustomerEditorOptions options_;
  bool kiosk_ = false;
  Language language_ = Language::german;
  CustomAppBar* bar_;
  QToolButton* delete_;
  std::array<CustomTextField*, fieldCount> fields_{};
  QWidget* categoryRow_;
  QComboBox* category_;
  QPushButton* save_;
  QPushButton* saveWithJob_;
  QPushButton* sync_;
  QPushButton* openLexoffice_;
  QWidget* history_;
  QToolButton* historyToggle_;
  Pager* historyPager_;
  QVBoxLayout* historyRows_;
  LoadingOverlay* loading_;
  std::optional<AddCustomerState> shown_;
  bool saving_ = false;  // a save was sent and has not been answered yet
  std::optional<Customer> sent_;  // the form's customer of the save under way
  std::shared_ptr<std::optional<Customer>> stored_ =
      std::make_shared<std::optional<Customer>>();
  bool leaving_ = false;
  std::map<std::string, QString> conflictLabels_;  // attribute -> field label
};

// Where a customer editor comes from: the repositories and the page's options.
struct CustomerRoute {
  std::shared_ptr<CustomerRepository> customers;
  std::shared_ptr<JobRepository> jobs;
  CustomerEditorOptions options;
};

// Pushes the editor for customer (none: a new one) over `from`, with a new container.
// A customer without id is a draft of a new one: its values fill the empty page.
// closed runs once the page is gone, with the customer the page stored last (taken from
// the editor's state, not from the process-wide cache), or none.
AddCustomerScreen* routeToCustomer(QWidget* from, const CustomerRoute& route,
                                   std::optional<Customer> customer,
                                   std::function<void(std::optional<Customer>)> closed = {});

}  // namespace korvanto
