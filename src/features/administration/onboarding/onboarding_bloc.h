#pragma once
// The first-run wizard of a new shop: a short introduction, the shop's data and colours,
// the device and fault templates to take over, their import one at a time, and the final
// write that clears the shop's first-time flag.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "packages/file_handling_repository/file_handling_repo.h"
#include "packages/store_repository/models/store.h"
#include "packages/store_repository/store_repo.h"
#include "platform/bloc/bloc.h"

namespace korvanto {

// The steps in their order; going back moves to the one before.
enum class OnboardingStatus {
  welcome,
  generalLayout,
  store,
  moreSettings,
  selectDevicesToLoad,
  selectErrorsToLoad,
  uploading,
  finished,
  close,
};

// The texts of the shop data step; they live in the state, so going back and forth keeps
// what was typed.
struct OnboardingShopData {
  std::string storeName, street, plz, city, telephoneNumber, email, url;
  std::string taxNumber;  // printed on invoices without letter paper
  bool operator==(const OnboardingShopData&) const = default;
};

struct OnboardingState {
  OnboardingStatus status = OnboardingStatus::welcome;
  std::uint32_t primaryColor = 0;
  std::uint32_t secondaryColor = 0;
  std::optional<std::vector<DeviceCategory>> deviceCategories;  // none: not fetched
  std::vector<DeviceCategory> selectedDeviceCategories;
  std::vector<DeviceCategory> successfulDeviceCategories;
  std::optional<std::vector<ErrorCategory>> errorCategories;
  std::vector<ErrorCategory> selectedErrorCategories;
  std::vector<ErrorCategory> successfulErrorCategories;
  bool loading = false;
  std::string loadingMessage;
  // A failure shown once, in the state that reports it; the next state clears it.
  bool error = false;
  std::optional<std::string> message;
  // Why the import stopped at a template; the uploading step shows it with retry and skip.
  std::optional<std::string> uploadFailure;
  // How far the import is: templates done of those to import this run.
  int uploadDone = 0;
  int uploadTotal = 0;
  OnboardingShopData shop;

  bool operator==(const OnboardingState&) const = default;
  // The first state of a wizard for this shop.
  static OnboardingState initial(const Store& store);
};

struct MoveToScreen {
  OnboardingStatus target = OnboardingStatus::welcome;
  bool operator==(const MoveToScreen&) const = default;
};
struct ChangeColor {
  std::optional<std::uint32_t> primaryColor;
  std::optional<std::uint32_t> secondaryColor;
  bool operator==(const ChangeColor&) const = default;
};
struct SelectDeviceCategory {
  DeviceCategory category;
  bool operator==(const SelectDeviceCategory&) const = default;
};
struct SelectErrorCategory {
  ErrorCategory category;
  bool operator==(const SelectErrorCategory&) const = default;
};
struct UploadSelectedDatabases {
  bool operator==(const UploadSelectedDatabases&) const = default;
};
struct FinishedOnboarding {
  bool operator==(const FinishedOnboarding&) const = default;
};
// The shop data step's texts as typed.
struct ChangeOnboardingShopData {
  OnboardingShopData shop;
  bool operator==(const ChangeOnboardingShopData&) const = default;
};
using OnboardingEvent =
    std::variant<MoveToScreen, ChangeColor, SelectDeviceCategory, SelectErrorCategory,
                 UploadSelectedDatabases, FinishedOnboarding, ChangeOnboardingShopData>;

class OnboardingBloc : public Bloc<OnboardingEvent, OnboardingState> {
 public:
  OnboardingBloc(std::shared_ptr<FileHandlingRepository> files,
                 std::shared_ptr<StoreRepository> stores, Store store, BlocOptions options = {});
  ~OnboardingBloc() override;

  const Store& store() const { return store_; }

 protected:
  void onEvent(const OnboardingEvent& event) override;

 private:
  void move(OnboardingStatus target);
  void upload();
  void finish();
  // The current state with last failure cleared: every new state shows a failure once.
  OnboardingState next() const;

  std::shared_ptr<FileHandlingRepository> files_;
  std::shared_ptr<StoreRepository> stores_;
  Store store_;
};

}  // namespace korvanto
