/*
 * Keeps products and their single units in the database and holds each product's stock count and
 * status in step with its units. Deliveries add units through bookLine, useParts books or releases
 * them, and editPart and deletePart recount through refreshStock. After such changes
 * reloadWarningStatistics counts the products at warning level again, so it has to run after the
 * status writes. Scanned codes are resolved by findUnit or findProductUnit, which take a short
 * label code or a document id.
 */
#include "packages/part_repository/appwrite_part_repository.h"

#include <algorithm>
#include <cctype>

#include "core/logger.h"
#include "core/record_json.h"
#include "core/store_context.h"
#include "packages/job_repository/job_save_journal.h"
#include "packages/repository_frame/generate_filters.h"
#include "packages/repository_frame/record_merge.h"
#include "packages/repository_frame/serial_steps.h"

namespace korvanto {

namespace Query = backend::Query;

namespace {
// Without the list of rates the product is read without its rate; callers that show or export
// prices pass the rates in.
Part readPart(const Json& document, const std::vector<Tax>& taxes = {}) {
  return Part::fromEntity(PartEntity::fromJson(document, taxes));
}
IndividualPart readUnit(const Json& document) {
  return IndividualPart::fromEntity(IndividualPartEntity::fromJson(document));
}
std::string db() {
  return StoreContext::databaseId();
}

// Builds one combined condition, so the product and the state count as a single entry in a query
// list.
std::string unitsOf(const std::string& partId, bool used) {
  return Query::and_({Query::equal("partInfoId", partId), Query::equal("used", used)});
}
}  // namespace

PagedResult<Part> AppwritePartRepository::queryParts(const std::string& searchText,
                                                     const PartQuery& options) {
  // These entries go into each product query, with or without search words: status first, then
  // number within one status, which keeps the order the same from page to page.
  std::vector<std::string> fixed{Query::orderDesc("partStatus"), Query::orderAsc("partNumber")};
  if (options.onlyAvailable)
    fixed.push_back(Query::notEqual("partStatus", indexOf(PartAvailabilityStatus::notAvailable)));
  if (options.noService) fixed.push_back(Query::equal("service", false));
  auto queries =
      frame::searchQueries(frame::kPageSize, options.offset, fixed,
                           generateFilters({"partNumber", "name", "storage"}, searchText));
  return frame::toPaged<Part>(databases_.listDocuments(db(), ids::parts, queries),
                              [&](const Json& d) { return readPart(d, options.taxes); });
}

IndividualPartsPage AppwritePartRepository::listIndividualParts(
    const std::string& partId, const IndividualPartQuery& options) {
  const auto search = generateFilters({"supplier", "deliveryNoteNumber", "short"}, options.query);
  // Without search words the units are ordered by their product (one value here, so they
  // keep the order they were booked in): the page is then read along the product's index,
  // and the units of both states are the total kept per product instead of a count over
  // the units. A search finds its few units in the text index first and keeps the
  // booking order as it is.
  const bool searching = std::any_of(options.query.begin(), options.query.end(),
                                     [](unsigned char ch) { return !std::isspace(ch); });
  std::vector<std::string> both{Query::equal("partInfoId", partId)};
  std::vector<std::string> inState{unitsOf(partId, options.used)};
  if (!searching) {
    both.insert(both.begin(), Query::orderAsc("partInfoId"));
    inState.insert(inState.begin(), Query::orderAsc("partInfoId"));
  }
  // Only the total of this answer is used, so it asks for one document with one field. It applies
  // the same search as the page below, which makes the two totals comparable.
  auto bothQueries = frame::searchQueries(1, 0, both, search);
  bothQueries.push_back(Query::select({"partInfoId"}));
  const auto bothStates = databases_.listDocuments(db(), ids::individualParts, bothQueries).total;
  auto page = databases_.listDocuments(
      db(), ids::individualParts,
      frame::searchQueries(options.count, options.offset, inState, search));
  IndividualPartsPage out;
  out.total = page.total;
  for (const auto& d : page.documents) out.items.push_back(readUnit(d));
  // The two totals come from separate requests, and a booking in between can leave the first one
  // behind. With 9 counted first and 10 on the page query, 10 is reported, so the total of both
  // states is never below that of one.
  out.totalBothStates = std::max(bothStates, page.total);
  return out;
}

PagedResult<IndividualPart> AppwritePartRepository::listIndividualPartsFromDeliveryNote(
    const std::string& deliveryNoteNumber, long long offset) {
  // An empty number would list every unit booked without one as one delivery.
  if (deliveryNoteNumber.empty())
    throw std::runtime_error("Die Lieferung hat keine Lieferscheinnummer");
  return frame::toPaged<IndividualPart>(
      // Ordered by the number (one value here, so in booking order): the note's units are
      // then found in the number's index instead of among all units.
      databases_.listDocuments(db(), ids::individualParts,
                               {Query::limit(frame::kPageSize), Query::offset(offset),
                                Query::orderAsc("deliveryNoteNumber"),
                                Query::equal("deliveryNoteNumber", deliveryNoteNumber)}),
      readUnit);
}

std::vector<Part> AppwritePartRepository::listAllParts() {
  return allParts({});
}

std::vector<Part> AppwritePartRepository::allParts(const std::vector<Tax>& taxes) {
  std::vector<Part> out;
  // In number order: each page then seeks in the number's index past the last one read.
  frame::forEachDocumentPage(databases_, db(), ids::parts, {Query::orderAsc("partNumber")},
                             frame::StopRule::untilTotal, [&](std::vector<Json>& page) {
                               for (const auto& d : page) out.push_back(readPart(d, taxes));
                             });
  return out;
}

std::vector<IndividualPart> AppwritePartRepository::listAllIndividualParts() {
  std::vector<IndividualPart> out;
  // In the order of the label codes, which are next to unique: each page seeks in their
  // index past the last unit read. (By product, a page inside a product with thousands of
  // units would pass all of its units before the page again.)
  frame::forEachDocumentPage(databases_, db(), ids::individualParts, {Query::orderAsc("short")},
                             frame::StopRule::untilTotal, [&](std::vector<Json>& page) {
                               for (const auto& d : page) out.push_back(readUnit(d));
                             });
  return out;
}

// One request per id, in the order given, with repeated ids giving repeated products. An id that
// cannot be read throws and ends the whole call.
std::vector<Part> AppwritePartRepository::listPartsById(const std::vector<std::string>& partIds) {
  std::vector<Part> out;
  for (const auto& id : partIds)
    out.push_back(readPart(databases_.getDocument(db(), ids::parts, id)));
  return out;
}

// Fetches just the one field, since the rest of the unit is not needed here.
std::string AppwritePartRepository::getDeliveryNoteNumberFromIndividualPartId(
    const std::string& id) {
  return json::reqString(databases_.getDocument(db(), ids::individualParts, id,
                                                {Query::select({"deliveryNoteNumber"})}),
                         "deliveryNoteNumber");
}

PagedResult<Tax> AppwritePartRepository::listTaxRates() {
  return frame::toPaged<Tax>(
      databases_.listDocuments(db(), ids::taxRates,
                               {Query::limit(frame::kFullListPage), Query::offset(0)}),
      Tax::fromJson);
}

frame::StreamSubscription AppwritePartRepository::part(
    const std::vector<Tax>& taxes, std::function<void(std::optional<Part>)> listener) {
  // The rates are captured by copy because changes arrive after this call has returned, when the
  // caller's list may be gone.
  return frame::StreamSubscription(frame::mappedStream<Part>(
      realtime_, frame::collectionChannel(db(), ids::parts),
      [taxes](const Json& d) { return readPart(d, taxes); }, std::move(listener)));
}

std::string AppwritePartRepository::downloadDeliveryNote(const std::string& fileId) {
  return storage_.getFileDownload(ids::deliveryNotes, fileId);
}

// Returns the id of the new file, which is what downloadDeliveryNote takes and what a unit keeps
// as deliveryNoteId. The database id leads the file name.
std::string AppwritePartRepository::uploadDeliveryNote(const std::string& pdf,
                                                       const std::string& name) {
  return storage_.createFile(ids::deliveryNotes, "unique()", db() + "_" + name + ".pdf", pdf)
      .at("$id")
      .get<std::string>();
}

std::vector<std::vector<CsvRow>> AppwritePartRepository::generateCsvRows() {
  // With their rates: the rate column names each product's rate in percent.
  const auto parts = allParts(listTaxRates().items);
  const auto units = listAllIndividualParts();
  // Two tables in fixed order, products and then units; the unit rows get the products too,
  // because a unit itself holds only the product's id.
  return {Part::toCsvRows(parts), IndividualPart::toCsvRows(units, parts)};
}

// Books a delivery line by line and can be called again after a failure. The progress list records
// per line what is already stored, so a repeated call with the same list goes on where the last
// one stopped. Without a list, a failed call leaves nothing to resume from.
std::vector<IndividualPart> AppwritePartRepository::createDelivery(
    const std::vector<Part>& parts, const std::vector<long long>& counts,
    const std::string& supplier, const std::string& deliveryNoteNumber,
    const std::optional<std::string>& deliveryNoteId, const std::optional<DateTime>& orderedOn,
    const std::optional<DateTime>& deliveredOn, std::vector<DeliveryLineBooking>* progress,
    const DeliveryUnitProgress& unitWritten) {
  // Checked before anything is written.
  if (parts.empty()) throw std::runtime_error("Die Lieferung enthält keine Produkte");
  if (counts.size() != parts.size())
    throw std::runtime_error(
        "Die Anzahl der Mengen passt nicht zur Anzahl der Produkte der Lieferung");
  for (auto c : counts)
    if (c < 0) throw std::runtime_error("Eine Liefermenge darf nicht negativ sein");
  std::vector<DeliveryLineBooking> local;
  std::vector<DeliveryLineBooking>& lines = progress ? *progress : local;
  // An untouched list, empty or with no product id in it, is sized to the delivery. A list of
  // another length that already holds a product id belongs to different lines, and going on with
  // it would match bookings to the wrong products.
  if (lines.size() != parts.size()) {
    if (std::any_of(lines.begin(), lines.end(),
                    [](const DeliveryLineBooking& l) { return !l.partId.empty(); }))
      throw std::runtime_error("Die Lieferung wurde geändert, seit sie gebucht wurde");
    lines.assign(parts.size(), DeliveryLineBooking{});
  }

  // The values shared by all units of the delivery; bookLine copies this and adds the product, and
  // the label code of each unit.
  IndividualPartEntity unit;
  unit.supplier = supplier;
  unit.deliveryNoteNumber = deliveryNoteNumber;
  unit.deliveryNoteId = deliveryNoteId;
  unit.orderedOn = orderedOn;
  unit.deliveredOn = deliveredOn;
  long long total = 0, written = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // A service gets a single unit whatever its amount. A line of 3 pieces and a service line with
    // amount 5 give a total of 4.
    total += parts[i].service ? 1 : counts[i];
    // Units from an earlier attempt count as written, so a resumed delivery reports its progress
    // from there and not from zero.
    written += static_cast<long long>(lines[i].units.size());
  }
  const std::function<void()> oneMore = [&] {
    ++written;
    if (unitWritten) unitWritten(written, total);
  };
  bool wrote = false;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (lines[i].done) continue;
    wrote = true;
    bookLine(parts[i], counts[i], unit, lines[i], oneMore);
  }
  // Needed once for the whole delivery; when every line was done before, no status has changed and
  // the request is saved.
  if (wrote) reloadWarningStatistics();

  std::vector<IndividualPart> created;
  // Includes the units stored by earlier attempts, so the result covers the whole delivery even
  // after a resume.
  for (const auto& line : lines) created.insert(created.end(), line.units.begin(), line.units.end());
  return created;
}

