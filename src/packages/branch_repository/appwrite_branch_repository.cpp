#include "packages/branch_repository/appwrite_branch_repository.h"

#include "core/logger.h"
#include "core/store_context.h"
#include "packages/repository_frame/drawn_numbers.h"
#include "packages/repository_frame/generate_filters.h"
#include "packages/repository_frame/record_merge.h"
#include "packages/repository_frame/repository_frame.h"

namespace korvanto {

namespace Query = backend::Query;

namespace {
Branch readBranch(const Json& document) {
  return Branch::fromEntity(BranchEntity::fromJson(document));
}

const std::string& orderByNumber() {
  static const std::string o = Query::orderAsc("number");
  return o;
}

// Per word: its number, or the word in name, street, postcode or city.
std::vector<std::string> branchFilters(const std::string& searchText) {
  return wordFilters(searchText, [](const std::string& word, std::optional<long long> number) {
    std::vector<std::string> any;
    if (number) any.push_back(Query::equal("number", *number));
    for (const char* key : {"name", "street", "plz", "city"})
      any.push_back(Query::contains(key, word));
    return Query::or_(any);
  });
}
// The keys the branch editor owns; "connectedWorkers" belongs to the worker editor.
Json editorKeys(const Branch& branch) {
  Json all = branch.toEntity().toJson();
  Json out = Json::object();
  for (const char* key :
       {"number", "name", "street", "plz", "city", "email", "telephoneNumber", "storeID"})
    out[key] = all.at(key);
  return out;
}
}  // namespace

void checkLetterPaperBytes(const std::string& bytes) {
  if (bytes.size() > kMaxLetterPaperBytes)
    throw std::runtime_error("Das Briefpapier ist zu groß (höchstens " +
                             std::to_string(kMaxLetterPaperBytes / (1024 * 1024)) + " MB)");
  if (bytes.rfind("%PDF-", 0) != 0)
    throw std::runtime_error("Das Briefpapier ist keine PDF-Datei");
}

std::vector<Branch> AppwriteBranchRepository::listAllBranches() {
  std::vector<Branch> out;
  for (const auto& d : frame::listAllDocuments(databases_, StoreContext::databaseId(),
                                               ids::branches, {orderByNumber()},
                                               frame::StopRule::untilTotal))
    out.push_back(readBranch(d));
  return out;
}

PagedResult<Branch> AppwriteBranchRepository::listBranchs(long long offset) {
  return frame::toPaged<Branch>(databases_.listDocuments(StoreContext::databaseId(), ids::branches,
                                                         {Query::limit(frame::kPageSize),
                                                          Query::offset(offset), orderByNumber()}),
                                readBranch);
}

PagedResult<Branch> AppwriteBranchRepository::queryBranchs(const std::string& searchText,
                                                           long long offset) {
  auto queries =
      frame::searchQueries(frame::kPageSize, offset, {orderByNumber()}, branchFilters(searchText));
  return frame::toPaged<Branch>(
      databases_.listDocuments(StoreContext::databaseId(), ids::branches, queries), readBranch);
}

frame::StreamSubscription AppwriteBranchRepository::branch(
    std::function<void(std::optional<Branch>)> listener) {
  return frame::StreamSubscription(frame::mappedStream<Branch>(
      realtime_, frame::collectionChannel(StoreContext::databaseId(), ids::branches), readBranch,
      std::move(listener)));
}

std::optional<Branch> AppwriteBranchRepository::getBranchByUserId(const std::string& userId) {
  auto list = databases_.listDocuments(StoreContext::databaseId(), ids::branches,
                                       {Query::contains("connectedWorkers", userId)});
  if (list.documents.empty()) return std::nullopt;
  return readBranch(list.documents.front());
}

Branch AppwriteBranchRepository::createBranch(const Branch& branch,
                                              const std::optional<std::string>& letterPaper) {
  Branch stored = branch;
  if (letterPaper) {
    checkLetterPaperBytes(*letterPaper);
    auto file = storage_.createFile(ids::letterPapers, "unique()",
                                    "letterPaper_" + StoreContext::storeId(), *letterPaper);
    stored.branchLetter = file.at("$id").get<std::string>();
  }
  try {
    return readBranch(databases_.createDocument(StoreContext::databaseId(), ids::branches,
                                                "unique()", stored.toEntity().toJson()));
  } catch (const std::exception& refusal) {
    // A branch the server refused names no letter paper: the file goes again. After a
    // lost answer the branch may be stored and name it, so it stays.
    if (frame::refusedWrite(refusal) && stored.branchLetter && !stored.branchLetter->empty()) {
      try {
        storage_.deleteFile(ids::letterPapers, *stored.branchLetter);
      } catch (const std::exception& e) {
        logger().e("Fehler beim Entfernen eines nicht gespeicherten Briefpapiers ", e);
      }
    }
    throw;
  }
}

// The new file and the document are written before the old file goes, so a failure
// on the way never leaves the branch pointing at a deleted letter paper.
Branch AppwriteBranchRepository::updateBranch(const Branch& branch,
                                              const std::optional<std::string>& letterPaper,
                                              std::optional<bool> removeLetterPaper,
                                              const std::optional<Branch>& base) {
  if (letterPaper) checkLetterPaperBytes(*letterPaper);
  const std::string old = (base ? base->branchLetter : branch.branchLetter).value_or("");
  const bool replace = letterPaper || removeLetterPaper.value_or(false);
  Json changes = editorKeys(branch);
  if (replace) changes["branchLetter"] = nullptr;
  std::string added;
  if (letterPaper) {
    auto file = storage_.createFile(
        ids::letterPapers, "unique()",
        "letterPaper_" + StoreContext::storeId() + "_branch" + branch.id, *letterPaper);
    added = file.at("$id").get<std::string>();
    changes["branchLetter"] = added;
  }
  Branch updated;
  try {
    if (base) {
      // Against the branch as the editor opened it: a key changed elsewhere meanwhile stays.
      Json opened = editorKeys(*base);
      if (replace) opened["branchLetter"] = old.empty() ? Json(nullptr) : Json(old);
      updated = readBranch(frame::saveChanges(
          databases_, StoreContext::databaseId(), ids::branches, branch.id, opened, changes,
          [](const Json& d) { return readBranch(d).toEntity().toJson(); }));
    } else {
      updated = readBranch(databases_.updateDocument(StoreContext::databaseId(), ids::branches,
                                                     branch.id, changes));
    }
  } catch (...) {
    // The new file is named by nothing: it goes again.
    if (!added.empty()) {
      try {
        storage_.deleteFile(ids::letterPapers, added);
      } catch (const std::exception& e) {
        logger().e("Fehler beim Entfernen eines nicht gespeicherten Briefpapiers ", e);
      }
    }
    throw;
  }
  if (replace && !old.empty()) {
    try {
      storage_.deleteFile(ids::letterPapers, old);
    } catch (const backend::BackendException& e) {
      if (e.code() != 404) throw;  // already gone: nothing left to clean up
    }
  }
  return updated;
}

BranchUse AppwriteBranchRepository::branchUse(const Branch& branch) {
  const std::string db = StoreContext::databaseId();
  const auto count = [&](const char* collection) {
    return databases_
        .listDocuments(db, collection,
                       {backend::Query::equal("branchID", branch.id), backend::Query::limit(1)})
        .total;
  };
  // The workers as stored now: the worker editor moves them, not this record.
  const Json stored = databases_.getDocument(db, ids::branches, branch.id);
  const auto workers = stored.find("connectedWorkers");
  return {.workers = workers != stored.end() && workers->is_array()
                         ? static_cast<long long>(workers->size())
                         : 0,
          .storagePlaces = count(ids::storagePlaces),
          .jobs = count(ids::jobs)};
}

void AppwriteBranchRepository::deleteBranch(const Branch& branch) {
  const std::string db = StoreContext::databaseId();
  databases_.deleteDocument(db, ids::branches, branch.id);
  if (branch.id.empty()) return;
  // Its places stay usable, in no branch (the lists show them to everyone).
  for (const Json& place :
       frame::listAllDocuments(databases_, db, ids::storagePlaces,
                               {backend::Query::equal("branchID", branch.id)},
                               frame::StopRule::untilTotal))
    databases_.updateDocument(db, ids::storagePlaces, place.at("$id").get<std::string>(),
                              Json{{"branchID", ""}});
}

std::string AppwriteBranchRepository::getLetterPaper(const std::string& fileId) {
  return storage_.getFileDownload(ids::letterPapers, fileId);
}

}  // namespace korvanto
