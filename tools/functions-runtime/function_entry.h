#pragma once
// One server function as an execution of the server's C++ runtime: the request's body
// and caller (header x-appwrite-user-id) go to the function's code in src/functions, its
// JSON answer comes back. The function reaches the server with the key given to it as
// the variable KORVANTO_SERVER_API_KEY, at APPWRITE_FUNCTION_API_ENDPOINT (or
// KORVANTO_SERVER_ENDPOINT when set) in project APPWRITE_FUNCTION_PROJECT_ID.
#include <string>

#include "runtime.h"

namespace korvanto::function_entry {

inline constexpr const char* kKeyVariable = "KORVANTO_SERVER_API_KEY";
inline constexpr const char* kEndpointVariable = "KORVANTO_SERVER_ENDPOINT";

runtime::RuntimeOutput answer(runtime::RuntimeContext& context, const std::string& functionId);

}  // namespace korvanto::function_entry
