/*
 * Drives the invoice editor's page with clicks and keys and compares three things: what the page
 * shows, what the container's state holds and what the server has stored. A test calls show(),
 * which builds container and page and waits for the load, and then acts on widgets looked up by
 * object name. Clicks become events that the container handles later, so results are polled with
 * waitFor or EXPECT_EVENTUALLY_EQ, and a check that nothing happened first waits until the
 * container has handled its events. Loops that open several editors drop the host and close the
 * container after each one. Some cases swap the repository or change server documents first, which
 * has to happen before the page or dialog that reads them is opened.
 */
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>

#include "components/center_badge.h"
#include "components/custom_dialog.h"
#include "components/layout_mode.h"
#include "components/message_bar.h"
#include "components/page_host.h"
#include "components/price_box.h"
#include "components/text_field.h"
#include "components/widget_text.h"
#include "../../tools/korvanto-screens/dialog_fit.h"
#include "features/invoices/dialogs/invoice_dialogs.h"
#include "functions/partner/lexoffice_fake.h"
#include "features/invoices/screens/add_invoice_screen.h"
#include "platform/documents/pdf_tools.h"
#include "ui/add_invoice_screen_fixture.h"
#include "ui/ui_fixture.h"

namespace korvanto::test {
namespace {

// Adds the steps that several tests share: reading a table cell, picking a product suggestion and
// answering the serial dialog.
class AddInvoiceScreenTest : public AddInvoiceScreenFixture {
 protected:
  // Gives an empty string while the row or the item does not exist yet, so a caller can poll the
  // cell until the container's new line arrives.
  QString cell(int row, int column) {
    auto* table = find<QTableWidget>(screen, "invoice.positions");
    auto* item = table ? table->item(row, column) : nullptr;
    return item ? item->text() : QString();
  }
  // Types into the field and chooses the first suggestion that holds `row`, as a user
  // does: down to it and Enter.
  static void chooseSuggestion(CustomTextField* field, const QString& typed, const QString& row) {
    // A fatal assertion leaves just this helper, not the test, which is why callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_NE(field, nullptr);
    typeInto(field, typed);
    int at = -1;
    // Rows are named after the field's input plus their index:
    // "invoicePosition.product.suggestion2" yields 2 once the prefix is cut off.
    const QString name = field->input()->objectName() + QStringLiteral(".suggestion");
    waitFor([&] {
      // While a search is pending the list may still show the rows of an earlier text, so nothing
      // is read from it yet.
      if (!field->suggestionsShown() || field->suggestionsPending()) return false;
      // Searches the whole application, so the helper need not know which window the list belongs
      // to. The comparison uses the "fullText" property because the visible label may be cut with
      // an ellipsis.
      for (QWidget* w : QApplication::allWidgets())
        if (w->objectName().startsWith(name))
          if (auto* label = w->findChild<QLabel*>();
              label && label->property("fullText").toString().contains(row) && at < 0)
            at = w->objectName().mid(name.size()).toInt();
      return at >= 0;
    });
    // Stops here when no row matched; otherwise Enter would go to the field with nothing chosen
    // and the failure would show up much later.
    ASSERT_GE(at, 0) << row.toStdString();
    while (field->highlightedRow() < at) QTest::keyClick(field->input(), Qt::Key_Down);
    // Sent to the field, which keeps the focus while its list is open, just as the Down keys
    // before it.
    QTest::keyClick(field->input(), Qt::Key_Return);
  }
  // The serial dialog on top: types the id and presses "Hinzufügen"; the refusal shown,
  // or "" once the dialog took it.
  QString enterSerial(const QString& id) {
    // A missing dialog returns a text that matches neither "" nor a refusal, so the caller's
    // comparison fails and says why.
    CustomDialog* serial = dialog("invoiceSerial");
    if (!serial) return QStringLiteral("kein Dialog");
    auto* notFound = find<QLabel>(serial, "invoiceSerial.notFound");
    // The same dialog stays open after a refusal with its message showing. Hiding the message
    // first makes its visibility below an answer to this attempt and not to the previous one.
    notFound->hide();
    find<CustomTextField>(serial, "invoiceSerial.idField")->setText(id);
    // An accepted id closes the dialog and may delete it; the guarded pointer then turns null
    // instead of dangling.
    QPointer<CustomDialog> open(serial);
    click(serial, "invoiceSerial.add");
    // Ends on either outcome: the dialog is gone or hidden, or the refusal has appeared.
    waitFor([&] { return !open || !open->isVisible() || notFound->isVisible(); });
    return open && open->isVisible() ? notFound->text() : QString();
  }
};

// The exact refusal for a unit that is already on a line or was chosen earlier in the same series.
constexpr const char* kUnitOnInvoice = "Dieses Teil ist bereits in der Rechnung aufgeführt";
// Contains the article number of the fixture's `display`, so it fits the serial dialog of that
// product alone.
constexpr const char* kUnitNotFound =
    "Die eingegebene Individuelle ID konnte nicht gefunden werden\n"
    "oder passt nicht zu dem Produkt mit der Artikelnummer DSP-1";

TEST_F(AddInvoiceScreenTest, ANewInvoiceShowsItsLinesAndSumsAndSavesOnce) {
  // The first line brings its own 7 % rate, two pieces at 10 each. The customer has an address, so
  // a successful save also sends a mail.
  show(LoadInvoiceById{.job = std::vector<Job>{Job{}}, .customer = mailed,
                       .positions = std::vector<InvoicePosition>{
                           lineOf(10, std::nullopt, {}, 2, 10, 7.0)}});
  // Column 4 of the positions table holds the tax rate.
  EXPECT_EVENTUALLY_EQ(cell(0, 4), QStringLiteral("7,00"));
  // A line without rate is taxed at 19 % and shows it.
  bloc->add(EditPosition{lineOf(20, std::nullopt, {}, 1, 12.346)});
  EXPECT_EVENTUALLY_EQ(cell(1, 4), QStringLiteral("19,00"));
  // 2 × 10 plus 12.346 makes 32.346, which is shown rounded to the cent.
  EXPECT_EQ(text(screen, "invoice.sum"), QStringLiteral("32,35 €"));
  EXPECT_EQ(find<CustomTextField>(screen, "invoice.customerField")->text(),
            QString::fromStdString(mailed.toString()));
  EXPECT_EQ(text(screen, "invoice.title"), QStringLiteral("Rechnung anlegen"));
  // Without an accounting service nothing fills an empty free text.
  EXPECT_EQ(
      find<CustomTextField>(screen, "invoice.freeTextField")->multilineInput()->placeholderText(),
      QStringLiteral("wird unter der Summe angezeigt"));

  // Looked up once, so that both clicks hit the same button even if the first one already changes
  // the page.
  auto* save = find<QWidget>(screen, "invoice.save");
  QTest::mouseClick(save, Qt::LeftButton);
  // The second click arrives while the first save may still be running. It must not create a
  // second invoice, use up another number or send another mail.
  QTest::mouseClick(save, Qt::LeftButton);
  // The counter stood at 41, so the first save gives 42 and the title switches from creating to
  // managing.
  EXPECT_EVENTUALLY_EQ(text(screen, "invoice.title"), QStringLiteral("Rechnung 42 verwalten"));
  // The title can change before the last queued event is done; counting starts when the container
  // has handled everything.
  ASSERT_TRUE(waitUntilHandled(bloc));
  EXPECT_EQ(invoiceCount(), 1);
  EXPECT_TRUE(find<QWidget>(screen, "invoice.pay")->isVisibleTo(screen));
  EXPECT_FALSE(find<QWidget>(screen, "invoice.save")->isVisibleTo(screen));
  // One mail for two clicks, received by the fixture's own SMTP server.
  EXPECT_EQ(smtp.messages(1).size(), 1u);
}

TEST_F(AddInvoiceScreenTest, SavingWithoutCustomerIsStoppedAndClosingTheDraftQuestionSavesNothing) {
  show(LoadInvoiceById{});
  click(screen, "invoice.save");
  // The refusal comes as a message bar inside the page, not as a dialog, so there is nothing to
  // close before the test goes on.
  ASSERT_TRUE(waitFor([&] { return MessageBar::shownIn(screen) != nullptr; }));
  EXPECT_EQ(text(MessageBar::shownIn(screen), "messageBar.text"),
            QStringLiteral("Es muss ein Kunde ausgewählt werden"));

  // The page asks for the connection through a callback that reads this member, so changing it
  // after show() still takes effect. With a connection the save asks for draft or final first.
  online = true;
  bloc->add(InvoiceChangeData{.customer = unmailed});
  bloc->add(EditPosition{lineOf(10, std::nullopt, {}, 1, 50)});
  // Customer and line have to be in the state before the click, or the save would again stop at
  // the missing customer.
  ASSERT_TRUE(waitUntilHandled(bloc));
  click(screen, "invoice.save");
  auto* draft = dialog("invoiceDraft");
  ASSERT_NE(draft, nullptr);
  // A third answer beside draft and final: closing the question means no save at all, not a save
  // with a default.
  draft->reject();  // the close icon
  ASSERT_TRUE(waitUntilHandled(bloc));
  EXPECT_EQ(invoiceCount(), 0);
  // Checked besides the server's count, so the page cannot take itself for a saved invoice either.
  EXPECT_FALSE(bloc->state().invoice);
}

TEST_F(AddInvoiceScreenTest, AnInvoiceOverNothingIsSavedOnlyWhenConfirmed) {
  // One line with a price of 0, so the invoice has a position but its sum is zero.
  show(LoadInvoiceById{.job = std::vector<Job>{Job{}}, .customer = unmailed,
                       .positions = std::vector<InvoicePosition>{
                           lineOf(10, std::nullopt, {}, 1, 0)}});
  // The question depends on the sum in the container, so the click waits until the line has
  // arrived there.
  ASSERT_TRUE(waitFor([&] { return bloc->state().positions.size() == 1; }));
  click(screen, "invoice.save");
  auto* question = dialog("invoiceZero");
  ASSERT_NE(question, nullptr);
  click(question, "invoiceZero.cancel");
  // Lets a save that was started in spite of the cancel finish, so that the count below would
  // reveal it.
  ASSERT_TRUE(waitUntilHandled(bloc));
  EXPECT_EQ(invoiceCount(), 0);

  click(screen, "invoice.save");
  // The second save opens a new dialog; the old pointer belongs to the one that was cancelled.
  question = dialog("invoiceZero");
  ASSERT_NE(question, nullptr);
  click(question, "invoiceZero.confirm");
  ASSERT_TRUE(waitFor([&] { return bloc->state().invoice.has_value(); }));
  // The invoice can appear in the state while later save steps still run; the count is read after
  // they are through.
  bloc->waitUntilIdle();
  EXPECT_EQ(invoiceCount(), 1);
  EXPECT_EQ(bloc->state().invoice->sumBrutto, 0.0);

  // An invoice with an amount is not asked about.
  bloc->close();
  // The second half needs a fresh editor, because the first one now shows a stored invoice. Both
  // page and container are given up before show() builds new ones.
  host.reset();
  // One cent is the smallest amount above zero and marks the border: 0 asks, 0.01 does not.
  show(LoadInvoiceById{.job = std::vector<Job>{Job{}}, .customer = unmailed,
                       .positions = std::vector<InvoicePosition>{
                           lineOf(10, std::nullopt, {}, 1, 0.01)}});
  ASSERT_TRUE(waitFor([&] { return bloc->state().positions.size() == 1; }));
  click(screen, "invoice.save");
  ASSERT_TRUE(waitFor([&] { return bloc->state().invoice.has_value(); }));
  // Read after the invoice exists, so a question that opened along the way and stayed would be
  // found here.
  EXPECT_TRUE(CustomDialog::openDialogs().isEmpty());
}

// The notice names the shop data's tax number as what the invoice carries, and asks for
// it only when the shop has none.
TEST(InvoiceLetterPaperNotice, SaysWhereTheTaxNumberComesFrom) {
  // One tax number as the shop record may hold it, and whether the notice then has to ask for it.
  struct Case {
    std::optional<std::string> taxNumber;
    bool asksForIt;
  };
  // Absent and blank both count as none: "  " asks just like nullopt. A padded " 12/345/67890 "
  // counts as present and is quoted without its outer blanks.
  for (const Case& c : {Case{std::nullopt, true}, Case{"  ", true}, Case{"DE123456789", false},
                        Case{" 12/345/67890 ", false}}) {
    Store shop;
    shop.taxNumber = c.taxNumber;
    const QString said = letterPaperNoticeText(shop);
    // Puts the complete text into each failure message, since the checks below look at fragments.
    SCOPED_TRACE(said.toStdString());
    EXPECT_TRUE(said.contains(QStringLiteral("Shop-Daten")));
    // Compares in both directions: the request must be there without a number and must be gone
    // with one.
    EXPECT_EQ(said.contains(QStringLiteral("noch keine hinterlegt")), c.asksForIt);
    // `taxNumber` may be dereferenced in here because the cases that do not ask all have a value.
    if (!c.asksForIt) {
      EXPECT_TRUE(said.contains(QString::fromStdString(*c.taxNumber).trimmed() +
                                QStringLiteral(" steht damit auf jeder Rechnung")));
    }
  }
}

TEST_F(AddInvoiceScreenTest, PrintingWithoutLetterPaperWarnsOnceAndNamesTheFile) {
  // The fixture marks the notice as already shown; this test takes that back to see it once.
  prefs::setBool(kInvoiceLetterPaperNoticeKey, false);
  const Invoice made = storedInvoice(unmailed, 100);
  show(LoadInvoiceById{.invoiceId = made.id});
  ASSERT_TRUE(waitFor([&] { return bloc->state().invoice.has_value(); }));
  // The invoice is in the state before the page has caught up with it, and the print button is
  // clicked on what the page shows.
  ASSERT_TRUE(waitUntilHandled(bloc));

  click(screen, "invoice.print");
  auto* notice = dialog("invoiceLetterNotice");
  ASSERT_NE(notice, nullptr);
  // The notice spreads its text over several labels, so they are joined before searching for
  // fragments.
  QString said;
  for (auto* label : notice->findChildren<QLabel*>()) said += label->text();
  EXPECT_TRUE(said.contains(QStringLiteral("Steuernummer"))) << said.toStdString();
  EXPECT_TRUE(said.contains(QStringLiteral("Briefpapier / Logo"))) << said.toStdString();
  // Where the printed tax number comes from, and that this shop has none there yet.
  EXPECT_TRUE(
      said.contains(QStringLiteral("Einstellungen → Allgemeine Einstellungen → Shop-Daten")))
      << said.toStdString();
  EXPECT_TRUE(said.contains(QStringLiteral("„Steuernummer / USt-IdNr.“"))) << said.toStdString();
  {
    std::lock_guard lock(openedMutex);
    EXPECT_TRUE(opened.empty());  // nothing printed before the notice is closed
  }
  click(notice, "invoiceLetterNotice.ok");
  // The lock is taken anew in each poll and released in between, so the file handler can append
  // while this test waits.
  ASSERT_TRUE(waitFor([&] {
    std::lock_guard lock(openedMutex);
    return opened.size() == 1;
  }));
  std::string file;
  {
    std::lock_guard lock(openedMutex);
    // Copied out under the lock, so the checks that follow need no mutex.
    file = opened.back();
  }
  // Only the end of the path is compared; the folder depends on the machine the test runs on.
  EXPECT_NE(file.find("Rechnung_" + made.invoiceNumber + ".pdf"), std::string::npos);
  // The message follows the opening of the file, so a filled `opened` does not yet mean the bar is
  // there.
  ASSERT_TRUE(waitFor([&] {
    auto* bar = MessageBar::shownIn(screen);
    return bar && bar->title() == QStringLiteral("PDF erstellt");
  }));
  // The page shows the path with the platform's separators, while the handler received it with the
  // ones Qt or the file code uses.
  EXPECT_EQ(MessageBar::shownIn(screen)->text(),
            QStringLiteral("Gespeichert unter ") +
                QDir::toNativeSeparators(QString::fromStdString(file)));
  // Closing the notice stored the flag, which is what keeps the second print below from asking.
  EXPECT_EQ(prefs::getBool(kInvoiceLetterPaperNoticeKey), true);

  // Remembered: the next print goes straight on, and is named again.
  MessageBar::shownIn(screen)->dismiss();
  // The first message was dismissed before this click, so the wait at the end cannot be satisfied
  // by the old bar.
  click(screen, "invoice.print");
  ASSERT_TRUE(waitFor([&] {
    std::lock_guard lock(openedMutex);
    return opened.size() == 2;
  }));
  // Two files without a click on any dialog: the second print did not stop at the notice.
  EXPECT_TRUE(CustomDialog::openDialogs().isEmpty());
  ASSERT_TRUE(waitFor([&] {
    auto* bar = MessageBar::shownIn(screen);
    return bar && bar->title() == QStringLiteral("PDF erstellt");
  }));
}

TEST_F(AddInvoiceScreenTest, ThePaymentDialogFollowsTheAmountUntilTheFlagIsSetByHand) {
  const Invoice made = storedInvoice(unmailed, 100);
  // 30 of 100 are paid beforehand, so the dialog starts from a remainder of 70.
  repos.invoice->addInvoicePayment(InvoicePayment{DateTime::now(), 30, made.id, "Bar"}, false);
  show(LoadInvoiceById{.invoiceId = made.id});
  ASSERT_TRUE(waitFor([&] { return bloc->state().invoice.has_value(); }));
  ASSERT_TRUE(waitUntilHandled(bloc));
  EXPECT_FALSE(find<QWidget>(screen, "invoice.mail")->isVisibleTo(screen));  // no address

  click(screen, "invoice.pay");
  auto* d = dialog("invoicePayment");
  ASSERT_NE(d, nullptr);
  auto* amount = find<CustomTextField>(d, "invoicePayment.amountField");
  auto* close = find<QCheckBox>(d, "invoicePayment.close");
  auto* end = find<PriceBox>(d, "invoicePayment.endSum");
  // The dialog proposes the remainder, 100 - 30 = 70, and paying it in full sets the flag that
  // closes the invoice.
  EXPECT_EQ(amount->text(), QStringLiteral("70,00"));
  EXPECT_TRUE(close->isChecked());

  // A part payment clears the flag by itself: 70 - 20 leaves 50 open.
  typeInto(amount, "20");
  EXPECT_FALSE(close->isChecked());
  EXPECT_EQ(end->price(), 50.0);
  // More than is owed: 70 - 80 would be negative, but the remaining sum stops at 0 and the flag is
  // set again.
  typeInto(amount, "80");
  EXPECT_TRUE(close->isChecked());
  EXPECT_EQ(end->price(), 0.0);
  // Enter brings the typed 80 down to the 70 that are owed; until then the field keeps what was
  // typed.
  QTest::keyClick(amount->input(), Qt::Key_Return);
  EXPECT_EQ(amount->text(), QStringLiteral("70,00"));

  typeInto(amount, "20");
  // After 20 was typed the flag is off, so this click turns it on although 50 remain. From here on
  // the amount no longer decides it.
  close->click();  // set by hand
  EXPECT_TRUE(close->isChecked());
  click(d, "invoicePayment.save");
  ASSERT_TRUE(waitFor([&] { return bloc->state().status == AddInvoiceStatus::saved; }));
  bloc->waitUntilIdle();
  // The hand-set flag wins over the arithmetic: 30 + 20 of 100 are paid and the invoice is closed
  // all the same.
  EXPECT_EQ(bloc->state().invoice->open, false);
  // The new payment is appended behind the earlier one of 30, so it is the last entry.
  EXPECT_EQ(bloc->state().invoice->payments->back().sum, 20.0);
  // A closed invoice takes no further payment, and the button disappears once the page has
  // followed the state.
  EXPECT_EVENTUALLY_EQ(find<QWidget>(screen, "invoice.pay")->isVisibleTo(screen), false);
  ASSERT_TRUE(waitFor([&] { return MessageBar::shownIn(screen) != nullptr; }));
  EXPECT_EQ(text(MessageBar::shownIn(screen), "messageBar.text"),
            QStringLiteral("Die Rechnung wurde erfolgreich gespeichert"));
}

// The line and payment dialogs: after a change Escape asks; "Weiter bearbeiten" keeps
// every value, "Verwerfen" closes and nothing of it reaches the invoice.
TEST_F(AddInvoiceScreenTest, LineAndPaymentDialogsAskBeforeTheyDropWhatWasTyped) {
  // One way to change a dialog: which button opens it, how the value is changed, and how to tell
  // that the value is still there.
  struct Case {
    const char* what;
    const char* opener;
    const char* dialog;
    std::function<void(CustomDialog*)> change;
    std::function<bool(CustomDialog*)> kept;
  };
  const Case cases[] = {
      {"line name", "invoice.addPosition", "invoicePosition",
       [](CustomDialog* d) { typeInto(find<CustomTextField>(d, "invoicePosition.nameField"), "Reinigung"); },
       [](CustomDialog* d) {
         return find<CustomTextField>(d, "invoicePosition.nameField")->text() == "Reinigung";
       }},
      {"line rate", "invoice.addPosition", "invoicePosition",
       [](CustomDialog* d) {
         auto* rates = find<QComboBox>(d, "invoicePosition.tax");
         rates->setFocus();
         // The key changes the rate without opening the box's list, which would receive the next
         // Escape in place of the dialog.
         QTest::keyClick(rates, Qt::Key_Down);
       },
       [](CustomDialog* d) { return find<QComboBox>(d, "invoicePosition.tax")->currentIndex() >= 0; }},
      {"payment amount", "invoice.pay", "invoicePayment",
       [](CustomDialog* d) { typeInto(find<CustomTextField>(d, "invoicePayment.amountField"), "20"); },
       [](CustomDialog* d) {
         return find<CustomTextField>(d, "invoicePayment.amountField")->text() == "20";
       }},
      {"payment kind", "invoice.pay", "invoicePayment",
       [](CustomDialog* d) {
         // The kinds of payment are separate widgets named by their kind; the chosen one carries
         // the property "chosen".
         QTest::mouseClick(find<QWidget>(d, "invoicePayment.type.Karte"), Qt::LeftButton);
       },
       [](CustomDialog* d) {
         return find<QWidget>(d, "invoicePayment.type.Karte")->property("chosen").toBool();
       }},
  };
  // Shared by the payment cases. Each of them discards its input, so the next one finds the
  // invoice unpaid again.
  const Invoice made = storedInvoice(unmailed, 100);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Lines can be added to an invoice being written, payments to a stored one, so the dialog
    // decides which editor is opened.
    const bool composing = std::string(c.dialog) == "invoicePosition";
    if (composing)
      show(LoadInvoiceById{.job = std::vector<Job>{Job{}}, .customer = mailed});
    else
      show(LoadInvoiceById{.invoiceId = made.id});
    // A new editor has no invoice to wait for, so the condition is met at once in that case.
    ASSERT_TRUE(waitFor([&] { return composing || bloc->state().invoice.has_value(); }));
    ASSERT_TRUE(waitUntilHandled(bloc));
    // Counts the lines in the container and the payments on the server: the two places where
    // discarded input could end up.
    auto stored = [&] {
      // An invoice without payments may carry no list at all; that counts as zero.
      return std::make_pair(bloc->state().positions.size(),
                            repos.invoice->getInvoiceById(made.id).payments.value_or(
                                std::vector<InvoicePayment>{}).size());
    };
    const auto before = stored();
    click(screen, c.opener);
    CustomDialog* d = dialog(c.dialog);
    ASSERT_NE(d, nullptr);
    // `d` may be deleted when the dialog closes, so whether it survived the first Escape is asked
    // through the guarded pointer.
    QPointer<CustomDialog> open(d);
    // Keys go to the dialog, not to the page's shortcuts.
    QApplication::setActiveWindow(d);
    ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == d; }));
    c.change(d);
    // Makes sure the input really changed something; on an untouched dialog Escape would close
    // without asking.
    ASSERT_TRUE(c.kept(d));
    QTest::keyClick(d, Qt::Key_Escape);
    // Answers the question with "Weiter bearbeiten"; the dialog has to stay open with its value.
    ASSERT_TRUE(answerDiscard(false));
    ASSERT_TRUE(open && open->isVisible());
    EXPECT_TRUE(c.kept(d));
    // Asks a second time, because staying in the dialog must not make it forget that it was
    // changed. This time the answer is to discard.
    QTest::keyClick(d, Qt::Key_Escape);
    ASSERT_TRUE(answerDiscard(true));
    ASSERT_TRUE(waitFor([] { return CustomDialog::openDialogs().isEmpty(); }));
    ASSERT_TRUE(waitUntilHandled(bloc));
    // Compared after the container has handled its events, so a line or payment that slipped
    // through would be counted.
    EXPECT_EQ(stored(), before);
    // Untouched, it closes at once.
    click(screen, c.opener);
    // A newly opened dialog, which must not inherit the changed mark of the discarded one.
    d = dialog(c.dialog);
    ASSERT_NE(d, nullptr);
    QApplication::setActiveWindow(d);
    ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == d; }));
    QTest::keyClick(d, Qt::Key_Escape);
    // No answer is given here, so a question that came up would stay open and let this wait fail.
    ASSERT_TRUE(waitFor([] { return CustomDialog::openDialogs().isEmpty(); }));
  }
}

