/*
 * Drives the bloc behind the invoice form with events and checks the state it ends in, along with
 * the effects outside it: stored invoices, the invoice counter, booked parts, mails at the test
 * server and opened documents. The tests queue events with add(), wait until the bloc is idle and
 * only then read state(). Where the sequence of statuses matters, forgetSeen() is called just
 * before the event in question, so that seenNow() lists what that event caused and not the
 * preparation.
 */
#include <QByteArray>
#include <fstream>

#include "platform/documents/pdf_tools.h"
#include "ui/add_invoice_fixture.h"
#include "ui/ui_fixture.h"

namespace korvanto::test {
namespace {

using S = AddInvoiceStatus;

std::string readInvoiceTestFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool waitIdle(AddInvoiceBloc& bloc) {
  bloc.waitUntilIdle();
  return true;
}

TEST_F(AddInvoiceTest, SavingNumbersBooksAndMailsOneInvoice) {
  open();
  bloc->add(LoadTaxes{});
  bloc->add(LoadInvoiceById{});
  bloc->add(InvoiceChangeData{.customer = mailed});
  // The display line names its individual part by short code, while the glue line below names none
  // and is booked by its count alone.
  bloc->add(EditPosition{lineOf(10, display, {displays[0].shortCode}, 1, 119)});
  bloc->add(EditPosition{lineOf(20, glue, {}, 2.5, 5)});
  waitIdle(*bloc);
  // Loading and editing have caused statuses of their own, which must be gone before the save is
  // watched.
  forgetSeen();
  // A double click, Enter and a queued repeat: one invoice.
  for (int i = 0; i < 3; ++i) bloc->add(AddInvoice{.freeText = "Danke"});
  waitIdle(*bloc);

  // The first loading and saved belong to the save, the second loading and send to the mail. The
  // two repeated events add no statuses of their own.
  EXPECT_EQ(seenNow(), (std::vector<S>{S::loading, S::saved, S::loading, S::send}));
  const auto s = bloc->state();
  ASSERT_TRUE(s.invoice);
  EXPECT_EQ(s.invoice->invoiceNumber, "42");
  EXPECT_EQ(s.invoice->freeText, "Danke");
  EXPECT_EQ(invoiceCount(), 1);
  EXPECT_EQ(counter(), 42);
  // 2.5 units of a bulk product book 2.
  EXPECT_EQ(parts->listIndividualParts(glue.id, {.used = true}).total, 2);
  EXPECT_EQ(parts->listIndividualParts(display.id, {.used = true}).total, 1);

  // Asking for one message makes the call wait until the server has it, instead of reading the
  // list too early.
  const auto messages = smtp.messages(1);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0]["subject"], "Rechnung 42");
  // The mail goes to the customer and to a copy address, so both are looked for among the
  // envelope's recipients.
  const auto recipients = messages[0]["rcpt_tos"];
  EXPECT_NE(std::find(recipients.begin(), recipients.end(), "kunde@example.de"), recipients.end());
  EXPECT_NE(std::find(recipients.begin(), recipients.end(), "kopie@handy-klinik.de"),
            recipients.end());
  ASSERT_EQ(messages[0]["attachments"].size(), 1u);
  // The attachment arrives as base64 and must be decoded before text can be read from the PDF.
  const auto pdf = QByteArray::fromBase64(
      QByteArray::fromStdString(messages[0]["attachments"][0]["data"].get<std::string>()));
  const std::string text = pdfText(pdf.toStdString());
  EXPECT_NE(text.find("42"), std::string::npos);
  EXPECT_NE(text.find("Display"), std::string::npos);
}

