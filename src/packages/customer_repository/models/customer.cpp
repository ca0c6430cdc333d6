#include "packages/customer_repository/models/customer.h"

namespace korvanto {

Customer Customer::empty() {
  Customer c;
  c.updatedAt = DateTime::now();
  c.createdAt = c.updatedAt;
  return c;
}

Customer Customer::copyWith(const CustomerChanges& c) const {
  Customer out = *this;
  if (c.anrede) out.anrede = c.anrede;
  out.city = keepOr(c.city, city);
  if (c.email) out.email = c.email;
  out.firstName = keepOr(c.firstName, firstName);
  out.id = keepOr(c.id, id);
  out.lastName = keepOr(c.lastName, lastName);
  if (c.lexContactId) out.lexContactId = c.lexContactId;
  if (c.mobile) out.mobile = c.mobile;
  out.number = keepOr(c.number, number);
  out.plz = keepOr(c.plz, plz);
  out.street = keepOr(c.street, street);
  if (c.telephone) out.telephone = c.telephone;
  if (c.version) out.version = c.version;
  return out;
}

bool Customer::equals(const Customer& o) const {
  return number == o.number && anrede == o.anrede && firstName == o.firstName &&
         lastName == o.lastName && street == o.street && plz == o.plz && city == o.city &&
         email == o.email && telephone == o.telephone && mobile == o.mobile &&
         lexContactId == o.lexContactId && version == o.version;
}

}  // namespace korvanto
