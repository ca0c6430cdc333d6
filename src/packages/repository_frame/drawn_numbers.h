#pragma once
// Writes the server refused, and the numbers drawn for them from a counter of the store
// document (customer, job, invoice numbers). Several programs draw from the same counter,
// so a number goes back only while the counter still holds it: then nobody has drawn a
// later one, and the next draw hands out the same number again.
#include <exception>
#include <string>

#include "platform/backend/backend.h"

namespace korvanto::frame {

// Whether the server answered a write with a refusal, so that nothing of it was written
// (a record the store's limits do not take, missing rights, a missing collection). A lost
// answer, a time-out or a conflict leaves open whether it was written: no refusal.
bool refusedWrite(const std::exception& e);

// Lowers the counter from drawn to drawn - count if it still holds drawn (the last of
// count numbers drawn in one step). Never throws: a counter that moved on keeps its
// value and the numbers stay unused. Returns whether they went back.
bool giveBackNumbers(const backend::Databases& databases, const std::string& storeId,
                     const std::string& counter, long long drawn, long long count = 1);

}  // namespace korvanto::frame
