#pragma once
// The embedded backend: every database, collection, bucket, account and session in
// one SQLite file ("backend.sqlite", WAL) in a data folder, bucket files beside it
// under their ids. Several processes may open the same folder; realtime messages go
// through an events table that a dispatcher thread of every process polls.
//
// An EmbeddedBackend is one client view: it carries its own session (or the server's
// rights for provisioning and server functions) over a core shared per folder.
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/backend/attribute.h"
#include "platform/backend/backend.h"

namespace korvanto::backend {

class EmbeddedCore;
struct Who;

// Opening a folder of an older version moves its text index into one per collection:
// called with the texts done and all of them after each step (and once before the
// first). Throwing stops the move; the next opening goes on where it stopped.
using SearchMigrationProgress = std::function<void(long long done, long long total)>;

// A list whose pages and totals a collection keeps ranks and totals for
// (EmbeddedBackend::prepareKeptTotals): ordered by one attribute, filtered by equalities of
// the attributes of one of the sets (several sets: lists that filter differently; none:
// read unfiltered only).
struct KeptList {
  std::string order;
  std::vector<std::vector<std::string>> filterSets;
};
// Called with the documents read so far and all there are to read (throwing stops).
using PreparationProgress = std::function<void(long long done, long long total)>;

class EmbeddedBackend : public BackendClient, public std::enable_shared_from_this<EmbeddedBackend> {
 public:
  struct Options {
    // Keep the session in the folder so that the next start (and a second window)
    // is still signed in.
    bool persistSession = true;
  };
  // A client over the folder; the core is shared with other clients of the same folder.
  static std::shared_ptr<EmbeddedBackend> open(const std::string& folder, Options options);
  static std::shared_ptr<EmbeddedBackend> open(const std::string& folder) {
    return open(folder, Options{});
  }
  // The hook for every later opening that has to move a text index (none: no reports).
  static void setSearchMigrationProgress(SearchMigrationProgress progress);
  // The memory a folder may keep for the texts that one- and two-letter words are looked
  // for in (default 128 MB, the texts of five attributes of a million jobs); beyond it such
  // words read the texts from the database.
  static void setShortWordMemory(std::size_t bytes);
  static std::size_t shortWordMemory();
  // From how many documents a collection's search reads its words on several connections
  // at once (default 200,000: below, one connection is as fast); for tests.
  static void setWordReadersFrom(long long documents);
  static long long wordReadersFrom();
  // A client with the server's rights over the same folder (no access checks).
  std::shared_ptr<EmbeddedBackend> elevated() const;
  ~EmbeddedBackend() override;

  // ---- provisioning (server rights only; throws 401 otherwise) ----
  // A database owned by a team: only that team's members reach its documents.
  // An empty team: access per collection and document permissions.
  void createDatabase(const std::string& id, const std::string& name, const std::string& teamId);
  // permissions like read("any"), create("users"), update("team:<id>").
  void createCollection(const std::string& databaseId, const std::string& id,
                        const std::string& name, const std::vector<std::string>& permissions = {});
  void setCollectionPermissions(const std::string& databaseId, const std::string& id,
                                const std::vector<std::string>& permissions);
  void createBucket(const std::string& id, const std::string& name,
                    const std::vector<std::string>& permissions);
  // Returns the user id. Password of at least 8 characters.
  std::string createUser(const std::string& email, const std::string& password,
                         const std::string& name);
  void updatePassword(const std::string& userId, const std::string& password);
  std::optional<std::string> findUserByEmail(const std::string& email);
  // New e-mail address and name of an account (409 when another account has the address).
  void updateUser(const std::string& userId, const std::string& email, const std::string& name);
  // The account's preferences: an object, empty until some are set.
  Json userPrefs(const std::string& userId);
  // Replaces the account's preferences, as a server's prefs route does.
  void updateUserPrefs(const std::string& userId, const Json& prefs);
  // Removes the account with its sessions and team memberships.
  void deleteUser(const std::string& userId);
  void createTeam(const std::string& id, const std::string& name);
  void addMembership(const std::string& teamId, const std::string& userId,
                     const std::vector<std::string>& roles);
  // The collection's attributes, replacing the ones it had; as a server's attribute routes
  // make them. Checked in strict mode only.
  void setCollectionAttributes(const std::string& databaseId, const std::string& id,
                               const std::vector<Attribute>& attributes);
  // One attribute more (409 attribute_already_exists when the key is taken).
  void createAttribute(const std::string& databaseId, const std::string& id,
                       const Attribute& attribute);
  std::vector<Attribute> collectionAttributes(const std::string& databaseId, const std::string& id);
  // Makes the indexes (and the kept totals) of these attributes now, at provisioning or at
  // the start of a program of a newer version, rather than at a screen's first read.
  void prepareIndexes(const std::string& databaseId, const std::string& id,
                      const std::vector<std::string>& attributes);
  // The same for the joint order index of two attributes, which a search ordered by both
  // walks (a read made by a signed-in member makes it too, on first use).
  void prepareOrderIndex(const std::string& databaseId, const std::string& id,
                         const std::vector<std::string>& pair);
  // The ranks of the lists' orders and the totals of their filters together, made now (at
  // provisioning, at the first start of a newer version) and never by a read: a read whose
  // ranks or totals are not kept counts and walks instead. A read leaves out a filter
  // that every document passes, so every subset of each filter set is kept too (the empty
  // one: the whole collection in order). What the collection kept for other lists is
  // dropped: each write keeps them. The rank orders of one order attribute are made in one
  // pass over the documents, the sets of totals in another, each pass in a transaction of
  // its own: a call that is stopped (its progress throws) loses only the pass it was in,
  // and the next goes on from there; a call with nothing missing reads no documents.
  // 400 kept_totals_invalid for more than the backend keeps.
  void prepareKeptTotals(const std::string& databaseId, const std::string& id,
                         const std::vector<KeptList>& lists,
                         const PreparationProgress& progress = {});
  // The documents prepareKeptTotals would read: 0 when all of it is there (or the
  // collection is empty).
  long long keptTotalsToMake(const std::string& databaseId, const std::string& id,
                             const std::vector<KeptList>& lists);
  // Strict mode, kept in the folder: every document written to a collection with attributes
  // is checked against them as a server checks it (unknown key, type, size, list, allowed
  // values, bounds, required), with the server's codes and messages. Provisioning turns it
  // on for new shops; a folder made before keeps its documents and writes as it did.
  void setStrictSchema(bool on);
  bool strictSchema();
  bool databaseExists(const std::string& id);
  std::vector<std::string> databaseIds();
  // The team a database was provisioned for (empty for a database of no team).
  std::string databaseTeam(const std::string& id);
  // Runs work as one write transaction of the folder: every call it makes on a view of
  // this folder joins it, no other writer of any process comes in between, and an
  // exception undoes all of it. For server steps that read and write back.
  void exclusive(const std::function<void()>& work);
  // Runs work as exclusive() does and then undoes all of it, for what a series of writes
  // would make of the documents without keeping it (staged writes of a server transaction).
  void trial(const std::function<void()>& work);
  // Like exclusive, for loading many documents at once (a generated shop): its writes keep
  // no realtime events, so no program is told of them one by one.
  void bulkLoad(const std::function<void()>& work);

