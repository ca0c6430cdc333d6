#pragma once
// A customer ("Kunde") or supplier ("Lieferant") of the shop, as stored, and the
// contact payload exchanged with the accounting service.
#include <optional>
#include <string>

#include "core/date_time.h"
#include "core/json.h"

namespace korvanto {

struct CustomerFields {
  std::string number;
  std::optional<std::string> anrede;
  std::optional<std::string> titel;
  std::string firstName;
  std::string lastName;
  std::optional<std::string> firm;
  std::string street;
  std::string plz;
  std::string city;
  std::optional<std::string> email;
  std::optional<std::string> mobile;
  std::optional<std::string> telephone;
  std::optional<std::string> worker;
  std::string category;  // "Kunde" or "Lieferant"
  std::string id;        // empty until stored
  DateTime updatedAt;
  DateTime createdAt;
  std::optional<std::string> lexContactId;  // linked accounting-service contact
  std::optional<long long> version;         // that contact's version
  std::optional<std::string> notice;

  // Number, first and last name, then firm and e-mail when not empty.
  std::string toShortString() const;
  // The short label followed by street, postcode and town; stored as "summary".
  std::string toString() const;

  bool operator==(const CustomerFields&) const = default;
};

struct CustomerJsonOptions {
  bool uploadJson = true;    // false: the embedded copy, with "$id" and "$updatedAt"
  bool updateNotice = true;  // false: no "notice" key, so an update keeps the stored notes
};

struct CustomerEntity : CustomerFields {
  static CustomerEntity fromJson(const Json& map);
  Json toJson(CustomerJsonOptions options = {}) const;

  // The accounting service's contact object. `company` makes it a firm's contact.
  Json toLexofficeJson(bool company) const;
  // Reads a contact of the accounting service (after repairing its texts with
  // cleanUtf); throws TypeError for a contact without role or without name part.
  static CustomerEntity fromLexofficeJson(const Json& contact);

  bool operator==(const CustomerEntity&) const = default;
};

// "2023-07-16T10:30:00Z": the time a customer document without dates reads with.
DateTime customerDefaultTime();

}  // namespace korvanto
