#pragma once
// The adaptive footer: notices that apply always, or to chosen devices or faults. Edits
// stay in the working list until a save; saving the rules of one notice saves the whole
// list.
#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "features/general_settings/blocs/settings_status.h"
#include "packages/device_repository/device_repo.h"
#include "packages/error_repository/error_repo.h"
#include "packages/store_repository/store_repo.h"
#include "platform/bloc/bloc.h"

namespace korvanto {

using FooterStatus = SettingsStatus;
// The targets of one notice as records: devices or faults.
using FooterTargets = std::variant<std::vector<Device>, std::vector<Error>>;

struct FooterState {
  FooterStatus status = FooterStatus::initial;
  Store store;
  std::vector<StoreNotice> storeNotices;  // the working list
  std::size_t index = 0;                  // the notice whose rules dialog opens
  FooterTargets data;                     // its targets, read for the dialog
  std::optional<std::string> message;

  bool operator==(const FooterState&) const = default;
};

struct AddNotice {};
struct RemoveNotice {
  std::size_t index = 0;
};
struct ChangeMessage {
  std::size_t index = 0;
  std::string message;
};
struct LoadFooterTargets {
  std::size_t index = 0;
  bool errorBased = false;
  std::vector<std::string> ids;
};
// The rules of one notice; saved at once with the whole working list on store.
struct ChangeRules {
  bool errorBased = false;
  std::vector<std::string> groups;
  std::size_t index = 0;
  Store store;
};
// Saves the working list on the given store, else on the page's.
struct EditFooter {
  std::optional<Store> store;
};
using FooterEvent =
    std::variant<AddNotice, RemoveNotice, ChangeMessage, LoadFooterTargets, ChangeRules, EditFooter>;

// Why a notice's text does not fit the store ("Hinweis: höchstens … Zeichen"); nothing
// when it fits. The notice is kept as one JSON text: its targets and the escapes of its
// text (line breaks, quotes) take room from what the text may hold.
std::optional<QString> footerNoticeProblem(const StoreNotice& notice);

class FooterBloc : public Bloc<FooterEvent, FooterState> {
 public:
  FooterBloc(std::shared_ptr<DeviceRepository> devices, std::shared_ptr<ErrorRepository> errors,
             std::shared_ptr<StoreRepository> store, Store current, BlocOptions options = {});
  ~FooterBloc() override;

  const std::shared_ptr<DeviceRepository>& deviceRepository() const { return devices_; }
  const std::shared_ptr<ErrorRepository>& errorRepository() const { return errors_; }

 protected:
  void onEvent(const FooterEvent& event) override;

 private:
  void changed(FooterState next);
  void loadData(const LoadFooterTargets& e);
  void save(const Store& store);

  std::shared_ptr<DeviceRepository> devices_;
  std::shared_ptr<ErrorRepository> errors_;
  std::shared_ptr<StoreRepository> store_;
  // The notices as the page opened them, then as it last saved them: another window's
  // change to the notices meanwhile is refused instead of overwritten.
  Store base_;
};

}  // namespace korvanto
