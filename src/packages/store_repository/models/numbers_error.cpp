/*
 * Words a number-range failure by how many ranges failed and keeps the list for the catcher.
 */
#include "packages/store_repository/models/numbers_error.h"

namespace korvanto {
namespace {

std::string message(const std::vector<NumberError>& errors) {
  return errors.size() >= 2 ? "Mehrere Nummern sind zu klein" : "Eine Nummer ist zu klein";
}

}  // namespace

// The base class is initialised before errors_, so message() still sees the full list.
NumbersError::NumbersError(std::vector<NumberError> errors)
    : std::runtime_error(message(errors)), errors_(std::move(errors)) {}

}  // namespace korvanto
