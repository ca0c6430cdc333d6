#include <optional>
#include <stdexcept>

#include "core/config.h"
#include "core/date_time.h"
#include "core/utils/device_name.h"
#include "core/utils/local_route.h"
#include "core/utils/pz.h"
#include "packages/customer_repository/models/salutation.h"
#include "pdf_api/document_parts.h"
#include "pdf_api/kva_history_parts.h"
#include "pdf_api/pdf_api.h"
#include "platform/pdf/document_files.h"

namespace korvanto {

using namespace pdf;
using namespace docs;

namespace {

// A link segment from record text: only unreserved characters stay as they are, so
// a job number or PIN cannot add path parts, queries or fragments to the link.
std::string percentEncoded(std::string_view segment) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : segment) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// The portal's login page of this shop, without the web address in front.
std::string portalLoginPath(const Store& store) {
  return "/frontend/worker/store/" + percentEncoded(std::to_string(store.storeNumber));
}

// The portal's login page of this shop; none while the portal's address is not set up.
std::optional<std::string> portalLogin(const Store& store) {
  auto base = config::value("PARTNER_PORTAL_URL");
  while (base && !base->empty() && base->back() == '/') base->pop_back();
  if (!base || base->empty()) return std::nullopt;
  return *base + portalLoginPath(store);
}

NodePtr addressBlock(const DeliveryTarget& target, const Job& job, const Store& store,
                     const std::string& userName) {
  const TextStyle small{.size = 10};
  std::vector<NodePtr> address;
  if (!target.firm.empty()) address.push_back(text(target.firm, small));
  if (present(target.partner)) address.push_back(text(*target.partner, small));
  address.push_back(text(target.street, small));
  address.push_back(text(target.plzCity, small));
  address.push_back(gap(30));
  NodePtr numbers = column({numberRow("Lieferdatum:  ", dateText(DateTime::now())),
                            numberRow("Auftragsnummer:  ", job.number),
                            numberRow("Ansprechpartner:  ", userName)});
  return column({text("Werkstattnummer " + std::to_string(store.storeNumber), {.size = 8}), gap(5),
                 row({column(std::move(address), Align::Start, 250), std::move(numbers)},
                     MainAlign::SpaceBetween)});
}

NodePtr position(const Job& job, const Store& store) {
  const TextStyle small{.size = 10};
  std::string faults;
  for (const Error& e : job.error) faults += (faults.empty() ? "" : ", ") + e.name;
  std::vector<NodePtr> lines{
      text(makerAndModel(job.manufacturer, job.modell), small, {.width = 360}),
      text(std::string(store.showIMEI ? "IMEI / SN:" : "Seriennummer:") + " " + job.imei, small,
           {.width = 360}),
      text(faults, small, {.width = 360}),
  };
  if (!job.errorNotes.empty())
    lines.push_back(text("Fehlerergänzung: " + job.errorNotes, small, {.width = 360}));
  return row({text("10", small, {.width = 50}), column(std::move(lines), Align::Start, 360),
              text("1 St.", small, {.width = 50})});
}

NodePtr body(const DeliveryNote& note, const Job& job, const std::string& pin,
             const std::string& freetext, const Store& store,
             const std::optional<std::string>& login, const std::string& userName) {
  const TextStyle small{.size = 10};
  // The contact person is a name without a form of address.
  const std::string salutation = letterSalutation("", "", "", note.target.partner.value_or(""));
  std::vector<NodePtr> parts{
      gap(190),
      text("Lieferung", {.size = 19, .bold = true}),
      gap(20),
      text(
          salutation + ",\nwir liefern Ihnen heute die folgenden Positionen zur " + note.goal + ":",
          small),
      gap(20),
      tableHead({{"Pos", 50}, {"Bezeichnung", 360}, {"Menge", 50}}),
      gap(2),
      rule(),
      gap(5),
      position(job, store),
      gap(5),
      rule(),
  };
  if (!freetext.empty()) {
    parts.push_back(gap(20));
    parts.push_back(text(freetext, small));
  }
  parts.push_back(gap(20));
  if (login) {
    parts.push_back(text(
        "Bitte vermerken Sie den aktuellen Status und Ihre Aktionen am Gegenstand der Lieferung "
        "auf der Seite \"" +
            *login + "\". Alternativ können Sie auch den QR-Code scannen.",
        small));
  } else {
    // No portal on the web: the shop's own computer opens it.
    const std::string jobPath = portalLoginPath(store) + "/" + percentEncoded(job.number) + "/" +
                                percentEncoded(pin);
    parts.push_back(text(
        "Bitte vermerken Sie den aktuellen Status und Ihre Aktionen am Gegenstand der Lieferung "
        "im Partnerportal der Werkstatt (Werkstattnummer " +
            std::to_string(store.storeNumber) + ", Auftragsnummer " + job.number + ", PIN " + pin +
            "). Auf dem Computer der Werkstatt öffnet sich der Auftrag im Partnerportal "
            "mit dem Aufruf \"" +
            localRouteCommand(jobPath) + "\".",
        small));
  }
  parts.push_back(gap(30));
  parts.push_back(text("Mit freundlichen Grüßen\n" + userName, small));
  return column(std::move(parts));
}

}  // namespace

bool PDFApi::partnerPortalConfigured() {
  const auto base = config::value("PARTNER_PORTAL_URL");
  return base && base->find_first_not_of('/') != std::string::npos;
}

std::string PDFApi::generateDeliveryNote(const DeliveryNote& note, const Job& job,
                                         const std::string& pin, const std::string& freetext,
                                         const Store& store, const MyUser& user) {
  const std::optional<std::string> login = portalLogin(store);
  const std::string userName = user.firstName + " " + user.lastName;

  std::vector<Positioned> layers{
      {0, 172, inset(addressBlock(note.target, job, store, userName))},
      {0, 72, inset(body(note, job, pin, freetext, store, login, userName))}};
  // Without the portal's web address there is no code to scan; the PIN is printed anyway.
  if (!login) {
    layers.push_back({0, 230,
                      box(row({text("PIN: " + pin, {.size = 10})}, MainAlign::End),
                          {.padding = {0, 0, 57, 0}})});
  } else {
    const std::string jobAddress =
        *login + "/" + percentEncoded(job.number) + "/" + percentEncoded(pin);
    layers.push_back({0, 230,
                      column({box(row({qrCode(jobAddress, 60, QrLevel::H)}, MainAlign::End),
                                  {.padding = {0, 0, 54, 0}}),
                              box(row({text("PIN: " + pin, {.size = 10})}, MainAlign::End),
                                  {.padding = {0, 0, 57, 0}})})});
  }
  // The partner sees who sent the device: the note never goes on letter paper.
  PageDecoration sender;
  sender.foreground = [store] { return shopHeadLayer(store); };
  PdfDocument doc;
  doc.addPage(PageFormat::a4(), stack(std::move(layers)), sender);
  return saveDocument("Lieferschein_" + job.number + "_" + job.imei + ".pdf", doc);
}

}  // namespace korvanto
