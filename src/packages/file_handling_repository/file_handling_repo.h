#pragma once
// Whole sets of documents between the program and the shop's database: backups, CSV
// imports and the catalogue templates, all travelling as a kvx payload (a JSON map
// from collection key to a list of documents).
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/json.h"
#include "packages/file_handling_repository/models/csv_import_attribute.h"
#include "packages/file_handling_repository/models/template_categories.h"
#include "packages/store_repository/models/store.h"

namespace korvanto {

// The backup categories with their ticks, in the order of the backup page.
using BackupSelection = std::vector<std::pair<std::string, bool>>;
// One cell of an import file: a text, or a number when the reader gave one.
using CsvCell = Json;
using CsvDataRow = std::vector<CsvCell>;

// A collection key of the kvx payload with the backup category that switches it on and
// the collection of the shop's database it holds; "settings" holds the shop's settings
// from the store document instead (no collection).
struct KvxCollection {
  const char* category;
  const char* key;
  const char* collectionId;  // nullptr for "settings"
};
// Every key in the order backups write them.
const std::vector<KvxCollection>& kvxCollections();

// How far a long run is: the category being read, documents done of its total.
struct KvxProgress {
  std::string category;
  long long done = 0;
  long long total = 0;
  // The import function is writing: it runs to its end (all or nothing), so it can no
  // longer be cancelled; the seconds it has run so far.
  bool running = false;
  long long elapsedSeconds = 0;
};
// Called after every page; false stops the run with KvxCancelled.
using KvxProgressFn = std::function<bool(const KvxProgress&)>;
// Receives the payload's JSON text piece by piece, in order.
using KvxWriter = std::function<void(const std::string& text)>;

// A stored product that units still point at: replacing the products keeps it, since
// its units, the jobs and invoices they went into and their "pt-" labels name it.
struct ProductInUse {
  std::string id;
  std::string name;
  std::string partNumber;
  long long units = 0;       // every unit of it
  long long onJobs = 0;      // of those, used in a job
  long long onInvoices = 0;  // of those, sold on an invoice
  bool operator==(const ProductInUse&) const = default;
};
// "Display (D-1): 8 Exemplare, davon 1 in Aufträgen und 2 auf Rechnungen"
std::string productInUseLine(const ProductInUse& product);

class KvxCancelled : public std::runtime_error {
 public:
  KvxCancelled() : std::runtime_error("Abgebrochen") {}
};

class FileHandlingRepository {
 public:
  virtual ~FileHandlingRepository() = default;
  // The payload of generateKvxFile as JSON text, handed to write piece by piece; the
  // program's repository reads one page at a time, so a large shop never lies in memory
  // as a whole. This default builds it first.
  virtual void writeKvxFile(const BackupSelection& selection, const Store& store,
                            const KvxWriter& write, const KvxProgressFn& progress) {
    if (progress && !progress({})) throw KvxCancelled();
    write(generateKvxFile(selection, store).dump());
  }
  // The payload of the ticked categories; all fourteen categories must be in the
  // selection. Collections are read completely.
  virtual Json generateKvxFile(const BackupSelection& selection, const Store& store) = 0;
  // Every document of a collection of the shop's database, as the server returns it.
  virtual std::vector<Json> downloadAllDocumentsFromCollection(const std::string& collectionId) = 0;
  // How many documents the shop's collection holds now.
  virtual long long countDocuments(const std::string& collectionId) {
    return static_cast<long long>(downloadAllDocumentsFromCollection(collectionId).size());
  }
  // The shop's products that units still point at, by name.
  virtual std::vector<ProductInUse> productsInUse() = 0;
  // Imports a payload (uploaded first) or a template file through the import
  // function and waits for its end. Throws the function's error text. progress is
  // asked before the upload and before the function starts (false: KvxCancelled,
  // nothing written), then told after every poll while the function runs.
  virtual void uploadKvx(bool overwrite, const std::optional<Json>& payload = std::nullopt,
                         const std::optional<std::string>& kvxFileId = std::nullopt,
                         const KvxProgressFn& progress = {}) = 0;
  // Puts a backup's payload back (every collection in it replaced), then counts the
  // shop's statistics again from the restored records.
  virtual void restoreBackup(const Json& payload, const KvxProgressFn& progress = {}) {
    uploadKvx(true, payload, std::nullopt, progress);
  }
  // Converts the mapped rows into documents of one collection and imports them; the
  // first cell that does not convert stops it before anything is sent. A customer row
  // without a number gets the shop's next one. progress as for uploadKvx, asked once
  // more after the rows are checked.
  virtual void uploadCsvFile(const std::string& collectionKey,
                             const std::vector<CsvImportAttribute>& attributes,
                             const std::vector<std::string>& headers,
                             const std::vector<CsvDataRow>& rows, bool overwrite,
                             const KvxProgressFn& progress = {}) = 0;
  virtual std::vector<ErrorCategory> getAllErrorCategories() = 0;
  virtual std::vector<DeviceCategory> getAllDeviceCategories() = 0;
};

}  // namespace korvanto
