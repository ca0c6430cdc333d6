/*
 * Composes the cost-estimate mail, tries to build its document and sends the mail either way. The
 * recipient is settled first, so without an address no document is built, unlike in sendJobEmail.
 */
#include "core/logger.h"
#include "mail_senders/mail_senders.h"
#include "mail_senders/shop_mail.h"
#include "pdf_api/pdf_api.h"

namespace korvanto {

void sendKVAEmail(const std::string& templateText, const std::optional<Kva>& kva,
                  const std::optional<Job>& job, const std::optional<Customer>& customer,
                  const Store& store, const std::optional<CustomSMTP>& smtp,
                  const TemplateMailOptions& options) {
  const std::string to = shop_mail::recipient(customer, options.targetOverride);
  if (to.empty()) return;

  const std::string number = shop_mail::jobNumber(job);
  const std::string body =
      shop_mail::fill(templateText, shop_mail::jobPlaceholders(job, customer)) + "\n\n" +
      shop_mail::statusParagraph(store, number, customer, "  ", shop_mail::kEnterNumberAndDate) +
      " \n\n" + store.emailSignature;

  // The estimate reaches the customer also when its document cannot be built.
  std::vector<std::string> attachments;
  // Without a job the document is left out and nothing is logged.
  if (job) {
    try {
      // Thrown only to reach the catch below, so a missing estimate is treated like a failed
      // build: logged, then sent without the document.
      if (!kva) throw std::runtime_error("Kein Kostenvoranschlag angegeben.");
      const auto letter = shop_mail::letterPaper(store, options.storeRepository);
      // The path is added only after generateKvaPdf has returned, so a failure leaves the list
      // empty.
      attachments.push_back(PDFApi::generateKvaPdf(*kva, *job, customer.value_or(Customer::empty()),
                                                   store, letter.has_value(), letter));
    } catch (const std::exception& e) {
      logger().e("KVA PDF konnte nicht generiert werden ", e);
    }
  }
  shop_mail::send(store, smtp, to, "Kostenvoranschlag zu " + number, body, attachments);
}

}  // namespace korvanto