// Makes a create repeatable. If an earlier request stored the document but its answer was lost,
// the second try meets a 409 conflict and reads the stored document instead. This works only with
// an id fixed before the first try, not with one the backend picks.
Json AppwritePartRepository::createOnce(const char* collection, const std::string& id,
                                        const Json& data) {
  try {
    return databases_.createDocument(db(), collection, id, data);
  } catch (const backend::BackendException& e) {
    if (e.code() != 409) throw;
    return databases_.getDocument(db(), collection, id);
  }
}

// Takes one line through its steps: product, units, stock count, status. Each step is marked in
// the line as soon as it succeeds, and an exception leaves the marks in place for the next call.
void AppwritePartRepository::bookLine(const Part& part, long long count,
                                      const IndividualPartEntity& unitTemplate,
                                      DeliveryLineBooking& line,
                                      const std::function<void()>& unitWritten) {
  std::optional<Json> createdProduct;
  if (line.partId.empty()) {
    // The id is noted before the request, so a retry creates the same product again through
    // createOnce instead of a second one. A product that already has an id needs no create.
    line.partId = part.id.empty() ? job_journal::newDocumentId() : part.id;
    line.productWritten = !part.id.empty();
  }
  if (!line.productWritten) {
    createdProduct = createOnce(ids::parts, line.partId, part.toEntity().toJson());
    line.productWritten = true;
  }

  const long long units = part.service ? 1 : count;
  // Counts from the units already stored: with 5 ordered and 2 stored by an earlier attempt, 3
  // more are created.
  while (static_cast<long long>(line.units.size()) < units) {
    // The id first: the label code goes in with the create, so no unit is ever stored
    // without the code a scan looks for.
    if (line.pendingUnitId.empty()) line.pendingUnitId = job_journal::newDocumentId();
    IndividualPartEntity entity = unitTemplate;
    entity.partInfoId = line.partId;
    entity.shortCode = shortCodeFor(line.pendingUnitId);
    line.units.push_back(readUnit(createOnce(ids::individualParts, line.pendingUnitId,
                                             entity.toJson())));
    // Cleared only after the unit is in the list. If the create throws, the id stays and the next
    // attempt asks for the same unit again, so none is stored twice.
    line.pendingUnitId.clear();
    unitWritten();
  }

  // Added on the backend in one step, so a delivery booked elsewhere at the same time is
  // not lost.
  std::optional<Json> product;
  // The mark keeps a resumed line from adding its amount twice, and an amount of 0 needs no
  // request.
  if (!line.counted && count > 0) {
    product = databases_.incrementDocumentAttribute(db(), ids::parts, line.partId,
                                                    "availableCount", static_cast<double>(count));
  }
  line.counted = true;
  // The increment's answer already holds the new count. If it was skipped, the count comes from
  // the product just created or is read from the backend.
  if (!product) {
    product = createdProduct ? *createdProduct
                             : databases_.getDocument(db(), ids::parts, line.partId,
                                                      {Query::select({"availableCount"})});
  }
  // Uses the backend's figure rather than the caller's product plus the amount, because that
  // product may have been read before other bookings.
  const long long n = json::intOr(*product, "availableCount", 0);
  databases_.updateDocument(db(), ids::parts, line.partId,
                            Json{{"partStatus", indexOf(partAvailabilityFor(n, part.warnAt))}});
  // Set last, so a failure in the status write brings the line back here on the next call, where
  // the stored units and the count are passed over.
  line.done = true;
}

