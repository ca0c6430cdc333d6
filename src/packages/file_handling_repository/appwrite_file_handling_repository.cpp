/*
 * Moves a shop's data out and in: it writes backups, restores them, checks CSV rows and imports
 * them as documents, and reads the categories of the catalogue templates. Restores and CSV imports
 * both end in uploadKvx, which stores the payload as a transfer file, runs the import function on
 * it and then asks that function for errors. The table in kvxCollections drives both ways of
 * writing a backup. A progress callback can stop the work by returning false until the import
 * function starts; from then on its answer is ignored. Statistics are recalculated after a restore
 * or CSV import.
 */
#include "packages/file_handling_repository/appwrite_file_handling_repository.h"

#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <thread>
#include <tuple>

#include "core/date_time.h"
#include "core/logger.h"
#include "core/number_text.h"
#include "core/record_json.h"
#include "core/store_context.h"
#include "packages/customer_repository/models/customer.h"
#include "packages/device_repository/models/error_price.h"
#include "packages/error_repository/appwrite_error_repository.h"
#include "packages/part_repository/appwrite_part_repository.h"
#include "packages/repository_frame/drawn_numbers.h"
#include "packages/repository_frame/repository_frame.h"
#include "packages/statistics_repository/appwrite_statistics_repository.h"

