#include "packages/invoice_repository/entities/invoice_entity.h"

#include "core/record_json.h"
#include "core/store_context.h"

namespace korvanto {
InvoiceEntity InvoiceEntity::fromJson(const Json& map) {
  json::requireObject(map);
  InvoiceEntity e;
  e.invoiceNumber = json::reqString(map, "number");
  e.date = json::reqDate(map, "date");
  e.deliveryDate = json::lenientDate(map, "deliveryDate");
  const std::string customer = json::reqString(map, "customer");
  e.customer = Customer::fromEntity(CustomerEntity::fromJson(json::decodeText(customer)));
  auto positions = map.find("positions");
  if (positions == map.end() || positions->is_null())
    throw TypeError("Feld \"positions\": Liste erwartet");
  e.positions =
      json::nestedList<InvoicePosition>(*positions, "positions", InvoicePosition::fromJson);
  e.sumBrutto = json::reqDouble(map, "sumBrutto");
  e.sumNetto = json::doubleOr(map, "sumNetto", 0.0);
  e.tax = json::reqDouble(map, "tax");
  e.header = json::optString(map, "header");
  e.freeText = json::stringOr(map, "freeText", "");
  e.b2b = json::reqBool(map, "b2b");
  e.taxID = json::stringOr(map, "taxID", "");
  e.jobIds = json::optTextList(map, "jobIds");
  e.customerId = json::optString(map, "customerID");
  e.lexContactId = json::optString(map, "lexContactId");
  e.id = json::reqString(map, "$id");
  e.lexInvoiceId = json::optString(map, "lexInvoiceId");
  e.status = json::optString(map, "status");
  e.claimed = json::optDouble(map, "claimed");
  e.discount = json::doubleOr(map, "discount", 0.0);
  e.absolute = json::boolOr(map, "absolute", false);
  return e;
}

Json InvoiceEntity::toJson(InvoiceJsonOptions options) const {
  Json lines = Json::array();
  for (const auto& p : positions) lines.push_back(json::encodeText(p.toJson()));
  Json j = Json::object();
  j["number"] = invoiceNumber;
  j["numberValue"] = json::numberValue(invoiceNumber);
  j["date"] = date.toIso8601String();
  j["deliveryDate"] = json::date(deliveryDate);
  j["customer"] = json::encodeText(customer.toEntity().toJson());
  j["positions"] = lines;
  j["sumBrutto"] = sumBrutto;
  j["sumNetto"] = sumNetto;
  j["tax"] = tax;
  j["header"] = json::orNull(header);
  j["freeText"] = freeText;
  j["b2b"] = b2b;
  j["taxID"] = taxID;
  j["jobIds"] = json::orNull(jobIds);
  j["customerID"] = options.updateFromLexoffice ? Json(customer.id) : json::orNull(customerId);
  j["lexContactId"] = json::orNull(lexContactId);
  j["storeID"] = StoreContext::storeId();
  j["lexInvoiceId"] = json::orNull(lexInvoiceId);
  j["status"] = json::orNull(status);
  j["claimed"] = json::orNull(claimed);
  j["discount"] = json::orNull(discount);
  j["absolute"] = json::orNull(absolute);
  j["customerSummary"] = customer.toString();  // what the invoice search looks at
  if (!options.uploadJson) j["$id"] = id;
  return j;
}

}  // namespace korvanto
