#pragma once
// The price finder of the job list: a device of the catalogue and one of its faults
// give the repair price stored for that fault. It writes nothing.
//
// objectNames: findPrice, findPrice.device (input, with findPrice.device.chosen while a
// device is chosen), findPrice.fault (likewise, shown only while a device is chosen),
// findPrice.priceLabel, findPrice.price, findPrice.close.
#include <memory>
#include <optional>
#include <string>

#include "components/custom_dialog.h"
#include "features/jobs/blocs/find_price_bloc/find_price_bloc.h"
#include "features/jobs/dialogs/job_dialogs.h"

class QLabel;

namespace korvanto {

class CustomTextField;
class PriceBox;
struct SuggestionEntry;
struct SuggestionResult;

class FindPriceDialog : public CustomDialog {
 public:
  FindPriceDialog(std::shared_ptr<FindPriceBloc> bloc, QWidget* parent = nullptr);
  ~FindPriceDialog() override;

  const std::shared_ptr<FindPriceBloc>& bloc() const { return bloc_; }
  void render(const FindPriceState& state);

 private:
  void pickDevice(const std::optional<SuggestionEntry>& entry);
  void pickFault(const std::optional<SuggestionEntry>& entry);

  std::shared_ptr<FindPriceBloc> bloc_;
  CustomTextField* device_ = nullptr;
  CustomTextField* fault_ = nullptr;
  QWidget* deviceChosen_ = nullptr;
  QWidget* faultChosen_ = nullptr;
  QLabel* priceLabel_ = nullptr;
  PriceBox* price_ = nullptr;
  std::optional<std::string> shownDeviceId_;
  bool rendered_ = false;
  // A device was picked: the fault field takes the focus once it is shown.
  bool focusFaultOnDevice_ = false;
};

// Opens the price finder over parent with a new FindPriceBloc on these repositories;
// the container is closed with the dialog. It closes only without a value: done(false).
void showFindPriceDialog(QWidget* parent, std::shared_ptr<DeviceRepository> devices,
                         std::shared_ptr<ErrorRepository> errors, DialogDone done);

}  // namespace korvanto
