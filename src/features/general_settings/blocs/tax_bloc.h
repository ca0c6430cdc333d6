#pragma once
// The shop's tax rates: rows edited locally, the differences written in one save, then
// the rows read again.
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "features/general_settings/blocs/settings_status.h"
#include "packages/part_repository/part_repo.h"
#include "packages/store_repository/models/store.h"
#include "platform/bloc/bloc.h"

namespace korvanto {

using TaxStatus = SettingsStatus;

struct TaxState {
  TaxStatus status = TaxStatus::initial;
  Store store;
  std::vector<Tax> savedItems;    // as last loaded
  std::vector<Tax> taxItems;      // the rows as edited
  std::vector<Tax> deletedItems;  // stored rows removed since the load
  std::optional<std::string> message;

  bool operator==(const TaxState&) const = default;
};

struct LoadTax {};
struct AddTaxRow {};
struct EditTaxRow {
  std::size_t index = 0;
  double tax = 0;
};
struct RemoveTaxRow {
  std::size_t index = 0;
};
struct EditTax {};
using TaxEvent = std::variant<LoadTax, AddTaxRow, EditTaxRow, RemoveTaxRow, EditTax>;

class TaxBloc : public Bloc<TaxEvent, TaxState> {
 public:
  TaxBloc(std::shared_ptr<PartRepository> parts, Store store, BlocOptions options = {});
  ~TaxBloc() override;

 protected:
  void onEvent(const TaxEvent& event) override;

 private:
  void load();
  void save();
  void changed(TaxState next);

  std::shared_ptr<PartRepository> parts_;
};

}  // namespace korvanto
