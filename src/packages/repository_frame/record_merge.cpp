/*
 * Merges a page's edits into a stored record that may have changed since the page read it.
 * mergeChanges compares three versions and yields either conflicts or the smallest set of
 * attributes to write. saveChanges wraps it in a loop of read, merge and conditional write, so a
 * write that loses a race is merged again from a fresh read. rebasedChanges applies the same
 * comparison without looking for conflicts, for when the user has already chosen.
 */
#include "packages/repository_frame/record_merge.h"

#include <algorithm>

namespace korvanto::frame {

namespace {
const Json& valueOf(const Json& record, const std::string& key) {
  // A missing key reads as null, so absent and null compare equal. Otherwise the result refers
  // into record, which must outlive it.
  static const Json none;
  const auto it = record.find(key);
  return it == record.end() ? none : *it;
}
bool systemKey(const std::string& key) {
  return !key.empty() && key[0] == '$';
}
// Counts all write attempts: when the fifth also meets a competing write, its exception goes to
// the caller.
constexpr int kWriteTries = 5;
}  // namespace

ChangedElsewhere::ChangedElsewhere(std::vector<std::string> attributes, Json stored)
    : backend::BackendException(409, backend::kUpdateConflictType,
                                "Der Datensatz wurde an anderer Stelle geändert."),
      attributes_(std::move(attributes)),
      stored_(std::move(stored)) {}

const char* ChangedElsewhere::what() const noexcept {
  return "Der Datensatz wurde inzwischen an anderer Stelle geändert und deshalb nicht "
         "gespeichert. Bitte neu öffnen und die Änderung wiederholen.";
}

Merge mergeChanges(const Json& base, const Json& edited, const Json& stored,
                   const Normalize& normalize, const std::vector<std::string>& derived) {
  const auto isDerived = [&](const std::string& key) {
    return std::find(derived.begin(), derived.end(), key) != derived.end();
  };
  // Only stored is normalised here; base and edited must already have that form, or mere
  // differences of notation would look like changes.
  const Json now = normalize(stored);
  std::vector<std::string> changed;
  auto note = [&](const std::string& key) {
    if (systemKey(key) || isDerived(key) ||
        std::find(changed.begin(), changed.end(), key) != changed.end())
      return;
    if (valueOf(base, key) != valueOf(edited, key)) changed.push_back(key);
  };
  for (auto it = edited.begin(); it != edited.end(); ++it) note(it.key());
  // The second pass finds keys that edited no longer has; they count as changed to null.
  for (auto it = base.begin(); it != base.end(); ++it) note(it.key());

  Merge out;
  for (const auto& key : changed) {
    const Json& there = valueOf(now, key);
    // With base 1 and edited 2, a stored 3 is a conflict, while a stored 1 or 2 is not.
    if (there != valueOf(base, key) && there != valueOf(edited, key)) out.conflicts.push_back(key);
  }
  // data and merged are still empty here, so a caller must look at conflicts before taking empty
  // data as nothing to write.
  if (!out.conflicts.empty()) return out;

  Json merged = now;
  for (const auto& key : changed) merged[key] = valueOf(edited, key);
  // Attributes made from others (a search summary) follow the merged record.
  if (!derived.empty()) {
    const Json remade = normalize(merged);
    for (const auto& key : derived)
      if (remade.contains(key)) merged[key] = remade[key];
  }
  for (auto it = merged.begin(); it != merged.end(); ++it)
    if (!systemKey(it.key()) && it.value() != valueOf(now, it.key()))
      out.data[it.key()] = it.value();
  out.merged = std::move(merged);
  return out;
}

Json saveChanges(const backend::Databases& db, const std::string& databaseId,
                 const std::string& collectionId, const std::string& documentId,
                 const Json& base, const Json& edited, const Normalize& normalize,
                 const std::vector<std::string>& derived) {
  for (int attempt = 1;; ++attempt) {
    const Json stored = db.getDocument(databaseId, collectionId, documentId);
    Merge merge = mergeChanges(base, edited, stored, normalize, derived);
    // Thrown outside the try below, whose handler would take its equal code and type for a lost
    // race and retry.
    if (!merge.conflicts.empty()) throw ChangedElsewhere(std::move(merge.conflicts), stored);
    if (merge.data.empty()) return stored;
    Json expected = Json::object();
    // The expected values come from the document as read, not from its normalised form, because
    // the server compares them with what it holds.
    for (auto it = merge.data.begin(); it != merge.data.end(); ++it)
      expected[it.key()] = valueOf(stored, it.key());
    try {
      return db.updateDocumentIfUnchanged(databaseId, collectionId, documentId, expected,
                                          merge.data);
    } catch (const backend::BackendException& e) {
      // Another write came between the read and this one: merge again onto it.
      if (e.code() != 409 || e.type() != backend::kUpdateConflictType || attempt >= kWriteTries)
        throw;
    }
  }
}

Json rebasedChanges(const Json& base, const Json& edited, const Json& theirs,
                    const std::vector<std::string>& keepTheirs) {
  Json out = theirs;
  auto take = [&](const std::string& key) {
    if (systemKey(key) ||
        std::find(keepTheirs.begin(), keepTheirs.end(), key) != keepTheirs.end())
      return;
    if (valueOf(edited, key) != valueOf(base, key)) out[key] = valueOf(edited, key);
  };
  for (auto it = edited.begin(); it != edited.end(); ++it) take(it.key());
  for (auto it = base.begin(); it != base.end(); ++it) take(it.key());
  return out;
}

}  // namespace korvanto::frame
