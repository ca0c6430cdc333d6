#include "features/general_settings/blocs/tax_bloc.h"

#include "core/logger.h"

namespace korvanto {

TaxBloc::TaxBloc(std::shared_ptr<PartRepository> parts, Store store, BlocOptions options)
    : Bloc(TaxState{.store = std::move(store)}, options), parts_(std::move(parts)) {}

TaxBloc::~TaxBloc() {
  close();
}

void TaxBloc::changed(TaxState next) {
  next.status = TaxStatus::loaded;
  emit(next);
}

void TaxBloc::onEvent(const TaxEvent& event) {
  std::visit(overloaded{[this](const LoadTax&) { load(); },
                        [this](const AddTaxRow&) {
                          auto next = state();
                          next.taxItems.push_back(Tax{0.0, ""});
                          changed(std::move(next));
                        },
                        [this](const EditTaxRow& e) {
                          auto next = state();
                          if (e.index >= next.taxItems.size()) return;
                          next.taxItems[e.index].tax = e.tax;
                          changed(std::move(next));
                        },
                        [this](const RemoveTaxRow& e) {
                          auto next = state();
                          if (e.index >= next.taxItems.size()) return;
                          const Tax row = next.taxItems[e.index];
                          // A row never stored has nothing to delete.
                          if (!row.id.empty()) next.deletedItems.push_back(row);
                          next.taxItems.erase(next.taxItems.begin() +
                                              static_cast<std::ptrdiff_t>(e.index));
                          changed(std::move(next));
                        },
                        [this](const EditTax&) { save(); }},
             event);
}

void TaxBloc::load() {
  auto next = state();
  next.status = TaxStatus::loading;
  emit(next);
  try {
    const auto rates = parts_->listTaxRates().items;
    next.savedItems = rates;
    next.taxItems = rates;
    next.deletedItems.clear();
    next.status = TaxStatus::loaded;
    emit(next);
  } catch (const std::exception& ex) {
    logger().e("Fehler beim Laden der Steuersätze ", ex);
    next.status = TaxStatus::error;
    emit(next);
  }
}

void TaxBloc::save() {
  auto next = state();
  next.status = TaxStatus::loading;
  emit(next);
  try {
    // A row created here keeps its id at once: a save that fails later on is repeated
    // without creating it twice.
    parts_->updateTaxRates(next.savedItems, next.taxItems, next.deletedItems,
                           [&next](std::size_t i, const Tax& stored) {
                             next.taxItems[i] = stored;
                             next.savedItems.push_back(stored);
                           });
    next.deletedItems.clear();
    next.status = TaxStatus::saved;
    emit(next);
    add(LoadTax{});
  } catch (const std::exception& ex) {
    logger().e(ex.what());
    // The deletes before the failure are done or were gone already: repeating them is
    // harmless.
    next.status = TaxStatus::error;
    next.message = ex.what();
    emit(next);
  }
}

}  // namespace korvanto
