#include "features/general_settings/blocs/numbers_bloc.h"

#include <chrono>

#include "core/logger.h"

namespace korvanto {

NumbersBloc::NumbersBloc(std::shared_ptr<StoreRepository> store, BlocOptions options)
    : Bloc(NumbersState{}, options), store_(std::move(store)) {}

NumbersBloc::~NumbersBloc() {
  close();
}

void NumbersBloc::onEvent(const NumbersEvent& event) {
  std::visit(overloaded{[this](const LoadNumbers&) { load(); },
                        [this](const EditNumbers& e) { edit(e); },
                        [this](const NumbersSaved&) {
                          auto next = state();
                          next.status = NumbersStatus::saved;
                          emit(next);
                        }},
             event);
}

void NumbersBloc::load() {
  auto next = state();
  next.status = NumbersStatus::loading;
  emit(next);
  try {
    const NextNumbers numbers = store_->getNumbers();
    known_ = numbers;
    next.customerNumber = numbers.at("customerNumber");
    next.vendorNumber = numbers.at("vendorNumber");
    next.jobNumber = numbers.at("jobNumber");
    next.invoiceNumber = numbers.at("invoiceNumber");
    next.status = NumbersStatus::initial;
    emit(next);
  } catch (const std::exception& ex) {
    logger().e(ex.what());
    next.status = NumbersStatus::error;
    next.message = ex.what();
    emit(next);
  }
}

void NumbersBloc::edit(const EditNumbers& e) {
  auto next = state();
  next.status = NumbersStatus::loading;
  next.customerNumber = e.customerNumber.value_or(next.customerNumber);
  next.vendorNumber = e.vendorNumber.value_or(next.vendorNumber);
  next.jobNumber = e.jobNumber.value_or(next.jobNumber);
  next.invoiceNumber = e.invoiceNumber.value_or(next.invoiceNumber);
  next.error.reset();
  emit(next);
  try {
    store_->updateNumbers(next.customerNumber, next.vendorNumber, next.jobNumber,
                          next.invoiceNumber, e.force, known_);
    known_ = NextNumbers{{"customerNumber", next.customerNumber},
                         {"vendorNumber", next.vendorNumber},
                         {"jobNumber", next.jobNumber},
                         {"invoiceNumber", next.invoiceNumber}};
    next.status = NumbersStatus::initial;
    emit(next);
    // The page fills its fields from initial before it reports the save.
    addAfter(std::chrono::milliseconds(1), NumbersSaved{});
  } catch (const NumbersError& ex) {
    logger().e(ex.what());
    next.status = NumbersStatus::error;
    next.message = ex.what();
    next.error = ex.errors();
    emit(next);
  } catch (const std::exception& ex) {
    logger().e(ex.what());
    next.status = NumbersStatus::error;
    next.message = ex.what();
    emit(next);
  }
}

}  // namespace korvanto
