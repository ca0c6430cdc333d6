#include "packages/repository_frame/drawn_numbers.h"

#include "core/logger.h"
#include "packages/repository_frame/repository_frame.h"

namespace korvanto::frame {

bool refusedWrite(const std::exception& e) {
  const auto* failure = dynamic_cast<const backend::BackendException*>(&e);
  if (!failure) return false;
  const int code = failure->code();
  return code >= 400 && code < 500 && code != 408 && code != 409;
}

bool giveBackNumbers(const backend::Databases& databases, const std::string& storeId,
                     const std::string& counter, long long drawn, long long count) {
  if (count <= 0) return false;
  const std::string range =
      count == 1 ? std::to_string(drawn)
                 : std::to_string(drawn - count + 1) + " bis " + std::to_string(drawn);
  try {
    databases.updateDocumentIfUnchanged(ids::globalDatabase, ids::stores, storeId,
                                        Json{{counter, drawn}}, Json{{counter, drawn - count}});
    logger().i("Nummer " + range + " (" + counter + ") nach abgelehntem Speichern freigegeben");
    return true;
  } catch (const std::exception& e) {
    const auto* failure = dynamic_cast<const backend::BackendException*>(&e);
    if (!failure || failure->type() != backend::kUpdateConflictType)
      logger().e("Nummer " + range + " (" + counter + ") konnte nicht freigegeben werden: ", e);
    else
      logger().i("Nummer " + range + " (" + counter +
                 ") bleibt unbenutzt: inzwischen wurde eine spätere vergeben");
    return false;
  }
}

}  // namespace korvanto::frame
