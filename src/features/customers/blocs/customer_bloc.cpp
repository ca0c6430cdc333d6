#include "features/customers/blocs/customer_bloc.h"

#include "components/list_paging.h"
#include "core/logger.h"

namespace korvanto {

CustomerBloc::CustomerBloc(std::shared_ptr<CustomerRepository> customers,
                           std::shared_ptr<JobRepository> jobs, BlocOptions options)
    : Bloc(CustomerState{}, options), customers_(std::move(customers)), jobs_(std::move(jobs)) {}

CustomerBloc::~CustomerBloc() {
  close();
}

void CustomerBloc::onEvent(const CustomerEvent& event) {
  std::visit(overloaded{[this](const CustomerSubscribe&) { subscribe(); },
                        [this](const LoadCustomer& e) { load(e); },
                        [this](const ExportCsvCustomer&) { exportCsv(); }},
             event);
}

void CustomerBloc::subscribe() {
  auto subscription = customers_->customer([this](const std::optional<Customer>&) {
    const CustomerState s = state();
    add(LoadCustomer{s.offset, s.query, s.showSupplier});
  });
  addSubscription([subscription]() mutable { subscription.cancel(); });
}

void CustomerBloc::load(const LoadCustomer& event) {
  const CustomerState current = state();
  const bool supplier = event.showSupplier.value_or(current.showSupplier);
  const std::string query = event.query ? *event.query : current.query.value_or("");

  CustomerState loading;
  loading.totalDocumentCount = current.totalDocumentCount;
  loading.offset = current.offset;
  loading.query = current.query;
  loading.showSupplier = supplier;
  emit(loading);

  bool pulledBack = false;
  const long long offset = clampPageOffset(event.offset, current.totalDocumentCount, &pulledBack);
  if (pulledBack) logger().t("clamp");

  try {
    // The total is the query's own count: the shop's counters lag behind deletions and
    // imports made elsewhere.
    const PagedResult<Customer> page =
        query.empty()
            ? customers_->listCustomers(offset, supplier)
            : customers_->queryCustomers(query, {.offset = offset, .showSupplier = supplier});
    CustomerState loaded;
    loaded.status = CustomerStatus::loaded;
    loaded.data = page.items;
    loaded.totalDocumentCount = page.total;
    loaded.offset = offset;
    loaded.query = query;
    loaded.showSupplier = supplier;
    emit(std::move(loaded));
  } catch (const std::exception& e) {
    logger().e("Fehler beim Laden der Kunden ", e);
    CustomerState failed;
    failed.status = CustomerStatus::error;
    failed.showSupplier = supplier;
    failed.message = e.what();
    emit(std::move(failed));
  }
}

void CustomerBloc::exportCsv() {
  CustomerState next = state();
  next.status = CustomerStatus::loading;
  emit(next);
  try {
    next.csvData = customers_->generateCsvRows();
    next.status = CustomerStatus::csvSuccess;
    emit(next);
  } catch (const std::exception& e) {
    logger().e("Fehler beim Exportieren der Kunden ", e);
    next.status = CustomerStatus::error;
    next.message = std::string("CSV Datei konnte nicht erstellt werden (") + e.what() + ")";
    emit(next);
  }
}

std::shared_ptr<CustomerBloc> startCustomerBloc(std::shared_ptr<CustomerRepository> customers,
                                                std::shared_ptr<JobRepository> jobs) {
  auto bloc = std::make_shared<CustomerBloc>(std::move(customers), std::move(jobs));
  bloc->add(LoadCustomer{});
  bloc->add(CustomerSubscribe{});
  return bloc;
}

}  // namespace korvanto
