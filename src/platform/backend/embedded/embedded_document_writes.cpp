// Document writes: create, update, delete and the numeric steps, each checked (structure,
// text, strict attributes) and kept in one transaction with its totals, texts and event.
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "core/date_time.h"
#include "platform/backend/embedded/embedded_backend.h"
#include "platform/backend/embedded/embedded_internal.h"
#include "platform/backend/embedded/sqlite_db.h"

namespace korvanto::backend {

namespace {
// Roles that may see a document (realtime delivery).
std::vector<std::string> readers(const Collection& c, const std::vector<std::string>& docPerms) {
  // In a team's database the team is the only reader: permissions of the collection and the
  // document are not looked at.
  if (!c.team.empty()) return {"team:" + c.team};
  std::vector<std::string> out;
  // Both lists add up, as either may grant the reading. A role named in both appears twice in the
  // result.
  for (const auto* list : {&c.perms, &docPerms})
    for (const auto& p : *list)
      if (p.rfind("read(", 0) == 0) out.push_back(roleOf(p));
  return out;
}

[[noreturn]] void invalidStructure(const std::string& why) {
  throw BackendException(400, "document_invalid_structure", "Invalid document structure: " + why);
}

// Levels of maps and lists a document may have, the document itself counted.
constexpr std::size_t kMaxDocumentDepth = 64;
// Attributes one document may have: the widest record (the store) has about fifty. The
// search index names every text attribute it meets, so a document with thousands of
// keys would use up its room for every shop.
constexpr std::size_t kMaxDocumentAttributes = 256;

// A stored text must be valid UTF-8 and free of NUL: the database's JSON functions end
// a text at NUL, so "vor\0nach" would read back as (and compare equal to) "vor".
void checkText(const std::string& s, const char* what) {
  if (!validUtf8(s)) invalidStructure(std::string(what) + " is not valid UTF-8");
  if (s.find('\0') != std::string::npos) invalidStructure(std::string(what) + " contains NUL");
}

// Walks the whole value without recursion, so that any depth is refused instead of
// overflowing the stack; copying or writing a checked value then recurses at most 64 deep.
void checkValue(const Json& root) {
  // Holds pointers into root, which must stay unchanged during the walk. The root counts as level
  // 1.
  std::vector<std::pair<const Json*, std::size_t>> todo{{&root, 1}};
  while (!todo.empty()) {
    auto [v, depth] = todo.back();
    todo.pop_back();
    if (v->is_string()) {
      checkText(v->get_ref<const std::string&>(), "text");
    } else if (v->is_structured()) {
      // Only maps and lists are measured, empty ones too: 64 nested maps pass and a 65th is
      // refused, while a plain number inside the 64th is fine.
      if (depth > kMaxDocumentDepth) invalidStructure("nested deeper than 64 levels");
      for (auto it = v->begin(); it != v->end(); ++it) {
        // Only a map's iterator has a key; asking a list's iterator for one throws.
        if (v->is_object()) checkText(it.key(), "attribute name");
        todo.emplace_back(&*it, depth + 1);
      }
    }
  }
}

// Returns a copy without system keys. Type, size and depth are checked before anything is copied,
// so a refused value costs no copy.
Json checkedData(const Json& data) {
  if (!data.is_object()) invalidStructure("data must be a map");
  // Counts the system keys as well, since they are dropped only further down.
  if (data.size() > kMaxDocumentAttributes)
    invalidStructure("more than " + std::to_string(kMaxDocumentAttributes) + " attributes");
  checkValue(data);
  Json out = Json::object();
  for (auto it = data.begin(); it != data.end(); ++it) {
    // System keys are skipped silently rather than refused, so a document that was read can be
    // sent back whole, with its "$id" and times.
    if (!it.key().empty() && it.key()[0] == '$') continue;  // system keys are the server's
    if (it.key().empty() || it.key().find_first_of("\x1e\x1f") != std::string::npos)
      invalidStructure("Unknown attribute");
    out[it.key()] = it.value();
  }
  return out;
}

// A write with the server's rights may keep a document's own times, as an import of a
// backup does: "$createdAt" and "$updatedAt" of the data, each a time with its zone.
// Anybody else's system keys are dropped like all the others.
struct GivenTimes {
  std::optional<std::string> created, updated;
};
// Needs the caller's raw data, because checkedData() has already dropped the "$" keys from its
// copy. A key that is missing or null leaves its time empty, and the write then uses its own.
GivenTimes givenTimes(const Who& w, const Json& data) {
  GivenTimes times;
  if (!w.elevated) return times;
  auto take = [&](const char* key, std::optional<std::string>& out) {
    auto it = data.find(key);
    if (it == data.end() || it->is_null()) return;
    std::optional<DateTime> t;
    if (it->is_string()) t = DateTime::tryParse(it->get<std::string>());
    if (!t || !t->isUtc()) invalidStructure(std::string(key) + " must be a time with its zone");
    char buf[40];
    // The same fixed-width form as serverTimestamp(), so that given times and the server's own
    // sort alike as text. It takes 29 characters for a four-digit year.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d+00:00", t->year(),
                  t->month(), t->day(), t->hour(), t->minute(), t->second(), t->millisecond());
    out = buf;
  };
  take("$createdAt", times.created);
  take("$updatedAt", times.updated);
  return times;
}
}  // namespace

