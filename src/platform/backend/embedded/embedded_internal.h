#pragma once
// What the embedded backend's source files share: the core kept per folder, the caller's
// roles, and the checks and helpers every kind of call uses. Only the files in embedded/
// include this header.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/backend/backend.h"
#include "platform/backend/embedded/embedded_backend.h"
#include "platform/backend/embedded/query_compiler.h"
#include "platform/backend/embedded/sqlite_db.h"

namespace korvanto::backend {

using sql::Statement;
using sql::Value;

struct Collection {
  long long ckey = 0;
  std::string db, id, team, name;
  std::vector<std::string> perms;
};

// A collection's attributes by key, as strict mode checks against them.
struct AttributeRules {
  std::unordered_map<std::string, Attribute> byKey;
  std::vector<std::string> required;  // in the order described
};

// The caller of one call: the server (elevated), a signed-in user or a guest, with the
// roles that permissions name.
struct Who {
  bool elevated = false;
  std::string userId, email, sessionId;
  std::vector<std::string> roles{"any"};
  std::vector<std::string> teams;
  bool has(const std::string& role) const {
    return std::find(roles.begin(), roles.end(), role) != roles.end();
  }
};

// Full: the collection grants the action; PerDocument: each document's permissions decide.
enum class Grant { Full, PerDocument };

// Keys under which values are counted (embedded_value_counts.cpp): two values have the same
// key exactly when an equality filter finds the one with the other.
std::string storedCountKey(const Json* data, const std::string& attr);
// The key of a value read as json_extract (valueColumn) and json_type (typeColumn).
std::string columnCountKey(Statement& st, int valueColumn, int typeColumn);
// A set of attributes counted together is kept under its names, sorted, joined by commas
// (names are plain: letters, digits, "_" and "-"); "" for none (embedded_kept_totals.cpp).
std::string countedSetName(const std::vector<std::string>& attrs);
std::vector<std::string> countedSetAttrs(const std::string& name);

// ---- errors, ids and stored values (embedded_backend.cpp) ----

[[noreturn]] void unauthorized();
// A 404 with the server's own message; callers decide by code and type.
[[noreturn]] void notFound(const char* type, const std::string& message);
// "unique()" gives a new id; anything else must be a valid id (400 otherwise).
std::string newId(const std::string& requested);
// Inserts a row whose key must be new; a taken key is the conflict the server reports.
void insertNew(Statement& st, const std::vector<Value>& values, const char* type,
               const char* message);
inline std::string perm(const std::string& action, const std::string& role) {
  return action + "(\"" + role + "\")";
}
// Strict UTF-8: no overlong forms, no surrogates, nothing beyond U+10FFFF.
bool validUtf8(const std::string& s);
// The stored JSON text, or the fallback for an empty or broken one.
Json parseOr(const std::string& text, Json fallback);
std::vector<std::string> stringList(const Json& j);
std::string hexRandom(std::size_t bytes);
std::string secretHash(const std::string& secret);
// A folder (made with its parents) only the owner may use.
void makeOwnerFolder(const std::string& path);
// Attributes holding credentials (the mail-server login, partner tokens): kept in the
// document only, never in the text index or an event.
bool isSecretAttribute(const std::string& name);
// The document without its secret attributes, as events carry it.
Json withoutSecrets(const Json& doc);

// ---- access (embedded_accounts.cpp) ----

// Whether one of the caller's roles holds the action (or "write" for any change).
bool listed(const std::vector<std::string>& perms, const std::string& action, const Who& w);
// 401 when the collection belongs to a team the caller is not in.
Grant grant(const Who& w, const Collection& c, const std::string& action);
// The role inside a permission: read("team:x") gives team:x.
std::string roleOf(const std::string& permission);
// Permissions given with a write: well-formed and, unless elevated, only the caller's roles.
std::vector<std::string> checkedPermissions(const Who& w,
                                            const std::optional<std::vector<std::string>>& perms);

// ---- the core per folder: the connection, the dispatcher, subscriptions, executions ----

class EmbeddedSubscription;

// Memory of the kept short-word texts (EmbeddedCore::TextColumn): large blocks are mapped
// with all their pages made at once (embedded_text_copies.cpp). On virtual machines making
// fresh pages one by one, as they are first written, took longer than reading the texts.
void* textColumnAllocate(std::size_t bytes);
void textColumnFree(void* block, std::size_t bytes);
template <typename T>
struct TextColumnAllocator {
  using value_type = T;
  TextColumnAllocator() = default;
  template <typename U>
  TextColumnAllocator(const TextColumnAllocator<U>&) {}
  T* allocate(std::size_t n) { return static_cast<T*>(textColumnAllocate(n * sizeof(T))); }
  void deallocate(T* block, std::size_t n) { textColumnFree(block, n * sizeof(T)); }
  template <typename U>
  bool operator==(const TextColumnAllocator<U>&) const {
    return true;
  }
};

class EmbeddedCore : public std::enable_shared_from_this<EmbeddedCore> {
 public:
  // progress: called while an older folder's text index is moved into one index per
  // collection (documents' texts done, all of them); may throw to stop, the move goes on
  // at the next opening.
  explicit EmbeddedCore(std::string folder, const SearchMigrationProgress& progress = {});
  ~EmbeddedCore();

