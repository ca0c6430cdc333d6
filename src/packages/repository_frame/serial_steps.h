#pragma once
// Calls of the server's serial steps: a read followed by a write back (a monthly
// series, a claim on a storage place, loaner or part unit, the commit of a job save)
// runs there as one step, so that two programs working on the same shop at once never
// lose each other's change or both win the same claim. Everything else the repositories
// change goes through plain writes or the backend's atomic counters.
#include <string>

#include "core/json.h"
#include "platform/backend/backend.h"

namespace korvanto::frame {

// Runs one step of the shop in the current store context. A refusal (a claim already
// held by another job, a bad request) arrives as FunctionError with its German text;
// a backend error inside the step arrives as the BackendException it was.
Json runSerialStep(const backend::Functions& functions, const std::string& action, Json body);

}  // namespace korvanto::frame