TEST_F(AddInvoiceScreenTest, APriceThatIsNoNumberKeepsThePositionDialogOpenWithItsMessage) {
  show(LoadInvoiceById{.job = std::vector<Job>{Job{}}, .customer = mailed});
  click(screen, "invoice.addPosition");
  auto* d = dialog("invoicePosition");
  ASSERT_NE(d, nullptr);
  typeInto(find<CustomTextField>(d, "invoicePosition.nameField"), "Reinigung");
  // Rates read as on the invoice: "19,00 %".
  auto* rates = find<QComboBox>(d, "invoicePosition.tax");
  // With an empty list the loop below would check nothing and pass.
  ASSERT_GT(rates->count(), 0);
  for (int i = 0; i < rates->count(); ++i)
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\d+,\\d\\d %$")).match(rates->itemText(i)).hasMatch())
        << rates->itemText(i).toStdString();
  auto* b2b = find<CustomTextField>(d, "invoicePosition.b2bField");
  // Two commas make no number. The input must not be read as 12.5 or as 0.
  typeInto(b2b, "12,5,0");
  click(d, "invoicePosition.save");
  // Waits for events first; an empty list right after the click would prove nothing.
  ASSERT_TRUE(waitUntilHandled(bloc));
  EXPECT_TRUE(bloc->state().positions.empty());
  EXPECT_TRUE(d->isVisible());
  EXPECT_FALSE(b2b->error().isEmpty());
  // Mended, the line is added with its price.
  typeInto(b2b, "12,50");
  // The same dialog is used again, so its name "Reinigung" is still there and just the price had
  // to be corrected.
  click(d, "invoicePosition.save");
  ASSERT_TRUE(waitFor([&] { return bloc->state().positions.size() == 1; }));
  // The comma is the decimal separator of the field: "12,50" reaches the line as 12.5.
  EXPECT_EQ(bloc->state().positions[0].b2b, 12.5);
}

