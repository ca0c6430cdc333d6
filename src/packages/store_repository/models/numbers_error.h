#pragma once
#include <stdexcept>
#include <string>
#include <vector>

namespace korvanto {

// One rejected number-range start. label is "Kundennummer", "Lieferantennummer",
// "Auftragsnummer" or "Rechnungsnummer".
struct NumberError {
  std::string label;
  long long expectedNumber = 0;  // highest number in use plus 1
  long long enteredNumber = 0;   // the next number asked for

  bool operator==(const NumberError&) const = default;
};

// The failure of a number-range update: the ranges that failed, in the order
// customers, suppliers, jobs, invoices. Thrown by the store repository.
class NumbersError : public std::runtime_error {
 public:
  explicit NumbersError(std::vector<NumberError> errors);
  const std::vector<NumberError>& errors() const { return errors_; }
  std::string toString() const { return what(); }

 private:
  std::vector<NumberError> errors_;
};

}  // namespace korvanto
