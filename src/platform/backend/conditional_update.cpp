#include "platform/backend/backend.h"

namespace korvanto::backend {

bool holdsExpected(const Json& stored, const Json& expected) {
  if (!expected.is_object()) return false;
  for (auto it = expected.begin(); it != expected.end(); ++it) {
    const auto found = stored.find(it.key());
    const Json& now = found == stored.end() ? Json() : *found;
    if (now != it.value()) return false;
  }
  return true;
}

void throwUpdateConflict() {
  throw BackendException(409, kUpdateConflictType,
                         "Remote document is newer than local.");
}

Json BackendClient::updateDocumentIfUnchanged(const std::string& databaseId,
                                              const std::string& collectionId,
                                              const std::string& documentId, const Json& expected,
                                              const Json& data) {
  if (!holdsExpected(getDocument(databaseId, collectionId, documentId, {}), expected))
    throwUpdateConflict();
  return updateDocument(databaseId, collectionId, documentId, data, std::nullopt);
}

}  // namespace korvanto::backend