// A chosen product gives the line its name and its prices to the cent; a whole-piece
// product sells whole pieces and no more than are in stock, a time product fractions.
TEST_F(AddInvoiceScreenTest, ThePositionDialogTakesTheProductToTheCentAndItsStock) {
  // Prices finer than a cent, written straight into the stored product: 4.996 has to reach the
  // line as 5.00 and 4.1949 as 4.19.
  server->updateDocument(shopDb, ids::parts, glue.id,
                         Json{{"priceBruttoB2C", 4.996}, {"priiceNettoB2B", 4.1949}}, std::nullopt);
  show(LoadInvoiceById{.job = std::vector<Job>{Job{}}, .customer = mailed});
  click(screen, "invoice.addPosition");
  auto* d = dialog("invoicePosition");
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(find<QWidget>(d, "invoicePosition.nameField")->isVisibleTo(d));
  // Taken once the geometry has come to rest, as the later checks compare the top edge exactly.
  const QRect opened = settled([&] { return d->geometry(); });
  ASSERT_NO_FATAL_FAILURE(
      chooseSuggestion(find<CustomTextField>(d, "invoicePosition.productField"), "Kleb", "Kleber"));
  // The stock box belongs to a chosen product, so its appearance tells that the choice has been
  // taken over.
  ASSERT_TRUE(waitFor([&] { return find<QWidget>(d, "invoicePosition.available")->isVisibleTo(d); }));
  EXPECT_FALSE(find<QWidget>(d, "invoicePosition.nameField")->isVisibleTo(d));
  // The free-text fields went: the dialog keeps its top and sheds their room.
  EXPECT_TRUE(waitFor([&] { return d->height() < opened.height(); }));
  EXPECT_EQ(d->geometry().top(), opened.top());
  EXPECT_GE(d->width(), opened.width());
  // The fixture's delivery brought three pieces and nothing has been sold yet.
  EXPECT_EQ(find<PriceBox>(d, "invoicePosition.available")->price(), 3);
  EXPECT_EQ(find<PriceBox>(d, "invoicePosition.b2bPrice")->price(), 4.19);
  EXPECT_EQ(find<PriceBox>(d, "invoicePosition.b2cPrice")->price(), 5.0);
  // The Enter that chose it pressed nothing else: the line waits for its count.
  QPointer<CustomDialog> alive(d);
  // An Enter that also pressed the default button would have sent a line by now; waiting gives it
  // the time to show up.
  ASSERT_TRUE(waitUntilHandled(bloc));
  ASSERT_TRUE(alive && d->isVisible());
  EXPECT_TRUE(bloc->state().positions.empty());

  auto* count = find<CustomTextField>(d, "invoicePosition.countField");
  // One more than the three in stock. The dialog keeps the input and puts the reason on the count
  // field.
  typeInto(count, "4");
  click(d, "invoicePosition.save");
  ASSERT_TRUE(waitUntilHandled(bloc));
  ASSERT_TRUE(alive && d->isVisible());
  EXPECT_EQ(count->error(), QString("Die verfügbare Anzahl ist zu klein"));
  // Cut down, not rounded: 2,7 becomes 2 pieces, where rounding would make 3.
  typeInto(count, "2,7");
  click(d, "invoicePosition.save");
  ASSERT_TRUE(waitFor([&] { return bloc->state().positions.size() == 1; }));
  InvoicePosition line = bloc->state().positions[0];
  EXPECT_EQ(line.name, "Kleber");
  EXPECT_EQ(line.count, 2);  // whole pieces
  // The line carries the prices rounded to the cent, not the raw 4.996 and 4.1949 of the product.
  EXPECT_EQ(line.b2c, 5.0);
  EXPECT_EQ(line.b2b, 4.19);
  // A bulk product has no single units, so no ids are collected and no serial dialog comes up.
  EXPECT_TRUE(line.partId.empty());

  // Sold by the hour: the count keeps its fraction.
  server->updateDocument(shopDb, ids::parts, glue.id, Json{{"enableTime", true}}, std::nullopt);
  // A newly opened dialog searches again and so receives the product with the changed flag.
  click(screen, "invoice.addPosition");
  d = dialog("invoicePosition");
  ASSERT_NO_FATAL_FAILURE(
      chooseSuggestion(find<CustomTextField>(d, "invoicePosition.productField"), "Kleb", "Kleber"));
  typeInto(find<CustomTextField>(d, "invoicePosition.countField"), "2,5");
  click(d, "invoicePosition.save");
  ASSERT_TRUE(waitFor([&] { return bloc->state().positions.size() == 2; }));
  // The same product as before, now with its fraction: 2,5 stays 2.5 and is not cut to 2.
  EXPECT_EQ(bloc->state().positions[1].count, 2.5);
}