namespace {
// A stored document in memory. A write changes this copy first and then saves it whole; seq names
// the row in docs and in the search index and stays the same through updates.
struct Row {
  long long seq = 0;
  std::string id, created, updated;
  Json perms, data;
};
// Checks no rights: writableRow() does that for changes, and createDocument() only asks whether
// the id is taken.
std::optional<Row> readRow(sql::Connection& conn, long long ckey, const std::string& id) {
  Statement st(conn.handle(),
               "SELECT seq, id, created, updated, perms, data FROM docs WHERE ckey = ? AND id = ?");
  st.bindAll({ckey, id});
  if (!st.step()) return std::nullopt;
  return Row{st.integer(0),
             st.text(1),
             st.text(2),
             st.text(3),
             parseOr(st.text(4), Json::array()),
             parseOr(st.text(5), Json::object())};
}
// The full document as a write returns it and as its event carries it, so subscribers and the
// writer see the same values.
Json rowJson(const Row& r, const Collection& c) {
  Json out = r.data;
  out["$id"] = r.id;
  out["$createdAt"] = r.created;
  out["$updatedAt"] = r.updated;
  out["$permissions"] = r.perms;
  out["$databaseId"] = c.db;
  out["$collectionId"] = c.id;
  return out;
}
[[noreturn]] void documentMissing() {
  notFound("document_not_found", "Document with the requested ID could not be found.");
}
// The row to change: 404 when missing, 401 without the right to the action.
std::optional<Row> writableRow(sql::Connection& conn, const Collection& c, Grant g, const Who& w,
                               const std::string& id, const char* action) {
  auto r = readRow(conn, c.ckey, id);
  // The missing row is tested before the right, and both cases throw, so callers may use the
  // result without testing it.
  if (!r) documentMissing();
  // Only a per-document grant has to be found in the row's own permissions; grant() has already
  // settled the other cases.
  if (g == Grant::PerDocument && !listed(stringList(r->perms), action, w)) unauthorized();
  return r;
}
}  // namespace

Json EmbeddedBackend::getDocument(const std::string& db, const std::string& coll,
                                  const std::string& id, const std::vector<std::string>& queries) {
  KV_WHO;
  Collection c = core_->collection(db, coll);
  Grant g = grant(w, c, "read");
  CompiledQuery q = compileQueries(queries);
  // documentJson() reads these columns by position, so their order must stay id, created, updated,
  // perms, data.
  Statement st(conn.handle(),
               "SELECT d.id, d.created, d.updated, d.perms, d.data FROM docs d WHERE d.ckey = ? "
               "AND d.id = ?");
  st.bindAll({c.ckey, id});
  if (!st.step()) documentMissing();
  // Answers as if the document did not exist, so a caller without the right to read cannot learn
  // that the id is taken.
  if (g == Grant::PerDocument && !listed(stringList(parseOr(st.text(3), Json::array())), "read", w))
    documentMissing();
  return core_->documentJson(st, c, q.select);
}

