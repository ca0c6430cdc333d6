#include "features/customers/blocs/customer_bloc.h"

#include "packages/repository_frame/repository_frame.h"

namespace korvanto {

const CatalogueTexts& CustomerRow::texts() {
  static const CatalogueTexts t{.listName = QStringLiteral("customers"),
                                .editorName = QStringLiteral("addCustomer"),
                                .singular = QStringLiteral("Kunde"),
                                .plural = QStringLiteral("Kunden"),
                                .csvFile = "Kunden",
                                .importCategory = "Kunde",
                                .collection = ids::customers,
                                .loadLog = "Fehler beim Laden der Kunden ",
                                .exportLog = "Fehler beim Exportieren der Kunden ",
                                .searchHint = QStringLiteral("Suche nach einem Kunden")};
  return t;
}

std::shared_ptr<CustomerBloc> startCustomerBloc(std::shared_ptr<CustomerRepository> customers,
                                                std::shared_ptr<JobRepository> jobs) {
  auto bloc = std::make_shared<CustomerBloc>(std::move(customers), std::move(jobs));
  bloc->add(LoadCustomer{});
  bloc->add(CustomerSubscribe{});
  return bloc;
}

}  // namespace korvanto
