/*
 * Turns the choice of a device and one of its faults into a price by scanning the device's own
 * price list. Choosing a fault emits the selection first and queues the lookup as a separate
 * event, so the price arrives in a second state. The lookup is a pure function of the two records.
 */
#include "features/jobs/blocs/find_price_bloc/find_price_bloc.h"

#include <algorithm>
#include <utility>

namespace korvanto {

FindPriceBloc::FindPriceBloc(std::shared_ptr<DeviceRepository> devices,
                             std::shared_ptr<ErrorRepository> errors, BlocOptions options)
    : Bloc(FindPriceState{}, options), devices_(std::move(devices)), errors_(std::move(errors)) {}

FindPriceBloc::~FindPriceBloc() {
  close();
}

double findRepairPrice(const Device& device, const Error& error) {
  const auto& prices = device.errorPrices;
  if (!prices) return 0;
  // The first match decides: with an entry for the fault that is off and a later one at 80 that is
  // on, the result is 0.
  const auto entry = std::find_if(prices->begin(), prices->end(),
                                  [&](const ErrorPrice& p) { return p.error == error.id; });
  if (entry == prices->end() || !entry->enabled) return 0;
  return entry->repairPrice.value_or(0);
}

void FindPriceBloc::onEvent(const FindPriceEvent& event) {
  std::visit(overloaded{[this](const SelectDevice& e) {
                          FindPriceState next = state();
                          next.device = e.device;
                          // A fault chosen next differs from the empty one, so its handler drops
                          // the previous device's price.
                          next.error.reset();
                          emit(std::move(next));
                        },
                        [this](const SelectError& e) {
                          FindPriceState next = state();
                          // The price of the previous fault is not shown for this one
                          // while its own is looked up.
                          if (next.error != e.error) next.price.reset();
                          next.error = e.error;
                          emit(std::move(next));
                          if (e.error) add(SetPrice{});
                        },
                        [this](const SetPrice&) {
                          FindPriceState next = state();
                          // A clearing event may have been handled since the lookup was queued, so
                          // both are tested before they are dereferenced.
                          if (!next.device || !next.error) return;
                          next.price = findRepairPrice(*next.device, *next.error);
                          next.status = FindPriceStatus::gotPrice;
                          emit(std::move(next));
                        }},
             event);
}

}  // namespace korvanto
