#pragma once
#include <optional>
#include <string>

#include "packages/customer_repository/models/customer.h"
#include "packages/job_repository/models/job.h"
#include "packages/kva_repository/models/kva.h"
#include "packages/store_repository/models/store.h"

namespace korvanto {

// The cost-estimate document "Kostenvoranschlag_<job number>.pdf" saved to the
// Downloads folder; its path. Throws when it cannot be built.
std::string buildKvaAttachment(const Kva& kva, const Job& job, const Customer& customer, const Store& store,
                               bool withLetterPaper, const std::optional<std::string>& letterPaper);

}  // namespace korvanto
