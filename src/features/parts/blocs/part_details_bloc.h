#pragma once
// The units of one product (product mode: available or used ones, searchable) or of one
// delivery note (delivery-note mode: whatever their product), 25 a page, with labels,
// deletes and, in product mode, the product's edit.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "packages/device_repository/device_repo.h"
#include "packages/part_repository/part_repo.h"
#include "packages/repository_frame/record_merge.h"
#include "platform/bloc/bloc.h"

namespace korvanto {

enum class PartDetailsStatus { initial, loading, loadingIndividualParts, loaded, saved, error };

struct PartDetailsState {
  PartDetailsStatus status = PartDetailsStatus::initial;
  std::optional<std::vector<Tax>> taxes;
  std::optional<Part> part;  // product mode: the product shown
  long long totalCount = 0;  // product mode: matching units in both states
  long long documentCount = 0;  // matching units of the list shown
  std::vector<Part> parts;      // delivery-note mode: the products of the page's units
  std::optional<std::vector<IndividualPart>> individualParts;
  std::optional<std::vector<Device>> devices;  // as far as read
  bool archive = false;                        // product mode: the used units
  bool delivery = false;
  long long offset = 0;
  std::optional<std::string> query;
  std::optional<std::string> deliveryNoteNumber;
  std::optional<std::string> individualPartId;
  std::optional<std::string> message;
  bool messageOverride = false;
  // The file the last label print or delivery-note download wrote; cleared while the
  // next one is made.
  std::optional<std::string> savedDocument;
  // An edit refused because fields it changed were changed at another place meanwhile;
  // the page asks which version to keep (ResolvePartConflict).
  std::optional<frame::SaveConflict<Part>> conflict;

  bool operator==(const PartDetailsState&) const = default;
};

struct InitializedDeliveryNote {};
struct SwitchArchive {};
struct LoadIndividualParts {
  std::optional<long long> offset;
  std::optional<std::string> query;
  std::uint64_t ticket = 0;  // set by PartDetailsBloc::loadUnits: a newer load supersedes
};
struct LoadDevices {
  std::vector<std::string> ids;
};
struct DownloadDeliveryNote {};
struct GeneratePartLabelPdf {
  std::vector<IndividualPart> units;
};
struct EditPart {
  Part part;
};
struct DeleteIndividualPart {
  IndividualPart unit;
};
// The user's answer to a conflict: keep the other version of the conflicting fields or
// store their own; their other changes are stored either way.
struct ResolvePartConflict {
  bool keepMine = false;
};
using PartDetailsEvent =
    std::variant<InitializedDeliveryNote, SwitchArchive, LoadIndividualParts, LoadDevices,
                 DownloadDeliveryNote, GeneratePartLabelPdf, EditPart, DeleteIndividualPart,
                 ResolvePartConflict>;

struct PartDetailsArgs {
  std::optional<std::vector<Tax>> taxes;
  bool delivery = false;
  std::optional<std::string> deliveryNoteNumber;
  std::optional<std::string> individualPartId;
  std::optional<Part> part;
};

class PartDetailsBloc : public Bloc<PartDetailsEvent, PartDetailsState> {
 public:
  PartDetailsBloc(std::shared_ptr<DeviceRepository> devices, std::shared_ptr<PartRepository> parts,
                  PartDetailsArgs args, BlocOptions options = {});
  ~PartDetailsBloc() override;

  const std::shared_ptr<DeviceRepository>& deviceRepository() const { return devices_; }
  const std::shared_ptr<PartRepository>& partRepository() const { return parts_; }

  // Sends LoadIndividualParts; a load still waiting when a newer one is asked for is
  // dropped (each keystroke of the search asks for one).
  void loadUnits(std::optional<long long> offset = std::nullopt,
                 std::optional<std::string> query = std::nullopt);

 protected:
  void onEvent(const PartDetailsEvent& event) override;

 private:
  void initialize();
  void load(const LoadIndividualParts& event);
  void loadDevices(const std::vector<std::string>& ids);
  // Opens the written file and names it on the next state.
  void saved(const std::string& file);
  void download();
  void labels(const std::vector<IndividualPart>& units);
  // base: the product the edit was made on (the one shown, unless a conflict gave another).
  void edit(const Part& part, const std::optional<Part>& base = std::nullopt);
  void resolve(bool keepMine);
  void remove(const IndividualPart& unit);
  void fail(const char* log, const std::string& prefix, const std::exception& e,
            bool override = true);
  std::optional<Part> productOf(const PartDetailsState& s, const IndividualPart& unit) const;

  std::shared_ptr<DeviceRepository> devices_;
  std::shared_ptr<PartRepository> parts_;
  std::atomic<std::uint64_t> newestLoad_{0};
  // The search last asked for: a dropped load's text still counts.
  std::mutex queryMutex_;
  std::optional<std::string> requestedQuery_;
};

}  // namespace korvanto
