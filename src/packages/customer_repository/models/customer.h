#pragma once
// A customer or supplier as the screens use it.
#include <optional>
#include <string>

#include "core/patch.h"
#include "core/utils/save_csv_file.h"
#include "packages/customer_repository/entities/customer_entity.h"

namespace korvanto {

// Absent keeps the field; nothing here can be cleared.
struct CustomerChanges {
  std::optional<std::string> anrede;
  std::optional<std::string> city;
  std::optional<std::string> email;
  std::optional<std::string> firstName;
  std::optional<std::string> id;
  std::optional<std::string> lastName;
  std::optional<std::string> lexContactId;
  std::optional<std::string> mobile;
  std::optional<std::string> number;
  std::optional<std::string> plz;
  std::optional<std::string> street;
  std::optional<std::string> telephone;
  std::optional<long long> version;
};

struct Customer : CustomerFields {
  // CSV export: a header row of German column names, then one row per record.
  static std::vector<CsvRow> toCsvRows(const std::vector<Customer>& customers);
  // The blank customer: empty texts (category too), no optional values, dates now.
  static Customer empty();
  static Customer fromEntity(const CustomerEntity& e) {
    return Customer{static_cast<const CustomerFields&>(e)};
  }
  CustomerEntity toEntity() const {
    return CustomerEntity{static_cast<const CustomerFields&>(*this)};
  }
  Customer copyWith(const CustomerChanges& c) const;

  // Whether the data an accounting-service contact holds is the same: number, name,
  // address, e-mail, phones, contact id and version (not titel, firm, worker,
  // category, notes, id or dates).
  bool equals(const Customer& other) const;

  bool operator==(const Customer&) const = default;
};

}  // namespace korvanto
