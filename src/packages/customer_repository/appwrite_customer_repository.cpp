/*
 * Keeps customers and suppliers in one collection, told apart by category. Creating gets the
 * number from the accounting service when a connection exists, otherwise from a counter in the
 * store document, then writes the record and counts it in the statistics. Updating sends a linked
 * contact to the service first, then saves, then brings the jobs' copies and the contracts'
 * summaries in line. The connection is shared state: calls to the contact handler go through
 * freshConnection, which keeps the renewed one under a mutex for the calls that follow.
 */
#include "packages/customer_repository/appwrite_customer_repository.h"

#include <QString>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>

#include "core/cache.h"
#include "core/logger.h"
#include "core/store_context.h"
#include "packages/partner_repository/lex_customer_handler.h"
#include "packages/repository_frame/collection_access.h"
#include "packages/repository_frame/distinct_texts.h"
#include "packages/repository_frame/drawn_numbers.h"
#include "packages/repository_frame/generate_filters.h"
#include "packages/statistics_repository/appwrite_statistics_repository.h"
#include "platform/http/http_client.h"

namespace korvanto {

namespace Query = backend::Query;

namespace customer_repo {

// Built once on first use and bound to no database handle. The listings assembled by hand below
// borrow its read function, so that documents are turned into customers the same way everywhere.
const frame::CollectionAccess<Customer, CustomerEntity>& documents() {
  static const frame::CollectionAccess<Customer, CustomerEntity> c(
      ids::customers, {Query::orderDesc("number")}, {"numberValue", "summary"});
  return c;
}

const char* const kNotConnected = "Verbindung zu Lexware Office nicht eingerichtet";

// An exact comparison. In this class it decides which counter a new record draws from and which
// running count it belongs to.
bool isSupplier(const Customer& c) {
  return c.category == "Lieferant";
}

// The customers are every stored category but the suppliers', asked for by equality:
// its total comes from the backend's kept counts, where "not the suppliers'" counted
// every customer again on each read after any write.
std::string categoryFilter(const backend::Databases& db, bool supplier) {
  if (supplier) return Query::equal("category", "Lieferant");
  // With Privat, Firma and Lieferant in use, the list becomes Privat and Firma. Case is ignored,
  // so a stored "lieferant" is left out as well.
  Json others = Json::array();
  for (const auto& category :
       frame::distinctTexts(db, StoreContext::databaseId(), ids::customers, "category"))
    if (QString::fromStdString(category).compare(QStringLiteral("Lieferant"),
                                                 Qt::CaseInsensitive) != 0)
      others.push_back(category);
  // When nothing is stored, or suppliers only, there is no category left to ask for by equality,
  // so the negated condition takes over.
  if (others.empty()) return Query::notEqual("category", "Lieferant");
  return Query::equal("category", others);
}

// Attribute names in the store document. Reading, drawing, setting and giving back a number all
// take the name from here, so they stay on the same counter.
const char* counterKey(bool supplier) {
  return supplier ? "deliveryNumber" : "customerNumber";
}

// The counter of a store document; a store without it must not start a new series.
long long storeCounter(const Json& store, bool supplier) {
  const char* key = counterKey(supplier);
  auto it = store.find(key);
  if (it != store.end()) {
    if (it->is_number_integer()) return it->get<long long>();
    // A whole number that arrives as a float, such as 1042.0, is accepted; 1042.5, null or a text
    // falls through to the exception.
    if (it->is_number_float() && std::floor(it->get<double>()) == it->get<double>())
      return static_cast<long long>(it->get<double>());
  }
  throw std::runtime_error(supplier ? "Die Lieferantennummer des Geschäfts ist ungültig"
                                    : "Die Kundennummer des Geschäfts ist ungültig");
}

// Guards changes and deletions against a record without an id. The result refers into the
// argument, so the customer must outlive it.
const std::string& storedId(const Customer& c) {
  if (c.id.empty())
    throw std::runtime_error(
        "Der Kunde wurde noch nicht gespeichert und kann nicht geändert werden");
  return c.id;
}

// An empty contact id counts as no link, just like an absent one.
bool linked(const Customer& c) {
  return c.lexContactId && !c.lexContactId->empty();
}

}  // namespace customer_repo

AppwriteCustomerRepository::AppwriteCustomerRepository(
    const std::shared_ptr<backend::BackendClient>& client,
    std::optional<PartnerConnection> connection, UrlOpener openUrl)
    : connection_(std::move(connection)),
      databases_(client),
      functions_(client),
      realtime_(client),
      jobs_(client),
      partners_(client),
      openUrl_(std::move(openUrl)) {}

// Hands out a copy made under the lock, so the caller keeps a consistent snapshot even if a
// refresh replaces the connection meanwhile.
std::optional<PartnerConnection> AppwriteCustomerRepository::connection() const {
  std::lock_guard lock(connectionMutex_);
  return connection_;
}

PartnerConnection AppwriteCustomerRepository::freshConnection() {
  // connection() locks the same non-recursive mutex, so it must be called before the lock below is
  // taken. The refresh also runs unlocked, which keeps other readers from waiting for it.
  auto current = connection();
  if (!current) throw std::runtime_error(customer_repo::kNotConnected);
  auto fresh = partners_.refreshToken(PartnerConfiguration::lexoffice(), *current);
  std::lock_guard lock(connectionMutex_);
  connection_ = fresh;
  return fresh;
}

frame::StreamSubscription AppwriteCustomerRepository::customer(
    std::function<void(std::optional<Customer>)> listener) {
  return customer_repo::documents().stream(realtime_, std::move(listener));
}

Customer AppwriteCustomerRepository::getCustomerById(const std::string& id) {
  return customer_repo::documents().get(databases_, id);
}

PagedResult<Customer> AppwriteCustomerRepository::listCustomers(long long offset, bool supplier) {
  return frame::toPaged<Customer>(
      databases_.listDocuments(
          StoreContext::databaseId(), ids::customers,
          {Query::limit(frame::kPageSize), Query::offset(offset), Query::orderDesc("number"),
           customer_repo::categoryFilter(databases_, supplier)}),
      customer_repo::documents().read);
}

std::vector<Customer> AppwriteCustomerRepository::listAllCustomers() {
  std::vector<Customer> out;
  for (const auto& d :
       frame::listAllDocuments(databases_, StoreContext::databaseId(), ids::customers,
                               {Query::orderDesc("number")}, frame::StopRule::untilShortPage))
    out.push_back(customer_repo::documents().read(d));
  return out;
}

std::vector<CsvRow> AppwriteCustomerRepository::generateCsvRows() {
  return Customer::toCsvRows(listAllCustomers());
}

PagedResult<Customer> AppwriteCustomerRepository::queryCustomers(
    const std::string& searchText, const CustomerQueryOptions& options) {
  static const std::vector<std::string> kAttributes{"number", "firstName", "lastName", "firm",
                                                    "street", "plz",       "city",     "email",
                                                    "mobile", "telephone"};
  // A summary search looks at one attribute, otherwise the words are tried on the ten listed
  // above.
  const auto filters = generateFilters(
      options.searchBySummary ? std::vector<std::string>{"summary"} : kAttributes, searchText);
  std::vector<std::string> fixed{Query::orderDesc("number")};
  // Tests for presence, not for the value: showSupplier set to false still adds a condition, the
  // one that shuts suppliers out.
  if (options.showSupplier)
    fixed.push_back(customer_repo::categoryFilter(databases_, *options.showSupplier));
  return frame::toPaged<Customer>(
      databases_.listDocuments(
          StoreContext::databaseId(), ids::customers,
          frame::searchQueries(frame::kPageSize, options.offset, fixed, filters)),
      customer_repo::documents().read);
}

// Counts by paging through the matches instead of trusting a reported total, fetching only the
// number attribute to keep the pages small.
long long AppwriteCustomerRepository::countCustomers(bool supplier) {
  long long count = 0;
  // Worked out once before the loop, so that every page is cut from the same selection.
  const std::string category = customer_repo::categoryFilter(databases_, supplier);
  for (;;) {
    auto page = databases_.listDocuments(
        StoreContext::databaseId(), ids::customers,
        {Query::select({"number"}), Query::limit(frame::kFullListPage), Query::offset(count),
         Query::orderDesc("number"), category});
    const auto size = static_cast<long long>(page.documents.size());
    // The running count is also the next offset. If a page held 100, 250 matches would come as
    // 100, 100 and 50, and the short page ends the loop; exactly 200 need a third, empty page to
    // end it.
    count += size;
    if (size < frame::kFullListPage) return count;
  }
}

std::optional<Customer> AppwriteCustomerRepository::matchCustomer(const std::string& firstName,
                                                                  const std::string& lastName,
                                                                  const std::string& street,
                                                                  const std::string& plz,
                                                                  const std::string& city) {
  Json body = Json::object();
  body["storeID"] = StoreContext::storeId();
  body["action"] = "matchCustomer";
  body["firstName"] = firstName;
  body["lastName"] = lastName;
  body["street"] = street;
  body["plz"] = plz;
  body["city"] = city;
  // A steady clock, so that a change of the system time cannot distort the measured duration.
  const auto start = std::chrono::steady_clock::now();
  Json answer = frame::callFunction(functions_, ids::shopDataService, body);
  logger().t("matchCustomer took " +
             std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - start)
                                .count()) +
             " ms");
  // The service links the stored record by its id and hands out nothing else.
  auto it = answer.find("customer");
  // A missing or null customer means no match, and so does one whose id is absent, not a text or
  // empty.
  if (it == answer.end() || !it->is_object()) return std::nullopt;
  auto id = it->find("$id");
  if (id == it->end() || !id->is_string() || id->get<std::string>().empty()) return std::nullopt;
  // Only the id is filled in; everything else is the blank of Customer::empty(). Read the record
  // by that id before editing it, since an update without a base would send the blanks as values.
  Customer linked = Customer::empty();
  linked.id = id->get<std::string>();
  return linked;
}

