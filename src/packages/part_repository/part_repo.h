#pragma once
// The shop's stock: products, the units received in deliveries, tax rates and the
// delivery-note files.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/date_time.h"
#include "core/utils/save_csv_file.h"
#include "packages/part_repository/models/individual_part.h"
#include "packages/part_repository/models/part.h"
#include "packages/part_repository/models/tax.h"
#include "packages/repository_frame/repository_frame.h"

namespace korvanto {

struct PartQuery {
  bool noService = false;
  long long offset = 0;
  bool onlyAvailable = false;
  std::vector<Tax> taxes{};
};

struct IndividualPartQuery {
  long long count = 25;
  long long offset = 0;
  std::string query{};
  bool used = false;
};

// A page of one product's units in one state.
struct IndividualPartsPage {
  long long total = 0;  // units in the asked state
  std::vector<IndividualPart> items;
  long long totalBothStates = 0;
  bool operator==(const IndividualPartsPage&) const = default;
};

// Where units are booked to; all empty gives them back to stock with free.
struct PartBooking {
  bool free = false;
  std::optional<bool> jobTarget{};
  std::optional<std::string> targetId{};
  std::optional<std::string> targetNumber{};
};

// Units with their products, in the order found.
struct PartMapping {
  long long missing = 0;  // codes not found, or products without a free unit
  std::vector<std::pair<IndividualPart, Part>> units;
  bool operator==(const PartMapping&) const = default;
};

// What a booking has written of one delivery line. The ids are chosen before their
// documents are created, so a booking that failed (or whose answer was lost) can be
// handed the same record again and writes only what is missing.
struct DeliveryLineBooking {
  std::string partId;              // the line's product (chosen before a new one is created)
  bool productWritten = false;     // the product exists
  std::string pendingUnitId;       // the unit being created, until it is known to exist
  std::vector<IndividualPart> units;  // the units written
  bool counted = false;            // the stock was raised by the line's count
  bool done = false;               // the stock state was written: the line is booked
  bool operator==(const DeliveryLineBooking&) const = default;
};

struct EditPartOptions {
  bool reloadStatistics = true;
  bool returnNewPart = true;
};

// Told after each unit written by a booking: units stored so far (those of an earlier
// attempt included) and the units the whole delivery books.
using DeliveryUnitProgress = std::function<void(long long written, long long total)>;

class PartRepository {
 public:
  virtual ~PartRepository() = default;
  virtual PagedResult<Part> queryParts(const std::string& searchText,
                                       const PartQuery& options = {}) = 0;
  virtual IndividualPartsPage listIndividualParts(const std::string& partId,
                                                  const IndividualPartQuery& options = {}) = 0;
  virtual PagedResult<IndividualPart> listIndividualPartsFromDeliveryNote(
      const std::string& deliveryNoteNumber, long long offset) = 0;
  virtual std::vector<Part> listAllParts() = 0;
  virtual std::vector<IndividualPart> listAllIndividualParts() = 0;
  virtual std::vector<Part> listPartsById(const std::vector<std::string>& ids) = 0;
  virtual std::string getDeliveryNoteNumberFromIndividualPartId(const std::string& id) = 0;
  virtual PagedResult<Tax> listTaxRates() = 0;
  [[nodiscard]] virtual frame::StreamSubscription part(
      const std::vector<Tax>& taxes, std::function<void(std::optional<Part>)> listener) = 0;
  virtual std::string downloadDeliveryNote(const std::string& fileId) = 0;
  virtual std::string uploadDeliveryNote(const std::string& pdf, const std::string& name) = 0;
  // The products' rows and the units' rows.
  virtual std::vector<std::vector<CsvRow>> generateCsvRows() = 0;

  // Books counts[i] units of parts[i] into stock (one for a service); a product
  // without id is created first. Returns the units of all lines, line by line.
  // With `progress` (one entry per line, empty entries for a first attempt) each write
  // is noted there as it lands; handing the same record in again after a failure books
  // only what is missing, and lines already done are left alone.
  virtual std::vector<IndividualPart> createDelivery(
      const std::vector<Part>& parts, const std::vector<long long>& counts,
      const std::string& supplier, const std::string& deliveryNoteNumber,
      const std::optional<std::string>& deliveryNoteId, const std::optional<DateTime>& orderedOn,
      const std::optional<DateTime>& deliveredOn,
      std::vector<DeliveryLineBooking>* progress = nullptr,
      const DeliveryUnitProgress& unitWritten = {}) = 0;
  // Books the units named by the codes out of (or with free back into) stock; the ids
  // of the units booked. Codes that match nothing and failed units are left out.
  virtual std::vector<std::string> useParts(const std::vector<std::string>& codes,
                                            const PartBooking& booking = {}) = 0;
  virtual std::vector<std::string> useMultipleNonSerializedParts(
      const std::string& partId, long long count, const std::string& targetId,
      const std::string& targetNumber) = 0;
  // Whether the code names a free unit of the product (false on any failure).
  virtual bool validateIndividualPartId(const std::string& partId, const std::string& code) = 0;
  // The product's unit named by the code (its id or short code), used or free; none
  // when the product has no such unit. Two products may share a short code.
  virtual std::optional<IndividualPart> findProductUnit(const std::string& partId,
                                                        const std::string& code) = 0;
  virtual PartMapping mapIndividualPartsToPartsById(const std::vector<std::string>& codes,
                                                    bool onlyAvailable = false) = 0;
  // The first free unit of each product.
  virtual PartMapping mapPartsToIndividualPartsByPart(const std::vector<Part>& parts) = 0;
  // Stores the product with its recounted stock. With base (the product as the editor
  // opened it) only what differs from it is written onto the stored product, the stock
  // keys never (they follow the units); frame::ChangedElsewhere when a field changed
  // meanwhile was changed here too (nothing written).
  virtual std::optional<Part> editPart(const Part& part, const EditPartOptions& options = {},
                                       const std::optional<Part>& base = std::nullopt) = 0;
  // Removes one unit; writes only the product's recounted count and state. Returns the
  // stored product (its rate resolved against part's).
  virtual Part deletePart(const Part& part, const IndividualPart& unit) = 0;
  virtual void reloadWarningStatistics() = 0;
  // Deletes, creates and changes tax rates. A row without id is created, one whose rate
  // differs from savedItems is written; a delete of an unstored row (empty id) or of one
  // already gone counts as done, so a half-failed save can be repeated. Each created row
  // is told to created at once (its index in taxItems, the stored row).
  virtual void updateTaxRates(
      const std::vector<Tax>& savedItems, const std::vector<Tax>& taxItems,
      const std::vector<Tax>& deletedItems,
      const std::function<void(std::size_t, const Tax&)>& created = {}) = 0;
};

}  // namespace korvanto
