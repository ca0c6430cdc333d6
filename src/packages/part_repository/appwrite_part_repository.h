#pragma once
#include "packages/part_repository/part_repo.h"
#include "packages/statistics_repository/appwrite_statistics_repository.h"
#include "platform/backend/backend.h"

namespace korvanto {

// Products, units and tax rates in the shop's database; delivery notes in their bucket.
// Every change of stock rewrites the product's count and state and the number of
// products at the warning level.
class AppwritePartRepository : public PartRepository {
 public:
  explicit AppwritePartRepository(const std::shared_ptr<backend::BackendClient>& client)
      : AppwritePartRepository(backend::Databases(client), backend::Storage(client),
                               backend::Realtime(client)) {}
  AppwritePartRepository(backend::Databases databases, backend::Storage storage,
                         backend::Realtime realtime)
      : databases_(databases),
        storage_(std::move(storage)),
        realtime_(realtime),
        statistics_(std::move(databases), std::move(realtime)) {}

  PagedResult<Part> queryParts(const std::string& searchText,
                               const PartQuery& options = {}) override;
  IndividualPartsPage listIndividualParts(const std::string& partId,
                                          const IndividualPartQuery& options = {}) override;
  PagedResult<IndividualPart> listIndividualPartsFromDeliveryNote(
      const std::string& deliveryNoteNumber, long long offset) override;
  std::vector<Part> listAllParts() override;
  std::vector<IndividualPart> listAllIndividualParts() override;
  std::vector<Part> listPartsById(const std::vector<std::string>& ids) override;
  std::string getDeliveryNoteNumberFromIndividualPartId(const std::string& id) override;
  PagedResult<Tax> listTaxRates() override;
  frame::StreamSubscription part(const std::vector<Tax>& taxes,
                                 std::function<void(std::optional<Part>)> listener) override;
  std::string downloadDeliveryNote(const std::string& fileId) override;
  std::string uploadDeliveryNote(const std::string& pdf, const std::string& name) override;
  std::vector<std::vector<CsvRow>> generateCsvRows() override;

  std::vector<IndividualPart> createDelivery(const std::vector<Part>& parts,
                                             const std::vector<long long>& counts,
                                             const std::string& supplier,
                                             const std::string& deliveryNoteNumber,
                                             const std::optional<std::string>& deliveryNoteId,
                                             const std::optional<DateTime>& orderedOn,
                                             const std::optional<DateTime>& deliveredOn,
                                             std::vector<DeliveryLineBooking>* progress = nullptr,
                                             const DeliveryUnitProgress& unitWritten = {}) override;
  std::vector<std::string> useParts(const std::vector<std::string>& codes,
                                    const PartBooking& booking = {}) override;
  std::vector<std::string> useMultipleNonSerializedParts(const std::string& partId, long long count,
                                                         const std::string& targetId,
                                                         const std::string& targetNumber) override;
  bool validateIndividualPartId(const std::string& partId, const std::string& code) override;
  std::optional<IndividualPart> findProductUnit(const std::string& partId,
                                                const std::string& code) override;
  PartMapping mapIndividualPartsToPartsById(const std::vector<std::string>& codes,
                                            bool onlyAvailable = false) override;
  PartMapping mapPartsToIndividualPartsByPart(const std::vector<Part>& parts) override;
  std::optional<Part> editPart(const Part& part, const EditPartOptions& options = {},
                               const std::optional<Part>& base = std::nullopt) override;
  Part deletePart(const Part& part, const IndividualPart& unit) override;
  void reloadWarningStatistics() override;
  void updateTaxRates(const std::vector<Tax>& savedItems, const std::vector<Tax>& taxItems,
                      const std::vector<Tax>& deletedItems,
                      const std::function<void(std::size_t, const Tax&)>& created = {}) override;

 private:
  // Every product in number order, its rate looked up in taxes.
  std::vector<Part> allParts(const std::vector<Tax>& taxes);
  long long freeUnits(const std::string& partId);
  // Writes only the recounted stock keys, so that a product read without its tax
  // rate (or changed meanwhile elsewhere) is not written back over.
  void refreshStock(const Part& part);
  IndividualPart findUnit(const std::string& code);
  // Creates the document under the id chosen beforehand; one that already exists (an
  // earlier attempt wrote it, its answer was lost) is read instead.
  Json createOnce(const char* collection, const std::string& id, const Json& data);
  void bookLine(const Part& part, long long count, const IndividualPartEntity& unitTemplate,
                DeliveryLineBooking& line, const std::function<void()>& unitWritten);

  backend::Databases databases_;
  backend::Storage storage_;
  backend::Realtime realtime_;
  AppwriteStatisticsRepository statistics_;
};

}  // namespace korvanto
