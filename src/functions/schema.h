#pragma once
// The one description of what a shop server holds: the shared databases, the collections
// of a shop's own database with their attributes and indexes, the buckets and the server
// functions. The embedded provisioning makes the databases, collections (with their
// attributes, checked in strict mode) and buckets from it; a real server is provisioned
// with all of it.
#include <string>
#include <vector>

#include "core/json.h"
#include "platform/backend/attribute.h"

namespace korvanto::schema {

// The attribute description is the backend's own: the embedded backend keeps and checks
// the same records a server is sent.
using AttributeType = backend::AttributeType;
using Attribute = backend::Attribute;

struct Index {
  std::string key;
  std::string type = "key";  // "key", "unique" or "fulltext"
  std::vector<std::string> attributes;
  std::vector<std::string> orders;  // "ASC"/"DESC", one per attribute
};

struct Collection {
  std::string id;
  std::string name;
  // For the shared databases; the collections of a shop's database belong to its team.
  std::vector<std::string> permissions;
  bool documentSecurity = false;
  std::vector<Attribute> attributes;
  std::vector<Index> indexes;
};

// A list of a shop's collection read far from its start by offset and counted under
// several filters at once: ordered by one attribute, filtered by equalities of the
// attributes of a filter set (or of fewer of them). The embedded backend keeps ranks of the
// order and totals of the filters together for it, made at provisioning.
struct KeptList {
  std::string collection;
  std::string order;
  std::vector<std::vector<std::string>> filterSets;
};

struct Database {
  std::string id;
  std::string name;
  std::vector<Collection> collections;
};

struct Bucket {
  std::string id;
  std::string name;
  long long maximumFileSize = 30'000'000;
};

struct ServerFunction {
  std::string id;
  std::string name;
  int timeoutSeconds = 60;  // who may call it is the registry's word
};

// Locks of the serial steps on a shop server, one document per shop database (global
// database; the server alone reaches it).
inline constexpr const char* kSerialLocks = "6750c5d10031b8e4a7c2";

// The global database (stores and the server's own bookkeeping) and the templates.
const Database& globalDatabase();
const Database& templateDatabase();
// The collections of every shop's own database (made per shop, under a new id).
const std::vector<Collection>& shopCollections();
const std::vector<Bucket>& buckets();
// The lists of every shop's database that keep ranks and totals.
const std::vector<KeptList>& shopKeptLists();
const std::vector<ServerFunction>& serverFunctions();

// Full access of one team: read, create, update and delete.
std::vector<std::string> teamPermissions(const std::string& teamId);

// The type's name in the server's attribute routes ("string", "integer", "float", ...).
const char* typeName(AttributeType type);

}  // namespace korvanto::schema
