#pragma once
#include <chrono>
#include <functional>
#include <memory>

#include "packages/error_repository/models/error.h"
#include "packages/file_handling_repository/file_handling_repo.h"
#include "packages/part_repository/models/tax.h"
#include "platform/backend/backend.h"

namespace korvanto {

// Backups, CSV imports and catalogue templates over the import function. The wait
// between two polls of an import is replaceable, so tests need not sleep.
class AppwriteFileHandlingRepository : public FileHandlingRepository {
 public:
  using Wait = std::function<void(std::chrono::milliseconds)>;
  // An import is asked after 50 ms, then after twice the wait before, up to 5 s: a
  // template of a few hundred records is in after a fraction of a second.
  static constexpr std::chrono::milliseconds kPollInterval = std::chrono::seconds(5);
  static constexpr std::chrono::milliseconds kFirstPoll = std::chrono::milliseconds(50);

  explicit AppwriteFileHandlingRepository(const std::shared_ptr<backend::BackendClient>& client,
                                          Wait wait = {})
      : databases_(client),
        storage_(client),
        functions_(client),
        client_(client),
        wait_(std::move(wait)) {}

  Json generateKvxFile(const BackupSelection& selection, const Store& store) override;
  void writeKvxFile(const BackupSelection& selection, const Store& store, const KvxWriter& write,
                    const KvxProgressFn& progress) override;
  // Documents per page of a streamed backup.
  static constexpr long long kBackupPage = 500;
  std::vector<Json> downloadAllDocumentsFromCollection(const std::string& collectionId) override;
  long long countDocuments(const std::string& collectionId) override;
  std::vector<ProductInUse> productsInUse() override;
  void uploadKvx(bool overwrite, const std::optional<Json>& payload = std::nullopt,
                 const std::optional<std::string>& kvxFileId = std::nullopt,
                 const KvxProgressFn& progress = {}) override;
  void restoreBackup(const Json& payload, const KvxProgressFn& progress = {}) override;
  void uploadCsvFile(const std::string& collectionKey,
                     const std::vector<CsvImportAttribute>& attributes,
                     const std::vector<std::string>& headers, const std::vector<CsvDataRow>& rows,
                     bool overwrite, const KvxProgressFn& progress = {}) override;
  std::vector<ErrorCategory> getAllErrorCategories() override;
  std::vector<DeviceCategory> getAllDeviceCategories() override;

 private:
  Json storedSettings(const Store& store);
  // Numbers taken from one counter in one step: the last and how many.
  struct DrawnNumbers {
    std::string counter;
    long long last = 0;
    long long count = 0;
  };
  std::vector<DrawnNumbers> numberCustomers(Json& documents);

  backend::Databases databases_;
  backend::Storage storage_;
  backend::Functions functions_;
  std::shared_ptr<backend::BackendClient> client_;  // for the fault and statistics reads
  Wait wait_;
};

// The products of the database that units point at (the program's question before
// replacing products and the import function that keeps them read the same).
std::vector<ProductInUse> productsInUse(backend::Databases& databases,
                                        const std::string& databaseId);

// The documents of one CSV import, one per data row, built by the attributes' types.
// faults is needed for an errorPrice attribute only, taxes (the shop's rates) for a
// taxRate attribute only. Throws std::runtime_error with
// the German message of the first cell that does not convert. checked (optional) hears
// every few hundred rows how many are done; false from it stops with KvxCancelled.
std::vector<Json> csvDocuments(const std::vector<CsvImportAttribute>& attributes,
                               const std::vector<std::string>& headers,
                               const std::vector<CsvDataRow>& rows,
                               const std::vector<Error>& faults,
                               const std::vector<Tax>& taxes = {},
                               const std::function<bool(long long done)>& checked = {});

}  // namespace korvanto
