#pragma once
// What the shop's mails share: server and sender, blind copy, placeholders, the
// status-page link and the hand-over to the SMTP client.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "packages/customer_repository/models/customer.h"
#include "packages/job_repository/models/job.h"
#include "packages/store_repository/models/custom_smtp.h"
#include "packages/store_repository/models/store.h"
#include "packages/store_repository/store_repo.h"

#include "core/utils/placeholders.h"

namespace korvanto::shop_mail {

// Values of the test mails, which run without job, customer or invoice.
inline constexpr const char* kSampleJobNumber = "120001";
inline constexpr const char* kSampleInvoiceNumber = "1200001";
inline constexpr const char* kSampleFirstName = "Max";
inline constexpr const char* kSampleLastName = "Mustermann";
inline constexpr const char* kSampleImei = "33874628382736421348";

using korvanto::Placeholders;

inline std::string fill(const std::string& text, const Placeholders& values) {
  return fillPlaceholders(text, values);
}

// {auftragsnummer}, {anrede}, {vorname}, {nachname}, {imei} of the job and
// cost-estimate mails.
Placeholders jobPlaceholders(const std::optional<Job>& job,
                             const std::optional<Customer>& customer);

std::string jobNumber(const std::optional<Job>& job);

// The customer's address, or the override; empty: nothing is to be sent.
std::string recipient(const std::optional<Customer>& customer,
                      const std::optional<std::string>& targetOverride);

// The status-tracking page of a job: base address (setting STATUS_PAGE_URL) then
// store number, job number, customer number and postcode, each percent-encoded.
std::string statusPageLink(const Store& store, const std::string& jobNumber,
                           const std::optional<Customer>& customer);

// The paragraph that points the customer to the status page: "Sie können ... der
// Seite" + gap + link + " verfolgen.\nGeben Sie ... Ihre " + whatToEnter + " und den
// Werkstattcode: \"<store number>\" an." (the mails differ in gap and wording).
std::string statusParagraph(const Store& store, const std::string& jobNumber,
                            const std::optional<Customer>& customer, const std::string& gap,
                            const std::string& whatToEnter);
inline constexpr const char* kEnterNumberAndDate =
    "Auftragsnummer, das Datum der Auftragserstellung";

// The shop's letter paper, none when it has none.
std::optional<std::string> letterPaper(const Store& store,
                                       const std::shared_ptr<StoreRepository>& repository);

// Sends one shop mail: through the shop's server when given, else the built-in
// sender; the sender's address with the shop name; the shop's blind copy when set;
// the files attached under their own names.
void send(const Store& store, const std::optional<CustomSMTP>& smtp, const std::string& to,
          const std::string& subject, const std::string& body,
          const std::vector<std::string>& attachments = {});

}  // namespace korvanto::shop_mail