// The product picked by a click: its list closes, so the click on the count field under
// where it lay reaches the field.
TEST_F(AddInvoiceScreenTest, APickedProductLeavesTheNextClickToTheCountField) {
  show(LoadInvoiceById{.job = std::vector<Job>{Job{}}, .customer = mailed});
  click(screen, "invoice.addPosition");
  auto* d = dialog("invoicePosition");
  ASSERT_NE(d, nullptr);
  auto* product = find<CustomTextField>(d, "invoicePosition.productField");
  userClick(product->input());
  // Typed with plain key events after a real click, so that focus and list behave as they do for a
  // user.
  QTest::keyClicks(product->input(), "Kleb");
  // Waits for the finished search; a click on a row of an older result could hit a widget that is
  // about to be replaced.
  ASSERT_TRUE(waitFor([&] { return product->suggestionsShown() && !product->suggestionsPending(); }));
  // Looked up from the field's window, since the list does not have to be a child of the field.
  userClick(product->window()->findChild<QWidget*>("invoicePosition.product.suggestion0"));
  ASSERT_TRUE(waitFor([&] { return find<QWidget>(d, "invoicePosition.available")->isVisibleTo(d); }));
  EXPECT_FALSE(product->suggestionsShown());
  QLineEdit* count = find<CustomTextField>(d, "invoicePosition.countField")->input();
  // userClick returns the widget that received the click. A list still lying over the field would
  // have caught it and would be returned here.
  EXPECT_EQ(userClick(count), count);
  // Selects the count already in the field, so that typing "2" replaces it and does not extend it.
  count->selectAll();
  QTest::keyClicks(count, "2");
  click(d, "invoicePosition.save");
  ASSERT_TRUE(waitFor([&] { return bloc->state().positions.size() == 1; }));
  EXPECT_EQ(bloc->state().positions[0].name, "Kleber");
  EXPECT_EQ(bloc->state().positions[0].count, 2);
}

// One id per unit: by its short code or its document id, never a sold unit, one of
// another product, or one already on the invoice (however it was written there).
TEST_F(AddInvoiceScreenTest, TheSerialDialogTakesOnlyAFreeUnitOfTheProduct) {
  // A copy keeps the serial setting, so the foreign unit differs from a valid one just in its
  // product.
  Part other = display;
  other.id.clear();  // a product of its own
  other.partNumber = "AK-1";
  other.name = "Akku";
  const IndividualPart foreign =
      parts->createDelivery({other}, {1}, "L", "LS-2", std::nullopt, std::nullopt, std::nullopt)
          .at(0);
  // The fixture delivered two displays: one stays free, the other is marked as sold on the server.
  const IndividualPart& free = displays[0];
  const IndividualPart& sold = displays[1];
  server->updateDocument(shopDb, ids::individualParts, sold.id, Json{{"used", true}},
                         std::nullopt);
  const QString onInvoice = QString::fromUtf8(kUnitOnInvoice);
  const QString notFound = QString::fromUtf8(kUnitNotFound);
  // `typed` goes into the field, `taken` lists the ids already on the invoice, and `refusal` is
  // the message expected.
  struct Case {
    std::string typed;
    std::vector<std::string> taken;
    QString refusal;  // "" when taken
  };
  // The two spellings are mixed on purpose: with the document id on the invoice, the short code of
  // the same unit has to be refused as well. An empty input counts as not found.
  const Case cases[] = {
      {free.shortCode, {}, ""},
      {free.id, {}, ""},
      {free.id, {free.id}, onInvoice},
      {free.shortCode, {free.id}, onInvoice},
      {sold.shortCode, {}, notFound},
      {sold.id, {}, notFound},
      {foreign.id, {}, notFound},
      {foreign.shortCode, {}, notFound},
      {"", {}, notFound},
  };
  show(LoadInvoiceById{.job = std::vector<Job>{Job{}}, .customer = mailed});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Two levels of optional: the outer one tells whether the callback ran at all, the inner one
    // whether it brought an id.
    std::optional<std::pair<std::optional<std::string>, std::string>> answer;
    showInvoicePositionSerialDialog(screen, parts, display, 1, "", c.taken,
                                    [&](std::optional<std::string> text, std::string unit) {
                                      answer.emplace(std::move(text), std::move(unit));
                                    });
    // On a refusal the dialog stays open and no callback has run yet.
    EXPECT_EQ(enterSerial(QString::fromStdString(c.typed)), c.refusal);
    if (c.refusal.isEmpty()) {
      ASSERT_TRUE(answer);
      // The callback gets the text exactly as typed, for the line, and beside it the unit's
      // document id, for comparing units.
      EXPECT_EQ(answer->first, std::optional<std::string>(c.typed));
      EXPECT_EQ(answer->second, free.id);
    } else {
      EXPECT_FALSE(answer);
      // Closes the dialog before the next case opens its own. Closing must still report, with no
      // id, or a caller waiting for the answer would hang.
      dialog("invoiceSerial")->reject();
      ASSERT_TRUE(answer);  // closed: no id
      EXPECT_EQ(answer->first, std::nullopt);
    }
  }
}

// The position dialog asks one unit after the other; a unit chosen earlier in the series
// or on another line is refused, and too few ids keep the dialog open without a line.
TEST_F(AddInvoiceScreenTest, ASerialProductsLineCollectsOneIdPerUnit) {
  const IndividualPart& a = displays[0];
  const IndividualPart& b = displays[1];
  show(LoadInvoiceById{.job = std::vector<Job>{Job{}}, .customer = mailed});
  click(screen, "invoice.addPosition");
  auto* d = dialog("invoicePosition");
  ASSERT_NO_FATAL_FAILURE(chooseSuggestion(find<CustomTextField>(d, "invoicePosition.productField"),
                                           "Displ", "Display"));
  typeInto(find<CustomTextField>(d, "invoicePosition.countField"), "2");
  // Two pieces of a serial product: the save opens the serial dialog once per unit before any line
  // is sent.
  click(d, "invoicePosition.save");
  EXPECT_EQ(enterSerial(QString::fromStdString(a.shortCode)), QString());
  // The same unit in its other spelling. The first answer is not on a line yet, so the series
  // itself has to remember it.
  EXPECT_EQ(enterSerial(QString::fromStdString(a.id)), QString::fromUtf8(kUnitOnInvoice));
  // One id for two pieces: the save is given up as a whole, and no line with a single id may come
  // out of it.
  dialog("invoiceSerial")->reject();  // the second unit left out
  ASSERT_TRUE(waitUntilHandled(bloc));
  EXPECT_TRUE(d->isVisible());
  EXPECT_TRUE(bloc->state().positions.empty());

  // The series starts over. Unit `a` is accepted again, because the abandoned attempt left nothing
  // behind.
  click(d, "invoicePosition.save");
  EXPECT_EQ(enterSerial(QString::fromStdString(a.shortCode)), QString());
  EXPECT_EQ(enterSerial(QString::fromStdString(b.id)), QString());
  ASSERT_TRUE(waitFor([&] { return bloc->state().positions.size() == 1; }));
  // Ids stay in the order and spelling of the input, here a short code followed by a document id.
  EXPECT_EQ(bloc->state().positions[0].partId, (std::vector<std::string>{a.shortCode, b.id}));
  EXPECT_EQ(bloc->state().positions[0].count, 2);

  // Another line of the same product finds both units on the invoice.
  click(screen, "invoice.addPosition");
  d = dialog("invoicePosition");
  ASSERT_NO_FATAL_FAILURE(chooseSuggestion(find<CustomTextField>(d, "invoicePosition.productField"),
                                           "Displ", "Display"));
  typeInto(find<CustomTextField>(d, "invoicePosition.countField"), "1");
  click(d, "invoicePosition.save");
  // Each unit is now entered in the spelling that the line does not hold, so comparing the plain
  // texts would let both through.
  EXPECT_EQ(enterSerial(QString::fromStdString(a.id)), QString::fromUtf8(kUnitOnInvoice));
  EXPECT_EQ(enterSerial(QString::fromStdString(b.shortCode)), QString::fromUtf8(kUnitOnInvoice));
  // Leaves the series without a second line; the position dialog below it is closed in TearDown.
  dialog("invoiceSerial")->reject();
}

