#include "mail_senders/shop_mail.h"

#include <memory>

#include "core/config.h"
#include "core/logger.h"
#include "packages/store_repository/store_repo.h"
#include "platform/mail/smtp_client.h"

namespace korvanto::shop_mail {
namespace {

std::string percentEncoded(const std::string& segment) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : segment) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

}  // namespace

std::string jobNumber(const std::optional<Job>& job) {
  return job ? job->number : kSampleJobNumber;
}

Placeholders jobPlaceholders(const std::optional<Job>& job,
                             const std::optional<Customer>& customer) {
  return {{"{auftragsnummer}", jobNumber(job)},
          {"{anrede}", customer ? customer->anrede.value_or("") : ""},
          {"{vorname}", customer ? customer->firstName : kSampleFirstName},
          {"{nachname}", customer ? customer->lastName : kSampleLastName},
          {"{imei}", job ? job->imei : kSampleImei}};
}

std::string recipient(const std::optional<Customer>& customer,
                      const std::optional<std::string>& targetOverride) {
  if (targetOverride) return *targetOverride;
  return customer ? customer->email.value_or("") : "";
}

std::string statusPageLink(const Store& store, const std::string& jobNumber,
                           const std::optional<Customer>& customer) {
  auto base = config::value("STATUS_PAGE_URL");
  if (!base)
    throw mail::MailError(
        "E-Mail konnte nicht gesendet werden: Die Adresse der Statusseite ist nicht eingerichtet "
        "(es fehlt die Einstellung STATUS_PAGE_URL).");
  while (!base->empty() && base->back() == '/') base->pop_back();
  std::string link = *base;
  for (const std::string& segment :
       {std::to_string(store.storeNumber), jobNumber, customer ? customer->number : std::string(),
        customer ? customer->plz : std::string()})
    link += "/" + percentEncoded(segment);
  return link;
}

std::string statusParagraph(const Store& store, const std::string& jobNumber,
                            const std::optional<Customer>& customer, const std::string& gap,
                            const std::string& whatToEnter) {
  // Without the status page the mail goes out without its link.
  if (!config::value("STATUS_PAGE_URL")) return "";
  return "Sie können den Status Ihrer Reparatur auch jederzeit online auf der Seite" + gap +
         statusPageLink(store, jobNumber, customer) +
         " verfolgen.\nGeben Sie hierfür auf der Website einfach Ihre " + whatToEnter +
         " und den Werkstattcode: \"" + std::to_string(store.storeNumber) + "\" an.";
}

std::optional<std::string> letterPaper(const Store& store,
                                       const std::shared_ptr<StoreRepository>& repository) {
  if (!store.pdfLetter || store.pdfLetter->empty()) return std::nullopt;
  if (!repository) {
    logger().e("Briefpapier kann nicht geladen werden: kein Zugriff auf die Werkstattdaten");
    return std::nullopt;
  }
  return repository->getLetterPaper(store.pdfLetter);
}

void send(const Store& store, const std::optional<CustomSMTP>& smtp, const std::string& to,
          const std::string& subject, const std::string& body,
          const std::vector<std::string>& attachments) {
  const mail::SmtpSettings server = smtp ? smtp->toSMTP() : mail::builtInSender();
  mail::MailMessage m;
  m.from = {server.userName, store.storeName};  // the shop's login, or the built-in sender address
  m.to = {to};
  if (store.bccEmail && !store.bccEmail->empty()) m.bcc = {*store.bccEmail};
  m.subject = subject;
  m.body = body;
  for (const std::string& path : attachments)
    m.attachments.push_back(mail::MailAttachment::fromFile(path));
  mail::send(server, m);
}

}  // namespace korvanto::shop_mail
