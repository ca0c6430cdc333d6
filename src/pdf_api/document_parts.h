#pragma once
// What the job receipt, the cost estimate and the repair history print alike.
#include <optional>
#include <string>
#include <vector>

#include "packages/customer_repository/models/customer.h"
#include "packages/job_repository/models/job.h"
#include "packages/store_repository/models/store.h"
#include "platform/pdf/pdf_document.h"

namespace korvanto::docs {

inline constexpr double kLeftInset = 79;  // 54 plus 25 of each builder
inline constexpr double kRightInset = 54;
inline constexpr double kLabelWidth = 140;
// The value column beside a label reaches the right text edge, no further.
inline constexpr double kValueWidth = 595.2756 - 0.002 - kLeftInset - kRightInset - kLabelWidth;
// The job's QR code, flush with the right text edge under the numbers block.
inline constexpr double kQrCodeSize = 50;

// 1234.5 -> "1234,50 Euro", -3 -> "-3,00 Euro".
std::string euroText(double amount);

// The job's repair approval limit: repairCost read as a number with a "." (a comma
// does not read), only when greater than 0.
std::optional<double> approvalLimit(const std::string& repairCost);

// The letter paper behind every page when asked for and present. A shop without letter
// paper gets the shop head over every page instead, so no page leaves without its
// sender; one with letter paper printing on plain paper gets neither (its paper stock
// carries the head). withTaxNumber: the head names the shop's tax number (invoices).
pdf::PageDecoration letterDecoration(bool withLetterPaper,
                                     const std::optional<std::string>& letterPaper,
                                     pdf::BackgroundPlacement placement, const Store& store,
                                     bool withTaxNumber = false);

// A text that is there and not empty.
inline bool present(const std::optional<std::string>& s) {
  return s && !s->empty();
}

// A right-aligned label (90 pt) beside its bold value (130 pt), which wraps.
pdf::NodePtr numberRow(const std::string& label, const std::string& value);

// The customer's address lines (10 pt), each wrapping in the column: firm when given,
// name with the salutation when given, street, postcode and city.
std::vector<pdf::NodePtr> addressLines(const Customer& customer);

// The shop has letter paper: bytes are there.
bool hasLetterPaper(const std::optional<std::string>& letterPaper);

// The shop's name, address, phone and e-mail from its shop data, for pages without
// letter paper (which carries them): name and address on the left, contact flush
// right, a thin rule below. Empty parts are left out; nullptr when there is nothing
// to print. withTaxNumber adds the tax number line under the contact when the shop has one.
pdf::NodePtr shopHead(const Store& store, bool withTaxNumber = false);

// The shop head on a whole page (a page foreground), 40 pt from its top between the
// text insets; nullptr when the head is empty.
pdf::NodePtr shopHeadLayer(const Store& store, bool withTaxNumber = false);

// "USt-IdNr.: DE123456789" for a VAT id (two letters, then the number), else
// "Steuernummer: 12/345/67890"; none when the shop has no tax number.
std::optional<std::string> taxNumberLine(const Store& store);

// A head block with the document's title laid over its lower part, titleTop below its
// top, both between the text insets. A long address (drawn addressTop below the head's
// top) pushes the title down rather than run into it.
pdf::NodePtr headWithTitle(pdf::NodePtr head, pdf::NodePtr address, double addressTop,
                           pdf::NodePtr title, double titleTop);

// The customer's address lines in a column of the width.
pdf::NodePtr addressColumn(const Customer& customer, double width);

// "Werkstattnummer", customer address, numbers block and the job's QR code ("jb-" and
// the job's id, unless another content is given), with the title titleTop below its top.
// A title made by codeClearColumn keeps its lines clear of the code.
pdf::NodePtr headerBlock(const Job& job, const Customer& customer, const Store& store,
                         pdf::NodePtr title, double titleTop,
                         const std::optional<std::string>& code = std::nullopt);

// A label (140 pt) beside its value (up to the right text edge).
pdf::NodePtr labelRow(pdf::NodePtr label, pdf::NodePtr value);

// One line of the block under a job document's title, which may stand beside the job's
// QR code: as laid out across the text width, and the same clear of the code (nullptr
// when the wide one keeps clear anyway).
struct CodeLine {
  pdf::NodePtr wide;
  pdf::NodePtr narrow;
  // Above 0: the narrow form taller than this would lose text to a line limit, so the
  // line moves below the code instead, in its wide form.
  double narrowMaxHeight = 0;
};
CodeLine codeLine(pdf::NodePtr node);

// A label beside its value text, which wraps in the value column (beside the code in
// the narrower column left of it).
CodeLine labelLine(const std::string& label, const pdf::TextStyle& labelStyle,
                   const std::string& value, const pdf::TextStyle& valueStyle,
                   int maxLines = 0);
CodeLine labelLine(const std::string& label, const std::string& value, int maxLines = 0);

// Lines one under another, each in its narrow form where it would reach into the rows of
// the job's QR code (known once headerBlock lays the block out beside the code; a block
// nested as a line learns it from its parent). At least minHeight tall.
pdf::NodePtr codeClearColumn(std::vector<CodeLine> lines, double minHeight = 0);

// "Zustand:" and "Fehlerbeschreibung:" rows, each after 5 pt, whole however long; a row
// with nothing to say is left out.
std::vector<CodeLine> conditionAndFaults(const Job& job);

// Pages after the first of a flowing job document open with the document's name, the
// job number and the page number, as the header is on the first page only.
void nameJobOnFollowingPages(pdf::PageDecoration& decoration, const std::string& document,
                             const Job& job);

// The whole content width of an A4 page between the insets, with the node inside it.
pdf::NodePtr inset(pdf::NodePtr content);

// The node between the text insets, which a flowing section may still divide where the
// node divides (a long value continues on the next page instead of being cut off).
pdf::NodePtr flowingInset(pdf::NodePtr content);

}  // namespace korvanto::docs