namespace {
void emitDocument(EmbeddedCore& core, const Collection& c, const std::string& id,
                  const std::string& action, const Json& doc) {
  // Called before the commit, so a write that is undone takes its event with it. The doc must
  // carry "$permissions", which rowJson() sets, because a const document cannot add a missing key.
  core.addEvent("document", c.db, c.id, id, action, readers(c, stringList(doc["$permissions"])),
                doc);
}
}  // namespace

Json EmbeddedBackend::createDocument(const std::string& db, const std::string& coll,
                                     const std::string& documentId, const Json& data,
                                     const std::optional<std::vector<std::string>>& permissions) {
  // Bad data is refused here before the caller or the collection is looked up.
  Json clean = checkedData(data);
  std::string id = newId(documentId);
  KV_WHO;
  const GivenTimes given = givenTimes(w, data);
  Collection c = core_->collection(db, coll);
  // A document that does not exist yet has no permissions of its own, so a per-document grant is
  // not enough to create one.
  if (grant(w, c, "create") != Grant::Full) unauthorized();
  auto perms = checkedPermissions(w, permissions);
  core_->checkStructure(c, clean, true);
  // Opened before the check for the id, so that the check and the insert belong to one
  // transaction.
  sql::Transaction tx(conn);
  if (readRow(conn, c.ckey, id))
    throw BackendException(
        409, "document_already_exists",
        "Document with the requested ID already exists. Try again with a different ID or use "
        "ID.unique() to generate a unique ID.");
  // Taken once, so that a new document without given times has equal creation and update times.
  const std::string now = serverTimestamp();
  const std::string created = given.created.value_or(now), updated = given.updated.value_or(now);
  Statement st(
      conn.handle(),
      "INSERT INTO docs(ckey, id, created, updated, perms, data) VALUES (?, ?, ?, ?, ?, ?)");
  st.bindAll({c.ckey, id, created, updated, Json(perms).dump(), clean.dump()}).run();
  // The insert's row id has to be read at once, before the calls below write other rows on the
  // same connection.
  Row r{conn.lastInsertId(), id, created, updated, Json(perms), clean};
  core_->countDocuments(c.ckey, 1);
  // A new document has no values before, hence the nullptr; deleteDocument() passes its nullptr on
  // the other side.
  core_->moveValueCounts(c.ckey, core_->countedValues(c.ckey, nullptr), &clean);
  core_->writeSearch(r.seq, clean, c.ckey, true);
  Json doc = rowJson(r, c);
  emitDocument(*core_, c, id, "create", doc);
  // If a step above throws, the row, its totals, texts and event are all undone together.
  tx.commit();
  return doc;
}

namespace {
// The common end of updates and numeric steps. The caller has opened the transaction, taken before
// from the old data and then changed r; it also commits afterwards.
Json writeRow(EmbeddedCore& core, const Collection& c, Row& r, const std::string& action,
              const EmbeddedCore::CountedValues& before,
              const std::optional<std::string>& updated = std::nullopt) {
  r.updated = updated.value_or(serverTimestamp());
  Statement st(core.conn->handle(),
               "UPDATE docs SET created = ?, updated = ?, perms = ?, data = ? WHERE seq = ?");
  // The creation time is written too, because a write with the server's rights may have replaced
  // it.
  st.bindAll({r.created, r.updated, r.perms.dump(), r.data.dump(), r.seq}).run();
  core.moveValueCounts(c.ckey, before, &r.data);  // after the row: a block split reads it
  core.writeSearch(r.seq, r.data, c.ckey);
  Json doc = rowJson(r, c);
  emitDocument(core, c, r.id, action, doc);
  return doc;
}
}  // namespace

Json EmbeddedBackend::updateDocumentIfUnchanged(const std::string& db, const std::string& coll,
                                                const std::string& id, const Json& expected,
                                                const Json& data) {
  if (!expected.is_object()) invalidStructure("expected values must be a map");
  // No permissions are passed, so the document keeps the ones it has.
  return updateChecked(db, coll, id, data, std::nullopt, &expected);
}

