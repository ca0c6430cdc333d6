#include "packages/invoice_repository/models/invoice_payment.h"

#include "core/record_json.h"
#include "core/store_context.h"

namespace korvanto {

InvoicePayment InvoicePayment::fromJson(const Json& map) {
  json::requireObject(map);
  InvoicePayment p;
  p.date = json::reqDate(map, "date");
  p.sum = json::reqDouble(map, "sum");
  p.invoiceID = json::reqString(map, "invoiceID");
  p.paymentType = json::optString(map, "paymentType");
  return p;
}

Json InvoicePayment::toJson() const {
  Json j = Json::object();
  j["date"] = date.toIso8601String();
  j["sum"] = sum;
  j["invoiceID"] = invoiceID;
  j["paymentType"] = json::orNull(paymentType);
  return j;
}

Json stornoRecordJson(const std::string& invoiceId) {
  Json j = Json::object();
  j["invoiceID"] = invoiceId;
  j["storno"] = true;
  j["storeID"] = StoreContext::storeId();
  return j;
}

Json invoiceClosedRecordJson(const std::string& invoiceId) {
  Json j = Json::object();
  j["invoiceID"] = invoiceId;
  j["invoiceOpen"] = false;
  return j;
}

}  // namespace korvanto