TEST_F(AddInvoiceTest, MailOutcomesAfterTheSave) {
  struct Case {
    const char* name;
    Customer customer;
    long long port;  // 0: the test server
    S last;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"no address", unmailed, 0, S::error, "E-Mail wurde nicht versendet"},
      {"server down", mailed, 1, S::error,
       "Die Rechnung konnte nicht per E-Mail versendet werden: Keine Verbindung zum Mail-Server"},
  };
  // Both cases save their invoice although the mail fails, so each uses up a number: 42 in the
  // first round, 43 in the second.
  long long number = 42;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Port 1 stands for a mail server that is down; 0 leaves the settings on the test server, so
    // that the missing address is the only reason for the failure.
    if (c.port) store.customSMTP->port = c.port;
    open();
    bloc->add(InvoiceChangeData{.customer = c.customer});
    bloc->add(EditPosition{lineOf(10, std::nullopt, {}, 1, 50)});
    waitIdle(*bloc);
    forgetSeen();
    bloc->add(AddInvoice{});
    waitIdle(*bloc);
    EXPECT_EQ(seenNow(), (std::vector<S>{S::loading, S::saved, S::loading, c.last}));
    const auto s = bloc->state();
    ASSERT_TRUE(s.invoice);
    EXPECT_EQ(s.invoice->invoiceNumber, std::to_string(number++));
    ASSERT_TRUE(s.message);
    // Only the start is compared, because more detail may follow it.
    EXPECT_TRUE(s.message->starts_with(c.message)) << *s.message;
    EXPECT_TRUE(s.messageOverride);
    bloc->close();
  }
  // Called without a minimum, this does not wait for mail. The bloc is idle by now, so the
  // attempts are already over.
  EXPECT_TRUE(smtp.messages().empty());
}

TEST_F(AddInvoiceTest, WithoutAMailServerTheSaveDoesNotTryAndSaysSoOnce) {
  store.customSMTP.reset();  // and the built-in sender is not set up in the tests
  // The second round runs after close() and a new open(), so the notice has to be remembered
  // beyond a single form.
  for (const bool first : {true, false}) {
    SCOPED_TRACE(first);
    open();
    bloc->add(InvoiceChangeData{.customer = mailed});
    bloc->add(EditPosition{lineOf(10, std::nullopt, {}, 1, 50)});
    waitIdle(*bloc);
    forgetSeen();
    bloc->add(AddInvoice{});
    waitIdle(*bloc);
    // The save ends in loaded, not error: a missing mail server is reported as a notice, and the
    // message stays empty.
    EXPECT_EQ(seenNow(), (std::vector<S>{S::loading, S::saved, S::loading, S::loaded}));
    const auto s = bloc->state();
    ASSERT_TRUE(s.invoice);
    EXPECT_FALSE(s.message);
    EXPECT_EQ(s.notice, first ? std::optional<std::string>(kNoMailServerNotice) : std::nullopt);
    bloc->close();
  }
  // Asked for by hand, the mail is tried and its failure named in a sentence.
  open();
  // A stored invoice is loaded first, so the mail can be asked for without another save.
  bloc->add(LoadInvoiceById{.invoice = storedInvoice(mailed, 20)});
  bloc->add(SendInvoiceEmail{store});
  waitIdle(*bloc);
  ASSERT_TRUE(bloc->state().message);
  EXPECT_TRUE(bloc->state().message->starts_with(
      "Die Rechnung konnte nicht per E-Mail versendet werden: Der eingebaute E-Mail-Versand ist "
      "nicht eingerichtet"))
      << *bloc->state().message;
  EXPECT_TRUE(smtp.messages().empty());
}

TEST_F(AddInvoiceTest, AFailedSaveKeepsItsReasonAndMailsNothing) {
  open();
  bloc->add(EditPosition{lineOf(10, glue, {}, 5, 5)});  // more than the 3 in stock
  bloc->add(InvoiceChangeData{.customer = mailed});
  waitIdle(*bloc);
  forgetSeen();
  bloc->add(AddInvoice{});
  waitIdle(*bloc);
  // No saved appears in between: the save stops before an invoice exists, and no mail is
  // attempted.
  EXPECT_EQ(seenNow(), (std::vector<S>{S::loading, S::error}));
  const auto s = bloc->state();
  EXPECT_FALSE(s.invoice);
  ASSERT_TRUE(s.message);
  // The message names the product that is short, so the user knows which line to correct.
  EXPECT_NE(s.message->find("Kleber"), std::string::npos) << *s.message;
  EXPECT_FALSE(s.messageOverride);
  EXPECT_EQ(invoiceCount(), 0);
  // A refused save uses up no number: the counter stays at 41 and the next invoice can still
  // become 42.
  EXPECT_EQ(counter(), 41);
  EXPECT_EQ(s.positions.size(), 1u);  // the form survives
}

