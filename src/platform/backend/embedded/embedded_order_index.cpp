// The joint order index of a read ordered by two attributes (devices by manufacturer, then
// model). The index of the first attribute alone leaves every document of a value to be
// read and sorted by the second; the joint one holds the whole order, so a search walks
// it and reads only the documents of its page.
#include "platform/backend/embedded/embedded_internal.h"

namespace korvanto::backend {

namespace {
// "a+b": no attribute name holds a "+", so the key never meets a single attribute's.
std::string orderPairKey(const std::vector<std::string>& pair) {
  return pair.at(0) + "+" + pair.at(1);
}
}  // namespace

long long EmbeddedCore::indexesOf(long long ckey) {
  const std::string prefix = "ix_" + std::to_string(ckey) + "_";
  Statement made(conn->handle(),
                 "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND "
                 "substr(name, 1, ?) = ?");
  made.bindAll({static_cast<long long>(prefix.size()), prefix});
  made.step();
  return made.integer(0);
}

std::string EmbeddedCore::orderIndexName(long long ckey, const std::vector<std::string>& pair) {
  return indexName(ckey, orderPairKey(pair));
}

bool EmbeddedCore::ensureOrderIndex(long long ckey, const std::vector<std::string>& pair,
                                    bool mayCreate) {
  const std::string key = orderPairKey(pair);
  if (knownIndexes.count({ckey, key})) return true;
  for (const auto& attr : pair) checkAttributeName(attr);
  const std::string prefix = "ix_" + std::to_string(ckey) + "_";
  {
    // another process may have made it
    Statement have(conn->handle(), "SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?");
    have.bind(1, prefix + key);
    if (have.step()) {
      knownIndexes.insert({ckey, key});
      return true;
    }
  }
  if (!mayCreate || indexesOf(ckey) >= kIndexesPerCollection) return false;
  // as the single attributes' indexes: ckey first, the collection's rows only
  std::string columns = "ckey";
  for (const auto& attr : pair)
    columns += ", json_extract(data, '$.\"" + attr + "\"') COLLATE KVNOCASE";
  sql::Transaction tx(*conn);
  conn->exec("CREATE INDEX IF NOT EXISTS " + orderIndexName(ckey, pair) + " ON docs(" + columns +
             ", seq) WHERE ckey = " + std::to_string(ckey));
  tx.commit();
  knownIndexes.insert({ckey, key});
  return true;
}

void EmbeddedBackend::prepareOrderIndex(const std::string& db, const std::string& id,
                                        const std::vector<std::string>& pair) {
  KV_WHO;
  if (!w.elevated) unauthorized();
  if (pair.size() != 2 || isSystemAttribute(pair[0]) || isSystemAttribute(pair[1]))
    throw BackendException(400, "index_invalid", "An order index joins two attributes.");
  Collection c = core_->collection(db, id);
  core_->ensureOrderIndex(c.ckey, pair, true);
}

}  // namespace korvanto::backend