TEST_F(AddInvoiceScreenTest, CancellingShowsTheBadgeAndHidesThePayButtons) {
  const Invoice made = storedInvoice(mailed, 40);
  // Passes the invoice itself and not its id, so the page starts from this object.
  show(LoadInvoiceById{.invoice = made});
  ASSERT_TRUE(waitFor([&] { return bloc->state().invoice.has_value(); }));
  click(screen, "invoice.storno");
  auto* d = dialog("invoiceStorno");
  ASSERT_NE(d, nullptr);
  click(d, "invoiceStorno.confirm");
  // The badge does not exist before the cancellation, so its creation is the sign that the page
  // has followed.
  ASSERT_TRUE(waitFor([&] { return screen->findChild<QWidget*>("invoice.badge") != nullptr; }));
  EXPECT_FALSE(find<QWidget>(screen, "invoice.pay")->isVisibleTo(screen));
  // The cancellation is a document of its own beside the invoice, and one click must create one.
  EXPECT_EQ(server->listDocuments(shopDb, ids::invoiceCancellations, {}).total, 1);
  // The bar tells what happened: cancelled, not "gespeichert".
  ASSERT_TRUE(waitFor([&] { return MessageBar::shownIn(screen) != nullptr; }));
  EXPECT_EQ(text(MessageBar::shownIn(screen), "messageBar.text"),
            QStringLiteral("Die Rechnung wurde storniert."));
}

// A stored invoice is final, open, paid or cancelled: its lines show no edit or delete
// action and no add button, on a desktop or a phone, and the container refuses the
// changes all the same. Only an invoice being written offers them.
TEST_F(AddInvoiceScreenTest, OnlyANewInvoiceOffersLineActions) {
  const Invoice open = storedInvoice(mailed, 40);
  // The variants are changed copies that are not written to the server. They reach the page
  // through `.invoice`, which makes a paid or cancelled editor without going through a payment or
  // a cancellation.
  Invoice paid = open;
  paid.open = false;
  Invoice cancelled = open;
  cancelled.storno = DateTime::local(2025, 6, 12);
  cancelled.open = false;
  struct Case {
    const char* what;
    LoadInvoiceById load;
  };
  const Case cases[] = {
      {"neu", LoadInvoiceById{.job = std::vector<Job>{Job{}}, .customer = mailed,
                              .positions = std::vector<InvoicePosition>{
                                  lineOf(10, std::nullopt, {}, 1, 40)}}},
      {"offen", LoadInvoiceById{.invoice = open}},
      {"bezahlt", LoadInvoiceById{.invoice = paid}},
      {"storniert", LoadInvoiceById{.invoice = cancelled}},
  };
  for (const bool mobile : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(mobile ? "mobil " : "desktop ") + c.what);
      // The new editor is the one case without an invoice in its load, and the one that may show
      // line actions.
      const bool composing = !c.load.invoice;
      show(c.load, {1200, 900}, mobile);
      ASSERT_TRUE(waitFor([&] { return bloc->state().positions.size() == 1u; }));
      QApplication::processEvents();
      if (mobile) {
        // On a phone the actions are widgets inside the cards and are left out altogether, so
        // their absence is checked and not their visibility.
        EXPECT_EQ(screen->findChildren<QWidget*>("invoice.positionEdit").isEmpty(), !composing);
        EXPECT_EQ(screen->findChildren<QWidget*>("invoice.positionDelete").isEmpty(), !composing);
      } else {
        auto* table = find<QTableWidget>(screen, "invoice.positions");
        // The table keeps its two action columns, 7 and 8, and hides them for a stored invoice.
        EXPECT_EQ(table->isColumnHidden(7), !composing);
        EXPECT_EQ(table->isColumnHidden(8), !composing);
      }
      EXPECT_EQ(find<QWidget>(screen, "invoice.addPosition")->isVisibleTo(screen), composing);
      if (!composing) {
        // Sent past the page, straight to the container: removing the line, replacing it and
        // adding another. Hiding the buttons alone would not stop these.
        bloc->add(RemovePosition{0});
        bloc->add(EditPosition{lineOf(10, std::nullopt, {}, 3, 99), 0});
        bloc->add(EditPosition{lineOf(20, std::nullopt, {}, 1, 5)});
        bloc->waitUntilIdle();
        ASSERT_EQ(bloc->state().positions.size(), 1u);
        // The old values, 1 piece at 40, show that the replacement with 3 at 99 was dropped as
        // well.
        EXPECT_EQ(bloc->state().positions[0].count, 1);
        EXPECT_EQ(bloc->state().positions[0].b2c, 40);
      }
      // The page goes before its container is closed, so no widget is left to react to the
      // closing.
      host.reset();
      bloc->close();
    }
  }
}

TEST_F(AddInvoiceScreenTest, ANarrowWindowNeverScrollsTheFormSideways) {
  const Invoice stored = storedInvoice(mailed, 100);
  for (const bool mobile : {false, true})
    for (const bool open : {true, false}) {
      SCOPED_TRACE(std::string(mobile ? "mobil" : "desktop") + (open ? " neu" : " gespeichert"));
      // `open` stands for an editor of a new invoice here; otherwise the stored one is loaded by
      // id.
      LoadInvoiceById load{.invoiceId = stored.id};
      if (open)
        load = LoadInvoiceById{.job = std::vector<Job>{Job{}}, .customer = mailed,
                               .positions = std::vector<InvoicePosition>{
                                   lineOf(10, display, {}, 1, 119),
                                   lineOf(20, std::nullopt, {}, 2, 10)}};
      // 480 pixels in both modes: the desktop form has to shrink to this width too, not just the
      // phone form.
      show(load, {480, 800}, mobile);
      ASSERT_TRUE(waitFor([&] { return !bloc->state().positions.empty(); }));
      bloc->waitUntilIdle();
      QApplication::processEvents();
      auto* scroll = screen->findChild<QScrollArea*>();
      ASSERT_NE(scroll, nullptr);
      // A maximum of 0 means there is nothing to scroll. It is polled because the layout settles
      // after the load.
      EXPECT_EVENTUALLY_EQ(scroll->horizontalScrollBar()->maximum(), 0);
      // Compares with the viewport and not with the window, which also contains the page's margins
      // and the vertical bar.
      EXPECT_LE(find<QWidget>(screen, "invoice.body")->width(), scroll->viewport()->width());
      // Narrower still: nothing in the form insists on more.
      EXPECT_LE(find<QWidget>(screen, "invoice.body")->minimumSizeHint().width(), 400);
      // The columns cannot be shown at this width: the positions are cards.
      EXPECT_TRUE(find<QWidget>(screen, "invoice.positionCards")->isVisible());
      // Exactly one of the two presentations may be visible, or the lines would appear twice.
      EXPECT_FALSE(find<QWidget>(screen, "invoice.positions")->isVisible());
      for (auto* d : CustomDialog::openDialogs()) d->reject();
      host.reset();
      bloc->close();
    }
}