long long AppwriteCustomerRepository::takeCustomerNumber(bool supplier) {
  const auto storeId = StoreContext::storeId();
  // Called for its exception alone, the value is dropped: a missing or unusable counter stops
  // here, before the increment can touch it.
  customer_repo::storeCounter(databases_.getDocument(ids::globalDatabase, ids::stores, storeId),
                              supplier);
  // The number comes from the increment's answer, not from the read above. With the counter at
  // 1041, two overlapping calls may both read 1041, yet they receive 1042 and 1043.
  return customer_repo::storeCounter(
      databases_.incrementDocumentAttribute(ids::globalDatabase, ids::stores, storeId,
                                            customer_repo::counterKey(supplier), 1),
      supplier);
}

// Reserves nothing: with the counter at 1041 it answers 1042 on each call until a number is drawn.
long long AppwriteCustomerRepository::getNextCustomerNumber(bool supplier) {
  return customer_repo::storeCounter(
             databases_.getDocument(ids::globalDatabase, ids::stores, StoreContext::storeId()),
             supplier) +
         1;
}

// The value is written as given, without a look at numbers in use, so the caller answers for it:
// after 500 the next draw gives 501.
void AppwriteCustomerRepository::updateCustomerNumber(long long number, bool supplier) {
  databases_.updateDocument(ids::globalDatabase, ids::stores, StoreContext::storeId(),
                            Json{{customer_repo::counterKey(supplier), number}});
}