TEST_F(AddInvoiceTest, AFailureAfterTheWriteShowsTheStoredInvoiceAndTheRetryFinishesIt) {
  open();
  bloc->add(InvoiceChangeData{.customer = mailed});
  bloc->add(EditPosition{lineOf(10, glue, {}, 2, 5)});
  waitIdle(*bloc);
  // Only the statistics step is made to fail. It comes after the invoice is written, so the save
  // is left half done.
  client->failStatistics = true;
  bloc->add(AddInvoice{});
  waitIdle(*bloc);
  auto s = bloc->state();
  EXPECT_EQ(s.status, S::error);
  // The status is error, yet the invoice is there with its number. The unfinished text names the
  // open step, which tells this case from a save that stored nothing.
  ASSERT_TRUE(s.invoice);
  EXPECT_EQ(s.invoice->invoiceNumber, "42");
  ASSERT_TRUE(s.unfinished);
  EXPECT_NE(s.unfinished->find("Statistik"), std::string::npos);
  EXPECT_TRUE(smtp.messages().empty());  // no mail for an unfinished save

  client->failStatistics = false;
  forgetSeen();
  // The same event now finishes the earlier save. Had it started a new one, there would be two
  // invoices, a counter of 43 and glue booked twice; instead the values stay at 1, 42 and 2, and
  // the mail held back before goes out once.
  bloc->add(AddInvoice{});
  waitIdle(*bloc);
  s = bloc->state();
  EXPECT_EQ(seenNow(), (std::vector<S>{S::loading, S::saved, S::loading, S::send}));
  EXPECT_FALSE(s.unfinished);
  EXPECT_EQ(invoiceCount(), 1);
  EXPECT_EQ(counter(), 42);
  EXPECT_EQ(parts->listIndividualParts(glue.id, {.used = true}).total, 2);
  EXPECT_EQ(smtp.messages(1).size(), 1u);
}

TEST_F(AddInvoiceTest, OpeningFromPositionsGivesLinesWithoutRateTheShopsFirst) {
  open(true);
  bloc->add(LoadTaxes{});
  bloc->add(LoadInvoiceById{.job = std::vector<Job>{Job{}},
                            .customer = mailed,
                            .positions = std::vector<InvoicePosition>{
                                lineOf(20, std::nullopt, {}, 1, 10, 7.0),
                                lineOf(10, std::nullopt, {}, 1, 10)}});
  waitIdle(*bloc);
  const auto s = bloc->state();
  EXPECT_EQ(s.status, S::loaded);
  EXPECT_TRUE(s.b2b);
  ASSERT_EQ(s.positions.size(), 2u);
  EXPECT_EQ(s.positions[0].number, 10);
  EXPECT_EQ(s.positions[0].tax, 19.0);
  EXPECT_EQ(s.positions[1].tax, 7.0);
  EXPECT_EQ(s.customerText, mailed.toString());
  EXPECT_EQ(s.taxes.size(), 2u);

  // Without any rate in the shop the opening fails.
  server->deleteDocument(shopDb, ids::taxRates, s.taxes[0].id);
  server->deleteDocument(shopDb, ids::taxRates, s.taxes[1].id);
  open();
  // This line again has no rate of its own, and with both of the shop's rates deleted there is
  // nothing to fill in.
  bloc->add(LoadInvoiceById{.positions = std::vector<InvoicePosition>{
                                lineOf(10, std::nullopt, {}, 1)}});
  waitIdle(*bloc);
  ASSERT_TRUE(bloc->state().message);
  EXPECT_TRUE(bloc->state().message->starts_with("Fehler beim Laden der Rechnung "));
  EXPECT_EQ(bloc->state().status, S::error);
}