// The positions fit the room they get: the columns share the table's width exactly (the
// title band and the rows one width, no sideways bar), each title and figure whole or
// ending in an ellipsis with the whole text in its tooltip; where the columns cannot be
// shown the positions are cards. New, stored and cancelled alike; the cancelled stamp
// leaves the positions readable.
TEST_F(AddInvoiceScreenTest, ThePositionsFitTheirRoomAtEveryDesktopWidth) {
  // Deliberately too long for its columns: two ids, a five-digit price, and below a part number,
  // name and description that cannot fit at the narrow widths.
  InvoicePosition longLine =
      lineOf(10, display, {displays[0].id, displays[1].id}, 2, 12345.67, 19);
  longLine.partNumber = "DSP-IPHONE-15-PRO-MAX-ORIGINAL-SERVICEPACK";
  longLine.name = "Displaytausch iPhone 15 Pro Max mit Original-Display und neuem Rahmen";
  longLine.description = "inkl. Wasserdichtigkeitsprüfung und Kalibrierung des True-Tone-Sensors";
  // The second line is the opposite, short and with a price of 0, so both kinds of row share the
  // same columns.
  const std::vector<InvoicePosition> lines{longLine, lineOf(20, std::nullopt, {}, 1, 0, 7)};
  Invoice made;
  made.date = DateTime::local(2025, 6, 1);
  made.customer = mailed;
  made.customerId = mailed.id;
  made.positions = lines;
  made.sumBrutto = 30864.18;
  made.sumNetto = 25936.29;
  // Stored through the repository, so the page shows an invoice with a real number in its title.
  const Invoice stored = repos.invoice->createInvoice(made, false, false);
  Invoice cancelled = stored;
  cancelled.storno = DateTime::local(2025, 6, 12);
  cancelled.open = false;
  struct Case {
    const char* what;
    LoadInvoiceById load;
  };
  const Case cases[] = {
      {"neu", LoadInvoiceById{.customer = mailed, .positions = lines}},
      {"gespeichert", LoadInvoiceById{.invoice = stored}},
      {"storniert", LoadInvoiceById{.invoice = cancelled}},
  };
  // Opened at each width, and one editor taken through them all and back.
  const std::vector<std::vector<int>> runs{{1280}, {900}, {650}, {1280, 900, 650, 900, 1280}};
  for (const Case& c : cases)
    for (const auto& widths : runs) {
      // The first step opens the editor, later steps merely resize its host, and the last one
      // tears both down.
      for (std::size_t step = 0; step < widths.size(); ++step) {
        const int width = widths[step];
        SCOPED_TRACE(std::string(c.what) + " " + std::to_string(width) + " Schritt " +
                     std::to_string(step));
        if (step == 0) {
          show(c.load, {width, 800});
        } else {
          host->resize(width, 800);
        }
        ASSERT_TRUE(waitFor([&] { return bloc->state().positions.size() == 2u; }));
        QApplication::processEvents();
        auto* scroll = screen->findChild<QScrollArea*>();
        EXPECT_EVENTUALLY_EQ(scroll->horizontalScrollBar()->maximum(), 0);
        // An empty string means that no text in the page is cut without notice; otherwise the
        // failure prints the findings.
        EXPECT_EVENTUALLY_EQ(screens::textFitProblems(screen), QString());
        auto* table = find<QTableWidget>(screen, "invoice.positions");
        auto* cards = find<QWidget>(screen, "invoice.positionCards");
        // A desktop window has the room for the columns; a narrower one may take cards.
        if (width >= 900) {
          EXPECT_TRUE(table->isVisible());
        }
        // Table and cards exclude each other at any width; between them, at 650, either is
        // accepted.
        EXPECT_NE(table->isVisible(), cards->isVisible());
        if (table->isVisible()) {
          auto* head = table->horizontalHeader();
          // The first check covers the header's own width, the next the sum of its columns. Only
          // both together rule out a gap at the right edge as well as a column beyond it.
          EXPECT_EQ(head->width(), table->viewport()->width());
          EXPECT_EQ(head->length(), table->viewport()->width());
          EXPECT_EQ(table->horizontalScrollBar()->maximum(), 0);
          // The room the table leaves a cell's text: what it gives the product's cell widget.
          const int inset = table->columnWidth(2) - table->cellWidget(0, 2)->width();
          const QFontMetrics fm = table->fontMetrics();
          for (int column = 0; column < table->columnCount(); ++column) {
            if (table->isColumnHidden(column)) continue;
            for (int row = 0; row < table->rowCount(); ++row) {
              if (QWidget* inside = table->cellWidget(row, column)) {
                // A wrapping widget grows in height when it is narrow, so its height is checked;
                // one that does not wrap has to get its full width.
                if (inside->hasHeightForWidth()) {
                  EXPECT_GE(inside->height(), inside->heightForWidth(inside->width())) << column;
                } else {
                  EXPECT_GE(inside->width(), inside->sizeHint().width()) << column;
                }
              } else if (auto* item = table->item(row, column);
                         item && fm.horizontalAdvance(item->text()) > table->columnWidth(column) - inset) {
                // Elided by the table: the whole text is in the tooltip.
                EXPECT_EQ(item->toolTip(), item->text()) << column;
              }
            }
          }
        }
        // findChild may return null here, because a badge is expected on a cancelled invoice
        // alone.
        if (auto* badge = screen->findChild<QWidget*>("invoice.badge")) {
          // Moved into the page's coordinates, since badge and positions can have different
          // parents.
          const QRect stamp(badge->mapTo(screen, QPoint(0, 0)), badge->size());
          for (QWidget* positions : {static_cast<QWidget*>(table), cards}) {
            if (positions->isVisible()) {
              EXPECT_FALSE(stamp.intersects(QRect(positions->mapTo(screen, QPoint(0, 0)),
                                                  positions->size())));
            }
          }
        } else {
          // Without a badge the invoice must not be a cancelled one, so a missing stamp fails here
          // and does not skip the check above.
          EXPECT_FALSE(c.load.invoice && c.load.invoice->storno);
        }
        // The editor has to survive until the last width of the run, as the steps in between work
        // on the same page.
        if (step + 1 == widths.size()) {
          host.reset();
          bloc->close();
        }
      }
    }
}

TEST_F(AddInvoiceScreenTest, AnEditorOpenedNarrowTakesTheWideFormWhenTheWindowWidens) {
  const Invoice stored = storedInvoice(mailed, 100);
  // Set before the page is built, so it starts in the narrow form and has to change over later.
  setMobileMode(true);
  show(LoadInvoiceById{.invoiceId = stored.id}, {480, 800}, true);
  ASSERT_TRUE(waitFor([&] { return !bloc->state().positions.empty(); }));
  // The narrow title is the bare number; the wide one adds "verwalten".
  EXPECT_EVENTUALLY_EQ(text(screen, "invoice.title"),
                       QStringLiteral("Rechnung ") + QString::fromStdString(stored.invoiceNumber));
  EXPECT_TRUE(find<QWidget>(screen, "invoice.positionCards")->isVisibleTo(screen));
  setMobileMode(false);
  host->resize(1200, 900);
  // Read without waiting: the switch of the mode has to rebuild the page at once, not with the
  // next change of state.
  EXPECT_EQ(text(screen, "invoice.title"),
            QStringLiteral("Rechnung ") + QString::fromStdString(stored.invoiceNumber) +
                QStringLiteral(" verwalten"));
  EXPECT_TRUE(find<QWidget>(screen, "invoice.positions")->isVisibleTo(screen));
  EXPECT_FALSE(find<QWidget>(screen, "invoice.positionCards")->isVisibleTo(screen));
  // The table was not shown while the page was narrow, so it must be filled from the current state
  // when it appears.
  EXPECT_EQ(find<QTableWidget>(screen, "invoice.positions")->rowCount(),
            static_cast<int>(bloc->state().positions.size()));
  // And back: the cards again, no message shown a second time.
  setMobileMode(true);
  EXPECT_TRUE(find<QWidget>(screen, "invoice.positionCards")->isVisibleTo(screen));
  EXPECT_FALSE(find<QWidget>(screen, "invoice.positions")->isVisibleTo(screen));
  // The mode applies to the whole application, so it is set back for the tests that follow.
  setMobileMode(false);
}

TEST_F(AddInvoiceScreenTest, TheChosenCustomerHeadsTheListAndACancelledPickerKeepsTheDate) {
  // More customers than the first result holds the chosen one.
  for (const char* name : {"Anton", "Berta", "Carl"}) {
    // "Aalbers" comes early in the alphabet, so a plain sorted list would begin with one of these
    // three and not with "Ohnemail".
    Customer c = Customer::empty();
    c.firstName = name;
    c.lastName = "Aalbers";
    repos.customer->createCustomer(c);
  }
  show(LoadInvoiceById{.job = std::vector<Job>{Job{}}, .customer = unmailed,
                       .positions = std::vector<InvoicePosition>{}});
  auto* field = find<CustomTextField>(screen, "invoice.customerField");
  ASSERT_NE(field, nullptr);
  // Focus alone opens the list; nothing is typed, so no search text can bring the chosen customer
  // to the top.
  field->input()->setFocus();
  ASSERT_TRUE(waitFor([&] { return field->shownResult() && !field->suggestionsPending(); }));
  // front() on an empty list is undefined, so this has to stop the test first.
  ASSERT_FALSE(field->shownResult()->entries.empty());
  EXPECT_EQ(field->shownResult()->entries.front().text, QString::fromStdString(unmailed.toString()));
  // Takes the focus out of the field, so its list is out of the way for the clicks below.
  screen->setFocus();

  // Delivery date: switch on, pick the 3rd of March, then open the picker and cancel it.
  click(screen, "invoice.deliverySwitch");
  // The button is enabled by the container's answer to the switch; a click before that would be
  // lost.
  ASSERT_TRUE(waitFor([&] { return find<QWidget>(screen, "invoice.deliveryDateButton")->isEnabled(); }));
  click(screen, "invoice.deliveryDateButton");
  auto* picker = dialog("invoiceDate");
  ASSERT_NE(picker, nullptr);
  find<QCalendarWidget>(picker, "invoiceDate.calendar")->setSelectedDate(QDate(2025, 3, 3));
  click(picker, "invoiceDate.take");
  ASSERT_TRUE(waitFor([&] { return bloc->state().deliveryDate.has_value(); }));
  // The label follows the state with a delay, so it is polled and not read once.
  EXPECT_EVENTUALLY_EQ(text(screen, "invoice.deliveryDate"), QStringLiteral("03.03.2025"));
  click(screen, "invoice.deliveryDateButton");
  picker = dialog("invoiceDate");
  ASSERT_NE(picker, nullptr);
  // A different day than the stored one, so a cancelled picker that hands over its selection would
  // show up as day 4.
  find<QCalendarWidget>(picker, "invoiceDate.calendar")->setSelectedDate(QDate(2025, 4, 4));
  picker->reject();  // Escape or the close icon
  QApplication::processEvents();
  bloc->waitUntilIdle();
  ASSERT_TRUE(bloc->state().deliveryDate.has_value());
  // Converted to local time, as the day could otherwise differ from the chosen one near midnight.
  EXPECT_EQ(bloc->state().deliveryDate->toLocal().day(), 3);
  QApplication::processEvents();
  EXPECT_EQ(text(screen, "invoice.deliveryDate"), QStringLiteral("03.03.2025"));
}

