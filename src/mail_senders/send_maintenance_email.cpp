/*
 * Sends a maintenance reminder whose wording is fixed here, not taken from a template. A missing
 * device or address throws before anything is composed, so a normal return means the mail was
 * handed to shop_mail::send.
 */
#include "core/utils/device_name.h"
#include "core/utils/pz.h"
#include "mail_senders/mail_senders.h"
#include "mail_senders/shop_mail.h"
#include "packages/customer_repository/models/salutation.h"
#include "platform/mail/mail_message.h"

namespace korvanto {

void sendMaintenanceEmail(const Maintenance& maintenance, const Customer& customer,
                          const Store& store, const std::optional<CustomSMTP>& smtp) {
  // The text below reads maker and model from the device, so it must be loaded by now.
  if (!maintenance.device)
    throw mail::MailError(
        "Die Wartungserinnerung konnte nicht gesendet werden: Das Gerät der Wartung ist nicht "
        "geladen.");
  const std::string to = customer.email.value_or("");
  // Sent only when asked for by hand: nothing sent must not read as sent.
  if (to.empty()) throw mail::MailError("Der Kunde hat keine E-Mail-Adresse hinterlegt.");

  // showIMEI changes only the label; the value is maintenance.imei in both cases.
  const std::string body =
      letterSalutation(customer) +
      ",\ndiese E-Mail stellt eine freundliche Erinnerung an die bald anstehende Wartung Ihres "
      "Gerätes (" +
      makerAndModel(maintenance.device->manufacturer, maintenance.device->modell) + " - " +
      (store.showIMEI ? "IMEI / Seriennummer" : "Seriennummer") + ": " + maintenance.imei +
      ") dar.\n\nDie Wartung wäre fällig am: " + dateText(maintenance.nextMaintenance) + "\n\n" +
      store.emailSignature + "\n      ";
  shop_mail::send(store, smtp, to, "Wartungserinnerung", body);
}

}  // namespace korvanto