  std::string folder;
  // Guards conn. Recursive: the calls inside one exclusive step (EmbeddedBackend::exclusive)
  // take it again on the same thread.
  std::recursive_mutex mutex;
  std::unique_ptr<sql::Connection> conn;
  std::set<std::pair<long long, std::string>> knownIndexes;
  std::map<std::string, long long> textIds;  // a name keeps its number once given
  // After a rolled-back exclusive step: indexes and text numbers it made are gone again.
  void forgetUncommitted() {
    knownIndexes.clear();
    searchTables.clear();
    textIds.clear();
    textColumns.clear();
    rules.clear();
    strict.reset();
  }

  // Strict mode: the folder's flag (read once) and the attributes of each collection,
  // read on first use and kept; this process's changes of either drop what is kept.
  std::optional<bool> strict;
  std::map<long long, std::shared_ptr<const AttributeRules>> rules;
  bool isStrict();
  // The attributes to check a write against; nullptr outside strict mode or for a
  // collection described without any.
  const AttributeRules* rulesFor(long long ckey);
  // 400 document_invalid_structure as the server words it. whole: a new document (its
  // required attributes must be there); otherwise a change of the given keys.
  void checkStructure(const Collection& c, const Json& data, bool whole);

  // realtime
  std::mutex subsMutex;
  std::vector<std::weak_ptr<EmbeddedSubscription>> subs;
  std::thread dispatcher;
  std::atomic<bool> stopping{false};
  // Set while a bulk load runs (under the mutex): its writes keep no realtime events.
  bool quietEvents = false;
  int views =
      0;  // client views over this core (guarded by coresMutex); none left: the dispatcher ends
  void start();
  std::thread::id dispatcherId;
  long long lastEvent = 0;
  std::mutex wakeMutex;
  std::condition_variable wake;

  // executions of this process
  std::mutex execMutex;
  std::map<std::string, Json> executions;

