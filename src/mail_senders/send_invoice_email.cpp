/*
 * Sends the invoice mail: it settles the recipient, fills the template, adds the signature and
 * attaches the file the caller has built. Without a recipient it returns before composing
 * anything.
 */
#include "mail_senders/mail_senders.h"
#include "mail_senders/shop_mail.h"

namespace korvanto {

void sendInvoiceEmail(const std::string& templateText, const std::optional<Invoice>& invoice,
                      const std::optional<Customer>& customer, const Store& store,
                      const std::optional<CustomSMTP>& smtp,
                      const std::optional<std::string>& pdfFile,
                      const TemplateMailOptions& options) {
  const std::string to = shop_mail::recipient(customer, options.targetOverride);
  if (to.empty()) return;

  // Sample values stand in for a missing invoice or customer, so a test mail has no gaps. The
  // number serves both the text and the subject.
  const std::string number = invoice ? invoice->invoiceNumber : shop_mail::kSampleInvoiceNumber;
  // Only these four: an {auftragsnummer} or {imei} in the invoice text stays as typed.
  const shop_mail::Placeholders values{
      {"{rechnungsnummer}", number},
      {"{anrede}", customer ? customer->anrede.value_or("") : ""},
      {"{vorname}", customer ? customer->firstName : shop_mail::kSampleFirstName},
      {"{nachname}", customer ? customer->lastName : shop_mail::kSampleLastName}};
  const std::string body = shop_mail::fill(templateText, values) + "\n\n" + store.emailSignature;
  std::vector<std::string> attachments;
  // Without a file the mail still goes out, just with no attachment.
  if (pdfFile) attachments.push_back(*pdfFile);
  shop_mail::send(store, smtp, to, "Rechnung " + number, body, attachments);
}

}  // namespace korvanto