Json EmbeddedBackend::updateDocument(const std::string& db, const std::string& coll,
                                     const std::string& id, const Json& data,
                                     const std::optional<std::vector<std::string>>& permissions) {
  return updateChecked(db, coll, id, data, permissions, nullptr);
}

Json EmbeddedBackend::updateChecked(const std::string& db, const std::string& coll,
                                    const std::string& id, const Json& data,
                                    const std::optional<std::vector<std::string>>& permissions,
                                    const Json* expected) {
  Json clean = checkedData(data);
  KV_WHO;
  const GivenTimes given = givenTimes(w, data);
  Collection c = core_->collection(db, coll);
  Grant g = grant(w, c, "update");
  // Passes false where createDocument() passes true: the data here holds only the attributes to
  // change, not a whole document.
  core_->checkStructure(c, clean, false);
  sql::Transaction tx(conn);
  auto r = writableRow(conn, c, g, w, id, "update");
  // Comes after the check of the right, so a caller who may not update gets 401 and learns nothing
  // about the stored values.
  if (expected && !holdsExpected(r->data, *expected)) throwUpdateConflict();
  // Must be taken before the merge below, as the totals move from the old values to the new ones.
  const auto before = core_->countedValues(c.ckey, &r->data);
  if (given.created) r->created = *given.created;
  // Merges the top level only: {"a":1,"b":2} updated with {"b":null,"c":3} becomes
  // {"a":1,"b":null,"c":3}. A null is stored rather than removing the key, and a nested map is
  // replaced whole.
  for (auto it = clean.begin(); it != clean.end(); ++it) r->data[it.key()] = it.value();
  // With 200 attributes stored, 100 new ones pass checkedData() but make 300 here, and the update
  // is refused.
  if (r->data.size() > kMaxDocumentAttributes)  // several small updates add up too
    invalidStructure("more than " + std::to_string(kMaxDocumentAttributes) + " attributes");
  // Without given permissions the stored ones stay; an empty list, being given, replaces them.
  if (permissions) r->perms = Json(checkedPermissions(w, permissions));
  Json doc = writeRow(*core_, c, *r, "update", before, given.updated);
  tx.commit();
  return doc;
}

void EmbeddedBackend::deleteDocument(const std::string& db, const std::string& coll,
                                     const std::string& id) {
  KV_WHO;
  Collection c = core_->collection(db, coll);
  Grant g = grant(w, c, "delete");
  sql::Transaction tx(conn);
  // Read before the delete, because the secrets, the totals and the event below still need the old
  // data.
  auto r = writableRow(conn, c, g, w, id, "delete");
  Statement del(conn.handle(), "DELETE FROM docs WHERE seq = ?");
  del.bind(1, r->seq).run();
  core_->removeSearch(r->seq, c.ckey);
  core_->noteSecretsGone(r->seq, r->data);
  core_->countDocuments(c.ckey, -1);
  core_->moveValueCounts(c.ckey, core_->countedValues(c.ckey, &r->data), nullptr);
  // Carries the document as it last was, so the event reaches those who could read it until now.
  emitDocument(*core_, c, id, "delete", rowJson(*r, c));
  tx.commit();
}