// The two statistics are updated in separate try blocks, so a failure of the first does not keep
// the second from being written.
void AppwriteCustomerRepository::countInStatistics(const Customer& customer, long long step) {
  AppwriteStatisticsRepository statistics(databases_, realtime_);
  try {
    // This series takes in suppliers as well as customers; only the running count further down
    // separates them.
    if (step > 0) {
      statistics.incrementStatisticsValue(StatisticsCategory::newCustomers);
    } else {
      // The series belongs to the current year; a customer of an earlier year was
      // never counted in it.
      const auto created = customer.createdAt.toLocal();
      // The year and month are taken in local time, so a record created late on 31 December in UTC
      // may already belong to January. The month is passed counting from zero, March as 2.
      if (created.year() == DateTime::now().year())
        statistics.decrementStatisticsValue(StatisticsCategory::newCustomers, created.month() - 1);
    }
  } catch (const std::exception& e) {
    logger().e("Statistik \"newCustomers\" konnte nicht aktualisiert werden: ", e);
  }
  const auto category = customer_repo::isSupplier(customer) ? StatisticsCategory::supplierCount
                                                            : StatisticsCategory::customerCount;
  try {
    // The step goes in unchanged, so a deletion adds -1 to the running count.
    statistics.incrementStatisticsValue(category, std::nullopt, step);
  } catch (const std::exception& e) {
    logger().e("Statistik \"" + categoryName(category) + "\" konnte nicht aktualisiert werden: ",
               e);
  }
}

