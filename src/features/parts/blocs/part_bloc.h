#pragma once
// The product list of the inventory: 25 products a page with their stock state, the
// shop's tax rates (read once, handed to every query and to the pages it opens),
// realtime reloads, the CSV export of products and units, and the delivery-note view
// a scanned code asks for.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/utils/save_csv_file.h"
#include "packages/device_repository/device_repo.h"
#include "packages/part_repository/part_repo.h"
#include "packages/part_repository/models/tax.h"
#include "platform/bloc/bloc.h"

namespace korvanto {

enum class PartStatus { loading, loaded, error, csvSuccess, openDeliveryNote };

struct PartState {
  PartStatus status = PartStatus::loading;
  std::optional<std::vector<Part>> data;  // the page
  long long totalDocumentCount = 0;
  std::vector<Tax> taxes;
  long long offset = 0;
  std::optional<std::string> query;
  bool showOnlyAvailable = false;
  std::optional<std::string> individualPartId;
  std::optional<std::string> deliveryNoteNumber;
  // Products rows first, units rows second.
  std::optional<std::pair<std::vector<CsvRow>, std::vector<CsvRow>>> csvData;
  std::optional<std::string> message;
  // Counts the delivery-note requests, so the same code asked for twice opens twice.
  long long deliveryNoteRequests = 0;

  bool operator==(const PartState&) const = default;
};

struct PartSubscribe {};
struct LoadPart {
  std::optional<long long> offset;
  std::optional<std::string> query;
  std::optional<bool> onlyAvailable;
};
struct OpenDeliveryNote {
  std::optional<std::string> deliveryNoteNumber;
  std::optional<std::string> individualPartId;
};
struct ExportCsvPart {};
using PartEvent = std::variant<LoadTaxes, PartSubscribe, LoadPart, OpenDeliveryNote, ExportCsvPart>;

class PartBloc : public Bloc<PartEvent, PartState> {
 public:
  PartBloc(std::shared_ptr<DeviceRepository> devices, std::shared_ptr<PartRepository> parts,
           BlocOptions options = {});
  ~PartBloc() override;

  const std::shared_ptr<DeviceRepository>& deviceRepository() const { return devices_; }
  const std::shared_ptr<PartRepository>& partRepository() const { return parts_; }

 protected:
  void onEvent(const PartEvent& event) override;

 private:
  void loadTaxes();
  void subscribe();
  void load(const LoadPart& event);
  void exportCsv();

  std::shared_ptr<DeviceRepository> devices_;
  std::shared_ptr<PartRepository> parts_;
};

// As the inventory entry starts it: the rates (then the first page), then realtime.
std::shared_ptr<PartBloc> startPartBloc(std::shared_ptr<DeviceRepository> devices,
                                        std::shared_ptr<PartRepository> parts);

}  // namespace korvanto
