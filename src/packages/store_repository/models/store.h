/*
 * Holds the store as the program works with it and the set of changes that can be applied to it.
 * Store adds no data of its own to StoreFields, so turning it into an entity and back only moves
 * that common part. Changes are filled into StoreChanges and handed to copyWith, which returns a
 * new store.
 */
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "packages/store_repository/entities/store_entity.h"

namespace korvanto {

// copyWith parameters: absent keeps the field; no field can be cleared.
struct StoreChanges {
  std::optional<std::string> addCustomerPin;
  std::optional<std::uint32_t> appColor;
  std::optional<std::string> bccEmail;
  // A given list replaces the old one as a whole. To add one item, pass the existing items too; an
  // empty list is a given value and leaves no items.
  std::optional<std::vector<ChecklistItem>> checklist;
  std::optional<std::string> city;
  std::optional<std::string> email;
  std::optional<std::string> emailSignature;
  std::optional<bool> enableExternalKiosk;
  std::optional<bool> enableMaintenance;
  std::optional<long long> etikettStyle;
  std::optional<bool> firstTime;
  std::optional<bool> forcePin;
  std::optional<std::string> invoiceEmail;
  std::optional<std::string> invoiceText;
  std::optional<std::string> jobEmail;
  std::optional<long long> jobOffset;
  std::optional<double> kvaCost;
  std::optional<std::string> kvaEmail;
  std::optional<std::string> kvaFooter;
  std::optional<long long> kvaStyle;
  std::optional<std::string> logo;
  std::optional<std::string> pdfLetter;
  std::optional<std::string> plz;
  std::optional<bool> reducedColor;
  std::optional<std::uint32_t> secondaryColor;
  std::optional<bool> showIMEI;
  std::optional<bool> showPrices;
  std::optional<bool> showRepeatTime;
  std::optional<std::string> storeName;
  std::optional<std::vector<StoreNotice>> storeNotices;
  std::optional<std::string> street;
  std::optional<std::string> taxNumber;
  std::optional<std::string> telephoneNumber;
  std::optional<std::string> url;
  std::optional<bool> useStoragePlaces;
  std::optional<bool> vatFree;
};

// The shop as every screen reads it.
struct Store : StoreFields {
  // The braces initialise the StoreFields base directly, which works only while Store stays an
  // aggregate; a constructor declared in it would break this line.
  static Store fromEntity(const StoreEntity& e) {
    return Store{static_cast<const StoreFields&>(e)};
  }
  StoreEntity toEntity() const { return StoreEntity{static_cast<const StoreFields&>(*this)}; }
  Store copyWith(const StoreChanges& c) const;

  // Takes in the StoreFields base, so two stores are equal when those fields are.
  bool operator==(const Store&) const = default;
};

}  // namespace korvanto