// Books units to a target, or releases them when booking.free is set. Units are handled one at a
// time: one that fails is logged and left out while the others go on, so the caller has to compare
// the returned unit ids with what it asked for.
std::vector<std::string> AppwritePartRepository::useParts(const std::vector<std::string>& codes,
                                                          const PartBooking& booking) {
  // Nothing booked or released: stock and the warning count stay as they are.
  if (codes.empty()) return {};
  // Codes that cannot be found and codes that name the same unit twice are dropped here, so fewer
  // ids than codes can come back.
  const auto mapping = mapIndividualPartsToPartsById(codes);
  std::vector<std::string> booked;
  for (const auto& [unit, product] : mapping.units) {
    if (product.service) {  // a service unit is never used up
      booked.push_back(unit.id);
      continue;
    }
    try {
      if (booking.free) {
        // Releasing also writes the target fields, from the booking and not from the unit; a field
        // absent there is stored as null.
        databases_.updateDocument(db(), ids::individualParts, unit.id,
                                  Json{{"targetNumber", json::orNull(booking.targetNumber)},
                                       {"targetId", json::orNull(booking.targetId)},
                                       {"jobTarget", json::orNull(booking.jobTarget)},
                                       {"used", false}});
      } else {
        // A claim: a unit already booked to another target stays there and is left out.
        frame::runSerialStep(backend::Functions(databases_.client()), "bookUnit",
                             Json{{"unitId", unit.id},
                                  {"targetId", json::orNull(booking.targetId)},
                                  {"targetNumber", json::orNull(booking.targetNumber)},
                                  {"jobTarget", json::orNull(booking.jobTarget)}});
      }
      // The step counted the stock under its lock; a second count here would race with
      // other programs' steps and could write back an older figure.
      if (booking.free) refreshStock(product);
      booked.push_back(unit.id);
    } catch (const std::exception& e) {
      logger().e("fehler beim ausbuchen bestimmter Teile ", e);
    }
  }
  // Done once after the loop, because it counts over all products and would give only passing
  // figures in between.
  reloadWarningStatistics();
  return booked;
}

