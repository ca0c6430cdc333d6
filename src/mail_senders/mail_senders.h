#pragma once
// Every e-mail the program sends. Each sender builds one plain-text message from
// its arguments and hands it to the SMTP client; nothing is kept between calls.
// Failures (mail::MailError from the client, errors of building an attachment)
// reach the caller; a customer mail without any address is skipped silently.
//
// Settings read here besides the mail client's own:
//   STATUS_PAGE_URL  base address of the status-tracking web page
#include <memory>
#include <optional>
#include <string>

#include "packages/customer_repository/models/customer.h"
#include "packages/device_repository/models/device.h"
#include "packages/invoice_repository/models/invoice.h"
#include "packages/job_repository/models/external_kva.h"
#include "packages/job_repository/models/job.h"
#include "packages/kva_repository/models/kva.h"
#include "packages/maintenance_repository/models/maintenance.h"
#include "packages/status_repository/models/status.h"
#include "packages/store_repository/models/custom_smtp.h"
#include "packages/store_repository/models/store.h"
#include "packages/store_repository/store_repo.h"
#include "platform/mail/mail_message.h"

namespace korvanto {

// Named extras of the three template mails (job, cost estimate, invoice).
struct TemplateMailOptions {
  // Recipient instead of the customer; also sends when the customer has no
  // address (the test mails of the e-mail text settings).
  std::optional<std::string> targetOverride;
  // Where the letter paper is read (job and cost-estimate mails); without it the
  // documents go on plain paper.
  std::shared_ptr<StoreRepository> storeRepository;
};

// A server for the shop's mails: its own (with a host), or the built-in sender set up.
bool mailServerSetUp(const std::optional<CustomSMTP>& smtp);

// Said when mails the program sends by itself stay unsent for want of a server.
inline constexpr const char* kNoMailServerNotice =
    "E-Mails an Kunden werden erst versendet, wenn ein Mail-Server eingerichtet ist "
    "(Einstellungen → Allgemeine Einstellungen → E-Mail-Server).";
// kNoMailServerNotice the first time in a run, nothing after: the notice is said once.
std::optional<std::string> noMailServerNoticeOnce();
// Tests: the notice is due again.
void resetNoMailServerNotice();

// A mail failure in a sentence: "<what> konnte nicht per E-Mail versendet werden: " and
// the cause without the mail client's own lead-in.
std::string mailFailureText(const std::string& what, std::string cause);

// The job confirmation with the job receipt attached. The receipt is built and
// saved before the send condition is tested.
void sendJobEmail(const std::string& templateText, const std::optional<Job>& job,
                  const std::optional<Customer>& customer, const std::optional<Device>& device,
                  const Store& store, const std::optional<CustomSMTP>& smtp,
                  const TemplateMailOptions& options = {});

// The cost estimate; its document is attached when it can be built (a failure is
// logged and the mail goes without it).
void sendKVAEmail(const std::string& templateText, const std::optional<Kva>& kva,
                  const std::optional<Job>& job, const std::optional<Customer>& customer,
                  const Store& store, const std::optional<CustomSMTP>& smtp,
                  const TemplateMailOptions& options = {});

// The invoice with the given file (already built by the caller) attached.
void sendInvoiceEmail(const std::string& templateText, const std::optional<Invoice>& invoice,
                      const std::optional<Customer>& customer, const Store& store,
                      const std::optional<CustomSMTP>& smtp,
                      const std::optional<std::string>& pdfFile,
                      const TemplateMailOptions& options = {});

// The customer is told the job's new status. An absent customer is an error.
void sendStatusNotificationEmail(const Job& job, const std::optional<Customer>& customer,
                                 const Status& status, const Store& store,
                                 const std::optional<CustomSMTP>& smtp,
                                 const std::optional<std::string>& deliveryService = std::nullopt,
                                 const std::optional<std::string>& trackingNumber = std::nullopt);

// Reminder of a coming maintenance; the maintenance must carry its device. A customer
// without e-mail address is an error (MailError).
void sendMaintenanceEmail(const Maintenance& maintenance, const Customer& customer,
                          const Store& store, const std::optional<CustomSMTP>& smtp);

// The shop's answer to a partner workshop's cost estimate. The job must have a
// delivery note and the estimate its answer.
void sendThirdPartyKVAEmail(const ExternalKVA& kva, const Job& job, const std::string& recipient,
                            const Store& store, const std::optional<CustomSMTP>& smtp);

enum class SupportCategory { generalRequest, errorRequest, featureRequest, other };
// "Allgemeine Anfrage", "Fehler in der Software", "Funktionswunsch", "Sonstiges".
std::string supportCategoryText(SupportCategory category);

// A support request to the maker's support mailbox with the newest part of the
// program's log file (at most kSupportLogBytes).
inline constexpr long long kSupportLogBytes = 2LL * 1024 * 1024;
void sendSupportEmail(SupportCategory category, const std::string& summary,
                      const std::string& contactEmail, const std::string& description);

// Proves the given (not yet saved) mail server settings by sending through them.
void sendTestEmail(const std::string& senderName, const std::string& recipient,
                   const CustomSMTP& smtp);

}  // namespace korvanto
