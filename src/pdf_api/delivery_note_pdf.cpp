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

// The receiver's address on the left and the numbers block flush right, under the shop
// number line; each column as tall as its lines.
struct NoteAddress {
  NodePtr block;
  NodePtr lines;    // the address lines in the block
  NodePtr numbers;  // the numbers block in it
};

NoteAddress addressBlock(const DeliveryTarget& target, const Job& job, const Store& store,
                         const std::string& userName) {
  const TextStyle small{.size = 10};
  std::vector<NodePtr> address;
  if (!target.firm.empty()) address.push_back(text(target.firm, small));
  if (present(target.partner)) address.push_back(text(*target.partner, small));
  address.push_back(text(target.street, small));
  address.push_back(text(target.plzCity, small));
  NodePtr lines = column(std::move(address), Align::Start, 250);
  NodePtr numbers = column({numberRow("Lieferdatum:  ", dateText(DateTime::now())),
                            numberRow("Auftragsnummer:  ", job.number),
                            numberRow("Ansprechpartner:  ", userName)});
  NodePtr block =
      column({text("Werkstattnummer " + std::to_string(store.storeNumber), {.size = 8}), gap(5),
              row({column({lines, gap(30)}), numbers}, MainAlign::SpaceBetween)});
  return {std::move(block), std::move(lines), std::move(numbers)};
}

// The first page's head: the address block, the code (or the PIN alone) flush right under
// the numbers, and the opening under both. Each part keeps its usual place unless a long
// value makes the one above it taller; then it moves down rather than run into it.
class DeliveryNoteHead : public Node {
 public:
  DeliveryNoteHead(NoteAddress address, NodePtr code, std::vector<NodePtr> opening,
                   double addressTop, double codeTop, double openingTop)
      : address_(std::move(address)),
        code_(std::move(code)),
        opening_(std::move(opening)),
        addressTop_(addressTop),
        codeTop_(codeTop),
        openingTop_(openingTop) {}

  Size layout(LayoutContext& ctx, double maxWidth) override {
    const double inner = std::max(0.0, maxWidth - kLeftInset - kRightInset);
    address_.block->layout(ctx, inner);
    const Size code = code_->layout(ctx, inner);
    // Under the shop number line and its gap, as in the block.
    const double rowTop = addressTop_ + 8 * 1.2 + 5;
    codeAt_ = std::max(codeTop_, rowTop + address_.numbers->size().h + 7);
    // Line boxes may overlap this much; the glyphs inside them still keep clear.
    constexpr double kTouch = 3;
    openingAt_ = std::max(openingTop_, rowTop + address_.lines->size().h - kTouch);
    // The opening's lines stand beside the code while they are narrower than the room
    // left of it; the first wider one starts below it.
    const double room = inner - code.w - 10;
    double y = 0, firstWide = -1;
    tops_.clear();
    for (const NodePtr& line : opening_) {
      const Size s = line->layout(ctx, inner);
      if (firstWide < 0 && s.w > room + 0.01) firstWide = y;
      tops_.push_back(y);
      y += s.h;
    }
    if (firstWide < 0) firstWide = y;
    openingAt_ = std::max(openingAt_, codeAt_ + code.h + 10 - firstWide);
    size_ = {maxWidth,
             std::max({addressTop_ + address_.block->size().h, codeAt_ + code.h, openingAt_ + y})};
    codeX_ = kLeftInset + inner - code.w;
    return size_;
  }

  void paint(Painter& painter, double x, double y) const override {
    address_.block->paint(painter, x + kLeftInset, y + addressTop_);
    code_->paint(painter, x + codeX_, y + codeAt_);
    for (std::size_t i = 0; i < opening_.size(); ++i)
      opening_[i]->paint(painter, x + kLeftInset, y + openingAt_ + tops_[i]);
  }

 private:
  NoteAddress address_;
  NodePtr code_;
  std::vector<NodePtr> opening_;
  double addressTop_, codeTop_, openingTop_;
  double codeAt_ = 0, openingAt_ = 0, codeX_ = 0;
  std::vector<double> tops_;
};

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

// The opening of the body under the head: the title, the salutation and the table head.
std::vector<NodePtr> opening(const DeliveryNote& note) {
  // The contact person is a name without a form of address.
  const std::string salutation = letterSalutation("", "", "", note.target.partner.value_or(""));
  return {
      text("Lieferung", {.size = 19, .bold = true}),
      gap(20),
      text(
          salutation + ",\nwir liefern Ihnen heute die folgenden Positionen zur " + note.goal + ":",
          {.size = 10}),
      gap(20),
      tableHead({{"Pos", 50}, {"Bezeichnung", 360}, {"Menge", 50}}),
      gap(2),
      rule(),
      gap(5),
  };
}

// The body after the opening up to the greeting: the position and the paragraphs, which
// continue on the next page when long.
NodePtr body(const Job& job, const std::string& pin, const std::string& freetext,
             const Store& store, const std::optional<std::string>& login,
             const std::string& userName) {
  const TextStyle small{.size = 10};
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
  return insetColumn(std::move(parts));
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
  // Without the portal's web address there is no code to scan; the PIN is printed anyway.
  NodePtr pinLine = box(text("PIN: " + pin, {.size = 10}), {.padding = {0, 0, 3, 0}});
  NodePtr code = pinLine;
  if (login) {
    const std::string jobAddress =
        *login + "/" + percentEncoded(job.number) + "/" + percentEncoded(pin);
    code = column({qrCode(jobAddress, 60, QrLevel::H), pinLine}, Align::End);
  }
  const std::vector<NodePtr> items{
      std::make_shared<DeliveryNoteHead>(addressBlock(note.target, job, store, userName),
                                         std::move(code), opening(note), 172 - kTop, 230 - kTop,
                                         262 - kTop),
      body(job, pin, freetext, store, login, userName)};
  // The partner sees who sent the device: the note never goes on letter paper.
  PageDecoration sender;
  sender.foreground = [store] { return shopHeadLayer(store); };
  nameJobOnFollowingPages(sender, "Lieferung", job);
  PdfDocument doc;
  doc.addSection(PageFormat::a4({0.001, kTop, 0.001, 40}), items, 5, sender);
  return saveDocument("Lieferschein_" + job.number + "_" + job.imei + ".pdf", doc);
}

}  // namespace korvanto
