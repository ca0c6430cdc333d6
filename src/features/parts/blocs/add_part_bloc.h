#pragma once
// The intake of a supplier delivery (delivery mode) or of new products (product mode):
// lines of a product, a count and its devices, booked at once into stock, then labelled.
// A booking is written exactly once: booked lines are marked and left alone by a
// second save; one that failed part-way goes on where it stopped.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/date_time.h"
#include "core/json.h"
#include "packages/device_repository/device_repo.h"
#include "packages/part_repository/part_repo.h"
#include "platform/bloc/bloc.h"

namespace korvanto {

enum class AddPartStatus { initial, loading, loaded, saved, error };

inline constexpr long long kMaxDeliveryNoteBytes = 1048576;
// Bookings of at least this many units show how many are stored.
inline constexpr long long kProgressFromUnits = 50;

struct AddPartState {
  AddPartStatus status = AddPartStatus::initial;
  std::vector<Tax> taxes;
  std::optional<std::vector<IndividualPart>> individualParts;  // of the last booking
  bool delivery = false;
  std::optional<DateTime> orderedOn;    // none: today
  std::optional<DateTime> deliveredOn;  // none: today
  std::optional<std::vector<Part>> parts;
  std::optional<std::vector<long long>> partsCount;
  std::optional<std::vector<std::vector<Device>>> devices;
  std::optional<std::string> deliveryNoteFile;   // path of the chosen PDF
  std::optional<std::string> deliveryNoteBytes;  // its content
  std::optional<std::string> message;
  bool messageOverride = false;
  // The label file the last print wrote; cleared while the next one is made.
  std::optional<std::string> savedDocument;
  // Parallel to the lines: what was written of each (done: booked).
  std::vector<DeliveryLineBooking> bookings;
  std::optional<std::string> uploadedNoteId;  // the chosen PDF, once uploaded
  // While a large booking runs: units stored so far of the units it books.
  long long unitsWritten = 0;
  long long unitsTotal = 0;
  // The devices of a product chosen in the product form, as read (unreadable left out).
  std::optional<std::pair<std::string, std::vector<Device>>> productDevices;

  // Line i is booked and is left out of the next save.
  bool booked(std::size_t line) const { return line < bookings.size() && bookings[line].done; }
  std::size_t lineCount() const { return parts ? parts->size() : 0; }
  // Some line is not booked yet: a save has something to write.
  bool bookable() const {
    for (std::size_t i = 0; i < lineCount(); ++i)
      if (!booked(i)) return true;
    return false;
  }

  bool operator==(const AddPartState&) const = default;
};

struct PartChanged {
  Part part;
  long long count = 1;
  std::vector<Device> devices;
  std::optional<int> index;  // none: a new line
};
struct RemovePartFromDelivery {
  int index = 0;
};
struct ChangeDeliveryDates {
  std::optional<DateTime> orderedOn;
  std::optional<DateTime> deliveredOn;
};
struct ChangedDeliveryNotePdf {
  std::optional<std::string> path;  // none: the picker was cancelled
};
struct AddDelivery {
  std::string supplier;
  std::string deliveryNoteNumber;
};
// What a booking of e writes from state, unchecked: the lines not yet booked with their
// counts and devices, supplier, note number and PDF, and the dates.
Json deliveryDraft(const AddPartState& state, const AddDelivery& e);

struct GenerateNewPartLabelPdf {
  std::vector<IndividualPart> units;
};
// The product form chose a stored product: its devices are read.
struct ReadProductDevices {
  Part part;
};
using AddPartEvent =
    std::variant<PartChanged, RemovePartFromDelivery, ChangeDeliveryDates, ChangedDeliveryNotePdf,
                 AddDelivery, GenerateNewPartLabelPdf, ReadProductDevices>;

class AddPartBloc : public Bloc<AddPartEvent, AddPartState> {
 public:
  AddPartBloc(bool delivery, std::shared_ptr<DeviceRepository> devices,
              std::shared_ptr<PartRepository> parts, std::vector<Tax> taxes,
              BlocOptions options = {});
  ~AddPartBloc() override;

  const std::shared_ptr<DeviceRepository>& deviceRepository() const { return devices_; }
  const std::shared_ptr<PartRepository>& partRepository() const { return parts_; }

 protected:
  void onEvent(const AddPartEvent& event) override;

 private:
  void changeLine(const PartChanged& e);
  void removeLine(int index);
  void choosePdf(const std::optional<std::string>& path);
  void book(const AddDelivery& e);
  void labels(const std::vector<IndividualPart>& units);
  void fail(std::string message, bool override);

  std::shared_ptr<DeviceRepository> devices_;
  std::shared_ptr<PartRepository> parts_;
};

}  // namespace korvanto