// Connected to the accounting service: the save asks draft or final and the service
// numbers the invoice; the page then offers the service's view instead of payments.
TEST_F(AddInvoiceScreenTest, AConnectedSaveGoesThroughTheAccountingService) {
  // Stands in for the service and keeps the requests it receives, which are counted at the end.
  LexofficeFake lex;
  const std::string contact =
      lex.addContact(Json{{"roles", {{"customer", {{"number", 10001}}}}},
                          {"person", {{"firstName", "Jürgen"}, {"lastName", "Größmann"}}}});
  std::vector<std::string> browsed;
  // Replaced before show(), since the container receives `repos` when it is opened. The callback
  // holds a reference to the local `browsed` and so must not run after this test's body.
  repos.invoice = std::make_shared<AppwriteInvoiceRepository>(
      client, lex.connection(), [&browsed](const std::string& url) { browsed.push_back(url); });
  Customer linked = mailed;
  // Links the customer to the contact created above; the copy is handed to the page and not
  // stored.
  linked.lexContactId = contact;
  online = true;
  for (const bool draft : {true, false}) {
    SCOPED_TRACE(draft);
    show(LoadInvoiceById{.job = std::vector<Job>{Job{}}, .customer = linked,
                         .positions = std::vector<InvoicePosition>{
                             lineOf(10, std::nullopt, {}, 1, 119)}});
    // The header field and the hint about the service in the free text belong to the connected
    // editor.
    EXPECT_TRUE(find<QWidget>(screen, "invoice.headerField")->isVisibleTo(screen));
    EXPECT_TRUE(find<CustomTextField>(screen, "invoice.freeTextField")
                    ->multilineInput()
                    ->placeholderText()
                    .contains(QStringLiteral("Lexware Office")));
    click(screen, "invoice.save");
    auto* question = dialog("invoiceDraft");
    ASSERT_NE(question, nullptr);
    click(question, draft ? "invoiceDraft.draft" : "invoiceDraft.final");
    // On a timeout the container's own message is printed, which tells what the save stopped at.
    ASSERT_TRUE(waitFor([&] { return bloc->state().invoice.has_value(); }))
        << bloc->state().message.value_or("");
    bloc->waitUntilIdle();
    const Invoice made = *bloc->state().invoice;
    ASSERT_TRUE(made.lexInvoiceId);
    // rfind from position 0 returns 0 just when the number begins with "RE", the prefix the
    // service's numbers have here.
    EXPECT_EQ(made.invoiceNumber.rfind("RE", 0), 0u) << made.invoiceNumber;
    // The answer to the question decides the status of the invoice at the service: "draft" or
    // "open".
    EXPECT_EQ(made.status.value_or(""), draft ? "draft" : "open");
    EXPECT_EVENTUALLY_EQ(text(screen, "invoice.title"),
                         QStringLiteral("Rechnung %1 verwalten")
                             .arg(QString::fromStdString(made.invoiceNumber)));
    EXPECT_EQ(counter(), 41);  // the service numbers, the shop's counter stays
    EXPECT_TRUE(find<QWidget>(screen, "invoice.lexoffice")->isVisibleTo(screen));
    EXPECT_FALSE(find<QWidget>(screen, "invoice.pay")->isVisibleTo(screen));
    EXPECT_FALSE(find<QWidget>(screen, "invoice.mail")->isVisibleTo(screen));
    click(screen, "invoice.lexoffice");
    // The list is shared by both rounds: one address after the draft, two after the final invoice.
    EXPECT_EVENTUALLY_EQ(browsed.size(), draft ? 1u : 2u);
    for (auto* d : CustomDialog::openDialogs()) d->reject();
    host.reset();
    bloc->close();
  }
  // One request for each of the two saves, so no round has sent its invoice twice.
  EXPECT_EQ(lex.requests("POST", "/v1/invoices").size(), 2u);
  EXPECT_EQ(invoiceCount(), 2);
}

// At every width, new, stored and cancelled: the stamp over no text, the positions' cards
// titled by their product and reading as a sum, the number in the title, the amounts in
// one right-aligned column, a long customer cut with "…".
TEST_F(AddInvoiceScreenTest, TheEditorReadsWholeAtEveryWidth) {
  // Each part of this customer is long, so name, firm and address together exceed the field at the
  // narrow widths.
  Customer firm = Customer::empty();
  firm.firstName = "Hans-Jürgen";
  firm.lastName = "Müller-Lüdenscheidt";
  firm.firm = "Elektro-Installationen Weißenfels GmbH & Co. KG";
  firm.street = "Industriestraße 45a, Hinterhaus 2. OG";
  firm.plz = "06667";
  firm.city = "Weißenfels-Gartenwiesen";
  firm = repos.customer->createCustomer(firm);
  InvoicePosition glueLine = lineOf(10, glue, {}, 2, 14.90, 19);
  glueLine.partNumber = "KL-1";
  const std::vector<InvoicePosition> lines{glueLine, lineOf(20, std::nullopt, {}, 1, 29.70, 7)};
  Invoice made;
  made.date = DateTime::local(2025, 6, 1);
  made.customer = firm;
  made.customerId = firm.id;
  made.positions = lines;
  // 2 × 14.90 + 29.70 = 59.50. Net, 29.80 / 1.19 gives 25.04 and 29.70 / 1.07 gives 27.76,
  // together 52.80.
  made.sumBrutto = 59.50;
  made.sumNetto = 52.80;
  const Invoice stored = repos.invoice->createInvoice(made, false, false);
  Invoice cancelled = stored;
  cancelled.storno = DateTime::local(2025, 6, 12);
  cancelled.open = false;
  struct Case {
    const char* what;
    LoadInvoiceById load;
  };
  const Case cases[] = {
      {"neu", LoadInvoiceById{.customer = firm, .positions = lines}},
      {"gespeichert", LoadInvoiceById{.invoice = stored}},
      {"storniert", LoadInvoiceById{.invoice = cancelled}},
  };
  const QString number = QString::fromStdString(stored.invoiceNumber);
  for (const Case& c : cases)
    for (const int width : {1280, 900, 800, 650, 480}) {
      SCOPED_TRACE(std::string(c.what) + " " + std::to_string(width));
      // The mode follows from the width, so page and window agree as they do in the running
      // program.
      show(c.load, {width, 800}, mobileWidth(width));
      ASSERT_TRUE(waitFor([&] { return bloc->state().positions.size() == 2u; }));
      EXPECT_EVENTUALLY_EQ(screens::textFitProblems(screen), QString());

      // Three titles: one for a new invoice at any width, the bare number below the mobile width,
      // and the long form from there on.
      EXPECT_EQ(text(screen, "invoice.title"),
                !c.load.invoice ? QStringLiteral("Rechnung anlegen")
                : width < kMobileWidth ? QStringLiteral("Rechnung ") + number
                                       : QStringLiteral("Rechnung %1 verwalten").arg(number));

      auto* badge = screen->findChild<CenterBadge*>("invoice.badge");
      EXPECT_EQ(badge != nullptr, c.load.invoice && c.load.invoice->storno.has_value());
      if (badge) {
        // The badge widget may be larger than what it draws; stampRect() is the drawn part, moved
        // into the page's coordinates for the comparison.
        const QRect stamp = badge->stampRect().translated(badge->mapTo(screen, QPoint(0, 0)));
        EXPECT_TRUE(screen->rect().contains(stamp));
        for (QWidget* w : screen->findChildren<QWidget*>()) {
          if (!w->isVisible() || w == badge) continue;
          // Labels and buttons count when they have a text. Input fields and the table count even
          // when empty, because text can appear in them later.
          const bool hasText =
              (qobject_cast<QLabel*>(w) && !static_cast<QLabel*>(w)->text().isEmpty()) ||
              (qobject_cast<QAbstractButton*>(w) &&
               !static_cast<QAbstractButton*>(w)->text().isEmpty()) ||
              qobject_cast<QLineEdit*>(w) || qobject_cast<QTextEdit*>(w) ||
              qobject_cast<QTableWidget*>(w);
          if (hasText) {
            EXPECT_FALSE(stamp.intersects(QRect(w->mapTo(screen, QPoint(0, 0)), w->size())))
                << w->objectName().toStdString() << " " << findFirstTextInWidget(w)
                                                               .value_or(QString())
                                                               .toStdString();
          }
        }
      }

      auto* cards = find<QWidget>(screen, "invoice.positionCards");
      // From 650 pixels down cards are required; above that the page may choose, and the contents
      // are checked whenever cards are visible.
      if (width <= 650) {
        EXPECT_TRUE(cards->isVisible());
      }
      if (cards->isVisible()) {
        QStringList titles, sums, numbers;
        for (auto* card : cards->findChildren<QFrame*>("invoice.positionCard")) {
          titles << find<QLabel>(card, "invoice.positionTitle")->text();
          sums << find<QLabel>(card, "invoice.positionSum")->text();
          // A loop, because the number is optional: the free line has none and must not leave an
          // empty "Nummer:" behind.
          for (auto* line : card->findChildren<QLabel*>("invoice.positionNumber"))
            numbers << line->text();
          // No bare caption of an empty value.
          for (auto* label : card->findChildren<QLabel*>())
            EXPECT_FALSE(label->text().trimmed().isEmpty() || label->text().endsWith(u':'))
                << label->text().toStdString();
        }
        EXPECT_EQ(titles, (QStringList{"Kleber", "Arbeitszeit"}));
        // Count × price = sum, then the rate: 2 × 14,90 gives 29,80. The figures are formatted in
        // the German manner.
        EXPECT_EQ(sums, (QStringList{"2 × 14,90 € = 29,80 € · 19 %",
                                     "1 × 29,70 € = 29,70 € · 7 %"}));
        EXPECT_EQ(numbers, QStringList{"Nummer: KL-1"});
      }

      // The amounts stand right-aligned in one column, the sum in bold beside "Summe".
      auto* sums = find<QWidget>(screen, "invoice.sums");
      QList<QLabel*> amounts{find<QLabel>(sums, "invoice.netSum")};
      amounts += sums->findChildren<QLabel*>("invoice.taxAmount");
      amounts << find<QLabel>(sums, "invoice.sum");
      // The two lines have different rates, 19 and 7 %, which makes two tax amounts between net
      // and sum.
      ASSERT_EQ(amounts.size(), 4);  // net, two rates, sum
      const auto oneColumn = [&] {
        // Compares right edges, since the amounts have different widths and so different left
        // edges.
        for (QLabel* amount : amounts)
          if (amount->geometry().right() != amounts.front()->geometry().right()) return false;
        return true;
      };
      EXPECT_TRUE(waitFor(oneColumn));  // once laid out
      for (QLabel* amount : amounts) {
        EXPECT_TRUE(amount->alignment() & Qt::AlignRight);
        // Right alignment alone would hide a figure cut at its left side, so the width has to hold
        // the whole text.
        EXPECT_GE(amount->width(), amount->fontMetrics().horizontalAdvance(amount->text()));
      }
      EXPECT_EQ(amounts.back()->text(), QStringLiteral("59,50 €"));
      EXPECT_TRUE(amounts.back()->font().bold());
      // The caption has no object name to look for and is found by its text.
      QLabel* caption = nullptr;
      for (auto* label : sums->findChildren<QLabel*>())
        if (label->text() == QStringLiteral("Summe")) caption = label;
      ASSERT_NE(caption, nullptr);
      EXPECT_TRUE(caption->font().bold());
      EXPECT_LT(caption->geometry().right(), amounts.back()->geometry().left());

      // The customer as much as fits, ending in "…" where it is cut.
      auto* customer = find<CustomTextField>(screen, "invoice.customerField");
      const QString full = QString::fromStdString(firm.toString());
      EXPECT_EQ(customer->text(), full);
      // Whether the text is cut depends on font and width, so the ellipsis is demanded just where
      // the text is measurably too long.
      if (customer->input()->fontMetrics().horizontalAdvance(full) > customer->input()->width()) {
        EXPECT_TRUE(customer->shownText().endsWith(QStringLiteral("…")))
            << customer->shownText().toStdString();
      }
      // At these widths the name cannot fit in full, which keeps the check above from being
      // skipped everywhere.
      if (width <= 650) {
        EXPECT_NE(customer->shownText(), full);
      }
      host.reset();
      bloc->close();
    }
}

