/*
 * Describes the backend as data: databases, collections with attributes and indexes, buckets and
 * server functions. Small builders turn a key into an attribute or index, the schema functions put
 * these together, and the accessors at the end build each description once and hand out references
 * to it. Nothing here talks to a server; provisioning walks the lists and adds what is absent. The
 * keys are the names under which records are stored, so a renamed key becomes a new attribute
 * beside the old one and moves no data.
 */
#include "functions/schema.h"

#include "core/utils/store_limits.h"
#include "packages/repository_frame/repository_frame.h"
#include "packages/store_repository/store_repo.h"

namespace korvanto::schema {
namespace {

using T = AttributeType;

// The string sizes used by the builders below. Raising one takes effect for attributes made
// afterwards; provisioning reports an existing smaller attribute as a warning and leaves it at its
// size.
constexpr long long kShort = store_limit::shortText;
constexpr long long kText = store_limit::text;
constexpr long long kJsonText = store_limit::jsonText;

// The braces fill Attribute by position: key, type, size, required, default value, array. What is
// left out at the end keeps the struct's own defaults. An explicit size replaces the short one, as
// for URLs and tokens.
Attribute str(const char* key, long long size = kShort) {
  return {key, T::string, size};
}
Attribute text(const char* key) {
  return {key, T::string, kText};
}
Attribute jsonText(const char* key) {
  return {key, T::string, kJsonText};
}
// The size limits one entry, not the list as a whole. The false and nullptr are there to reach the
// array position; a list gets no default, since provisioning would not send one for it.
Attribute strList(const char* key, long long size = kShort) {
  return {key, T::string, size, false, nullptr, true};
}
// The size is 0 because provisioning sends a size for strings alone. A null fallback means no
// default: integer("repeatTime", 3) starts at 3, while integer("pin") stays unset until something
// writes it.
Attribute integer(const char* key, Json fallback = nullptr) {
  return {key, T::integer, 0, false, std::move(fallback)};
}
Attribute intList(const char* key) {
  return {key, T::integer, 0, false, nullptr, true};
}
// Becomes "float" in the server's naming. A whole number is a valid fallback too: number("tax",
// 19) sends 19 as the default, number("kvaCost", 29.95) sends 29.95.
Attribute number(const char* key, Json fallback = nullptr) {
  return {key, T::floating, 0, false, std::move(fallback)};
}
Attribute numberList(const char* key) {
  return {key, T::floating, 0, false, nullptr, true};
}
// Without a fallback a flag has a third state, unset. So accepted in partnerEstimates can be true,
// false or not yet written, whereas kva in jobs starts as false; code reading the first kind must
// expect null.
Attribute flag(const char* key, Json fallback = nullptr) {
  return {key, T::boolean, 0, false, std::move(fallback)};
}
// Dates as the texts the program writes (local time without zone): a datetime attribute
// would hand them back converted to UTC, shifted by the zone's offset.
Attribute date(const char* key) {
  return {key, T::string, store_limit::date};
}

// The name is derived from the attribute: byKey("jobID") gives by_jobID. Provisioning recognises
// an existing index by this name alone and does not compare its columns, so an index with other
// columns needs another name to be made.
Index byKey(const char* attribute) {
  return {std::string("by_") + attribute, "key", {attribute}, {"ASC"}};
}
// The suffix keeps the two directions apart: byKeyDesc("number") gives by_number_desc and could
// stand beside by_number in the same collection.
Index byKeyDesc(const char* attribute) {
  return {std::string("by_") + attribute + "_desc", "key", {attribute}, {"DESC"}};
}

// Every record of a shop's database carries the shop's id.
Attribute storeId() {
  return str("storeID");
}

// The entries are filled by position: id, name, permissions, documentSecurity, attributes,
// indexes. Permissions stay empty because the team is not known here; provisioning passes the
// team's. An index may name only attributes of its own collection. Customers, jobs and invoices
// index number and numberValue: number is a string, whose descending order puts 999 before 1000,
// while the integer numberValue puts 1000 first. Keys count exactly as spelled, capitals included:
// costEstimates has jobId, partnerEstimates has jobID.
std::vector<Collection> schemaShopCollections() {
  return {
      {ids::devices,
       "devices",
       {},
       false,
       {str("group"), str("manufacturer"), str("modell"), strList("errorPrices", kText),
        strList("tags"), storeId()},
       {byKey("manufacturer"), byKey("modell"), byKey("group"),
        // the device search's order
        {"by_manufacturer_modell", "key", {"manufacturer", "modell"}, {"ASC", "ASC"}}}},
      {ids::manufacturers,
       "manufacturers",
       {},
       false,
       {str("manufacturer"), str("imageUrl", store_limit::url), integer("timesUsed", 0)},
       {byKey("manufacturer"), byKeyDesc("timesUsed")}},
      {ids::customers,
       "customers",
       {},
       false,
       {str("number"), str("anrede"), str("titel"), str("firstName"), str("lastName"), str("firm"),
        str("street"), str("plz"), str("city"), str("email"), str("mobile"), str("telephone"),
        str("worker"), str("category"), str("lecContactId"), integer("version"), text("notice"),
        text("summary"), storeId(), integer("numberValue")},
       {byKeyDesc("number"), byKey("category"), byKey("lastName"), byKeyDesc("numberValue")}},
      {ids::jobs,
       "jobs",
       {},
       false,
       {str("number"),
        jsonText("customer"),
        str("customerID"),
        str("status"),
        str("statusID"),
        str("storage"),
        text("notes"),
        str("worker"),
        str("group"),
        str("manufacturer"),
        str("modell"),
        str("color"),
        str("imei"),
        text("additions"),
        str("condition"),
        str("conditionID"),
        text("conditionNotes"),
        str("code"),
        strList("error", kText),
        text("errorNotes"),
        flag("kva", false),
        str("kvaFrom"),
        text("internalNotes"),
        strList("historie", kText),
        str("repairCost"),
        strList("checklist", kText),
        str("loanerID"),
        flag("signedCreated", false),
        flag("signedFinished", false),
        str("signatureIDCreated"),
        str("signatureIDFinished"),
        str("branchID"),
        strList("usedParts"),
        strList("storedParts"),
        number("rabatt"),
        str("returnCard"),
        flag("externalAccess", false),
        integer("pin"),
        str("externalKvaID"),
        jsonText("deliveryNote"),
        text("deliveryNoteFreetext"),
        str("storagePlaceID"),
        str("deliveryService"),
        str("trackingNumber"),
        str("reference"),
        str("maintenanceID"),
        flag("archived", false),
        str("deviceID"),
        number("jobSum"),
        str("process"),
        storeId(),
        integer("numberValue")},
       {byKeyDesc("number"), byKey("customerID"), byKey("statusID"), byKey("branchID"),
        byKey("maintenanceID"), byKey("archived"), byKeyDesc("numberValue")}},
      {ids::deliveryTargets,
       "deliveryTargets",
       {},
       false,
       {str("firm"), str("partner"), str("street"), str("plzCity")},
       {}},
      {ids::partnerEstimates,
       "partnerEstimates",
       {},
       false,
       {number("price"), text("description"), str("email"), str("phonenNumber"), flag("accepted"),
        flag("netto", true), integer("version", 0), str("jobID")},
       {byKey("jobID")}},
      {ids::costEstimates,
       "costEstimates",
       {},
       false,
       {str("jobId"), str("customerId"), str("jobNumber"), number("kvaPrice"),
        text("kvaDescription"), strList("optionalPositions", kText), flag("kvaNetto", false),
        str("Status"), integer("statusType"), text("declineReason"), integer("version", 0),
        date("date")},
       {byKey("jobId"), byKeyDesc("version")}},
      {ids::statuses,
       "statuses",
       {},
       false,
       {str("name"), integer("index", 0), integer("type", 0), integer("repeatTime", 3),
        str("color"), flag("external", true), flag("internal", true), text("emailText"),
        flag("notification", false), storeId()},
       {byKey("index"), byKey("type")}},
      {ids::processes,
       "processes",
       {},
       false,
       {integer("index", 0), str("name"), flag("main", false), storeId()},
       {byKey("index")}},
      {ids::conditions,
       "conditions",
       {},
       false,
       {integer("index", 0), str("name"), storeId()},
       {byKey("index")}},
      {ids::faults,
       "faults",
       {},
       false,
       {integer("index", 0), str("name"), integer("timesUsed", 0), storeId()},
       {byKey("index"), byKeyDesc("timesUsed")}},
      {ids::signatureRequests,
       "signatureRequests",
       {},
       false,
       {flag("code", false), flag("created", true), str("customerName"), str("enteredCode"),
        jsonText("jobJson"), str("signatureID"), integer("signaturePad", 1), storeId()},
       {}},
      {ids::storagePlaces,
       "storagePlaces",
       {},
       false,
       {integer("index", 0), str("name"), str("connectedJob"), str("jobID"),
        strList("allowedGroups"), flag("allGroups", true), str("branchID"), storeId()},
       {byKey("index"), byKey("jobID"), byKey("branchID")}},
      {ids::loaners,
       "loaners",
       {},
       false,
       {str("name"), str("group"), str("manufacturer"), str("modell"), str("deviceId"), str("imei"),
        str("jobID"), str("connectedJob"), strList("historie", kText), flag("issued", false),
        storeId()},
       {byKey("jobID"), byKey("issued")}},
      {ids::maintenances,
       "maintenances",
       {},
       false,
       {text("customerSummary"), text("deviceSummary"), str("CustomerID"), str("deviceID"),
        str("imei"), date("start"), date("nextMaintenanceDate"), date("lastMaintenanceDate"),
        number("repeatTime", 1), flag("notifyCustomer", false), strList("history", kText),
        storeId()},
       {byKey("nextMaintenanceDate"), {"search_customer", "fulltext", {"customerSummary"}, {}}}},
      {ids::branches,
       "branches",
       {},
       false,
       {integer("number", 0), str("name"), str("street"), str("plz"), str("city"), str("email"),
        str("telephoneNumber"), strList("connectedWorkers"), str("branchLetter"), storeId()},
       {byKeyDesc("number")}},
      {ids::offers,
       "offers",
       {},
       false,
       {str("offerName"), str("offerImageID"), str("line1"), str("line2"), str("line3"),
        str("color1"), str("color2"), str("textColor"), flag("available", false), storeId()},
       {}},
      {ids::invoices,
       "invoices",
       {},
       false,
       {str("number"),          date("date"),          date("deliveryDate"),
        jsonText("customer"),   str("customerID"),     strList("positions", kText),
        number("sumBrutto", 0), number("sumNetto", 0), number("tax", 19),
        text("header"),         text("freeText"),      flag("b2b", false),
        str("status"),          number("claimed"),     number("discount"),
        flag("absolute"),       str("lexInvoiceId"),   str("lexContactId"),
        str("taxID"),           strList("jobIds"),     storeId(),
        text("customerSummary"), integer("numberValue")},
       {byKeyDesc("number"), byKey("customerID"), byKey("date"), byKey("lexInvoiceId"),
        byKeyDesc("numberValue")}},
      {ids::invoiceCancellations,
       "invoiceCancellations",
       {},
       false,
       {str("invoiceID"), flag("storno", true), storeId()},
       {byKey("invoiceID")}},
      {ids::invoiceStates,
       "invoiceStates",
       {},
       false,
       {str("invoiceID"), flag("invoiceOpen", false)},
       {byKey("invoiceID")}},
      {ids::invoicePayments,
       "invoicePayments",
       {},
       false,
       {date("date"), number("sum", 0), str("invoiceID"), str("paymentType")},
       {byKey("invoiceID"), byKey("date")}},
      {ids::taxRates, "taxRates", {}, false, {number("tax"), storeId()}, {}},
      {ids::parts,
       "parts",
       {},
       false,
       {strList("devices"), str("partNumber"), str("name"), text("description"), str("storage"),
        number("ekPrice"), number("price", 0), str("quality"), number("priceBruttoB2C", 0),
        number("priiceNettoB2B", 0), str("tax"), integer("warnAt", 1), flag("service", false),
        flag("enableTime", false), flag("useSerial", true), integer("availableCount", 0),
        integer("partStatus", 0)},
       {byKey("partNumber"), byKey("partStatus"), byKey("service")}},
      {ids::individualParts,
       "individualParts",
       {},
       false,
       {str("supplier"), str("deliveryNoteNumber"), str("deliveryNoteId"), str("orderedOn"),
        str("deliveredOn"), flag("used", false), str("targetNumber"), str("targetId"),
        flag("jobTarget"), str("partInfoId"), str("short")},
       {byKey("partInfoId"), byKey("used"), byKey("short")}},
      {ids::accountingConnections,
       "accountingConnections",
       {},
       false,
       {str("id"), str("useCase"), str("userId"), str("accessToken", store_limit::token), date("accessDies"),
        str("refreshToken", store_limit::token), date("refreshDies"), str("nonce")},
       {byKey("useCase")}},
      {ids::statistics,
       "statistics",
       {},
       false,
       {integer("year"), integer("openInvoices", 0), number("openSum", 0), numberList("sales"),
        number("projectedSales", 0), intList("newCustomers"), intList("newJobs"),
        integer("warningParts", 0), str("mostCommonPlz"), jsonText("workerStatistics")},
       {byKey("year")}},
      {ids::jobSaveJournal,
       "jobSaveJournal",
       {},
       false,
       {str("jobID"), str("jobNumber"), str("worker"), str("writer"), integer("until"),
        str("state"), jsonText("take"), jsonText("took"), strList("deleteFiles")},
       {byKey("jobID")}},
  };
}

// The stores collection grants nothing itself; with document security on, access comes from the
// permissions written with each store document. An attribute added to stores also goes out to
// guests through the public store function unless it is put on that function's list of hidden keys
// or counters. The four counters from jobNumber to invoiceNumber have no default and are unset
// until written, unlike storeNumber, which starts at 0. In imagesToDelete any signed-in user may
// create a document, and further access is decided per document.
Database schemaGlobal() {
  return {ids::globalDatabase,
          "global",
          {{ids::stores,
            "stores",
            {},
            true,  // each store document names its team
            {str("storeName"),
             str("pdfLetter"),
             str("street"),
             str("plz"),
             str("city"),
             str("telephoneNumber"),
             str("email"),
             strList("storeNotices", kText),
             text("customSMTP"),
             str("appColor"),
             str("secondaryColor"),
             str("logo"),
             str("teamID"),
             str("storeSpecificDatabase"),
             integer("storeNumber", 0),
             str("addCustomerPin"),
             text("jobEmail"),
             text("kvaEmail"),
             text("invoiceEmail"),
             text("invoiceText"),
             text("kvaFooter"),
             strList("checklist", kText),
             strList("userProfilePics"),
             flag("showRepeatTime", true),
             flag("enableExternalKiosk", false),
             flag("showPrices", false),
             number("kvaCost", 29.95),
             flag("coffeeMode", false),
             flag("FirstTime", true),
             flag("showIMEI", true),
             flag("reducedColor", false),
             integer("etikettStyle", 1),
             integer("kvaStyle", 1),
             str("url", store_limit::url),
             str("lexOrganizationId"),
             flag("forcePin", false),
             flag("2Ready", false),
             integer("jobOffset", 0),
             flag("useStoragePlaces", true),
             flag("vatFree", false),
             text("email_signature"),
             str("lastActiveVersion"),
             integer("customerCount", 0),
             integer("supplierCount", 0),
             str("bccEmail"),
             str("taxNumber"),
             integer("jobNumber"),
             integer("customerNumber"),
             integer("deliveryNumber"),
             integer("invoiceNumber")},
            {byKey("teamID"), byKey("storeSpecificDatabase"), byKey("storeNumber")}},
           {ids::imagesToDelete,
            "imagesToDelete",
            {"create(\"users\")"},
            true,
            {str("storeSpecificDatabase"), str("jobID"), strList("imageIDs")},
            {}},
           // Failed partner-portal PIN tries: no permissions, the server alone reaches it.
           {ids::portalAttempts,
            "portalAttempts",
            {},
            false,
            {integer("hour"), integer("failures", 0)},
            {}},
           {kSerialLocks, "serialLocks", {}, false, {str("holder"), integer("until")}, {}}}};
}

// Device and fault categories share this shape and differ in id, name and the key of their count,
// deviceCount or errorCount. The index on kvxId serves the lookup that provisioning makes for each
// package before adding its record.
Collection schemaCategories(const char* id, const char* name, const char* countKey) {
  return {id,
          name,
          {"read(\"users\")"},
          false,
          {str("categoryName"), text("description"), integer(countKey, 0), str("kvxId"),
           str("imageUrl", store_limit::url)},
          {byKey("kvxId")}};
}

// The app version is readable by anyone, so also before a login, while the categories need a
// signed-in user. No collection here grants create, update or delete; the records come from
// provisioning, which works through the administration API.
Database schemaTemplates() {
  return {ids::templateDatabase,
          "templates",
          {{ids::appVersions,
            "appVersion",
            {"read(\"any\")"},
            false,
            {str("version"), integer("buildNumber", 0), flag("mac", false), flag("windows", false),
             flag("ios", false), flag("android", false)},
            {}},
           schemaCategories(ids::deviceCategories, "deviceCategories", "deviceCount"),
           schemaCategories(ids::faultCategories, "faultCategories", "errorCount")}};
}

}  // namespace

// Built on the first call and kept until the program ends, so callers may hold on to the
// reference. The initialisation of a local static is thread-safe in C++, and the const result is
// shared by all callers.
const Database& globalDatabase() {
  static const Database d = schemaGlobal();
  return d;
}

// Has to be provisioned before the app version document and the package records are written, as
// their collections live in this database.
const Database& templateDatabase() {
  static const Database d = schemaTemplates();
  return d;
}

// Provisioning makes the collections in the order of this list. ensureShopCollection searches it
// by id and takes the first match, so an id may appear once only.
const std::vector<Collection>& shopCollections() {
  static const std::vector<Collection> c = schemaShopCollections();
  return c;
}

// The texts here repeat attribute keys of the jobs collection: number for the order, then
// archived, branchID and worker for the filters. A key renamed there must be renamed here as well,
// since the compiler does not connect the two.
const std::vector<KeptList>& shopKeptLists() {
  // The job list: newest number first; open jobs (or all), of the user's branch (or all),
  // only the user's own (or everyone's). A customer's jobs are few and read from the
  // customer's index instead.
  static const std::vector<KeptList> lists = {
      {ids::jobs, "number", {{"archived", "branchID", "worker"}}},
  };
  return lists;
}

// The last value is the largest file in bytes, counted in decimal: 5'000'000 lies just under 5
// MiB, which would be 5'242'880. It is sent when the bucket is made, so a new limit does not reach
// an existing one.
const std::vector<Bucket>& buckets() {
  static const std::vector<Bucket> b = {
      {ids::signatureImages, "signatureImages", 5'000'000},
      {ids::jobHistoryImages, "jobHistoryImages", 30'000'000},
      {ids::letterPapers, "letterPapers", 30'000'000},
      {ids::logos, "logos", 10'000'000},
      {ids::profilePictures, "profilePictures", 10'000'000},
      {ids::offerImages, "offerImages", 30'000'000},
      {ids::deliveryNotes, "deliveryNotes", 30'000'000},
      {ids::transferFiles, "transferFiles", 200'000'000},
  };
  return b;
}

// The id is the link to the code: the public store function registers itself under the same ids
// constant that stands here. The name can differ from the constant, as with partnerJobsFunction,
// which is called partnerPortal.
const std::vector<ServerFunction>& serverFunctions() {
  static const std::vector<ServerFunction> f = {
      {ids::shopDataService, "shopDataService", 60},
      {ids::publicStoreFunction, "publicStore", 30},
      {ids::numberRangesFunction, "numberRanges", 30},
      {ids::partnerJobsFunction, "partnerPortal", 60},
      {ids::userManagementFunction, "userManagement", 60},
      {ids::importFunction, "import", 900},
      {ids::tokenFunction, "tokenExchange", 60},
      {ids::serialStepsFunction, "serialSteps", 60},
      {ids::migrationFunction, "migration", 900},
  };
  return f;
}

// For the team abc this gives read("team:abc") and the same for create, update and delete, with
// the quotes as part of the text. An empty id would leave a bare "team:", so callers must have a
// team first; provisionRemoteShop throws for a shop that names none.
std::vector<std::string> teamPermissions(const std::string& teamId) {
  const std::string team = "team:" + teamId;
  return {"read(\"" + team + "\")", "create(\"" + team + "\")", "update(\"" + team + "\")",
          "delete(\"" + team + "\")"};
}

// These are words of the server's interface, not display texts: provisioning puts them into the
// path that creates an attribute and compares them with the type the server lists. Changing one
// breaks both uses.
const char* typeName(AttributeType type) {
  // Without a default branch the compiler can warn when a new attribute type has no case here.
  switch (type) {
    case AttributeType::string:
      return "string";
    case AttributeType::integer:
      return "integer";
    case AttributeType::floating:
      return "float";
    case AttributeType::boolean:
      return "boolean";
    case AttributeType::datetime:
      return "datetime";
  }
  // Reached only by a value outside the cases above; it keeps the function from ending without a
  // result.
  return "string";
}

}  // namespace korvanto::schema
