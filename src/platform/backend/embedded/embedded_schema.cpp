#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/date_time.h"
#include "platform/backend/embedded/embedded_backend.h"
#include "platform/backend/embedded/embedded_internal.h"

// Strict mode: the attributes kept per collection and the check of written documents
// against them, worded as the server words it (clients compare code, type and message).

namespace korvanto::backend {

namespace {

// Code points of a valid UTF-8 text (the server counts characters, not bytes).
std::size_t schemaCodePoints(const std::string& s) {
  std::size_t n = 0;
  for (unsigned char ch : s)
    if ((ch & 0xC0) != 0x80) ++n;
  return n;
}

// A number as the server's number_format writes it: rounded, thousands with ",".
std::string schemaNumberFormat(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.0f", std::fabs(v));
  std::string digits = buf, out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return (v < 0 && out != "0" ? "-" : "") + out;
}

// Why a single value does not fit the attribute ("" when it does), as "has invalid
// type. …" or "has invalid format. …".
std::string schemaValueProblem(const Attribute& a, const Json& v) {
  const bool format = !a.elements.empty() || a.min || a.max;
  const std::string label = format ? "format. " : "type. ";
  switch (a.type) {
    case AttributeType::string: {
      const std::string text =
          "Value must be a valid string and no longer than " + std::to_string(a.size) + " chars";
      if (!v.is_string() ||
          schemaCodePoints(v.get_ref<const std::string&>()) > static_cast<std::size_t>(a.size))
        return label + text;
      if (!a.elements.empty()) {
        for (const auto& e : a.elements)
          if (e == v.get_ref<const std::string&>()) return {};
        std::string list;
        for (const auto& e : a.elements) list += (list.empty() ? "" : ", ") + e;
        return label + "Value must be one of (" + list + ")";
      }
      return {};
    }
    case AttributeType::integer:
    case AttributeType::floating: {
      const bool whole = a.type == AttributeType::integer;
      if (whole ? !v.is_number_integer() : !v.is_number())
        return label + (whole ? "Value must be a valid integer" : "Value must be a valid float");
      const double d = v.get<double>();
      if ((a.min && d < *a.min) || (a.max && d > *a.max))
        return label + "Value must be a valid range between " +
               schemaNumberFormat(a.min.value_or(-9223372036854775807.0)) + " and " +
               schemaNumberFormat(a.max.value_or(9223372036854775807.0));
      return {};
    }
    case AttributeType::boolean:
      return v.is_boolean() ? std::string() : label + "Value must be a valid boolean";
    case AttributeType::datetime:
      if (v.is_string() && DateTime::tryParse(v.get<std::string>())) return {};
      return label +
             "Value must be valid date between 0000-01-01 00:00:00 and 9999-12-31 23:59:59.";
  }
  return {};
}

[[noreturn]] void schemaRefuse(const Collection& c, const std::string& key,
                               const std::string& problem) {
  throw BackendException(400, "document_invalid_structure",
                         "Invalid document structure: " + problem,
                         "collection \"" + (c.name.empty() ? c.id : c.name) + "\" (" + c.id +
                             "), attribute \"" + key + "\"");
}

}  // namespace

bool EmbeddedCore::isStrict() {
  if (!strict) {
    Statement st(conn->handle(), "SELECT value FROM settings WHERE name = 'strictSchema'");
    strict = st.step() && st.text(0) == "1";
  }
  return *strict;
}

const AttributeRules* EmbeddedCore::rulesFor(long long ckey) {
  if (!isStrict()) return nullptr;
  auto it = rules.find(ckey);
  if (it == rules.end()) {
    auto r = std::make_shared<AttributeRules>();
    Statement st(conn->handle(), "SELECT spec FROM coll_attrs WHERE ckey = ? ORDER BY pos");
    st.bind(1, ckey);
    while (st.step()) {
      Attribute a = attributeFromJson(parseOr(st.text(0), Json::object()));
      if (a.required) r->required.push_back(a.key);
      r->byKey.emplace(a.key, std::move(a));
    }
    it = rules.emplace(ckey, std::move(r)).first;
  }
  return it->second->byKey.empty() ? nullptr : it->second.get();
}

void EmbeddedCore::checkStructure(const Collection& c, const Json& data, bool whole) {
  const AttributeRules* r = rulesFor(c.ckey);
  if (!r) return;
  for (const auto& key : r->required) {
    auto it = data.find(key);
    if (it == data.end() ? whole : it->is_null())
      schemaRefuse(c, key, "Missing required attribute \"" + key + "\"");
  }
  for (auto it = data.begin(); it != data.end(); ++it)
    if (!r->byKey.count(it.key()))
      schemaRefuse(c, it.key(), "Unknown attribute: \"" + it.key() + "\"");
  for (auto it = data.begin(); it != data.end(); ++it) {
    const Attribute& a = r->byKey.at(it.key());
    const Json& v = it.value();
    if (!a.required && v.is_null()) continue;
    if (!a.array) {
      const std::string problem = schemaValueProblem(a, v);
      if (!problem.empty())
        schemaRefuse(c, it.key(), "Attribute \"" + it.key() + "\" has invalid " + problem);
      continue;
    }
    if (!a.required && v.is_array() && v.empty()) continue;
    if (!v.is_array()) schemaRefuse(c, it.key(), "Attribute \"" + it.key() + "\" must be an array");
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (!a.required && v[i].is_null()) continue;
      const std::string problem = schemaValueProblem(a, v[i]);
      if (!problem.empty())
        schemaRefuse(
            c, it.key(),
            "Attribute \"" + it.key() + "['" + std::to_string(i) + "']\" has invalid " + problem);
    }
  }
}

