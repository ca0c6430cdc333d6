#include "core/number_text.h"
#include "mail_senders/mail_senders.h"
#include "mail_senders/shop_mail.h"
#include "platform/mail/mail_message.h"

namespace korvanto {

void sendThirdPartyKVAEmail(const ExternalKVA& kva, const Job& job, const std::string& recipient,
                            const Store& store, const std::optional<CustomSMTP>& smtp) {
  const std::string failed = "Die Rückmeldung zum Kostenvoranschlag konnte nicht gesendet werden: ";
  if (!job.deliveryNote)
    throw mail::MailError(failed + "Auftrag " + job.number +
                          " wurde keiner Partnerwerkstatt übergeben.");
  if (!kva.accepted)
    throw mail::MailError(failed + "Der Kostenvoranschlag ist noch nicht beantwortet.");

  const std::string answer =
      *kva.accepted ? "wir die Reparatur zu einem Preis von " + num::decimalComma(kva.price) +
                          " € durchführen lassen wollen."
                    : "wir die Reparatur nicht durchführen lassen wollen.\n\nSenden Sie das "
                      "Gerät daher bitte wieder zurück.";
  const std::string body = "Sehr geehrtes " + job.deliveryNote->target.firm +
                           " Team,\nwir möchten Sie hiermit über unsere Entscheidung bezüglich "
                           "Ihres Kostenvoranschlags zu dem Auftrag "
                           "mit der Nummer " +
                           job.number + " informieren.\n\nWir haben beschlossen, dass " + answer +
                           " \n\n" + store.emailSignature;
  shop_mail::send(store, smtp, recipient, "Rückmeldung Kostenvoranschlag zu Auftrag " + job.number,
                  body);
}

}  // namespace korvanto