// Books up to count free units of a product without scanned codes. If fewer are free, only those
// are booked, and the returned ids show how many.
std::vector<std::string> AppwritePartRepository::useMultipleNonSerializedParts(
    const std::string& partId, long long count, const std::string& targetId,
    const std::string& targetNumber) {
  // All ids are collected before the first booking. Booking between pages would take units out of
  // the "used = false" list, and the next offset would then skip free ones.
  std::vector<std::string> unitIds;
  // Rounds up to whole pages. If a page held 100, a count of 250 would give (250 + 99) / 100 = 3
  // pages, the last one limited to 50. A count of 0 or less gives no page, and useParts then
  // returns at once.
  const long long pages = count > 0 ? (count + frame::kFullListPage - 1) / frame::kFullListPage : 0;
  for (long long p = 0; p < pages; ++p) {
    const long long offset = p * frame::kFullListPage;
    auto list = databases_.listDocuments(
        db(), ids::individualParts,
        {Query::limit(std::min(count - offset, frame::kFullListPage)), Query::offset(offset),
         Query::equal("partInfoId", partId), Query::equal("used", false)});
    for (const auto& d : list.documents) unitIds.push_back(d.at("$id").get<std::string>());
  }
  return useParts(unitIds,
                  {.jobTarget = false, .targetId = targetId, .targetNumber = targetNumber});
}

