#pragma once
// What a signature request asks of the pad. Stored through the "created" and
// "code" keys, never by position.
#include <string>

namespace korvanto {

enum class SignatureType {
  jobCreated,   // signature when the job is taken in
  jobArchived,  // signature when the device is handed back
  codeRequest,  // the customer enters the device's unlock code
};

// "SignatureType.jobCreated".
std::string toString(SignatureType type);

}  // namespace korvanto