// ---- the attributes and the flag (server rights only) ----

void EmbeddedBackend::setCollectionAttributes(const std::string& db, const std::string& id,
                                              const std::vector<Attribute>& attributes) {
  KV_WHO;
  if (!w.elevated) unauthorized();
  Collection c = core_->collection(db, id);
  sql::Transaction tx(conn);
  Statement del(conn.handle(), "DELETE FROM coll_attrs WHERE ckey = ?");
  del.bind(1, c.ckey).run();
  Statement ins(conn.handle(), "INSERT INTO coll_attrs(ckey, pos, spec) VALUES (?, ?, ?)");
  long long pos = 0;
  for (const auto& a : attributes) {
    checkAttributeName(a.key);
    ins.bindAll({c.ckey, pos++, attributeJson(a).dump()}).run();
    ins.reset();
  }
  core_->rules.erase(c.ckey);
  tx.commit();
}

void EmbeddedBackend::createAttribute(const std::string& db, const std::string& id,
                                      const Attribute& attribute) {
  checkAttributeName(attribute.key);
  KV_WHO;
  if (!w.elevated) unauthorized();
  Collection c = core_->collection(db, id);
  sql::Transaction tx(conn);
  long long next = 0;
  {
    Statement st(conn.handle(), "SELECT spec, pos FROM coll_attrs WHERE ckey = ?");
    st.bind(1, c.ckey);
    while (st.step()) {
      if (parseOr(st.text(0), Json::object()).value("key", std::string()) == attribute.key)
        throw BackendException(409, "attribute_already_exists", "Attribute already exists");
      next = std::max(next, st.integer(1) + 1);
    }
  }
  Statement ins(conn.handle(), "INSERT INTO coll_attrs(ckey, pos, spec) VALUES (?, ?, ?)");
  ins.bindAll({c.ckey, next, attributeJson(attribute).dump()}).run();
  core_->rules.erase(c.ckey);
  tx.commit();
}

std::vector<Attribute> EmbeddedBackend::collectionAttributes(const std::string& db,
                                                             const std::string& id) {
  KV_WHO;
  if (!w.elevated) unauthorized();
  Collection c = core_->collection(db, id);
  std::vector<Attribute> out;
  Statement st(conn.handle(), "SELECT spec FROM coll_attrs WHERE ckey = ? ORDER BY pos");
  st.bind(1, c.ckey);
  while (st.step()) out.push_back(attributeFromJson(parseOr(st.text(0), Json::object())));
  return out;
}

void EmbeddedBackend::setStrictSchema(bool on) {
  KV_WHO;
  if (!w.elevated) unauthorized();
  Statement st(conn.handle(),
               "INSERT INTO settings(name, value) VALUES ('strictSchema', ?) "
               "ON CONFLICT(name) DO UPDATE SET value = excluded.value");
  st.bind(1, std::string(on ? "1" : "0")).run();
  core_->strict = on;
}

bool EmbeddedBackend::strictSchema() {
  std::lock_guard lock(core_->mutex);
  return core_->isStrict();
}

}  // namespace korvanto::backend
