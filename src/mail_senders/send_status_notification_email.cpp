#include "mail_senders/mail_senders.h"
#include "mail_senders/shop_mail.h"
#include "platform/mail/mail_message.h"

namespace korvanto {
namespace {

bool given(const std::optional<std::string>& text) { return text && !text->empty(); }

}  // namespace

void sendStatusNotificationEmail(const Job& job, const std::optional<Customer>& customer, const Status& status,
                                 const Store& store, const std::optional<CustomSMTP>& smtp,
                                 const std::optional<std::string>& deliveryService,
                                 const std::optional<std::string>& trackingNumber) {
  if (!customer)
    throw mail::MailError("Die Statusbenachrichtigung zu Auftrag " + job.number +
                          " konnte nicht gesendet werden: Dem Auftrag ist kein Kunde zugeordnet.");
  const std::string to = shop_mail::recipient(customer, std::nullopt);
  if (to.empty()) return;

  std::string body = "Sehr verehrte/r " + customer->anrede.value_or("") + " " + customer->lastName +
                     ",\nWir freuen uns Sie informieren zu können, dass sich der Status Ihrer Reparatur verändert "
                     "hat:\n  \nNeuer Status: " +
                     status.name + " ";
  if (given(trackingNumber)) body += "\nTrackingnummer: " + *trackingNumber;
  body += " ";
  if (given(deliveryService)) body += "\nDienstleister: " + *deliveryService;
  body += "\n";
  if (!status.emailText.empty()) body += "\n\n" + status.emailText + "\n";
  body += "\nSie können den Status Ihrer Reparatur auch jederzeit online auf der Seite  " +
          shop_mail::statusPageLink(store, job.number, customer) +
          " verfolgen.\nGeben Sie hierfür auf der Website einfach Ihre Auftragsnummer, das Datum der "
          "Auftragserstellung und den Werkstattcode: " +
          shop_mail::quotedStoreNumber(store) + " an.\n  \n" + store.emailSignature;
  shop_mail::send(store, smtp, to, "Statusupdate zur Reparatur " + job.number, body);
}

}  // namespace korvanto