// True only for a unit of this product that is not used. An unknown code, a unit of another
// product and a failed request all give false, so false does not prove that the unit is missing.
bool AppwritePartRepository::validateIndividualPartId(const std::string& partId,
                                                      const std::string& code) {
  try {
    const auto unit = findProductUnit(partId, code);
    return unit && !unit->used;
  } catch (const std::exception&) {
    return false;
  }
}

// Empty when the code names no unit of this product; other backend errors are passed on.
std::optional<IndividualPart> AppwritePartRepository::findProductUnit(const std::string& partId,
                                                                      const std::string& code) {
  if (isShortCode(code)) {
    auto list = databases_.listDocuments(
        db(), ids::individualParts,
        {Query::limit(1),
         Query::and_({Query::equal("partInfoId", partId), Query::equal("short", code)})});
    if (list.documents.empty()) return std::nullopt;
    return readUnit(list.documents.front());
  }
  try {
    auto unit = readUnit(databases_.getDocument(db(), ids::individualParts, code));
    // A read by id finds units of any product, so the product is compared here; the short-code
    // search above has it in its condition.
    if (unit.partInfoId != partId) return std::nullopt;
    return unit;
  } catch (const backend::BackendException& e) {
    if (e.code() == 404) return std::nullopt;
    throw;
  }
}

