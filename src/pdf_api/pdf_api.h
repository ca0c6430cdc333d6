#pragma once
// The document builders. Each lays out its document, writes it to the Downloads
// folder (saveDocument) and returns the file's path; failures reach the caller.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "packages/branch_repository/models/branch.h"
#include "packages/customer_repository/models/customer.h"
#include "packages/device_repository/models/device.h"
#include "packages/invoice_repository/models/invoice.h"
#include "packages/job_repository/models/job.h"
#include "packages/kva_repository/models/kva.h"
#include "packages/loaner_repository/models/loaner.h"
#include "packages/maintenance_repository/models/maintenance.h"
#include "packages/part_repository/models/part_label_wrapper.h"
#include "packages/store_repository/models/store.h"
#include "packages/user_repository/models/my_user.h"

namespace korvanto {

class Printer;

struct JobPdfExtras {
  std::optional<std::string> createdImageBytes;   // signature at intake
  std::optional<std::string> finishedImageBytes;  // signature at hand-back
  std::optional<Loaner> loaner;
};

class PDFApi {
 public:
  // The job receipt "Auftrag_<number>.pdf": one A4 page; long values and notices flow
  // onto further pages (at most 10) rather than being cut off.
  // letterPaper: the shop's letter-paper PDF, drawn behind the page when
  // withLetterPaper is set.
  static std::string generateJobPdf(const Job& job, const Customer& customer, const Device& device,
                                    bool withLetterPaper,
                                    const std::optional<std::string>& letterPaper,
                                    const Store& store, const JobPdfExtras& extras = {});

  // The cost estimate "Kostenvoranschlag_<number>.pdf": flowing A4 pages (at most
  // 30), the letter paper behind every page when asked for.
  static std::string generateKvaPdf(const Kva& kva, const Job& job, const Customer& customer,
                                    const Store& store, bool withLetterPaper,
                                    const std::optional<std::string>& letterPaper);

  // The repair history "Historie_<number>.pdf": the job's public entries, oldest
  // first (at most 20 pages). images: history photo bytes by image id; ids without
  // bytes are skipped.
  static std::string generateHistoriePdf(const Job& job, const Customer& customer,
                                         bool withLetterPaper,
                                         const std::optional<std::string>& letterPaper,
                                         const Store& store,
                                         const std::map<std::string, std::string>& images);

  // The delivery note "Lieferschein_<number>_<imei>.pdf" for a partner workshop, with
  // the job's PIN, the partner-portal link (setting PARTNER_PORTAL_URL) and the job's QR
  // code; without that setting, how the portal opens on the shop's computer instead.
  // The partner portal's address is set up (delivery notes carry its link).
  static bool partnerPortalConfigured();
  static std::string generateDeliveryNote(const DeliveryNote& note, const Job& job,
                                          const std::string& pin, const std::string& freetext,
                                          const Store& store, const MyUser& user);

  // Invoices, each from a new page (at most 20 pages each), cancelled ones stamped
  // "Storniert" on every page: "Rechnung_<number>.pdf" for one,
  // "Rechnungen_<dd>_<mm>_<yyyy>.pdf" (today) for several. An empty list fails.
  static std::string generateInvoicePdf(const std::vector<Invoice>& invoices, const Store& store,
                                        bool withLetterPaper,
                                        const std::optional<std::string>& letterPaper);
  static std::string invoiceFileName(const std::vector<Invoice>& invoices);

  // Job labels (144 x 72 pt): one, or three and the pickup slip; handed to the
  // printer as "Document", not saved. buildJobLabelPdf gives the same PDF's bytes.
  static void generateJobLabelPdf(const Job& job, const Customer& customer,
                                  const std::optional<Branch>& branch, const Store& store,
                                  bool withPickupSlip, Printer& printer);
  static std::string buildJobLabelPdf(const Job& job, const Customer& customer,
                                      const std::optional<Branch>& branch, const Store& store,
                                      bool withPickupSlip);

  // One 144 x 72 pt label per unit, "Teileetiketten_<short of the first>.pdf". An
  // empty list fails.
  static std::string generatePartLabelPdf(const std::vector<PartLabelWrapper>& labels);
  // The maintained device's label, "Wartung_<customer number>.pdf".
  static std::string generateMaintenanceLabel(const Maintenance& maintenance,
                                              const Customer& customer, const Device& device,
                                              double width = 144, double height = 72);
};

}  // namespace korvanto
