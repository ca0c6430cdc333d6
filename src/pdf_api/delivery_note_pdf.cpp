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

// The position's row: number, description lines and quantity. It divides between the
// description's lines, number and quantity with the first.
class PositionRow : public Node {
 public:
  PositionRow(NodePtr number, std::vector<NodePtr> lines, NodePtr quantity)
      : number_(std::move(number)),
        lines_(std::move(lines)),
        quantity_(std::move(quantity)),
        row_(row({number_, column(lines_, Align::Start, kLinesWidth), quantity_})) {}
  Size layout(LayoutContext& ctx, double maxWidth) override {
    size_ = row_->layout(ctx, maxWidth);
    return size_;
  }
  void paint(Painter& painter, double x, double y) const override { row_->paint(painter, x, y); }
  std::vector<NodePtr> pieces() const override {
    std::vector<NodePtr> each;
    for (const NodePtr& line : lines_) {
      const std::vector<NodePtr> parts = line->pieces();
      if (parts.empty())
        each.push_back(line);
      else
        each.insert(each.end(), parts.begin(), parts.end());
    }
    if (each.size() < 2) return {};
    std::vector<NodePtr> out{row({number_, box(each.front(), {.width = kLinesWidth}), quantity_})};
    for (std::size_t i = 1; i < each.size(); ++i)
      out.push_back(row({hgap(number_->size().w), each[i]}));
    return out;
  }

  static constexpr double kLinesWidth = 360;

 private:
  NodePtr number_;
  std::vector<NodePtr> lines_;
  NodePtr quantity_;
  NodePtr row_;
};

NodePtr position(const Job& job, const Store& store) {
  const TextStyle small{.size = 10};
  constexpr double width = PositionRow::kLinesWidth;
  std::string faults;
  for (const Error& e : job.error) faults += (faults.empty() ? "" : ", ") + e.name;
  std::vector<NodePtr> lines{
      text(makerAndModel(job.manufacturer, job.modell), small, {.width = width}),
      text(std::string(store.showIMEI ? "IMEI / SN:" : "Seriennummer:") + " " + job.imei, small,
           {.width = width}),
      text(faults, small, {.width = width}),
  };
  if (!job.errorNotes.empty())
    lines.push_back(text("Fehlerergänzung: " + job.errorNotes, small, {.width = width}));
  return std::make_shared<PositionRow>(text("10", small, {.width = 50}), std::move(lines),
                                       text("1 St.", small, {.width = 50}));
}

// The body under the head, from the title (bodyTop below the first item's top) to the
// greeting: the head with the title and table head as one item, then the position and
// the paragraphs, which continue on the next page when long.
std::vector<NodePtr> body(const DeliveryNote& note, const Job& job, const std::string& pin,
                          const std::string& freetext, const Store& store,
                          const std::optional<std::string>& login, const std::string& userName,
                          double bodyTop) {
  const TextStyle small{.size = 10};
  // The contact person is a name without a form of address.
  const std::string salutation = letterSalutation("", "", "", note.target.partner.value_or(""));
  NodePtr opening = inset(column({
      gap(bodyTop),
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
  }));
  std::vector<FlowPart> parts{{position(job, store)}, {gap(5)}, {rule()}};
  if (!freetext.empty()) {
    parts.push_back({gap(20)});
    parts.push_back({text(freetext, small)});
  }
  parts.push_back({gap(20)});
  if (login) {
    parts.push_back({text(
        "Bitte vermerken Sie den aktuellen Status und Ihre Aktionen am Gegenstand der Lieferung "
        "auf der Seite \"" +
            *login + "\". Alternativ können Sie auch den QR-Code scannen.",
        small)});
  } else {
    // No portal on the web: the shop's own computer opens it.
    const std::string jobPath =
        portalLoginPath(store) + "/" + percentEncoded(job.number) + "/" + percentEncoded(pin);
    parts.push_back({text(
        "Bitte vermerken Sie den aktuellen Status und Ihre Aktionen am Gegenstand der Lieferung "
        "im Partnerportal der Werkstatt (Werkstattnummer " +
            std::to_string(store.storeNumber) + ", Auftragsnummer " + job.number + ", PIN " + pin +
            "). Auf dem Computer der Werkstatt öffnet sich der Auftrag im Partnerportal "
            "mit dem Aufruf \"" +
            localRouteCommand(jobPath) + "\".",
        small)});
  }
  parts.push_back({gap(30), true});
  parts.push_back({text("Mit freundlichen Grüßen\n" + userName, small)});
  return {std::move(opening), insetColumn(std::move(parts))};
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

  // Pages after the first start under the shop head with a line naming the job.
  constexpr double kTop = 100;
  std::vector<NodePtr> items = body(note, job, pin, freetext, store, login, userName, 262 - kTop);
  std::vector<Positioned> layers{
      {0, 172 - kTop, inset(addressBlock(note.target, job, store, userName))},
      {0, 0, items.front()}};
  // Without the portal's web address there is no code to scan; the PIN is printed anyway.
  if (!login) {
    layers.push_back({0, 230 - kTop,
                      box(row({text("PIN: " + pin, {.size = 10})}, MainAlign::End),
                          {.padding = {0, 0, 57, 0}})});
  } else {
    const std::string jobAddress =
        *login + "/" + percentEncoded(job.number) + "/" + percentEncoded(pin);
    layers.push_back({0, 230 - kTop,
                      column({box(row({qrCode(jobAddress, 60, QrLevel::H)}, MainAlign::End),
                                  {.padding = {0, 0, 54, 0}}),
                              box(row({text("PIN: " + pin, {.size = 10})}, MainAlign::End),
                                  {.padding = {0, 0, 57, 0}})})});
  }
  items.front() = stack(std::move(layers));
  // The partner sees who sent the device: the note never goes on letter paper.
  PageDecoration sender;
  sender.foreground = [store] { return shopHeadLayer(store); };
  nameJobOnFollowingPages(sender, "Lieferung", job);
  PdfDocument doc;
  doc.addSection(PageFormat::a4({0.001, kTop, 0.001, 40}), items, 5, sender);
  return saveDocument("Lieferschein_" + job.number + "_" + job.imei + ".pdf", doc);
}

}  // namespace korvanto
