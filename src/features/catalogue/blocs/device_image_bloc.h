#pragma once
// The manufacturers' logo links: all manufacturers at once, the changed links saved
// together. The page keeps one link field per manufacturer id, so a field stays with
// its manufacturer whatever reloads do to the list.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "packages/device_repository/device_repo.h"
#include "platform/bloc/bloc.h"

namespace korvanto {

enum class DeviceImageStatus { loading, loaded, saved, error };

struct DeviceImageState {
  std::vector<Manufacturer> manufacturers;  // as loaded, by name
  DeviceImageStatus status = DeviceImageStatus::loaded;
  std::optional<std::string> message;
  bool operator==(const DeviceImageState&) const = default;
};

struct LoadManufacturers {};
// The links the page shows, by manufacturer id; only those that differ from the loaded
// ones are written.
struct EditManufacturers {
  std::map<std::string, std::string> links;
};
using DeviceImageEvent = std::variant<LoadManufacturers, EditManufacturers>;

class DeviceImageBloc : public Bloc<DeviceImageEvent, DeviceImageState> {
 public:
  explicit DeviceImageBloc(std::shared_ptr<DeviceRepository> repository, BlocOptions options = {});
  ~DeviceImageBloc() override;

 protected:
  void onEvent(const DeviceImageEvent& event) override;

 private:
  void load();
  void save(const EditManufacturers& event);
  std::shared_ptr<DeviceRepository> repository_;
};

}  // namespace korvanto
