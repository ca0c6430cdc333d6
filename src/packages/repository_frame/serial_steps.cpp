/*
 * Sends one named step to the server function and waits for its JSON answer, turning each kind of
 * failure into an exception so that a returned answer is one without an error.
 */
#include "packages/repository_frame/serial_steps.h"

#include "core/store_context.h"
#include "packages/repository_frame/repository_frame.h"

namespace korvanto::frame {

Json runSerialStep(const backend::Functions& functions, const std::string& action, Json body) {
  body["action"] = action;
  body["storeSpecificDatabase"] = StoreContext::databaseId();
  const Json execution = functions.createExecution(ids::serialStepsFunction, body.dump(), false);
  // With exceptions off, an empty or malformed body parses to a discarded value, which is no
  // object and so ends in the FunctionError below.
  Json answer = Json::parse(execution.value("responseBody", std::string()), nullptr, false);
  if (!answer.is_object())
    throw FunctionError("Der Server hat den Schritt „" + action + "“ nicht beantwortet");
  const Json& error = answer["error"];
  if (error.is_null()) return answer;
  const std::string text = error.is_string() ? error.get<std::string>() : error.dump();
  // An integer "code" marks a backend error inside the step; without one the text is a plain
  // refusal.
  if (answer.contains("code") && answer["code"].is_number_integer())
    throw backend::BackendException(answer["code"].get<int>(),
                                    answer.value("type", std::string("general_unknown")), text);
  throw FunctionError(text);
}

}  // namespace korvanto::frame