// The step behind increment and decrement: the sign of delta gives the direction and decides
// whether bound is a maximum or a minimum.
Json EmbeddedBackend::changeAttribute(const std::string& db, const std::string& coll,
                                      const std::string& id, const std::string& attribute,
                                      double delta, std::optional<double> bound) {
  checkAttributeName(attribute);
  if (isSystemAttribute(attribute))
    throw BackendException(400, "attribute_type_invalid",
                           "Attribute " + attribute + " is not numeric");
  KV_WHO;
  Collection c = core_->collection(db, coll);
  Grant g = grant(w, c, "update");
  // With rules the declared type decides, even when the document has no value yet; without rules
  // only the stored value is looked at, further down.
  if (const AttributeRules* rules = core_->rulesFor(c.ckey)) {
    auto a = rules->byKey.find(attribute);
    if (a == rules->byKey.end())
      throw BackendException(
          404, "attribute_not_found", "Attribute not found",
          "collection \"" + c.name + "\" (" + c.id + "), attribute \"" + attribute + "\"");
    if (a->second.array ||
        (a->second.type != AttributeType::integer && a->second.type != AttributeType::floating))
      throw BackendException(400, "attribute_type_invalid",
                             "Attribute " + attribute + " is not numeric");
  }
  sql::Transaction tx(conn);
  auto r = writableRow(conn, c, g, w, id, "update");
  // Must come before the next line, which adds the attribute as null when the document lacks it.
  const auto before = core_->countedValues(c.ckey, &r->data);
  Json& cur = r->data[attribute];
  if (!cur.is_null() && !cur.is_number())
    throw BackendException(400, "attribute_type_invalid",
                           "Attribute " + attribute + " is not numeric");
  // A missing or null attribute counts as 0, so the first increment by 3 stores 3.
  double now = cur.is_null() ? 0 : cur.get<double>();
  double next = now + delta;
  // Reaching the bound is allowed, passing it is not: 8 + 2 with a maximum of 10 passes, 8 + 5 is
  // refused; 3 - 5 with a minimum of 0 gives -2 and is refused.
  if (bound && ((delta >= 0 && next > *bound) || (delta < 0 && next < *bound)))
    throw BackendException(400, "attribute_limit_exceeded",
                           "Attribute value exceeds the allowed limit");
  auto outOfRange = [&]() {
    throw BackendException(400, "attribute_limit_exceeded",
                           "Attribute value would leave the range of a 64-bit number");
  };
  // a whole number stays whole and must not wrap around
  if ((cur.is_null() || cur.is_number_integer()) && std::trunc(delta) == delta) {
    // 2 to the power of 63 is exact as a double, while LLONG_MAX is not. A step of that size could
    // not be converted to long long, and a larger unsigned value would turn negative, so both are
    // refused before the addition.
    constexpr double kTwoTo63 = 9223372036854775808.0;
    if (std::fabs(delta) >= kTwoTo63 ||
        (cur.is_number_unsigned() &&
         cur.get<unsigned long long>() > static_cast<unsigned long long>(LLONG_MAX)))
      outOfRange();
    // Added as integers and not taken from next, because doubles lose whole numbers above 2 to the
    // power of 53: 9007199254740992 + 1 would stay the same.
    long long result = 0;
    if (__builtin_add_overflow(cur.is_null() ? 0LL : cur.get<long long>(),
                               static_cast<long long>(delta), &result))
      outOfRange();
    cur = result;
  } else {
    // Reached when the stored value or the step is not whole: 5 + 0.5 stores 5.5, and a stored 5.0
    // + 2 stays a floating number. Two huge values can still add up to infinity, which JSON cannot
    // hold.
    if (!std::isfinite(next)) outOfRange();
    cur = next;
  }
  Json doc = writeRow(*core_, c, *r, "update", before);
  tx.commit();
  return doc;
}

namespace {
// NaN and infinity would be stored as null; NaN as a bound would bound nothing.
void checkStep(double value, std::optional<double> bound) {
  if (!std::isfinite(value) || (bound && std::isnan(*bound)))
    throw BackendException(400, "general_argument_invalid", "Value must be a finite number");
  // The direction comes from the method called; a negative value would turn an increment into a
  // decrement and compare its maximum as a minimum.
  if (value <= 0) throw BackendException(400, "general_argument_invalid", "Value must be positive");
}
}  // namespace

Json EmbeddedBackend::incrementDocumentAttribute(const std::string& db, const std::string& coll,
                                                 const std::string& id,
                                                 const std::string& attribute, double value,
                                                 std::optional<double> max) {
  checkStep(value, max);
  return changeAttribute(db, coll, id, attribute, value, max);
}
Json EmbeddedBackend::decrementDocumentAttribute(const std::string& db, const std::string& coll,
                                                 const std::string& id,
                                                 const std::string& attribute, double value,
                                                 std::optional<double> min) {
  checkStep(value, min);
  // The minus sign makes changeAttribute() treat min as the lower limit.
  return changeAttribute(db, coll, id, attribute, -value, min);
}
}  // namespace korvanto::backend
