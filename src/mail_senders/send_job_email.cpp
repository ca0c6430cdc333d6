/*
 * Builds the job receipt first, then composes the confirmation and sends it with the receipt
 * attached. Because of this order, an error in building the receipt also stops the mail.
 */
#include "mail_senders/mail_senders.h"
#include "mail_senders/shop_mail.h"
#include "pdf_api/pdf_api.h"

namespace korvanto {

void sendJobEmail(const std::string& templateText, const std::optional<Job>& job,
                  const std::optional<Customer>& customer, const std::optional<Device>& device,
                  const Store& store, const std::optional<CustomSMTP>& smtp,
                  const TemplateMailOptions& options) {
  // The receipt is written to the Downloads folder even when no mail goes out.
  std::optional<std::string> receipt;
  // Without a job there is no receipt, and the mail can still go out without an attachment.
  if (job) {
    const auto letter = shop_mail::letterPaper(store, options.storeRepository);
    // A missing customer or device is replaced by an empty one. Exceptions are not caught here,
    // unlike in sendKVAEmail, which goes on without its document.
    receipt = PDFApi::generateJobPdf(*job, customer.value_or(Customer::empty()),
                                     device.value_or(Device{}), letter.has_value(), letter, store);
  }
  const std::string to = shop_mail::recipient(customer, options.targetOverride);
  if (to.empty()) return;

  const std::string number = shop_mail::jobNumber(job);
  // The template text comes first, then the status paragraph and the signature, each set off by a
  // blank line.
  const std::string body =
      shop_mail::fill(templateText, shop_mail::jobPlaceholders(job, customer)) + "\n\n" +
      shop_mail::statusParagraph(store, number, customer, " ",
                                 "Auftragsnummer, Ihren Nachnamen, Ihre Postleitzahl") +
      " \n\n" + store.emailSignature;
  std::vector<std::string> attachments;
  if (receipt) attachments.push_back(*receipt);
  shop_mail::send(store, smtp, to, "Auftragsbestätigung zu " + number, body, attachments);
}

}  // namespace korvanto
