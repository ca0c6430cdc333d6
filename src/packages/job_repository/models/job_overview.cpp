#include "packages/job_repository/models/job_overview.h"

#include "packages/job_repository/models/document_values.h"

namespace korvanto {

JobOverview JobOverview::fromJson(const Json& map) {
  JobOverview o;
  o.number = jobdoc::textForm(map, "number");
  o.modell = json::reqString(map, "modell");
  o.imei = jobdoc::textForm(map, "imei");
  o.branchID = json::stringOr(map, "branchID", "");
  o.id = jobdoc::id(map);
  o.updatedAt = jobdoc::systemDate(map, "$updatedAt");
  o.createdAt = jobdoc::systemDate(map, "$createdAt");
  return o;
}

}  // namespace korvanto
