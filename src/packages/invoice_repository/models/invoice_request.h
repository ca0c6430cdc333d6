#pragma once
// A new invoice asked for by another page (job editor, job list, estimates): the jobs it
// bills, their customer and the lines to start with.
#include <vector>

#include "packages/customer_repository/models/customer.h"
#include "packages/invoice_repository/models/invoice_position.h"
#include "packages/job_repository/models/job.h"

namespace korvanto {

struct InvoiceRequest {
  std::vector<Job> jobs;
  Customer customer;
  std::vector<InvoicePosition> positions;
  bool b2b = false;  // net prices: an invoice from a net estimate
};

}  // namespace korvanto
