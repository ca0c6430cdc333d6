#pragma once
// The customer list page: customers or suppliers on the list frame, with the supplier
// filter, e-mail and phone cells that open or copy, a new job per row and the editor.
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "components/catalogue/catalogue_list_screen.h"
#include "features/customers/blocs/customer_bloc.h"
#include "features/customers/screens/add_customer_screen.h"

class QToolButton;

namespace korvanto {

struct CustomersScreenOptions {
  bool showCsv = true;  // administrators outside the mobile layout
  bool mobile = false;  // e-mail and phone cells open the mail and phone programs
  std::function<void()> openMenu;  // the menu icon of the mobile layout
  std::function<std::string(const std::string& name, const std::vector<CsvRow>& rows)> saveCsv;
  // mailto: and tel:; default QDesktopServices.
  std::function<void(const QUrl&)> openUrl;
  // The clipboard; default the system's.
  std::function<void(const QString&)> copyText;
  // The editor pages the list opens.
  CustomerEditorOptions editor;
  // The copy icon: a new job for the row's customer.
  std::function<void(QWidget* from, const Customer& customer)> createJob;
  // "Importieren": the import page of the administration; absent: no import button.
  std::function<void(QWidget* from)> csvImport;
};

class CustomersScreen : public CatalogueListScreen<CustomerRow> {
 public:
  // The container is started by whoever shows the page (startCustomerBloc).
  explicit CustomersScreen(std::shared_ptr<CustomerBloc> bloc, CustomersScreenOptions options = {},
                           QWidget* parent = nullptr);

  void openEditor(std::optional<Customer> customer) override;

 protected:
  DataRow cells(const Customer& c) const override;
  void rendered(const CustomerState& state) override;
  void sendReset() override;

 private:
  void contact(const QString& scheme, const QString& value, const QString& copied);

  std::shared_ptr<CustomerBloc> customers_;
  CustomersScreenOptions customerOptions_;
  QToolButton* supplier_;
};

}  // namespace korvanto