  // ---- BackendClient ----
  DocumentList listDocuments(const std::string& databaseId, const std::string& collectionId,
                             const std::vector<std::string>& queries) override;
  Json getDocument(const std::string& databaseId, const std::string& collectionId,
                   const std::string& documentId, const std::vector<std::string>& queries) override;
  Json createDocument(const std::string& databaseId, const std::string& collectionId,
                      const std::string& documentId, const Json& data,
                      const std::optional<std::vector<std::string>>& permissions) override;
  Json updateDocument(const std::string& databaseId, const std::string& collectionId,
                      const std::string& documentId, const Json& data,
                      const std::optional<std::vector<std::string>>& permissions) override;
  Json updateDocumentIfUnchanged(const std::string& databaseId, const std::string& collectionId,
                                 const std::string& documentId, const Json& expected,
                                 const Json& data) override;
  void deleteDocument(const std::string& databaseId, const std::string& collectionId,
                      const std::string& documentId) override;
  Json incrementDocumentAttribute(const std::string& databaseId, const std::string& collectionId,
                                  const std::string& documentId, const std::string& attribute,
                                  double value, std::optional<double> max) override;
  Json decrementDocumentAttribute(const std::string& databaseId, const std::string& collectionId,
                                  const std::string& documentId, const std::string& attribute,
                                  double value, std::optional<double> min) override;
  Json createFile(const std::string& bucketId, const std::string& fileId,
                  const std::string& fileName, const std::string& bytes,
                  const std::optional<std::vector<std::string>>& permissions) override;
  std::string getFileDownload(const std::string& bucketId, const std::string& fileId) override;
  void deleteFile(const std::string& bucketId, const std::string& fileId) override;
  Json createExecution(const std::string& functionId, const std::string& body, bool async) override;
  Json getExecution(const std::string& functionId, const std::string& executionId) override;
  std::shared_ptr<Subscription> subscribe(const std::vector<std::string>& channels,
                                          RealtimeCallback callback) override;
  Json createEmailPasswordSession(const std::string& email, const std::string& password) override;
  Json getAccount() override;
  void deleteSession(const std::string& sessionId) override;
  Json listTeams(const std::vector<std::string>& queries) override;
  Json listMemberships(const std::string& teamId, const std::vector<std::string>& queries) override;

  // The caller this client acts for (empty user id for a guest or the server).
  Caller caller();
  bool isElevated() const { return elevated_; }
  std::string sessionSecret() const;
  // The session this client last stood for, also after it was ended elsewhere ("" none):
  // its end is told to this client's account subscribers, as a server tells a connection
  // that signed in with it.
  std::string ownSession() const;

 private:
  EmbeddedBackend(std::shared_ptr<EmbeddedCore> core, Options options, bool elevated);
  std::shared_ptr<EmbeddedCore> core_;
  Options options_;
  bool elevated_;
  mutable std::mutex sessionMutex_;
  std::string secret_;  // the session's secret; only its hash is stored
  mutable std::string knownSession_;  // the id of the session secret_ found last
  // The caller of a call, with the core's lock held; notes its session.
  Who whoAmI() const;
  void setSecret(const std::string& secret);
  bool databaseExistsLocked(const std::string& id);
  // The update behind both forms: with expected, the stored values are compared inside
  // the write's transaction, so no other process can write between the check and the write.
  Json updateChecked(const std::string& db, const std::string& coll, const std::string& id,
                     const Json& data, const std::optional<std::vector<std::string>>& permissions,
                     const Json* expected);
  Json changeAttribute(const std::string& db, const std::string& coll, const std::string& id,
                       const std::string& attribute, double delta, std::optional<double> bound);
  friend class EmbeddedCore;
};

// A new 20-character document id (time-ordered hex).
std::string uniqueId();
// Now as the server writes it: 2024-03-05T13:07:09.123+00:00.
std::string serverTimestamp();

}  // namespace korvanto::backend