  void createSchema();
  void dispatchLoop();
  // kind "document" (a database, b collection, c document), "file" (a bucket, c file)
  // or "session" (a user, c session); names and channels are made when dispatched.
  void addEvent(const char* kind, const std::string& a, const std::string& b, const std::string& c,
                const std::string& action, const std::vector<std::string>& roles,
                const Json& payload);
  Who whoFor(const std::string& secret, bool elevated);
  Collection collection(const std::string& db, const std::string& coll);
  // Whether the attribute's index is there; made when missing, mayCreate and within the cap.
  bool ensureIndex(long long ckey, const std::string& attr, bool mayCreate);
  static constexpr long long kIndexesPerCollection = 32;
  long long indexesOf(long long ckey);  // the collection's indexes made so far
  static std::string indexName(long long ckey, const std::string& attr);
  // The joint order index of two attributes (embedded_order_index.cpp): whether it is
  // there; made when missing, mayCreate and within the cap. It counts among the indexes.
  bool ensureOrderIndex(long long ckey, const std::vector<std::string>& pair, bool mayCreate);
  static std::string orderIndexName(long long ckey, const std::vector<std::string>& pair);
  // Totals of filtered reads, kept until this or another process writes or this one rolls
  // back (which leaves the count of changes where it was).
  std::optional<long long> cachedCount(const std::string& key);
  void keepCount(const std::string& key, long long count);
  std::map<std::string, long long> counts;
  std::tuple<long long, long long, std::uint64_t> countsVersion{-1, -1, 0};
  // Drops the kept counts and sets once this or another process has written since.
  void dropStaleReads();
  // The documents of a common equality filter, kept like the counts: each keystroke of a
  // search in the job list filters its matches by the same open jobs (embedded_word_readers.cpp).
  struct SeqSet {
    long long first = 0;
    std::vector<std::uint64_t> bits;  // bit k: document first + k
    bool has(long long seq) const {
      const long long k = seq - first;
      return k >= 0 && static_cast<std::size_t>(k >> 6) < bits.size() &&
             (bits[static_cast<std::size_t>(k >> 6)] >> (k & 63) & 1);
    }
  };
  std::map<std::string, std::shared_ptr<const SeqSet>> seqSets;
  std::shared_ptr<const SeqSet> keptSeqSet(const std::string& key);
  std::shared_ptr<const SeqSet> keepSeqSet(const std::string& key,
                                           const std::vector<long long>& ascending);
  // The first and last document with a text in the collection's text index.
  std::optional<std::pair<long long, long long>> textSeqBounds(long long ckey);
  void countDocuments(long long ckey, int delta);
  // Totals per value of the attributes with an index, kept in the write's own transaction
  // (value_counts), so that an equality filter's total is read instead of counted. The
  // counted attributes are read again in every write: another process may have added one.
  // Ranks of an order (embedded_ranks.cpp): the documents in one attribute's order, in blocks
  // with their totals per combination of a filter set's values ("" for none).
  struct RankOrder {
    long long id = 0;
    std::string attr, filter;
  };
  struct RankPlace {
    long long block = 0;
    std::string filterKey;
  };
  // The narrowing filter of a read whose filters are all equalities of counted attributes.
  struct CountedFilter {
    std::string attr;
    std::set<std::string> keys;  // count keys of the values it finds
    long long total = 0;
  };
  struct CountedValues {
    std::vector<std::string> attrs;
    std::vector<std::string> keys;  // per attribute; empty for no document
    // sets of attributes counted together (set_counts), with the document's keys
    std::vector<std::vector<std::string>> sets;
    std::vector<std::string> setKeys;  // per set; empty for no document
    std::vector<RankOrder> rankOrders;
    std::vector<RankPlace> ranks;  // per rank order; empty for no document
  };
  CountedValues countedValues(long long ckey, const Json* data);
  void moveValueCounts(long long ckey, const CountedValues& before, const Json* after);
  void keptTotalsOf(long long ckey, const Json* data, CountedValues& out);
  void moveKeptTotals(long long ckey, const CountedValues& before, const Json* after);
  // The total of the documents several filters find together, from the totals of their
  // attributes' values together, when that set is kept (made by prepareKeptTotals only:
  // at most kCountedSets sets of up to kCountedSetSize attributes per collection).
  std::optional<long long> setTotal(long long ckey, std::vector<CountedFilter> filters);
  static constexpr std::size_t kCountedSetSize = 4;
  // The rank order of (attribute, filter) when it is kept (made by prepareKeptTotals only,
  // at most kRankOrdersPerCollection per collection: every subset of four attributes).
  std::optional<long long> rankOrder(long long ckey, const std::string& attr,
                                     const std::string& filter);
  void splitRankBlock(long long ckey, const RankOrder& order, long long block);
  // Make the rank orders of an attribute (one per filter set's name) or the totals of sets
  // from the documents there are, in one pass and a transaction of their own (leaving out
  // those another process made meanwhile); passed is told of every kPreparationStep
  // documents read.
  void makeRankOrders(long long ckey, const std::string& attr,
                      const std::vector<std::string>& filters,
                      const std::function<void(long long)>& passed);
  void startSetTotals(long long ckey, const std::vector<std::string>& sets,
                      const std::function<void(long long)>& passed);
  // A page by offset of a read ordered by one indexed attribute whose filters are counted,
  // with the ranks of the order kept for its narrowing set; false when that does not hold.
  bool readRankedPage(const Collection& c, const CompiledQuery& q, const std::string& where,
                      const std::vector<Value>& args, long long total, DocumentList& out);
  // The filters of a read that leave documents out, when all of its filters are equalities
  // of counted attributes; none otherwise.
  std::optional<std::vector<CountedFilter>> narrowingFilters(long long ckey,
                                                             const CompiledQuery& q);
  // Starts the totals of an attribute from the documents there are (once, in a transaction).
  void startValueCounts(long long ckey, const std::string& attr);
  // The total of a read whose filters are all equalities of counted attributes, when at
  // most one of them leaves documents out or the set of those that do is kept; none
  // otherwise.
  std::optional<long long> countedTotal(long long ckey, const CompiledQuery& q);
  // Whether every document of the collection has a value of the attribute (known only
  // where the attribute's values are counted).
  bool noneMissing(long long ckey, const std::string& attr);
  long long documentsIn(long long ckey);  // the count kept with the collection
  bool isArrayAttr(long long ckey, const std::string& attr);
  std::optional<long long> textAttrId(const std::string& attr, bool create);
  AttributeInfo attributeInfo(long long ckey);
  // Each collection has a text index of its own ("search_<ckey>"), made with the
  // collection, so that a word costs what its collection holds. Known ones are kept (only
  // those: another process may make one any time), forgotten after a rollback.
  static std::string searchTable(long long ckey) { return "search_" + std::to_string(ckey); }
  std::set<long long> searchTables;
  std::uint64_t searchTablesRollbacks = 0;
  bool hasSearchTable(long long ckey);
  void ensureSearchTable(long long ckey);
  // Makes the text index of every collection that has none yet (at opening): a table
  // made later, by a write, would be a change of the schema in the middle of a screen.
  void makeSearchTables();
  // Moves the texts of the one index of older folders into the collections' own, in
  // batches that each commit with the place reached: a stopped move goes on from there.
  void migrateSearch(const SearchMigrationProgress& progress);
  void removeSearch(long long seq, long long ckey);
  Json documentJson(Statement& st, const Collection& c,
                    const std::optional<std::vector<std::string>>& select = {});
  // fresh: a new document (its number was never used: no index rows to compare with)
  void writeSearch(long long seq, const Json& data, long long ckey, bool fresh = false);
  // While a bulk load runs, new documents' texts go into the text index together at its
  // end: every savepoint (each write has one) makes the index write out what it holds, and
  // a part of the index per document made loading slow. Whatever reads or changes the index
  // in between writes them first; texts of a document undone meanwhile are left out.
  bool queueTexts = false;
  std::map<long long, std::vector<std::pair<long long, std::string>>> queuedTexts;  // by ckey
  std::uint64_t queuedRollbacks = 0;
  void writeQueuedTexts();
  // The document's index rows (rowid → folded text); notes its array attributes.
  std::map<long long, std::string> searchTexts(long long seq, const Json& data, long long ckey);
  // The texts of one attribute in every document, for words too short for the trigram
  // index (one or two letters): a pass over these is far cheaper than one over the index,
  // which holds every attribute. Kept in step with this connection's writes, brought up to
  // date from the change log after other connections' writes; dropped after a rollback.
  // The texts lie one after another in one block (a string each would cost more than
  // most texts hold); a changed text is added at the end, the block is compacted when
  // half of it is left over.
  struct TextColumn {
    template <typename T>
    using Block = std::vector<T, TextColumnAllocator<T>>;
    using Chars = std::basic_string<char, std::char_traits<char>, TextColumnAllocator<char>>;
    Block<long long> seqs;               // ascending
    Block<std::uint32_t> starts, sizes;  // of each text in chars; size 0 once gone
    Chars chars;                         // the texts, folded
    std::size_t unused = 0;              // chars of replaced texts
    std::size_t bytes = 0;               // of memory, as read
    std::string_view text(std::size_t i) const { return {chars.data() + starts[i], sizes[i]}; }
    static constexpr std::size_t kBytesPerText = sizeof(long long) + 2 * sizeof(std::uint32_t);
  };
  // Columns that would take the memory kept for them beyond the bound
  // (EmbeddedBackend::setShortWordMemory) are not kept: their words are looked for in the
  // index's own texts, one pass per word. By columnKey; once found too big, for the run.
  std::set<long long> oversizedColumns;
  std::size_t keptTextBytes() const;
  // by columnKey(collection, text attribute number)
  std::map<long long, TextColumn> textColumns;
  static long long columnKey(long long ckey, long long attrId) {
    return (ckey << kTextShift) | attrId;
  }
  static constexpr long long kTextColumnCatchUp = 20'000;  // changes kept in the log
  long long textColumnsGeneration = -1;
  std::uint64_t textColumnsRollbacks = 0;
  // Counts a change of the document's index rows and logs it, so that other connections
  // can bring their columns up to date; keeps the columns when they were current.
  void nextSearchGeneration(long long seq);
  // Reads again the texts of the documents changed since the columns' generation; false
  // when the log no longer reaches back that far.
  bool catchUpTextColumns(long long generation);
  // The columns of these attributes, read from the index when missing or void.
  // Those too big to keep are left out (and noted in oversizedColumns).
  const std::map<long long, TextColumn>& loadTextColumns(long long ckey,
                                                         const std::vector<long long>& attrIds);
  // The attributes a collection was searched in with short words are noted (once per run),
  // so that listing the collection later, after a start, reads their columns ahead on a
  // thread with its own connection: the first keystroke then finds them. The thread ends
  // with the last client view.
  static constexpr long long kReadAheadFrom = 1'000;  // documents in the collection
  std::set<std::pair<long long, long long>> notedShortSearches;
  std::set<long long> readAheadCollections;
  std::thread textReader;
  std::atomic<bool> textReaderDone{false};
  void noteShortSearch(long long ckey, const std::vector<long long>& attrIds);
  void readTextColumnsAhead(long long ckey);
  // At the opening of the folder: the largest collection searched with short words before,
  // so that its texts are at hand by the time its list shows.
  void readNotedTextColumnsAhead();
  void stopTextReader();
  // A search's words of three letters or more, each read from the collection's text index
  // in parts of its rows at once, on connections of their own (embedded_word_readers.cpp):
  // a common word's list is most of a search's time. The documents holding every word,
  // ascending; none when the search must stay on conn (its own transaction is open, or the
  // collection is small: EmbeddedBackend::setWordReadersFrom). Other programs' writes
  // committed while it runs may be seen in some parts and not in others, as with reads one
  // after another.
  struct SearchWord {
    std::string needle;  // folded
    std::vector<long long> textIds;
  };
  std::optional<std::vector<long long>> documentsWithWords(long long ckey,
                                                           const std::vector<SearchWord>& words);
  // Runs read for parts of the documents firstSeq..lastSeq at once, the first part on conn
  // (within the caller's snapshot), the others on reader connections, each in a snapshot of
  // its own; the parts' documents one after another (ascending when each part's are).
  // None when there are no reader connections.
  using PartRead = std::function<std::vector<long long>(sql::Connection&, long long from,
                                                        long long to)>;
  std::optional<std::vector<long long>> seqsInParts(long long firstSeq, long long lastSeq,
                                                    const PartRead& read);
  std::vector<std::unique_ptr<sql::Connection>> wordReaders;
  // A read of a collection's columns: as of generation, from one snapshot; none when too
  // big for the memory left (tooBig) or stopped.
  struct TextColumnsRead {
    long long generation = -1;
    std::map<long long, TextColumn> columns;
    bool tooBig = false;
    std::map<long long, long long> copyGenerations;  // of the columns read from stored copies
  };
  // The read-ahead hands its columns over under a lock of its own (the thread never takes
  // mutex): a search that comes while it runs waits for it instead of reading the texts a
  // second time, and takes them while nothing else is kept.
  std::mutex aheadMutex;
  std::condition_variable aheadDone;
  bool aheadRunning = false;
  long long aheadCkey = -1;
  std::vector<long long> aheadIds;
  std::optional<TextColumnsRead> aheadRead;
  void takeTextColumnsAhead(long long ckey, const std::vector<long long>& attrIds);
  // The kept columns of large collections are stored with the generation they hold when
  // the folder is closed, where the stored copy is missing or more than kTextCopyBehind
  // changes behind (embedded_text_copies.cpp): a later start reads them in a fraction of
  // the time the index takes and brings them up to date from the change log.
  void storeTextCopies();
  // The generations of the usable stored copies the kept columns came from, by columnKey.
  std::map<long long, long long> textCopyGenerations;
  void noteTextCopies(const TextColumnsRead& read);
  // A write that changes a secret is followed by a checkpoint once committed, so the old
  // value does not stay in the WAL: digests of the secrets as committed, and the ones of
  // the open transaction.
  std::map<long long, std::string> secretDigests, pendingDigests;
  bool secretChanged = false;
  void noteSecrets(long long seq, const Json& data);
  // A document that goes: its secrets must not stay in the WAL or the file either.
  void noteSecretsGone(long long seq, const Json& data);
};

// The columns of the attributes, as of generation (conn within one snapshot that shows
// it): from their stored copies where the change log brings these up to date, the rest from
// the collection's text index (embedded_text_copies.cpp). Stops early when stop is set.
EmbeddedCore::TextColumnsRead readTextColumns(sql::Connection& conn, long long ckey,
                                              const std::vector<long long>& attrIds,
                                              long long generation, const std::atomic<bool>* stop,
                                              std::size_t budget);
// Brings columns of generation from up to generation to with the change log read through
// conn; false when the log does not reach back that far (the columns are then void).
bool catchUpTextColumnsOn(sql::Connection& conn,
                          std::map<long long, EmbeddedCore::TextColumn>& columns, long long from,
                          long long to);

// ---- list reads with words (embedded_match_search.cpp, embedded_match_order.cpp) ----
// rights: the caller's per-document condition (" AND …"); cursorWhere: beyond the cursor.
void searchDocuments(EmbeddedCore& core, sql::Connection& conn, const Collection& c,
                     const CompiledQuery& q, const std::string& rights,
                     const std::vector<Value>& rightsArgs, const std::string& cursorWhere,
                     const std::vector<Value>& cursorArgs, DocumentList& out);
// The documents meeting every filter, ascending, when each is an equality with an index
// and rights is empty; none otherwise.
std::optional<std::vector<long long>> indexedMatches(EmbeddedCore& core, sql::Connection& conn,
                                                     const Collection& c, const CompiledQuery& q,
                                                     const std::string& rights);
// The page of the matches (ascending; all: documents in the collection), in the query's order.
std::vector<long long> searchPage(sql::Connection& conn, const Collection& c,
                                  const CompiledQuery& q, const std::vector<long long>& matches,
                                  long long all);
// A list of documents as one bound value, read back with json_each.
std::string seqList(const std::vector<long long>& seqs);
void sortUnique(std::vector<long long>& v);

// Puts the stored files right after a crash, once at opening (embedded_storage.cpp).
void sweepFiles(EmbeddedCore& core);

// Opens a call of a client view: the connection locked, conn and the caller w at hand.
#define KV_WHO                        \
  std::lock_guard lock(core_->mutex); \
  auto& conn = *core_->conn;          \
  (void)conn;                         \
  Who w = whoAmI()

}  // namespace korvanto::backend