// Finds a unit by its code alone, whatever its product. Unlike findProductUnit it throws when
// there is none, for a label code as well as for an id.
IndividualPart AppwritePartRepository::findUnit(const std::string& code) {
  if (!isShortCode(code)) return readUnit(databases_.getDocument(db(), ids::individualParts, code));
  auto list = databases_.listDocuments(db(), ids::individualParts, {Query::equal("short", code)});
  if (list.documents.empty())
    throw std::runtime_error("Kein Teil mit dem Code " + code + " gefunden");
  return readUnit(list.documents.front());
}

// Pairs each unit with its product, in the order of the codes. Units that cannot be read are
// counted as missing, but a product that cannot be read ends the call with an exception.
PartMapping AppwritePartRepository::mapIndividualPartsToPartsById(
    const std::vector<std::string>& codes, bool onlyAvailable) {
  PartMapping out;
  for (const auto& code : codes) {
    IndividualPart unit;
    try {
      unit = findUnit(code);
    } catch (const std::exception& e) {
      logger().e("Error mapping Individual Part ", e);
      ++out.missing;
      continue;
    }
    // Reuses a product already read for an earlier unit: 20 units of one product cost 20 unit
    // reads but one product read.
    auto known = std::find_if(out.units.begin(), out.units.end(), [&](const auto& entry) {
      return entry.second.id == unit.partInfoId;
    });
    Part product = known != out.units.end()
                       ? known->second
                       : readPart(databases_.getDocument(db(), ids::parts, unit.partInfoId));
    // One used unit stops the whole mapping when only free ones are wanted. Services are exempt,
    // since their unit is not used up.
    if (onlyAvailable && unit.used && !product.service)
      throw std::runtime_error("Produkt mit der ID " + code + " nicht verfügbar");
    // Compares the units and not the codes, so one unit given by its label code and again by its
    // id appears once.
    auto same = std::find_if(out.units.begin(), out.units.end(),
                             [&](const auto& entry) { return entry.first == unit; });
    if (same == out.units.end()) out.units.emplace_back(std::move(unit), std::move(product));
  }
  return out;
}

// Picks one free unit for each product, the first the backend returns, and counts the products
// that have none. Nothing is reserved, so the unit can be booked elsewhere afterwards.
PartMapping AppwritePartRepository::mapPartsToIndividualPartsByPart(
    const std::vector<Part>& parts) {
  PartMapping out;
  for (const auto& part : parts) {
    auto list = databases_.listDocuments(
        db(), ids::individualParts,
        {Query::equal("partInfoId", part.id), Query::equal("used", false)});
    if (list.documents.empty())
      ++out.missing;
    else
      out.units.emplace_back(readUnit(list.documents.front()), part);
  }
  return out;
}

// Only the total matters, so the page is held to one unit. Which units are counted depends on the
// default state in IndividualPartQuery.
long long AppwritePartRepository::freeUnits(const std::string& partId) {
  return listIndividualParts(partId, {.count = 1}).total;
}

// Counts the units afresh instead of adding or subtracting, so a repeated call does no harm and an
// earlier wrong figure is corrected. A service is held at a count of 1 and available, whatever its
// units say.
void AppwritePartRepository::refreshStock(const Part& part) {
  const long long n = freeUnits(part.id);
  const auto state =
      part.service ? PartAvailabilityStatus::available : partAvailabilityFor(n, part.warnAt);
  databases_.updateDocument(
      db(), ids::parts, part.id,
      Json{{"availableCount", part.service ? 1 : n}, {"partStatus", indexOf(state)}});
}

