#pragma once
// The maintenance-contract editor page, the route that opens it and the contract's two
// action buttons ("Kunde benachrichtigen", "Wartung durchführen").
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/resources/common/record_field.h"
#include "features/resources/common/resource_editor_page.h"
#include "features/resources/maintenances/blocs/add_maintenance_bloc.h"
#include "features/resources/resources_context.h"

class QCheckBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace korvanto {

class CustomTextField;
class ContainerIconButton;
class Pager;

class AddMaintenanceScreen : public ResourceEditorPage {
 public:
  AddMaintenanceScreen(std::shared_ptr<AddMaintenanceBloc> bloc, ResourcesContext context,
                       PageHost& pages, QWidget* parent = nullptr);
  ~AddMaintenanceScreen() override;

  void render(const AddMaintenanceState& state);
  const std::shared_ptr<AddMaintenanceBloc>& bloc() const { return bloc_; }
  int actionColumns() const { return actionColumns_; }
  Pager* pager() const { return pager_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void react(const AddMaintenanceState& previous, const AddMaintenanceState& next);
  void writeTexts(const AddMaintenanceState& state, bool all);
  void rebuildActions(const AddMaintenanceState& state);
  void rebuildHistorie(const AddMaintenanceState& state);
  void pickDate(bool last);
  void save();
  void editCustomer();

  std::shared_ptr<AddMaintenanceBloc> bloc_;
  ResourcesContext context_;
  std::unique_ptr<RecordField<Customer>> customer_;
  QLabel* notice_;
  ContainerIconButton* editCustomer_;
  std::unique_ptr<RecordField<Device>> device_;
  CustomTextField* imei_;
  QLabel* lastDate_;
  QLabel* nextDate_;
  CustomTextField* cycle_;
  QCheckBox* notify_;
  QWidget* actionsBox_;
  QGridLayout* actions_;
  QWidget* historieBox_;
  QPushButton* historieToggle_;
  Pager* pager_;
  QVBoxLayout* historieRows_;
  QToolButton* label_;
  std::optional<AddMaintenanceState> shown_;
  int actionColumns_ = 1;
  int actionCount_ = 0;
};

// The number of columns of the action buttons for a window width.
int maintenanceActionColumns(int width, int buttons);

struct MaintenanceRoute {
  std::optional<Customer> customer;  // prefill of a new contract (from a job)
  std::optional<Device> device;
  std::optional<std::string> imei;
  std::optional<Maintenance> maintenance;
  std::optional<std::string> maintenanceId;  // a scanned "wt-" code
};

// Pushes the editor with its own container on the context's repositories; `closed`
// runs once it is gone.
AddMaintenanceScreen* routeToMaintenance(QWidget* from, const ResourcesContext& context,
                                         MaintenanceRoute route, ClosedFn closed);

}  // namespace korvanto
