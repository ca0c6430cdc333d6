/*
 * Gives each signature type its qualified text name.
 */
#include "packages/signature_repository/models/signature_type.h"

namespace korvanto {

std::string toString(SignatureType type) {
  switch (type) {
    case SignatureType::jobCreated:
      return "SignatureType.jobCreated";
    case SignatureType::jobArchived:
      return "SignatureType.jobArchived";
    case SignatureType::codeRequest:
      return "SignatureType.codeRequest";
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer.
  return "SignatureType.jobCreated";
}

}  // namespace korvanto
