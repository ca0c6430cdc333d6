#include "mail_senders/mail_senders.h"
#include "mail_senders/shop_mail.h"
#include "packages/customer_repository/models/salutation.h"
#include "platform/mail/mail_message.h"

namespace korvanto {
namespace {

bool given(const std::optional<std::string>& text) {
  return text && !text->empty();
}

}  // namespace

void sendStatusNotificationEmail(const Job& job, const std::optional<Customer>& customer,
                                 const Status& status, const Store& store,
                                 const std::optional<CustomSMTP>& smtp,
                                 const std::optional<std::string>& deliveryService,
                                 const std::optional<std::string>& trackingNumber) {
  if (!customer)
    throw mail::MailError("Die Statusbenachrichtigung zu Auftrag " + job.number +
                          " konnte nicht gesendet werden: Dem Auftrag ist kein Kunde zugeordnet.");
  const std::string to = shop_mail::recipient(customer, std::nullopt);
  if (to.empty()) return;

  std::string body = letterSalutation(*customer) +
                     ",\nwir freuen uns, Sie informieren zu können, dass sich der Status Ihrer "
                     "Reparatur verändert "
                     "hat:\n  \nNeuer Status: " +
                     status.name + " ";
  if (given(trackingNumber)) body += "\nTrackingnummer: " + *trackingNumber;
  body += " ";
  if (given(deliveryService)) body += "\nDienstleister: " + *deliveryService;
  body += "\n";
  if (!status.emailText.empty()) body += "\n\n" + status.emailText + "\n";
  body += "\n" +
          shop_mail::statusParagraph(store, job.number, customer, "  ",
                                     shop_mail::kEnterNumberAndDate) +
          "\n  \n" + store.emailSignature;
  shop_mail::send(store, smtp, to, "Statusupdate zur Reparatur " + job.number, body);
}

}  // namespace korvanto
