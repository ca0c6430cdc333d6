#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/backend/backend.h"

namespace korvanto {

// What a step needs of the server beyond documents: the embedded backend gives it with
// one transaction of its folder, a shop server with a lock document per shop and one
// database transaction per step.
class SerialServer {
 public:
  virtual ~SerialServer() = default;
  // The team a shop database belongs to ("" for none).
  virtual std::string databaseTeam(const std::string& database) = 0;
  // Makes the journal collection of a shop database; nothing when it exists.
  virtual void createJournal(const std::string& database) = 0;
  // Runs work with no other step of the same shop in between; the documents work reads
  // and writes through the client it is given are changed all together or not at all
  // (nothing when work throws).
  using StepWork = std::function<void(const std::shared_ptr<backend::BackendClient>&)>;
  virtual void exclusive(const std::string& database, const StepWork& work) = 0;
};

// One step for the caller over the given server: the function's answer as JSON text.
std::string answerSerialStep(const backend::FunctionCall& call, SerialServer& server);

// The serial steps of a shop: each request reads what it changes and writes it back
// as one transaction of the backend, so concurrent programs are served one after the
// other. Monthly statistics, claims on storage places, loaners and part units, and
// the commit and undo of a job save go through here. Only members of the team that
// owns the named shop database are served; the database is the only id the caller
// chooses, and the server checks it against the caller's teams.
void registerSerialStepsFunction();

}  // namespace korvanto