Customer AppwriteCustomerRepository::createCustomer(const Customer& customer) {
  Customer toStore = customer;
  std::optional<long long> drawn;
  const bool supplier = customer_repo::isSupplier(customer);
  // With a connection the service assigns the number and drawn stays empty, so the error path
  // below has nothing to give back.
  if (connection()) {
    toStore = LexCustomerHandler::createLexofficeCustomer(freshConnection(), customer);
  } else {
    // Drawn before the write because the record has to carry its number when it is stored.
    drawn = takeCustomerNumber(supplier);
    toStore.number = std::to_string(*drawn);
  }

  Customer created;
  try {
    created = customer_repo::documents().create(databases_, toStore.toEntity().toJson());
  } catch (const std::exception& e) {
    // A customer the store refused is not there: its number serves the next one.
    if (drawn && frame::refusedWrite(e))
      frame::giveBackNumbers(databases_, StoreContext::storeId(),
                             customer_repo::counterKey(supplier), *drawn);
    // The caller gets the original error in either case. Unless refusedWrite recognises it as a
    // refusal, the number stays taken.
    throw;
  }
  // Uses the stored record and comes after the write, so a failed creation is never counted.
  countInStatistics(created, 1);
  cache().set("createdCustomer", created);
  return created;
}

Customer AppwriteCustomerRepository::updateCustomer(const Customer& customer,
                                                    const std::optional<Customer>& base) {
  Customer toStore = customer;
  // A copy, because its version may be replaced below. If the editor opened version 3, the store
  // holds 5 and the service answers with 6, the save sees a change from 5 to 6 and finds the
  // stored 5 as expected.
  std::optional<Customer> opened = base;
  // Checked before the service is contacted, so an unsaved customer throws without changing
  // anything there.
  const auto& id = customer_repo::storedId(customer);
  if (connection() && customer_repo::linked(customer)) {
    // The contact gets the record as it will be stored (another place's changes
    // included), and nothing goes to it when the local save would be refused.
    if (base) {
      const auto preview = customer_repo::documents().preview(databases_, id, *base, customer);
      toStore = LexCustomerHandler::updateLexofficeCustomer(freshConnection(), preview.merged);
      // The contact's version is the service's to count: the write compares it with the
      // stored one, never with another place's save.
      opened->version = preview.stored.version;
    } else {
      // Without a base there is nothing to merge, so the contact gets the caller's record as it
      // is.
      toStore = LexCustomerHandler::updateLexofficeCustomer(freshConnection(), customer);
    }
  }

  // opened is set exactly when a base was given: then only the differences are saved, otherwise
  // the whole record is written.
  Customer stored = opened ? customer_repo::documents().save(databases_, id, *opened, toStore)
                           : customer_repo::documents().update(databases_, id,
                                                               toStore.toEntity().toJson());

  // The customer is already stored here. A failure in the jobs or in the contracts therefore
  // leaves as CustomerCopiesIncomplete with the stored record, and copies rewritten before it stay
  // rewritten.
  try {
    std::vector<std::string> jobIds;
    for (;;) {
      // The ids gathered so far give the offset. All are collected before the first job is
      // rewritten, so the rewriting cannot shift the pages still to be read.
      auto page = jobs_.listJobsByCustomerId(stored.id, static_cast<long long>(jobIds.size()),
                                             frame::kFullListPage);
      for (const auto& j : page.items) jobIds.push_back(j.id);
      // The total normally ends the loop; the empty page ends it when fewer jobs arrive than the
      // total promised, for instance after a deletion in between.
      if (page.items.empty() || static_cast<long long>(jobIds.size()) >= page.total) break;
    }
    for (const auto& jobId : jobIds) jobs_.updateJobCustomer(jobId, stored);
    // The contracts name their customer by a summary of their own (their list and its
    // search read it): it follows the customer as the jobs' copies do.
    const std::string summary = stored.toShortString();
    // Only contracts whose summary differs are written; a missing summary or one that is not a
    // text counts as different.
    for (const Json& contract :
         frame::listAllDocuments(databases_, StoreContext::databaseId(), ids::maintenances,
                                 {Query::equal("CustomerID", stored.id)},
                                 frame::StopRule::untilTotal))
      if (const auto it = contract.find("customerSummary");
          it == contract.end() || !it->is_string() || it->get<std::string>() != summary)
        databases_.updateDocument(StoreContext::databaseId(), ids::maintenances,
                                  contract.at("$id").get<std::string>(),
                                  Json{{"customerSummary", summary}});
  } catch (const std::exception& e) {
    throw CustomerCopiesIncomplete(stored, e.what());
  }
  return stored;
}

