#pragma once
// Saving what a page changed instead of its whole copy of a record. The page knows the
// record as it opened it (base) and as edited; only the attributes that differ between
// the two are written onto the stored document, so a change made elsewhere meanwhile to
// another attribute stays. An attribute this page changed that was changed elsewhere to
// another value as well is a conflict: nothing is written and ChangedElsewhere names it.
#include <functional>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "core/json.h"
#include "platform/backend/backend.h"

namespace korvanto::frame {

// The save was refused: the stored record changed since the page opened it, in
// attributes the page changed too. Decide by code() 409 and type()
// "document_update_conflict" or catch this type.
class ChangedElsewhere : public backend::BackendException {
 public:
  ChangedElsewhere(std::vector<std::string> attributes, Json stored);
  // The attributes both sides changed, in the record's key order.
  const std::vector<std::string>& attributes() const { return attributes_; }
  // The stored document as read when the save was refused.
  const Json& stored() const { return stored_; }
  // A German sentence for pages that show the failure as text.
  const char* what() const noexcept override;

 private:
  std::vector<std::string> attributes_;
  Json stored_;
};

// A record's stored form read and written again, so that texts, times and numbers
// compare in one form, and attributes made from others (a summary) are made anew. Such
// derived attributes are named to the merge: they are no one's input and never conflict.
using Normalize = std::function<Json(const Json&)>;

struct Merge {
  Json data = Json::object();           // the attributes to write (only what differs from stored)
  Json merged = Json::object();         // the whole record after the write, normalised
  std::vector<std::string> conflicts;  // changed here and elsewhere to different values
};

// base, edited: the page's record in stored form; stored: the stored document.
Merge mergeChanges(const Json& base, const Json& edited, const Json& stored,
                   const Normalize& normalize, const std::vector<std::string>& derived = {});

// Writes the page's changes onto the stored document: read, merge, then a write that
// holds only while the attributes it writes are still as read (retried when another
// write came between). Throws ChangedElsewhere on a conflict; gives the document after
// the save (the stored one when nothing was to be written).
Json saveChanges(const backend::Databases& db, const std::string& databaseId,
                 const std::string& collectionId, const std::string& documentId,
                 const Json& base, const Json& edited, const Normalize& normalize,
                 const std::vector<std::string>& derived = {});

// theirs with the attributes edited changed against base, except those kept theirs.
Json rebasedChanges(const Json& base, const Json& edited, const Json& theirs,
                    const std::vector<std::string>& keepTheirs);

// An editor's refused save: the record the page started from, what it wanted to store,
// the stored record at the refusal and the attributes both changed. After the user's
// choice the page saves again with theirs as its base.
template <class Record>
struct SaveConflict {
  Record base;
  Record mine;
  Record theirs;
  std::vector<std::string> attributes;
  bool operator==(const SaveConflict&) const = default;

  // The record to save onto theirs: the stored record with the page's changes, the
  // conflicting attributes the page's own only when the user keeps them.
  Record resolved(bool keepMine) const {
    using Entity = decltype(mine.toEntity());
    Json json = rebasedChanges(base.toEntity().toJson(), mine.toEntity().toJson(),
                               theirs.toEntity().toJson(),
                               keepMine ? std::vector<std::string>{} : attributes);
    // Records whose stored form must name the document's own keys to be read.
    if (!json.contains("$id")) json["$id"] = mine.id;
    if constexpr (requires { theirs.updatedAt.toIso8601String(); })
      if (!json.contains("$updatedAt")) json["$updatedAt"] = theirs.updatedAt.toIso8601String();
    if constexpr (requires { theirs.createdAt.toIso8601String(); })
      if (!json.contains("$createdAt")) json["$createdAt"] = theirs.createdAt.toIso8601String();
    Record out = Record::fromEntity(Entity::fromJson(json));
    // The stored form may leave out the document's own keys.
    out.id = mine.id;
    if constexpr (requires { out.updatedAt = theirs.updatedAt; }) out.updatedAt = theirs.updatedAt;
    if constexpr (requires { out.createdAt = theirs.createdAt; }) out.createdAt = theirs.createdAt;
    return out;
  }
};

// What an editor shows after its save, and starts its next save from: the stored
// record (its own changes and those made elsewhere) with what was typed since the save
// was sent. sent: the form's record the save was made from; now: the form as it stands.
// Nothing when the form shows that already: what was typed stays as typed.
template <class Record>
std::optional<Record> shownAfterSave(const Record& sent, Record now, const Record& stored) {
  // The document's own keys are the stored ones; the form has none of its own.
  now.id = stored.id;
  if constexpr (requires { now.updatedAt = stored.updatedAt; }) now.updatedAt = stored.updatedAt;
  if constexpr (requires { now.createdAt = stored.createdAt; }) now.createdAt = stored.createdAt;
  Record shown = SaveConflict<Record>{sent, now, stored, {}}.resolved(true);
  if (shown.toEntity().toJson() == now.toEntity().toJson()) return std::nullopt;
  return shown;
}

// A save an editor sent and the form it sent. Its container counts the saves it has
// answered in its state; the answer is the first state whose count reaches the awaited
// one. Other work of the container meanwhile (a list loaded when the page opens) also
// passes through its loading status and is no answer.
template <class Record>
class PendingSave {
 public:
  // answeredSoFar: the count of the state the page shows now. One save at a time, so all
  // earlier answers are shown.
  void send(Record form, int answeredSoFar) {
    form_ = std::move(form);
    awaited_ = answeredSoFar + 1;
  }
  bool pending() const { return form_.has_value(); }
  // The form the save sent, when state's count answers it; forgotten then.
  std::optional<Record> answeredBy(int answered) {
    if (!form_ || answered < awaited_) return std::nullopt;
    return std::exchange(form_, std::nullopt);
  }

 private:
  std::optional<Record> form_;
  int awaited_ = 0;
};

}  // namespace korvanto::frame
