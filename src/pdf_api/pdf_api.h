#pragma once
// The document builders. Each lays out its document, writes it to the Downloads
// folder (saveDocument) and returns the file's path; failures reach the caller.
#include <optional>
#include <string>

#include "packages/customer_repository/models/customer.h"
#include "packages/device_repository/models/device.h"
#include "packages/job_repository/models/job.h"
#include "packages/loaner_repository/models/loaner.h"
#include "packages/store_repository/models/store.h"

namespace korvanto {

struct JobPdfExtras {
  std::optional<std::string> createdImageBytes;   // signature at intake
  std::optional<std::string> finishedImageBytes;  // signature at hand-back
  std::optional<Loaner> loaner;
};

class PDFApi {
 public:
  // The job receipt "Auftrag_<number>.pdf": one A4 page, content beyond it cut off.
  // letterPaper: the shop's letter-paper PDF, drawn behind the page when
  // withLetterPaper is set.
  static std::string generateJobPdf(const Job& job, const Customer& customer, const Device& device,
                                    bool withLetterPaper, const std::optional<std::string>& letterPaper,
                                    const Store& store, const JobPdfExtras& extras = {});
};

}  // namespace korvanto
