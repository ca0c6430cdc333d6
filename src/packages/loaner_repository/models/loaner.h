#pragma once
// A loaner device as the screens use it.
#include <string>
#include <vector>

#include "core/utils/save_csv_file.h"
#include "packages/loaner_repository/entities/loaner_entity.h"

namespace korvanto {

struct Loaner : LoanerFields {
  static Loaner fromEntity(const LoanerEntity& e) {
    return Loaner{static_cast<const LoanerFields&>(e)};
  }
  LoanerEntity toEntity() const { return LoanerEntity{static_cast<const LoanerFields&>(*this)}; }
  // Name, model and IMEI, three blanks apart.
  std::string toString() const { return name + "   " + modell + "   " + imei; }

  // Header row ("leihgeraet-...") and one row per loaner.
  static std::vector<CsvRow> toCsvRows(const std::vector<Loaner>& loaners);

  bool operator==(const Loaner&) const = default;
};

}  // namespace korvanto