// The dialog takes the width a long product name needs within the window; a suggestion
// cut to the box has its whole text in its tooltip; a chosen product leaves no empty
// lower half where the free fields were.
TEST_F(AddInvoiceScreenTest, ThePositionDialogIsAsWideAsItsContentNeeds) {
  Part longPart = glue;
  // Without an id the delivery creates a new product and does not add stock to the glue it was
  // copied from.
  longPart.id.clear();
  longPart.partNumber = "DSP-IP13PM";
  longPart.name = "Displayeinheit LED komplett mit Rahmen iPhone 13 Pro Max";
  parts->createDelivery({longPart}, {1}, "L", "LS-3", std::nullopt, std::nullopt, std::nullopt);
  for (const int width : {1280, 480}) {
    SCOPED_TRACE(width);
    show(LoadInvoiceById{.job = std::vector<Job>{Job{}}, .customer = mailed}, {width, 800},
         mobileWidth(width));
    click(screen, "invoice.addPosition");
    auto* d = dialog("invoicePosition");
    ASSERT_NE(d, nullptr);
    // The dialog has to stay inside the window, with 32 pixels left over in all.
    EXPECT_LE(d->width(), width - 32);
    auto* name = find<CustomTextField>(d, "invoicePosition.nameField");
    typeInto(name, QString::fromStdString(longPart.name));
    // A wide window has the room, so the dialog must grow until the typed name is readable in
    // full; at 480 it cannot.
    if (width >= 1280) {
      EXPECT_GE(d->width(), 600);
      EXPECT_GE(name->input()->width(),
                name->input()->fontMetrics().horizontalAdvance(name->text()));
    }
    auto* product = find<CustomTextField>(d, "invoicePosition.productField");
    // The word occurs in the long product's name but not in "Display", so the first suggestion is
    // the long one.
    typeInto(product, "Displayeinheit");
    ASSERT_TRUE(waitFor([&] { return product->suggestionsShown() && !product->suggestionsPending(); }));
    QWidget* row = d->window()->findChild<QWidget*>("invoicePosition.product.suggestion0");
    ASSERT_NE(row, nullptr);
    auto* label = row->findChild<QLabel*>();
    const QString full = label->property("fullText").toString();
    ASSERT_TRUE(full.contains(QString::fromStdString(longPart.name)));
    // A tooltip appears just where the label is cut; on a complete label it would repeat what can
    // be read already.
    EXPECT_EQ(row->toolTip(), label->text() == full ? QString() : full);
    if (width <= 480) {
      EXPECT_NE(label->text(), full);  // cut here: the tooltip carries it
    }
    // Measured while the free fields are still visible, for comparison after the choice has hidden
    // them.
    const int before = d->height();
    QTest::keyClick(product->input(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return find<QWidget>(d, "invoicePosition.available")->isVisibleTo(d); }));
    auto* save = find<QWidget>(d, "invoicePosition.save");
    EXPECT_EVENTUALLY_EQ(d->height() < before, true);
    // At most 48 pixels may remain below the save button, which rules out an empty lower part in a
    // dialog that did shrink.
    EXPECT_LE(d->height() - save->mapTo(d, QPoint(0, save->height())).y(), 48);
    for (auto* open : CustomDialog::openDialogs()) open->reject();
    host.reset();
    bloc->close();
  }
}

// A save pressed right after the position dialog sent its line, before the container
// took it, is decided on that line: no question about an invoice over nothing.
TEST_F(AddInvoiceScreenTest, ASaveRightAfterANewLineTakesThatLine) {
  show(LoadInvoiceById{.job = std::vector<Job>{Job{}}, .customer = unmailed});
  click(screen, "invoice.addPosition");
  auto* d = dialog("invoicePosition");
  ASSERT_NE(d, nullptr);
  typeInto(find<CustomTextField>(d, "invoicePosition.nameField"), "Displaytausch");
  typeInto(find<CustomTextField>(d, "invoicePosition.b2cField"), "59,50");
  // A container still busy with earlier work when the line comes.
  for (int i = 0; i < 50; ++i) bloc->add(InvoiceReloadCustomer{unmailed.id});
  // This click queues the line behind the fifty reloads, and the next one presses save while the
  // state still has no line and a sum of 0.
  click(d, "invoicePosition.save");
  click(screen, "invoice.save");
  // Stored, or stopped by a question that nothing answers.
  ASSERT_TRUE(waitFor([&] {
    // Accepts a question as an end too, so a wrong decision fails right below and does not run
    // into the timeout.
    return bloc->state().invoice.has_value() || !CustomDialog::openDialogs().isEmpty();
  }));
  // The text after << is evaluated on failure alone, when the list has an entry, so front() is not
  // called on an empty list.
  ASSERT_TRUE(CustomDialog::openDialogs().isEmpty())
      << CustomDialog::openDialogs().front()->objectName().toStdString();
  ASSERT_TRUE(bloc->state().invoice.has_value());
  EXPECT_DOUBLE_EQ(bloc->state().invoice->sumBrutto, 59.50);
  EXPECT_EVENTUALLY_EQ(text(screen, "invoice.sum"), QStringLiteral("59,50 €"));
}

// Lines typed into the free text and into a line's description are stored as lines, come
// back in the reopened editor and print as lines.
TEST_F(AddInvoiceScreenTest, TypedLinesAreStoredReopenedAndPrintedAsLines) {
  const QStringList description{QStringLiteral("inkl. Rahmen"), QStringLiteral("Kleber erneuert")};
  // The empty string in the middle is a blank line, which has to survive storing, reopening and
  // printing as well.
  const QStringList freeText{QStringLiteral("Vielen Dank für Ihren Auftrag."), QString(),
                             QStringLiteral("Garantie: 6 Monate")};
  show(LoadInvoiceById{.job = std::vector<Job>{Job{}}, .customer = unmailed});
  bloc->add(InvoiceReloadCustomer{unmailed.id});
  // The customer is reloaded from the server; the save further down needs one in the state.
  ASSERT_TRUE(waitFor([&] { return bloc->state().customer.has_value(); }));
  click(screen, "invoice.addPosition");
  auto* d = dialog("invoicePosition");
  ASSERT_NE(d, nullptr);
  typeInto(find<CustomTextField>(d, "invoicePosition.nameField"), "Displaytausch");
  typeLines(find<CustomTextField>(d, "invoicePosition.descriptionField")->multilineInput(),
            description);
  typeInto(find<CustomTextField>(d, "invoicePosition.b2cField"), "59,50");
  click(d, "invoicePosition.save");
  // The line has to be in the state before the free text is typed, so that its arrival cannot
  // disturb the typing.
  ASSERT_TRUE(waitUntilHandled(bloc));
  ASSERT_EQ(bloc->state().positions.size(), 1u);
  typeLines(find<CustomTextField>(screen, "invoice.freeTextField")->multilineInput(), freeText);
  click(screen, "invoice.save");
  ASSERT_TRUE(waitFor(
      [&] { return bloc->state().invoice.has_value() || !CustomDialog::openDialogs().isEmpty(); }));
  ASSERT_TRUE(CustomDialog::openDialogs().isEmpty())
      << CustomDialog::openDialogs().front()->objectName().toStdString();
  const std::string id = bloc->state().invoice->id;

  // Read from the server directly, so the check covers what was stored and not what the container
  // remembers.
  const Json stored = server->getDocument(shopDb, ids::invoices, id, {});
  EXPECT_EQ(stored["freeText"], freeText.join(QLatin1Char('\n')).toStdString());
  // Positions are stored as an array of JSON texts, so the entry is parsed a second time before
  // its field is read.
  EXPECT_EQ(Json::parse(stored["positions"][0].get<std::string>())["description"],
            description.join(QLatin1Char('\n')).toStdString());

  // A new container and page that know nothing but the id, so the text shown below has come from
  // the server.
  show(LoadInvoiceById{.invoiceId = id});
  ASSERT_TRUE(waitFor([&] { return bloc->state().invoice.has_value(); }));
  QTextEdit* shown = find<CustomTextField>(screen, "invoice.freeTextField")->multilineInput();
  EXPECT_EVENTUALLY_EQ(shown->toPlainText(), freeText.join(QLatin1Char('\n')));
  // toPlainText() gives a newline for soft breaks as well. Counting blocks shows that the three
  // lines are three real paragraphs.
  EXPECT_EQ(shown->document()->blockCount(), freeText.size());

  click(screen, "invoice.print");
  // The fixture marks the letter paper notice as shown, so the print goes straight to the file.
  ASSERT_TRUE(waitFor([&] {
    std::lock_guard lock(openedMutex);
    return !opened.empty();
  }));
  QFile file;
  {
    std::lock_guard lock(openedMutex);
    // The file is read back from the path that was handed to the opener, the same one a user would
    // see.
    file.setFileName(QString::fromStdString(opened.back()));
  }
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const std::vector<std::string> paper = pdfLines(file.readAll().toStdString());
  for (const QStringList& typed : {description, freeText}) {
    std::vector<std::string> lines;
    for (const QString& line : typed) lines.push_back(line.toStdString());
    // An empty answer is the good case; otherwise the failure shows the returned text.
    EXPECT_EQ(lineNotApart(paper, lines), "");
  }
}

}  // namespace
}  // namespace korvanto::test
