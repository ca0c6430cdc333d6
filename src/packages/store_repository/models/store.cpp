/*
 * Produces a changed copy of a store from a set of optional values, leaving the source store
 * untouched. Two small helpers carry the rule for absent values: one serves fields that are
 * themselves optional, the other plain fields.
 */
#include "packages/store_repository/models/store.h"

namespace korvanto {

namespace {

// Optional fields: a given value sets, absent keeps (none cannot be given).
template <class T>
void setIfGiven(std::optional<T>& field, const std::optional<T>& given) {
  // The whole optional is assigned. An empty string counts as given, so a bccEmail of "" leaves
  // the field set to "", not to none.
  if (given) field = given;
}

template <class T>
void setIfGivenPlain(T& field, const std::optional<T>& given) {
  // Presence decides, not content: a jobOffset of 0 or a flag of false is written like any other
  // value.
  if (given) field = *given;
}

}  // namespace

// Starting from a full copy means a field without a line below is carried over unchanged. A new
// member of StoreChanges therefore needs its own line here, otherwise a value given in it is
// dropped without an error.
Store Store::copyWith(const StoreChanges& c) const {
  Store s = *this;
  setIfGivenPlain(s.addCustomerPin, c.addCustomerPin);
  setIfGivenPlain(s.appColor, c.appColor);
  setIfGiven(s.bccEmail, c.bccEmail);
  setIfGiven(s.taxNumber, c.taxNumber);
  setIfGiven(s.checklist, c.checklist);
  setIfGivenPlain(s.city, c.city);
  setIfGivenPlain(s.email, c.email);
  setIfGivenPlain(s.emailSignature, c.emailSignature);
  setIfGivenPlain(s.enableExternalKiosk, c.enableExternalKiosk);
  setIfGivenPlain(s.enableMaintenance, c.enableMaintenance);
  setIfGivenPlain(s.etikettStyle, c.etikettStyle);
  setIfGivenPlain(s.firstTime, c.firstTime);
  setIfGivenPlain(s.forcePin, c.forcePin);
  setIfGivenPlain(s.invoiceEmail, c.invoiceEmail);
  setIfGiven(s.invoiceText, c.invoiceText);
  setIfGivenPlain(s.jobEmail, c.jobEmail);
  setIfGivenPlain(s.jobOffset, c.jobOffset);
  setIfGivenPlain(s.kvaCost, c.kvaCost);
  setIfGivenPlain(s.kvaEmail, c.kvaEmail);
  setIfGiven(s.kvaFooter, c.kvaFooter);
  setIfGivenPlain(s.kvaStyle, c.kvaStyle);
  setIfGiven(s.logo, c.logo);
  setIfGiven(s.pdfLetter, c.pdfLetter);
  setIfGivenPlain(s.plz, c.plz);
  setIfGivenPlain(s.reducedColor, c.reducedColor);
  setIfGivenPlain(s.secondaryColor, c.secondaryColor);
  setIfGivenPlain(s.showIMEI, c.showIMEI);
  setIfGivenPlain(s.showPrices, c.showPrices);
  setIfGivenPlain(s.showRepeatTime, c.showRepeatTime);
  setIfGivenPlain(s.storeName, c.storeName);
  setIfGiven(s.storeNotices, c.storeNotices);
  setIfGivenPlain(s.street, c.street);
  setIfGivenPlain(s.telephoneNumber, c.telephoneNumber);
  setIfGiven(s.url, c.url);
  setIfGivenPlain(s.useStoragePlaces, c.useStoragePlaces);
  setIfGivenPlain(s.vatFree, c.vatFree);
  return s;
}

}  // namespace korvanto
