#pragma once
// The number ranges: the next customer, supplier, job and invoice numbers, checked
// against the numbers in use before they are written.
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "features/general_settings/blocs/settings_status.h"
#include "packages/store_repository/store_repo.h"
#include "platform/bloc/bloc.h"

namespace korvanto {

using NumbersStatus = SettingsStatus;

struct NumbersState {
  NumbersStatus status = NumbersStatus::initial;
  long long customerNumber = 23000;
  long long vendorNumber = 70000;
  long long jobNumber = 120001;
  long long invoiceNumber = 1200001;
  // The ranges of the last refused save (the dialog opens for them); none otherwise.
  std::optional<std::vector<NumberError>> error;
  std::optional<std::string> message;

  bool operator==(const NumbersState&) const = default;
};

struct LoadNumbers {};
// Absent numbers keep the state's.
struct EditNumbers {
  std::optional<long long> customerNumber;
  std::optional<long long> vendorNumber;
  std::optional<long long> jobNumber;
  std::optional<long long> invoiceNumber;
  bool force = false;
};
// Sent by the container to itself after a save: the page has its fields filled first.
struct NumbersSaved {};
using NumbersEvent = std::variant<LoadNumbers, EditNumbers, NumbersSaved>;

class NumbersBloc : public Bloc<NumbersEvent, NumbersState> {
 public:
  explicit NumbersBloc(std::shared_ptr<StoreRepository> store, BlocOptions options = {});
  ~NumbersBloc() override;

 protected:
  void onEvent(const NumbersEvent& event) override;

 private:
  void load();
  void edit(const EditNumbers& e);

  std::shared_ptr<StoreRepository> store_;
  // What the page last read or wrote: a counter that moved since was taken meanwhile.
  std::optional<NextNumbers> known_;
};

}  // namespace korvanto
