#pragma once
// The columns an import file is mapped onto: the document key each fills, whether it
// must be mapped and how its cell is converted.
#include <optional>
#include <string>
#include <vector>

#include "core/patch.h"

namespace korvanto {

enum class CsvImportAttributeType {
  generic,          // the cell as read
  genericOptional,  // an empty (or white-space) cell gives no value
  integer,          // a whole number, else the import stops
  integerOptional,  // a whole number, else 0
  decimal,          // a number with "," or "." (an empty cell 0), else the import stops
  taxRate,          // a rate of the shop in percent, stored as the rate's id; empty: none
  boolean,          // "ja" or "nein" in any case, else the import stops
  kommaList,        // texts split at ","
  hexColor,         // hexadecimal colour, with or without "#"
  errorPrice,       // fault prices: this column and every column to its right
  customerSummary,  // derived: the customer's summary text
  allowAllGroups,   // derived: yes when the row names no allowed group
};

// Exactly one data row must hold "ja" in the column.
enum class CsvSecondaryImportAttribute { singular };

struct CsvImportAttribute {
  std::string label;  // German column name shown in the import screen
  std::optional<std::string> hint;
  std::string key;  // document key; "$id" for the document id
  bool required = false;
  CsvImportAttributeType type = CsvImportAttributeType::generic;
  std::optional<CsvSecondaryImportAttribute> secondary;
  std::optional<long long> column;  // file column (from 0); none: not mapped
  bool derived = false;             // computed from the row, never mapped
  // The header the same record kind's CSV export writes for it ("kunde-Nummer").
  std::optional<std::string> exportHeader;

  // Keep, set or clear the mapped column.
  CsvImportAttribute copyWith(Patch<long long> newColumn) const {
    CsvImportAttribute a = *this;
    a.column = newColumn.apply(column);
    return a;
  }

  bool operator==(const CsvImportAttribute&) const = default;
};

// Import columns of each importable list, in file order; every call gives a new
// list with each attribute mapped to its own position.
std::vector<CsvImportAttribute> customerCsvFields();
std::vector<CsvImportAttribute> deviceCsvFields();
std::vector<CsvImportAttribute> errorCsvFields();
std::vector<CsvImportAttribute> processCsvFields();
std::vector<CsvImportAttribute> statusCsvFields();
std::vector<CsvImportAttribute> storagePlaceCsvFields();
std::vector<CsvImportAttribute> conditionCsvFields();
std::vector<CsvImportAttribute> partCsvFields();

// Assigns the file's columns by their headers when any header names an attribute (its
// label, its export header with or without the export's prefix; case, umlauts and
// punctuation aside): each attribute gets the column named for it, else its own position
// when no name took that column, else none; the fault prices start at the first column
// right of the named ones. A file whose headers name none keeps the order of the list: an
// attribute beyond the file's last column becomes unassigned. Computed attributes keep
// their index.
std::vector<CsvImportAttribute> mapCsvColumns(std::vector<CsvImportAttribute> attributes,
                                              const std::vector<std::string>& headers);

}  // namespace korvanto