TEST_F(AddInvoiceTest, StoredInvoicesArePaidAndCancelled) {
  const Invoice made = storedInvoice(unmailed, 100);
  // 30 of the 100 are paid before the form opens, so loading the invoice by its id must bring one
  // payment along.
  repos.invoice->addInvoicePayment(InvoicePayment{DateTime::now(), 30, made.id, "Bar"}, false);

  open();
  bloc->add(LoadInvoiceById{.invoiceId = made.id});
  waitIdle(*bloc);
  auto s = bloc->state();
  ASSERT_TRUE(s.invoice);
  ASSERT_TRUE(s.invoice->payments);
  EXPECT_EQ(s.invoice->payments->size(), 1u);
  ASSERT_TRUE(s.customer);
  EXPECT_EQ(s.customer->lastName, unmailed.lastName);

  // The remaining 70 complete the 100, and the invoice comes back closed with both payments.
  bloc->add(AddInvoicePayment{InvoicePayment{DateTime::now(), 70, made.id, "Karte"}, true});
  waitIdle(*bloc);
  s = bloc->state();
  EXPECT_EQ(s.status, S::saved);
  EXPECT_EQ(s.invoice->open, false);
  EXPECT_EQ(s.invoice->payments->size(), 2u);

  // A closed invoice opened again reads its payments on its own.
  open();
  bloc->add(LoadInvoiceById{.invoiceId = made.id});
  waitIdle(*bloc);
  EXPECT_EQ(bloc->state().invoice->payments->size(), 2u);

  bloc->add(StornoInvoice{});
  waitIdle(*bloc);
  s = bloc->state();
  EXPECT_EQ(s.status, S::saved);
  // Cancelling marks the invoice and keeps it closed; it is not deleted, as the count of 1 at the
  // end shows.
  EXPECT_TRUE(s.invoice->storno);
  EXPECT_EQ(s.invoice->open, false);

  // A stored invoice takes no new lines and no second save.
  bloc->add(EditPosition{lineOf(20, std::nullopt, {}, 1)});
  bloc->add(AddInvoice{});
  waitIdle(*bloc);
  // Both events are ignored: the one line and the one invoice from before are all there is.
  EXPECT_EQ(bloc->state().positions.size(), 1u);
  EXPECT_EQ(invoiceCount(), 1);
}

TEST_F(AddInvoiceTest, PrintingAStoredInvoiceOpensItsDocument) {
  const Invoice made = storedInvoice(mailed, 25);
  open();
  bloc->add(LoadInvoiceById{.invoice = made});
  bloc->add(GenerateInvoicePdf{.withLetterPaper = false});
  waitIdle(*bloc);
  EXPECT_EQ(bloc->state().status, S::loaded);
  // The opened document is waited for separately, as an idle bloc alone is not taken as proof that
  // it has been opened. The list is read under its mutex because it can be filled from another
  // thread.
  ASSERT_TRUE(waitFor([&] {
    std::lock_guard lock(openedMutex);
    return opened.size() == 1;
  }));
  const std::string text = pdfText(readInvoiceTestFile(opened[0]));
  EXPECT_NE(text.find("Arbeitszeit"), std::string::npos);
  // Amounts are printed with a decimal comma, so the price of 25 is looked for as "25,00".
  EXPECT_NE(text.find("25,00"), std::string::npos);
}

TEST_F(AddInvoiceTest, ChangeDataAndLineEdits) {
  open();
  bloc->add(InvoiceChangeData{.enableDeliveryDate = true, .deliveryDate = DateTime::local(2025, 3, 2)});
  waitIdle(*bloc);
  EXPECT_EQ(bloc->state().deliveryDate, DateTime::local(2025, 3, 2));
  // The switch wins over the date: the event carries March 3, but with the delivery date turned
  // off the state holds none, not even the earlier March 2.
  bloc->add(InvoiceChangeData{.enableDeliveryDate = false, .deliveryDate = DateTime::local(2025, 3, 3)});
  waitIdle(*bloc);
  EXPECT_FALSE(bloc->state().deliveryDate);

  for (long long n : {10, 20, 30}) bloc->add(EditPosition{lineOf(n, std::nullopt, {}, 1)});
  bloc->add(RemovePosition{1});
  waitIdle(*bloc);
  // Numbers stay with gaps; the next one follows the highest.
  std::vector<long long> numbers;
  for (const auto& p : bloc->state().positions) numbers.push_back(p.number);
  EXPECT_EQ(numbers, (std::vector<long long>{10, 30}));
  EXPECT_EQ(nextPositionNumber(bloc->state().positions), 40);
  // Number 5 is lower than both remaining lines, 10 and 30, so the edited line must move to the
  // front instead of keeping its place.
  bloc->add(EditPosition{lineOf(5, std::nullopt, {}, 3), 1});
  waitIdle(*bloc);
  EXPECT_EQ(bloc->state().positions.front().number, 5);
  EXPECT_EQ(bloc->state().positions.front().count, 3);
}

}  // namespace
}  // namespace korvanto::test