// The statistics follow only after the removal succeeded. They take category and creation date
// from the record passed in, so it should be the customer as loaded, not one with just an id.
void AppwriteCustomerRepository::deleteCustomer(const Customer& customer) {
  customer_repo::documents().remove(databases_, customer_repo::storedId(customer));
  countInStatistics(customer, -1);
}

Customer AppwriteCustomerRepository::getLexofficeCustomer(const std::string& contactId) {
  return LexCustomerHandler::getLexofficeCustomer(freshConnection(), contactId);
}

// The checks throw inside the try block, so a missing connection or browser ends in the log like
// any other failure. The connection only has to exist; no token is refreshed for building an
// address.
void AppwriteCustomerRepository::openCustomerInLexoffice(const std::string& contactId) {
  try {
    if (!connection()) throw std::runtime_error(customer_repo::kNotConnected);
    if (!openUrl_) throw std::runtime_error("Kein Browser zum Öffnen von Adressen eingerichtet");
    // Encoding keeps the contact id a single path segment, whatever characters it contains.
    openUrl_(http::serviceOrigin(PartnerConfiguration::lexoffice().appHost) + "/contacts/" +
             http::percentEncode(contactId));
  } catch (const std::exception& e) {
    logger().e("error opening the customer in lexoffice ", e);
  }
}

std::vector<Customer> AppwriteCustomerRepository::listAllLexofficeCustomers() {
  auto customers = LexCustomerHandler::listLexofficeCustomers(freshConnection());
  // Numbers are texts here, so "9" comes ahead of "1000". Contacts with equal numbers keep the
  // order in which the handler returned them.
  std::stable_sort(customers.begin(), customers.end(),
                   [](const Customer& a, const Customer& b) { return a.number > b.number; });
  return customers;
}

}  // namespace korvanto
