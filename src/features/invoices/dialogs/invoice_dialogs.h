#pragma once
// The dialogs of the invoice editor. Each opens with open() over `parent` and answers
// once through its callback on the GUI thread; a dialog that changes data sends the
// editor's event and closes without waiting for the answer.
#include <QDate>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "features/invoices/blocs/add_invoice_bloc.h"

namespace korvanto {

class CustomDialog;

// A day between 1 January 2023 and 1 January 2100; none when closed without one.
// objectNames "invoiceDate", ".calendar", ".take".
CustomDialog* showInvoiceDateDialog(QWidget* parent, QDate current,
                                    std::function<void(std::optional<QDate>)> done);

// "Entwurf" true, "Final" false, closed without an answer none.
// objectNames "invoiceDraft", ".draft", ".final".
CustomDialog* showDraftDialog(QWidget* parent, std::function<void(std::optional<bool>)> done);

// Asks before an invoice over 0,00 € is saved: done(true) for "Trotzdem speichern",
// false for every other way of closing it. objectNames "invoiceZero", ".confirm",
// ".cancel".
CustomDialog* showZeroInvoiceDialog(QWidget* parent, std::function<void(bool)> done);

// The preference that remembers the notice below was given.
inline constexpr const char* kInvoiceLetterPaperNoticeKey = "invoiceLetterPaperNoticeShown";
// Before an invoice is printed or mailed without letter paper because the shop has none:
// once per installation (remembered in the preferences) a notice that the invoice then
// carries the shop data's tax number, and where to enter it when there is none; `go`
// runs when it is closed.
// Otherwise `go` runs at once. objectNames "invoiceLetterNotice", ".ok".
void beforeInvoiceWithoutLetterPaper(QWidget* parent, const Store& shop,
                                     std::function<void()> go);
QString letterPaperNoticeText(const Store& shop);

// "Stornieren" sends StornoInvoice. objectNames "invoiceStorno", ".confirm", ".cancel".
CustomDialog* showStornoDialog(QWidget* parent, std::shared_ptr<AddInvoiceBloc> bloc);

// A payment on the editor's invoice; "Speichern" sends AddInvoicePayment.
// objectNames "invoicePayment", ".openSum", ".endSum", ".amount", ".close", ".date",
// ".dateButton", ".type.<Bar|Karte|PayPal|Gutschein>", ".save".
CustomDialog* showInvoicePaymentDialog(QWidget* parent, std::shared_ptr<AddInvoiceBloc> bloc);

// One id per unit of a serial product; `done` gets the accepted text, none when closed.
// Refused: a code naming no free unit of the product, or a unit whose resolved id is in
// `taken` (the ids of the other lines and of the units chosen before in the series).
// objectNames "invoiceSerial", ".id", ".notFound", ".add".
CustomDialog* showInvoicePositionSerialDialog(
    QWidget* parent, std::shared_ptr<PartRepository> parts, const Part& product, int unit,
    const std::string& prefilled, std::vector<std::string> taken,
    std::function<void(std::optional<std::string> text, std::string unitId)> done);

// Adds a line (no position) or edits the line at index; true when EditPosition was sent.
// objectNames "invoicePosition", ".product", ".dropProduct", ".available", ".b2bPrice",
// ".b2cPrice", ".name", ".description", ".b2b", ".b2c", ".tax", ".count", ".save".
CustomDialog* showInvoicePositionDialog(QWidget* parent, std::shared_ptr<AddInvoiceBloc> bloc,
                                        std::shared_ptr<PartRepository> parts,
                                        std::optional<InvoicePosition> position,
                                        std::optional<std::size_t> index,
                                        std::function<void(bool)> done = {});

// Amount text with a decimal comma and two decimals; a text read with "," as ".".
QString invoiceAmountText(double value);
std::optional<double> readInvoiceAmount(const QString& text);

}  // namespace korvanto