namespace korvanto {

namespace {
// The import function's error when it left the shop as it was.
class KvxShopUntouched : public FunctionError {
 public:
  using FunctionError::FunctionError;
};
}  // namespace

// The rows give the order of the keys in a file from writeKvxFile. Several rows may share a
// category, so ticking "Rechnungen" brings four keys: invoices, invoiceOpen, invoicePayments and
// storno. A null collection id marks the settings, which come from the shop document instead of a
// collection.
const std::vector<KvxCollection>& kvxCollections() {
  static const std::vector<KvxCollection> keys = {
      {"Einstellungen", "settings", nullptr},
      {"Kunden", "customers", ids::customers},
      {"Aufträge", "jobs", ids::jobs},
      {"Kostenvoranschläge", "kvas", ids::costEstimates},
      {"Rechnungen", "invoices", ids::invoices},
      {"Rechnungen", "invoiceOpen", ids::invoiceStates},
      {"Rechnungen", "invoicePayments", ids::invoicePayments},
      {"Rechnungen", "storno", ids::invoiceCancellations},
      {"Warenwirtschaft", "partInfos", ids::parts},
      {"Warenwirtschaft", "individualParts", ids::individualParts},
      {"Wartungen", "maintenances", ids::maintenances},
      {"Geräte", "devices", ids::devices},
      {"Status", "status", ids::statuses},
      {"Lagerfächer", "storagePlaces", ids::storagePlaces},
      {"Auftragsabwicklungen", "processes", ids::processes},
      {"Zustände", "conditions", ids::conditions},
      {"Fehler", "errors", ids::faults},
      {"Leihgeräte", "loaners", ids::loaners},
  };
  return keys;
}

// ---- backups ----

namespace {

// A category missing from the selection is an error and not simply unticked; otherwise a backup
// could lack data without anyone noticing.
bool kvxTicked(const BackupSelection& selection, const std::string& category) {
  for (const auto& [name, on] : selection)
    if (name == category) return on;
  throw std::runtime_error("Die Auswahl enthält die Kategorie „" + category + "“ nicht");
}

}  // namespace

// The settings as the shop document stores them, so that a restore gives back each
// value in its stored form (a checklist line as an older version wrote it); the
// program's form only for a key the document lacks, and the mail server always without
// its password.
Json AppwriteFileHandlingRepository::storedSettings(const Store& store) {
  Json settings = store.toEntity().toJson(/*obfuscate=*/true);
  const Json stored =
      databases_.getDocument(ids::globalDatabase, ids::stores, StoreContext::storeId());
  // The program's form decides which keys go out, the shop document only supplies their values; a
  // stored field the program's form lacks is left out. customSMTP is passed over because the
  // stored value would replace the one made without the password.
  for (auto it = settings.begin(); it != settings.end(); ++it) {
    if (it.key() == "customSMTP") continue;
    if (const auto value = stored.find(it.key()); value != stored.end()) it.value() = *value;
  }
  return settings;
}

void AppwriteFileHandlingRepository::writeKvxFile(const BackupSelection& selection,
                                                  const Store& store, const KvxWriter& write,
                                                  const KvxProgressFn& progress) {
  // Called only for its exception. Failing here means that not even the opening brace has been
  // handed to write.
  for (const auto& k : kvxCollections()) kvxTicked(selection, k.category);  // before any read
  // Taken once, so that every page of every collection comes from the same database.
  const std::string database = StoreContext::databaseId();
  bool firstKey = true;
  write("{");
  for (const auto& k : kvxCollections()) {
    if (!kvxTicked(selection, k.category)) continue;
    write(std::string(firstKey ? "" : ",") + Json(k.key).dump() + ":[");
    firstKey = false;
    if (!k.collectionId) {
      write(storedSettings(store).dump());
      write("]");
      continue;
    }
    // Page by page, each going on after the last document read: only one page is held
    // at a time, and documents written or deleted meanwhile shift no page, so none is
    // skipped or written twice (reading by offset would do both).
    long long done = 0, total = -1;
    std::string last;
    for (;;) {
      std::vector<std::string> queries{backend::Query::limit(kBackupPage)};
      if (!last.empty()) queries.push_back(backend::Query::cursorAfter(last));
      const auto page = databases_.listDocuments(database, k.collectionId, queries);
      if (total < 0) total = page.total;
      // done counts the documents and also places the commas: only the first document of a
      // collection, at done 0, goes out without one.
      for (const Json& d : page.documents) write(std::string(done++ ? "," : "") + d.dump());
      if (!page.documents.empty()) last = page.documents.back().value("$id", std::string());
      // A collection that grew while it was read counts what was written.
      if (progress && !progress({k.category, done, std::max(total, done)})) throw KvxCancelled();
      // A page that is not full is the last. With pages of 100 and 250 documents the reads give
      // 100, 100 and 50; with exactly 200 a third, empty read ends the loop. Without an id to go
      // on from, the next read would start at the first page again, so an empty last ends it too.
      if (static_cast<long long>(page.documents.size()) < kBackupPage || last.empty()) break;
    }
    write("]");
  }
  write("}");
}

// Builds the same content as writeKvxFile, but as one value in memory and without progress
// reports, so every ticked collection is held whole at the same time.
Json AppwriteFileHandlingRepository::generateKvxFile(const BackupSelection& selection,
                                                     const Store& store) {
  auto ticked = [&](const std::string& category) { return kvxTicked(selection, category); };
  for (const auto& k : kvxCollections()) ticked(k.category);  // before anything is read

  Json payload = Json::object();
  for (const auto& k : kvxCollections()) {
    if (!ticked(k.category)) continue;
    if (!k.collectionId) {
      // the settings alone, the mail server without its password
      payload[k.key] = Json::array({storedSettings(store)});
      continue;
    }
    Json documents = Json::array();
    for (auto& d : downloadAllDocumentsFromCollection(k.collectionId))
      documents.push_back(std::move(d));
    payload[k.key] = std::move(documents);
  }
  return payload;
}

std::vector<Json> AppwriteFileHandlingRepository::downloadAllDocumentsFromCollection(
    const std::string& collectionId) {
  return frame::listAllDocuments(databases_, StoreContext::databaseId(), collectionId, {},
                                 frame::StopRule::untilShortPage);
}

long long AppwriteFileHandlingRepository::countDocuments(const std::string& collectionId) {
  // One document at most is fetched; the number comes from the total the server reports with it.
  return databases_
      .listDocuments(StoreContext::databaseId(), collectionId, {backend::Query::limit(1)})
      .total;
}

std::vector<ProductInUse> AppwriteFileHandlingRepository::productsInUse() {
  return korvanto::productsInUse(databases_, StoreContext::databaseId());
}

// For example "Display (D-1): 5 Exemplare, davon 2 in Aufträgen und 1 auf Rechnungen". The part
// from "davon" on is left out when both counts are 0, and a single count stands there without
// "und".
std::string productInUseLine(const ProductInUse& p) {
  std::string line = p.name.empty() ? std::string("Produkt ohne Namen") : p.name;
  if (!p.partNumber.empty()) line += " (" + p.partNumber + ")";
  line += ": " + std::to_string(p.units) + (p.units == 1 ? " Exemplar" : " Exemplare");
  std::vector<std::string> used;
  if (p.onJobs) used.push_back(std::to_string(p.onJobs) + " in Aufträgen");
  if (p.onInvoices) used.push_back(std::to_string(p.onInvoices) + " auf Rechnungen");
  if (!used.empty()) line += ", davon " + used.front();
  if (used.size() > 1) line += " und " + used.back();
  return line;
}

// Works in two passes: the units are counted per product id first, then the products are read to
// give the counts their names. A product without units therefore does not appear.
std::vector<ProductInUse> productsInUse(backend::Databases& databases,
                                        const std::string& databaseId) {
  const auto text = [](const Json& d, const char* key) {
    const auto it = d.find(key);
    return it != d.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  std::map<std::string, ProductInUse> byProduct;
  for (const Json& unit : frame::listAllDocuments(databases, databaseId, ids::individualParts, {},
                                                  frame::StopRule::untilTotal)) {
    const std::string product = text(unit, "partInfoId");
    if (product.empty()) continue;
    ProductInUse& p = byProduct[product];
    ++p.units;
    // The unit already counts in units. It counts as in use only when "used" is true and it also
    // names a target.
    if (unit.value("used", Json(false)) != Json(true) || text(unit, "targetId").empty()) continue;
    const auto jobTarget = unit.find("jobTarget");
    // Only an explicit false means an invoice; a unit whose jobTarget is missing or null counts as
    // used on a job.
    if (jobTarget != unit.end() && *jobTarget == Json(false))
      ++p.onInvoices;
    else
      ++p.onJobs;
  }
  std::vector<ProductInUse> out;
  // Without units there is nothing to name, and the product collection need not be read.
  if (byProduct.empty()) return out;
  // Units of a product that is gone keep nothing.
  for (const Json& product : frame::listAllDocuments(databases, databaseId, ids::parts, {},
                                                     frame::StopRule::untilTotal)) {
    auto found = byProduct.find(text(product, "$id"));
    if (found == byProduct.end()) continue;
    ProductInUse p = found->second;
    p.id = found->first;
    p.name = text(product, "name");
    p.partNumber = text(product, "partNumber");
    out.push_back(std::move(p));
  }
  // The id comes last in the comparison, so products with the same name and part number still have
  // a fixed order.
  std::sort(out.begin(), out.end(), [](const ProductInUse& a, const ProductInUse& b) {
    return std::tie(a.name, a.partNumber, a.id) < std::tie(b.name, b.partNumber, b.id);
  });
  return out;
}

// ---- the import function ----

void AppwriteFileHandlingRepository::uploadKvx(bool overwrite, const std::optional<Json>& payload,
                                               const std::optional<std::string>& kvxFileId,
                                               const KvxProgressFn& progress) {
  // Exactly one source is allowed: a payload to upload first, or the id of a file that is already
  // stored.
  if (payload && kvxFileId)
    throw std::runtime_error("Es können nicht Daten und eine Vorlage zugleich importiert werden");
  if (!payload && !kvxFileId)
    throw std::runtime_error("Es wurden keine Daten zum Importieren angegeben");
  // Read once, so the file name and the request body speak of the same shop and database even if
  // the context changes during the upload.
  const auto context = StoreContext::get();
  if (progress && !progress({.category = "upload"})) throw KvxCancelled();
  std::string kvxId;
  if (payload) {
    const std::string name =
        "upload_" + context.storeId + "_" + DateTime::now().toIso8601String() + ".kvx";
    kvxId = storage_.createFile(ids::transferFiles, "unique()", name, payload->dump())
                .at("$id")
                .get<std::string>();
  } else {
    kvxId = *kvxFileId;
  }
  // The last point of return: the uploaded file goes again, the shop is untouched.
  if (progress && !progress({.category = "upload", .done = 1, .total = 1})) {
    // Only a file uploaded by this call is removed; one named by kvxFileId was there before. A
    // failed removal is just logged, so the caller still receives KvxCancelled.
    if (payload) {
      try {
        storage_.deleteFile(ids::transferFiles, kvxId);
      } catch (const std::exception& e) {
        logger().e("Importdatei nach Abbruch nicht gelöscht ", e);
      }
    }
    throw KvxCancelled();
  }
  Json body = Json::object();
  body["targetDatabase"] = context.databaseId;
  body["storeID"] = context.storeId;
  body["kvxID"] = kvxId;
  body["useTemplate"] = kvxFileId.has_value();
  body["overwrite"] = overwrite;
  body["deleteFile"] = true;
  // A steady clock keeps the elapsed seconds right when the system time is changed during a long
  // import.
  const auto started = std::chrono::steady_clock::now();
  // Handed to runFunctionAsync as its way of waiting; wait_, when set, takes the place of the real
  // sleep. What progress returns is not looked at, because the import is already under way on the
  // server.
  auto wait = [this, &progress, started](std::chrono::milliseconds d) {
    if (wait_)
      wait_(d);
    else
      std::this_thread::sleep_for(d);
    if (progress)
      progress({.category = "import",
                .running = true,
                .elapsedSeconds = std::chrono::duration_cast<std::chrono::seconds>(
                                      std::chrono::steady_clock::now() - started)
                                      .count()});
  };
  const Json execution =
      frame::runFunctionAsync(functions_, ids::importFunction, body, kPollInterval, wait,
                              frame::kFunctionDeadline, kFirstPoll);

  // The finished run does not by itself tell how the import went. A second call to the same
  // function, with the id of that run, asks for its errors.
  Json check = Json::object();
  check["checkForErrors"] = true;
  check["executionId"] = execution.value("$id", std::string());
  const Json answer = frame::callFunction(functions_, ids::importFunction, check);
  // Only an empty text counts as success. A missing or null value becomes "Unbekannter Fehler beim
  // Import", and a value of another type is reported as its JSON text.
  const Json errors = answer.is_object() ? answer.value("errors", Json()) : Json();
  if (errors.is_string() && errors.get<std::string>().empty()) return;
  const std::string text = errors.is_string() ? errors.get<std::string>()
                           : errors.is_null() ? std::string("Unbekannter Fehler beim Import")
                                              : errors.dump();
  logger().e("Error processing uploaded actions (" + text + ")");
  // The function says when the shop is as it was (nothing written, or all put back).
  if (answer.value("untouched", Json()) == Json(true)) throw KvxShopUntouched(text);
  // Here the shop may have been changed in part. uploadCsvFile tells the two cases apart by the
  // exception's type, so this one must not be a KvxShopUntouched.
  throw FunctionError(text);
}

void AppwriteFileHandlingRepository::restoreBackup(const Json& payload,
                                                   const KvxProgressFn& progress) {
  // Restores with overwrite set. If this throws, the statistics are left alone.
  uploadKvx(true, payload, std::nullopt, progress);
  // The counts and the yearly series still count what the restore removed or lack what
  // it brought back.
  AppwriteStatisticsRepository statistics(client_);
  // The data is already in the shop at this point, so a failure is reported in words that say so;
  // the user has to recalculate the statistics, not restore again.
  try {
    // Relies on the categories being numbered from 0 without gaps. The first failure ends the
    // loop, and the categories after it keep their old figures.
    for (int i = 0; i < kStatisticsCategoryCount; ++i)
      statistics.recalculateStatistics(static_cast<StatisticsCategory>(i));
  } catch (const std::exception& e) {
    logger().e("Statistiken nach dem Einspielen eines Backups nicht berechnet ", e);
    throw std::runtime_error(
        std::string("Das Backup wurde eingespielt, die Statistiken konnten aber nicht neu "
                    "berechnet werden: ") +
        e.what() + ". Bitte unter Allgemeine Einstellungen > Statistiken neu berechnen");
  }
}

// ---- CSV import ----

namespace {

// A cell as text; a number the reader gave is written as text.
std::string csvCellText(const Json& cell) {
  if (cell.is_string()) return cell.get<std::string>();
  if (cell.is_null()) return "";
  if (cell.is_number_float()) return num::shortest(cell.get<double>());
  return cell.dump();
}

std::string csvTrimmed(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t\r\n\f\v") - first + 1);
}

// Goes through QString so that letters beyond ASCII change too: "Ä" becomes "ä", which matching
// German column headers needs.
std::string csvLower(const std::string& s) {
  return QString::fromStdString(s).toLower().toStdString();
}

// Gives -1 for anything that is not a hexadecimal digit. Callers reading decimal numbers must also
// refuse values of 10 and above.
int csvHexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decimal digits with an optional sign, or hexadecimal digits after "0x".
std::optional<long long> csvWholeNumber(const std::string& text) {
  std::string s = csvTrimmed(text);
  bool negative = false;
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  int base = 10;
  // Asks for at least one character after "0x". The bare text "0x" is read as decimal instead and
  // fails at the "x", while "0x1F" gives 31.
  if (s.size() - i > 2 && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // Reached with an empty text or a sign that stands alone.
  if (i >= s.size()) return std::nullopt;
  unsigned long long value = 0;
  // The negative range of a 64-bit number reaches one further than the positive one.
  const unsigned long long limit = negative ? 9223372036854775808ULL : 9223372036854775807ULL;
  for (; i < s.size(); ++i) {
    const int d = csvHexDigit(s[i]);
    if (d < 0 || d >= base) return std::nullopt;
    // Tested before multiplying, so value itself cannot overflow. For 9223372036854775808 the last
    // digit is refused without a sign, since 922337203685477580 is above (limit - 8) / 10 =
    // 922337203685477579; with a minus sign the limit is one higher and the number passes.
    if (value > (limit - static_cast<unsigned>(d)) / static_cast<unsigned>(base))
      return std::nullopt;
    value = value * static_cast<unsigned>(base) + static_cast<unsigned>(d);
  }
  // The smallest value has no positive counterpart in long long, so it cannot be made by negating
  // and is returned directly.
  if (negative) return value == 9223372036854775808ULL ? INT64_MIN : -static_cast<long long>(value);
  return static_cast<long long>(value);
}

// The number's lowest 32 bits as lower-case hexadecimal digits without leading zeros.
std::optional<std::string> csvHexColor(const std::string& text) {
  std::string s;
  for (char c : text)
    if (c != '#') s += c;
  s = csvTrimmed(s);
  bool negative = false;
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i >= s.size()) return std::nullopt;
  std::uint32_t low = 0;
  for (; i < s.size(); ++i) {
    const int d = csvHexDigit(s[i]);
    if (d < 0) return std::nullopt;
    // Each digit pushes the older ones up by four bits, and those beyond eight digits fall out:
    // "1ff112233" gives "ff112233". "#00FF00" gives "ff00".
    low = (low << 4) | static_cast<std::uint32_t>(d);
  }
  // Negates as two's complement, so "-1" becomes "ffffffff".
  if (negative) low = ~low + 1U;
  char buf[9];
  std::snprintf(buf, sizeof buf, "%x", static_cast<unsigned>(low));
  return std::string(buf);
}

// Finds the words for an error's place in the CSV file. It only refers to the rows and headers,
// which must outlive it.
struct CsvPlace {
  const std::vector<CsvDataRow>& rows;
  const std::vector<std::string>& headers;
  // The file's line of a row: of several equal rows the first one's.
  std::string line(std::size_t row) const {
    std::size_t first = row;
    for (std::size_t j = 0; j < row; ++j)
      if (rows[j] == rows[row]) {
        first = j;
        break;
      }
    return std::to_string(first + 2);
  }
  std::string header(long long column) const {
    return column >= 0 && static_cast<std::size_t>(column) < headers.size()
               ? headers[static_cast<std::size_t>(column)]
               : std::string();
  }
  [[noreturn]] void fail(const std::string& cell, const std::string& what, std::size_t row,
                         long long column) const {
    throw std::runtime_error("„" + cell + "“" + what + " (Zeile: " + line(row) + ", Spalte " +
                             header(column) + ")");
  }
};

// The price list of a device: each column from the attribute's one to the row's end
// whose header names a fault gives that fault an entry.
Json csvErrorPrices(const CsvDataRow& row, long long column,
                    const std::vector<std::string>& headers, const std::vector<Error>& faults) {
  Json list = Json::array();
  // A negative column turns into a huge index here, so the loop does not run and the list stays
  // empty.
  for (std::size_t c = static_cast<std::size_t>(column); c < row.size(); ++c) {
    if (c >= headers.size()) break;
    const std::string header = csvLower(csvTrimmed(headers[c]));
    const Error* fault = nullptr;
    for (const auto& f : faults)
      if (csvLower(csvTrimmed(f.name)) == header) {
        fault = &f;
        break;
      }
    // Columns whose header names no fault are passed over, so other columns may stand between the
    // prices.
    if (!fault) continue;
    // The entry starts switched off. A price such as "49,90" switches it on, a price of 0 gives no
    // entry at all, and a cell that cannot be read as a number leaves the fault listed as not
    // offered.
    ErrorPrice entry{fault->id, std::nullopt, false};
    if (auto price = num::parseDecimal(csvTrimmed(csvCellText(row[c])))) {
      if (*price == 0) continue;
      entry.repairPrice = *price;
      entry.enabled = true;
    }
    list.push_back(json::encodeText(entry.toJson()));
  }
  return list;
}

// The id of the shop's rate a cell names in percent ("19", "19,00", "7.0 %"); rates
// that round to the same cent are the same.
std::optional<std::string> csvTaxId(const std::string& text, const std::vector<Tax>& taxes) {
  std::string s = csvTrimmed(text);
  // Trimmed again after the percent sign is cut off, so "19 %" ends as "19".
  if (!s.empty() && s.back() == '%') s = csvTrimmed(s.substr(0, s.size() - 1));
  const auto rate = num::parseDecimal(s);
  if (!rate) return std::nullopt;
  for (const auto& t : taxes)
    if (num::round(t.tax) == num::round(*rate)) return t.id;
  return std::nullopt;
}

}  // namespace

// Rows between two reports of the check: a large file shows movement from its start.
constexpr std::size_t kCsvCheckStep = 500;

// Makes one document per row by going through the attributes in their order. That order matters:
// customerSummary and allowAllGroups read fields which earlier attributes have already put into
// the document. The first cell that does not fit throws, so the caller gets the documents of the
// whole file or none.
std::vector<Json> csvDocuments(const std::vector<CsvImportAttribute>& attributes,
                               const std::vector<std::string>& headers,
                               const std::vector<CsvDataRow>& rows,
                               const std::vector<Error>& faults,
                               const std::vector<Tax>& taxes,
                               const std::function<bool(long long done)>& checked) {
  using T = CsvImportAttributeType;
  const CsvPlace place{rows, headers};
  std::vector<Json> documents;
  documents.reserve(rows.size());
  // Keeps the count per column, so the whole file is gone through once and not again for each row;
  // with 10,000 rows that would be 100 million cells.
  std::map<long long, long long> yesCounts;
  auto singularYes = [&](long long column) {
    if (auto known = yesCounts.find(column); known != yesCounts.end()) return known->second;
    long long yes = 0;
    for (const auto& other : rows)
      if (static_cast<std::size_t>(column) < other.size() &&
          csvLower(csvCellText(other[static_cast<std::size_t>(column)])) == "ja")
        ++yes;
    yesCounts[column] = yes;
    return yes;
  };
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const CsvDataRow& row = rows[r];
    Json doc = Json::object();
    for (const auto& a : attributes) {
      // Asks for an assigned column, not for a filled cell. What a blank cell means is up to the
      // attribute's type below.
      if (a.required && !a.column)
        throw std::runtime_error("Pflichtfeld " + a.label + " nicht zugeordnet");
      if (!a.column) continue;
      const long long column = *a.column;
      // a row cut short reads as empty cells
      Json cell = "";
      // A derived attribute keeps the blank too, because its value is not taken from the cell. It
      // still needs a column to get past the check above.
      if (!a.derived && column >= 0 && static_cast<std::size_t>(column) < row.size())
        cell = row[static_cast<std::size_t>(column)];
      const std::string text = csvCellText(cell);
      switch (a.type) {
        case T::generic:
          // Stores the cell itself and not its text, so a number from the reader stays a number in
          // the document.
          doc[a.key] = cell;
          break;
        case T::genericOptional:
          // A blank cell leaves the key out altogether instead of storing an empty text.
          if (!csvTrimmed(text).empty()) doc[a.key] = cell;
          break;
        case T::integer: {
          auto n = csvWholeNumber(text);
          if (!n) place.fail(text, " ist keine ganze Zahl", r, column);
          doc[a.key] = *n;
          break;
        }
        case T::integerOptional:
          // Unlike integer, text that is no whole number raises no error here and gives 0, the
          // same as a blank cell.
          doc[a.key] = csvWholeNumber(text).value_or(0);
          break;
        case T::decimal: {
          // Blank is settled before parsing, so only a filled cell that is not a number counts as
          // an error.
          if (csvTrimmed(text).empty()) {
            doc[a.key] = 0.0;
            break;
          }
          auto n = num::parseDecimal(text);
          if (!n) place.fail(text, " ist keine Zahl", r, column);
          doc[a.key] = *n;
          break;
        }
        case T::taxRate: {
          if (csvTrimmed(text).empty()) {
            doc[a.key] = nullptr;
            break;
          }
          auto id = csvTaxId(text, taxes);
          if (!id) place.fail(text, " ist kein Steuersatz des Shops", r, column);
          doc[a.key] = *id;
          break;
        }
        case T::boolean: {
          // Upper and lower case are the same, but blanks around the word are not removed.
          // singularYes compares in the same way, so both agree on what a yes is.
          const std::string lower = csvLower(text);
          if (lower != "ja" && lower != "nein")
            place.fail(text, " muss „ja“ oder „nein“ sein", r, column);
          doc[a.key] = lower == "ja";
          if (a.secondary == CsvSecondaryImportAttribute::singular) {
            // Counted as the cells convert ("Ja" is yes too), once for the whole file.
            const long long yes = singularYes(column);
            // Already decided at the first row: with the cells "ja", "nein" and "Ja" the count is
            // 2 and the import ends there.
            if (yes != 1)
              throw std::runtime_error(
                  "Es muss genau eine Zeile mit „ja“ gekennzeichnet werden (aktuell " +
                  std::to_string(yes) + ")");
          }
          break;
        }
        case T::kommaList: {
          Json list = Json::array();
          if (!text.empty()) {
            std::size_t start = 0;
            for (;;) {
              const auto comma = text.find(',', start);
              // Without a further comma the length is larger than the rest of the text, which
              // substr cuts to the end. "Handy, Tablet" gives two entries, and "a,,b" keeps an
              // empty one in the middle.
              list.push_back(csvTrimmed(text.substr(start, comma - start)));
              if (comma == std::string::npos) break;
              start = comma + 1;
            }
          }
          doc[a.key] = std::move(list);
          break;
        }
        case T::hexColor: {
          auto color = csvHexColor(text);
          if (!color) place.fail(text, " ist keine Hexzahl", r, column);
          doc[a.key] = *color;
          break;
        }
        case T::errorPrice:
          doc[a.key] = csvErrorPrices(row, column, headers, faults);
          break;
        case T::customerSummary:
          // Reads the document as built so far, so fields set by later attributes are not part of
          // the summary.
          doc[a.key] = Customer::fromEntity(CustomerEntity::fromJson(doc)).toString();
          break;
        case T::allowAllGroups: {
          auto groups = doc.find("allowedGroups");
          // True when no groups are named: the field is missing, null or an empty list. One named
          // group makes it false.
          doc[a.key] =
              groups == doc.end() || groups->is_null() || (groups->is_array() && groups->empty());
          break;
        }
      }
    }
    documents.push_back(std::move(doc));
    // Reports after rows 500, 1000 and so on. The rest of a file is not reported from here;
    // uploadCsvFile sends the closing report.
    if (checked && (r + 1) % kCsvCheckStep == 0 && !checked(static_cast<long long>(r + 1)))
      throw KvxCancelled();
  }
  return documents;
}

namespace {

// A missing category, or one that is not text, counts as a customer. "Lieferant" and "vendor" are
// matched without regard to case or surrounding blanks.
bool csvSupplier(const Json& doc) {
  const auto category = doc.find("category");
  if (category == doc.end() || !category->is_string()) return false;
  const std::string lower = csvLower(csvTrimmed(category->get<std::string>()));
  return lower == "lieferant" || lower == "vendor";
}

}  // namespace

// Rows without a number take the next ones of the shop's counter, as a customer made on
// the page does; above the file's own highest, which the import moves the counter to.
// Taken by one increment, so numbers handed out meanwhile elsewhere stay below them.
std::vector<AppwriteFileHandlingRepository::DrawnNumbers>
AppwriteFileHandlingRepository::numberCustomers(Json& documents) {
  std::vector<DrawnNumbers> drawn;
  struct Series {
    std::vector<Json*> missing;
    long long highest = 0;
  };
  std::map<bool, Series> series;  // by supplier
  for (Json& doc : documents) {
    Series& s = series[csvSupplier(doc)];
    const auto number = doc.find("number");
    const std::string text = number == doc.end() ? std::string() : csvCellText(*number);
    if (csvTrimmed(text).empty()) {
      // Points into the documents array, so no document may be added or removed before the numbers
      // are filled in below.
      s.missing.push_back(&doc);
      continue;
    }
    const Json value = json::numberValue(text);
    // Only whole numbers raise the highest; a number such as "K-17" stays in its row and has no
    // effect on the counter.
    if (value.is_number_integer()) s.highest = std::max(s.highest, value.get<long long>());
  }
  const std::string storeId = StoreContext::storeId();
  for (auto& [supplier, s] : series) {
    // Without rows to number the counter is neither read nor moved.
    if (s.missing.empty()) continue;
    const char* key = supplier ? "deliveryNumber" : "customerNumber";
    auto counter = [&](const Json& store) {
      const auto it = store.find(key);
      if (it == store.end() || !it->is_number())
        throw std::runtime_error(supplier ? "Die Lieferantennummer des Geschäfts ist ungültig"
                                          : "Die Kundennummer des Geschäfts ist ungültig");
      return static_cast<long long>(it->get<double>());
    };
    const long long current =
        counter(databases_.getDocument(ids::globalDatabase, ids::stores, storeId));
    const long long count = static_cast<long long>(s.missing.size());
    // With the counter at 100, a highest number of 120 in the file and 3 rows to fill, step is 20
    // + 3 = 23. The counter ends at 123 and the rows get 121, 122 and 123. If the file's highest
    // is 90, step is 3 and they get 101 to 103.
    const long long step = std::max(s.highest - current, 0LL) + count;
    const long long last = counter(databases_.incrementDocumentAttribute(
        ids::globalDatabase, ids::stores, storeId, key, static_cast<double>(step)));
    drawn.push_back({key, last, step});
    // Counts back from the value the increment returned, not from the one read before. If someone
    // drew 2 numbers in between, last is 125 in the first example and the rows get 123 to 125.
    long long next = last - count;
    for (Json* doc : s.missing) {
      (*doc)["number"] = std::to_string(++next);
      // The summary was made by csvDocuments before the row had its number, so it is built again.
      if (doc->contains("summary"))
        (*doc)["summary"] = Customer::fromEntity(CustomerEntity::fromJson(*doc)).toString();
    }
  }
  return drawn;
}

// The steps run from harmless to lasting: load what the check needs, convert every row, draw
// customer numbers, upload, recalculate. Up to the drawing nothing in the shop has changed, so a
// bad cell or a stop during the check costs no numbers.
void AppwriteFileHandlingRepository::uploadCsvFile(
    const std::string& collectionKey, const std::vector<CsvImportAttribute>& attributes,
    const std::vector<std::string>& headers, const std::vector<CsvDataRow>& rows, bool overwrite,
    const KvxProgressFn& progress) {
  const long long total = static_cast<long long>(rows.size());
  if (progress && !progress({.category = "check", .total = total})) throw KvxCancelled();
  std::vector<Error> faults;
  std::vector<Tax> taxes;
  for (const auto& a : attributes) {
    // Faults and tax rates are read only when an assigned type needs them; a list that is already
    // filled is not fetched again for a further attribute.
    if (a.type == CsvImportAttributeType::errorPrice && faults.empty())
      faults = AppwriteErrorRepository(client_).listAllErrorsLocal();
    if (a.type == CsvImportAttributeType::taxRate && taxes.empty())
      taxes = AppwritePartRepository(client_).listTaxRates().items;
  }
  Json documents = Json::array();
  const auto checked = [&](long long done) {
    // Without a progress callback the check always goes on.
    return !progress || progress({.category = "check", .done = done, .total = total});
  };
  for (auto& d : csvDocuments(attributes, headers, rows, faults, taxes, checked))
    documents.push_back(std::move(d));
  if (progress && !progress({.category = "check", .done = total, .total = total}))
    throw KvxCancelled();
  std::vector<DrawnNumbers> drawn;
  if (collectionKey == "customers") drawn = numberCustomers(documents);
  Json payload = Json::object();
  payload[collectionKey] = std::move(documents);
  try {
    uploadKvx(overwrite, payload, std::nullopt, progress);
  } catch (const std::exception& e) {
    // Nothing imported: the numbers go back while nobody drew a later one.
    if (dynamic_cast<const KvxShopUntouched*>(&e) || dynamic_cast<const KvxCancelled*>(&e) ||
        frame::refusedWrite(e))
      for (const auto& d : drawn)
        frame::giveBackNumbers(databases_, StoreContext::storeId(), d.counter, d.last, d.count);
    // Passes the original exception on with its type, so a stop still arrives as KvxCancelled.
    // After other failures the drawn numbers stay used, because documents carrying them may
    // already be in the shop.
    throw;
  }
  // Runs after every CSV import, whatever the collection key, and covers only these two counts,
  // while restoreBackup goes through all categories.
  AppwriteStatisticsRepository statistics(client_);
  statistics.recalculateStatistics(StatisticsCategory::customerCount);
  statistics.recalculateStatistics(StatisticsCategory::supplierCount);
}

// ---- catalogue templates ----

std::vector<ErrorCategory> AppwriteFileHandlingRepository::getAllErrorCategories() {
  // Reads the template database, which is named apart from the shop's own, so the result does not
  // depend on the current shop.
  std::vector<ErrorCategory> out;
  for (const auto& d :
       frame::listAllDocuments(databases_, ids::templateDatabase, ids::faultCategories, {},
                               frame::StopRule::untilTotal))
    out.push_back(ErrorCategory::fromJson(d));
  return out;
}

std::vector<DeviceCategory> AppwriteFileHandlingRepository::getAllDeviceCategories() {
  // Takes the same way as the fault categories; the entries keep the order in which the documents
  // arrive.
  std::vector<DeviceCategory> out;
  for (const auto& d :
       frame::listAllDocuments(databases_, ids::templateDatabase, ids::deviceCategories, {},
                               frame::StopRule::untilTotal))
    out.push_back(DeviceCategory::fromJson(d));
  return out;
}

}  // namespace korvanto