// Saves an edited product in one of two ways. With the base the editor started from, the changes
// are merged into the stored record; without it the whole record is replaced by the given one.
std::optional<Part> AppwritePartRepository::editPart(const Part& part,
                                                     const EditPartOptions& options,
                                                     const std::optional<Part>& base) {
  Json document;
  if (base) {
    // The stock keys follow the units: bookings elsewhere change them, never the editor.
    static const std::vector<std::string> stock{"availableCount", "partStatus"};
    // Puts a stored document through the same reading and writing as base and part, so the records
    // are compared in one form.
    const auto normalize = [](const Json& d) {
      // The merged record comes without the document's own keys.
      Json document = d;
      if (!document.contains("$id")) document["$id"] = "";
      return readPart(document).toEntity().toJson();
    };
    const Json saved =
        frame::saveChanges(databases_, db(), ids::parts, part.id, base->toEntity().toJson(),
                           part.toEntity().toJson(), normalize, stock);
    // Recounted after the write, with the warning level as stored now.
    refreshStock(readPart(saved));
    // Read again because refreshStock wrote the count and status after the merge, and the saved
    // record does not hold them.
    document = databases_.getDocument(db(), ids::parts, part.id);
  } else {
    // Counted before the write here, because the stock figures go out together with the rest of
    // the record.
    const long long n = freeUnits(part.id);
    const auto recounted =
        part.copyWith({.availableCount = n, .partStatus = partAvailabilityFor(n, part.warnAt)});
    document = databases_.updateDocument(db(), ids::parts, part.id, recounted.toEntity().toJson());
  }
  if (options.reloadStatistics) reloadWarningStatistics();
  if (!options.returnNewPart) return std::nullopt;
  // The stored product can refer to the edited rate or to the one it had before, so both are
  // offered for the lookup.
  std::vector<Tax> known;
  if (part.tax) known.push_back(*part.tax);
  if (base && base->tax) known.push_back(*base->tax);
  return readPart(document, known);
}

// Counted after the deletion, which is right for a used unit as well as a free one. Only
// the stock keys are written: the product may come without its rate (the delivery-note
// view reads products so) or be older than what another program stored meanwhile.
Part AppwritePartRepository::deletePart(const Part& part, const IndividualPart& unit) {
  databases_.deleteDocument(db(), ids::individualParts, unit.id);
  refreshStock(part);
  reloadWarningStatistics();
  std::vector<Tax> known;
  if (part.tax) known.push_back(*part.tax);
  // Read back so that the returned product carries the new stock figures; the rate is taken from
  // the given product.
  return readPart(databases_.getDocument(db(), ids::parts, part.id), known);
}

// Writes a full count, not a difference, so extra calls leave the figure right. The limit of 1 is
// there because only the total is read.
void AppwritePartRepository::reloadWarningStatistics() {
  const auto total =
      databases_
          .listDocuments(db(), ids::parts,
                         {Query::equal("partStatus", indexOf(PartAvailabilityStatus::warning)),
                          Query::limit(1)})
          .total;
  statistics_.setStatisticsValue(StatisticsCategory::warningParts, total);
}

// Brings the stored rates to the edited list: deletions first, then new and changed rates in list
// order. An exception stops it midway with the earlier changes kept.
void AppwritePartRepository::updateTaxRates(const std::vector<Tax>& savedItems,
                                            const std::vector<Tax>& taxItems,
                                            const std::vector<Tax>& deletedItems,
                                            const std::function<void(std::size_t, const Tax&)>& created) {
  for (const auto& t : deletedItems) {
    if (t.id.empty()) continue;  // never stored
    try {
      databases_.deleteDocument(db(), ids::taxRates, t.id);
    } catch (const backend::BackendException& e) {
      if (e.code() != 404) throw;  // gone already: what the delete wanted
    }
  }
  for (std::size_t i = 0; i < taxItems.size(); ++i) {
    const Tax& t = taxItems[i];
    // Looks up the rate as last saved, to skip unchanged ones: 19 against 19 sends nothing, 19
    // against 20 updates. A rate with an id but no saved counterpart is written too.
    auto saved = std::find_if(savedItems.begin(), savedItems.end(),
                              [&](const Tax& s) { return !t.id.empty() && s.id == t.id; });
    if (t.id.empty()) {
      const Tax stored = Tax::fromJson(
          databases_.createDocument(db(), ids::taxRates, "unique()", t.toJson()));
      // Reported right after each create, with its place in the list, so the caller can keep the
      // new id even if a later rate fails; without that id a second run would create the rate
      // again.
      if (created) created(i, stored);
    } else if (saved == savedItems.end() || saved->tax != t.tax)
      databases_.updateDocument(db(), ids::taxRates, t.id, t.toJson());
  }
}

}  // namespace korvanto
