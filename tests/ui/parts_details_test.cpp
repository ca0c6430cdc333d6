// The product form, the part details in both modes and the product editor through their
// real containers on the embedded backend.
#include <algorithm>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QPointer>
#include <QToolButton>

#include "components/custom_dialog.h"
#include "components/delete_dialog.h"
#include "components/masonry_layout.h"
#include "components/page_host.h"
#include "features/catalogue/screens/add_device_screen.h"
#include "features/parts/dialogs/edit_part_dialog.h"
#include "features/parts/dialogs/part_form.h"
#include "features/parts/dialogs/part_info_dialog.h"
#include "features/parts/screens/part_details_screen.h"
#include "packages/error_repository/appwrite_error_repository.h"
#include "ui/parts_fixture.h"

namespace korvanto::test {
namespace {

// Fixture for the intake's product dialog: one window as the place dialogs open on and one bloc
// that gathers the lines. Dialogs opened one after another in a test share that bloc, so a line
// added by the first can be reopened by index in the next.
class ProductFormTest : public PartsUiTest {
 protected:
  std::unique_ptr<QWidget> window;
  std::shared_ptr<AddPartBloc> bloc;
  void SetUp() override {
    PartsUiTest::SetUp();
    window = std::make_unique<QWidget>();
    window->resize(1000, 900);
    window->show();
    bloc = std::make_shared<AddPartBloc>(true, devices, parts, taxes);
  }
  // The bloc is closed before the base fixture tears down, because it was built on the
  // repositories that come from there.
  void TearDown() override {
    bloc->close();
    PartsUiTest::TearDown();
    window.reset();
  }
  // Without an index the dialog starts a new line; with one it edits the line already at that
  // position in the bloc. The dialog is not returned by the show call but picked up as the topmost
  // one, so callers check for null before they use it.
  PartInfoDialog* open(std::optional<int> index = std::nullopt, const PartsContext& context = {}) {
    showPartInfoDialog(window.get(), bloc, context, index);
    return topDialog<PartInfoDialog>();
  }
  // The old text is cleared in code, but the new text arrives as key presses, so the field passes
  // through the same input handling as for a user. Tests that depend on a reaction to typing, such
  // as dropping a chosen product, use this instead of setText().
  static void type(CustomTextField* field, const QString& text) {
    field->setText(QString());
    field->editor()->setFocus();
    QTest::keyClicks(field->editor(), text);
  }
};

// The intake's product form: after a change Escape asks; "Weiter bearbeiten" keeps every
// value, "Verwerfen" closes and no line reaches the intake.
TEST_F(ProductFormTest, TheProductFormAsksBeforeItDropsWhatWasTyped) {
  // One way to change the form, paired with the check that the change is there. The check runs
  // twice: before Escape, to prove there is something to lose, and again after the user chose to
  // go on editing.
  struct Case {
    const char* what;
    std::function<void(PartForm*)> change;
    std::function<bool(PartForm*)> kept;
  };
  const Case cases[] = {
      {"count", [](PartForm* f) { type(f->countField(), "3"); },
       [](PartForm* f) { return f->count() == 3; }},
      {"name", [](PartForm* f) { type(f->nameField(), "Akku"); },
       [](PartForm* f) { return f->nameField()->text() == "Akku"; }},
      {"switch", [](PartForm* f) { QTest::mouseClick(f->serviceSwitch(), Qt::LeftButton, {}, QPoint(8, 8)); },
       [](PartForm* f) { return f->serviceSwitch()->isChecked(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* dialog = open();
    ASSERT_NE(dialog, nullptr);
    // Turns null when the dialog is deleted, so the check after the first answer covers both a
    // closed and a destroyed dialog without touching a dangling pointer.
    QPointer<PartInfoDialog> guard(dialog);
    c.change(dialog->form());
    ASSERT_TRUE(c.kept(dialog->form()));
    QTest::keyClick(dialog, Qt::Key_Escape);
    ASSERT_TRUE(answerDiscard(false));
    ASSERT_TRUE(guard && guard->isVisible());
    EXPECT_TRUE(c.kept(dialog->form()));
    // The second Escape has to ask again: having declined once must not count as permission to
    // drop the values.
    QTest::keyClick(dialog, Qt::Key_Escape);
    ASSERT_TRUE(answerDiscard(true));
    ASSERT_TRUE(waitFor([] { return CustomDialog::openDialogs().isEmpty(); }));
    ASSERT_TRUE(waitUntilHandled(bloc));
    // The list of lines may be unset or empty; either one means that nothing reached the intake.
    EXPECT_FALSE(bloc->state().parts && !bloc->state().parts->empty());
    // Objects given to deleteLater() go away when their DeferredDelete event is handled, which
    // plain event processing inside a test may not do. Flushing it here keeps the closed dialog
    // out of the next round.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Untouched, it closes at once.
  auto* dialog = open();
  ASSERT_NE(dialog, nullptr);
  QTest::keyClick(dialog, Qt::Key_Escape);
  EXPECT_TRUE(waitFor([] { return CustomDialog::openDialogs().isEmpty(); }));
}

TEST_F(ProductFormTest, ANewLineStartsWithTheFirstRateAndTheSwitchesExcludeEachOther) {
  auto* dialog = open();
  ASSERT_NE(dialog, nullptr);
  PartForm* form = dialog->form();
  EXPECT_EQ(form->taxBox()->currentText(), "19,00 %");
  EXPECT_TRUE(form->serialSwitch()->isChecked());
  // The switches are clicked in sequence and the steps build on each other. Serial starts on;
  // service on turns it off and hides the count; service off leaves serial off. Service is
  // therefore off again before the next switch is clicked.
  form->serviceSwitch()->click();
  EXPECT_FALSE(form->serialSwitch()->isChecked());
  EXPECT_TRUE(form->countField()->isHidden());
  form->serviceSwitch()->click();
  EXPECT_FALSE(form->serialSwitch()->isChecked());  // stays off
  // The service switch was just turned off, so finding it checked afterwards shows that this click
  // turned it on.
  form->enableTimeSwitch()->click();
  EXPECT_TRUE(form->serviceSwitch()->isChecked());

  // Prices: "12,5" and "12.5" read the same, an empty one is 0, "1,2,3" is refused.
  auto* netto = dialog->findChild<CustomTextField*>("partForm.nettoField");
  auto* brutto = dialog->findChild<CustomTextField*>("partForm.bruttoField");
  ASSERT_TRUE(netto && brutto);
  // Name and number are filled in first so that the malformed price is what stops the add, not one
  // of the required texts.
  form->nameField()->setText("Reinigung");
  dialog->findChild<CustomTextField*>("partForm.numberField")->setText("SRV-1");
  brutto->setText("1,2,3");
  dialog->add();
  EXPECT_EQ(brutto->error(), "Bitte eine gültige Dezimalzahl eingeben");
  EXPECT_EQ(bloc->state().lineCount(), 0u);
  brutto->setText("12,5");
  netto->setText("");
  // build() reads the form without sending it. That lets the comma spelling be checked here, while
  // the dot spelling goes through add() and is checked on the stored line.
  EXPECT_DOUBLE_EQ(form->build().priceBruttoB2C, 12.5);
  brutto->setText("12.5");
  dialog->findChild<CustomTextField*>("partForm.countField")->setText("3");
  dialog->add();
  // add() hands the line to the bloc, which works through it later. Reading the state before it is
  // idle could still show zero lines.
  bloc->waitUntilIdle();
  ASSERT_EQ(bloc->state().lineCount(), 1u);
  const Part line = bloc->state().parts->at(0);
  EXPECT_DOUBLE_EQ(line.priceBruttoB2C, 12.5);
  EXPECT_DOUBLE_EQ(line.priceNettoB2B, 0.0);
  // The warning threshold was not filled in, so 0 is what the form makes of it.
  EXPECT_EQ(line.warnAt, 0);
  EXPECT_TRUE(line.service);
  EXPECT_EQ(bloc->state().partsCount->at(0), 3);  // the hidden count still counts
  EXPECT_EQ(line.tax, taxes[0]);
}

TEST_F(ProductFormTest, AChosenProductFillsTheFormAndARenameMakesItNew) {
  Part stock = product("K-1", 4);
  // The second id belongs to no device. It stands for a product that still refers to something
  // that can't be read, so two ids lead to one device in the form.
  stock.devices = {phone.id, "geloescht"};
  stock.tax = taxes[1];
  stock.quality = "Original";
  deliver(stock, 1);

  auto* dialog = open();
  PartForm* form = dialog->form();
  dialog->choose(stock);
  bloc->waitUntilIdle();
  ASSERT_EVENTUALLY_EQ(form->devices().size(), 1u);  // the unreadable device is skipped
  EXPECT_EQ(form->countField()->text(), "1");
  EXPECT_EQ(form->taxBox()->currentText(), "7,00 %");
  // The kind of an existing product can't be switched from the intake, so the switch is locked as
  // long as the product is chosen. The rename further down unlocks it.
  EXPECT_FALSE(form->serviceSwitch()->isEnabled());

  // Choosing a product first gave a count of 1. A count the user has set must survive a second
  // choice of the same product, so 4 has to stay 4 and is also what the line carries in the end.
  form->countField()->setText("4");
  dialog->choose(stock);
  bloc->waitUntilIdle();
  // The bloc is idle, but updates posted to the widgets may still be waiting. Without this the
  // count could be read before a late refill overwrites it.
  QApplication::processEvents();
  EXPECT_EQ(form->countField()->text(), "4");
  dialog->add();
  bloc->waitUntilIdle();
  ASSERT_EQ(bloc->state().lineCount(), 1u);
  // The kept id ties the line to the product in stock, so it is not taken for a new one.
  EXPECT_EQ(bloc->state().parts->at(0).id, stock.id);
  EXPECT_EQ(bloc->state().partsCount->at(0), 4);

  // The line again, renamed: a new product with the values shown.
  auto* edit = open(0);
  ASSERT_TRUE(edit->selected().has_value());
  // Typing another name cuts the tie to the chosen product at once, before anything is sent: the
  // selection is empty and the service switch is free again.
  type(edit->form()->nameField(), "Anderes Teil");
  EXPECT_FALSE(edit->selected().has_value());
  EXPECT_TRUE(edit->form()->serviceSwitch()->isEnabled());
  edit->add();
  bloc->waitUntilIdle();
  // A copy, since the bloc's state may change later. The last check of this test compares the
  // whole line with it, not just the name.
  const Part renamed = bloc->state().parts->at(0);
  // An empty id marks a product that does not exist yet. Number and quality are carried over from
  // the old product, because the rename drops the link and not the values.
  EXPECT_EQ(renamed.id, "");
  EXPECT_EQ(renamed.name, "Anderes Teil");
  EXPECT_EQ(renamed.partNumber, "K-1");
  EXPECT_EQ(renamed.quality, "Original");

  // Closed without "Hinzufügen": the line stays as it was.
  auto* cancelled = open(0);
  type(cancelled->form()->nameField(), "Verworfen");
  // The line must keep all its values although the dialog worked on it, so the form's changes may
  // not reach the bloc before add().
  cancelled->reject();
  bloc->waitUntilIdle();
  EXPECT_EQ(bloc->state().parts->at(0), renamed);
}

TEST_F(ProductFormTest, ANameIsMarkedRequiredAndAnEmptyOneIsRefused) {
  auto* dialog = open();
  CustomTextField* name = dialog->form()->nameField();
  // The star is looked for among the field's child labels by its trimmed text, so the test does
  // not depend on where the field places it or on spaces around it.
  bool starred = false;
  for (auto* label : name->findChildren<QLabel*>())
    if (label->text().trimmed() == QStringLiteral("*")) starred = true;
  EXPECT_TRUE(starred);
  // Three spaces are not an empty string, but the name counts as empty all the same. The check
  // therefore has to ignore surrounding blanks.
  type(name, QStringLiteral("   "));
  dialog->add();
  bloc->waitUntilIdle();
  EXPECT_EQ(name->error(), QStringLiteral("Produktbezeichnung kann nicht leer sein"));
  EXPECT_EQ(bloc->state().lineCount(), 0u);
  type(name, QStringLiteral("Akku"));  // typed, not chosen: a new product will do
  EXPECT_TRUE(name->validate());
}

// Sent from the bottom of a form taller than the window, the form scrolls to the first
// field with a message, top to bottom as the form shows them, and gives it the focus.
TEST_F(ProductFormTest, AFailedAddShowsTheFirstFieldWithAMessage) {
  window->resize(1000, 500);
  struct Case {
    const char* name;
    const char* number;
    const char* netto;
    const char* first;
  };
  // Each row gets one step further down the form. In the last one the bad price is not the
  // expected field: the count, which the test leaves untouched, fails as well and stands above it,
  // so it has to win.
  const Case cases[] = {
      {"", "", "", "partForm.nameField"},
      {"Akku", "", "", "partForm.numberField"},
      {"Akku", "AK-1", "1,2,3", "partForm.countField"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    auto* dialog = open();
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<CustomTextField*>("partForm.nameField")->setText(QString::fromUtf8(c.name));
    dialog->findChild<CustomTextField*>("partForm.numberField")->setText(QString::fromUtf8(c.number));
    dialog->findChild<CustomTextField*>("partForm.nettoField")->setText(QString::fromUtf8(c.netto));
    auto* first = dialog->findChild<CustomTextField*>(QString::fromUtf8(c.first));
    QScrollArea* area = nullptr;
    // Walks up from the field to the nearest scroll area around it and stops there. The test needs
    // its scroll bar and viewport to tell whether the field was brought into view.
    for (QWidget* p = first->parentWidget(); p && !area; p = p->parentWidget())
      area = qobject_cast<QScrollArea*>(p);
    ASSERT_NE(area, nullptr);
    // Starting at the bottom puts the upper fields out of reach, so the form has to scroll by
    // itself. The check that follows makes sure there was a distance to scroll; otherwise the test
    // would prove nothing.
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    ASSERT_GT(area->verticalScrollBar()->value(), 0);  // the form is taller than its frame
    QTest::mouseClick(dialog->findChild<QPushButton*>("partForm.add"), Qt::LeftButton);
    EXPECT_FALSE(first->error().isEmpty());
    // The dialog is asked for its focus widget instead of asking the editor hasFocus(), which
    // would also require the window to be the active one.
    EXPECT_EQ(dialog->focusWidget(), first->editor());
    // Measured anew at each call, in the viewport's coordinates. The whole field must lie inside,
    // so one that is cut off at the edge does not count as shown.
    const auto shown = [&] {
      const QRect field(first->mapTo(area->viewport(), QPoint(0, 0)), first->size());
      return area->viewport()->rect().contains(field);
    };
    EXPECT_EVENTUALLY_EQ(shown(), true);
    // A suggestion field's list would cover the message it was focused to show.
    CustomTextField::waitForSuggestions();
    ASSERT_TRUE(waitUntilHandled(bloc));
    // Checked after the wait for suggestions. Earlier it could pass just because the list had not
    // been filled yet.
    EXPECT_FALSE(first->suggestionsShown());
    EXPECT_EQ(bloc->state().lineCount(), 0u);
    dialog->reject();
    QApplication::processEvents();
  }
}

TEST_F(ProductFormTest, ADeviceCreatedFromTheListIsChosenAndChoosingItAgainRemovesIt) {
  PartsContext context;
  std::optional<Device> created;
  // Takes the place of the device editor: it makes the device and reports it back within the same
  // call, with no page in between. The device is kept outside the lambda so the test can compare
  // ids and later pass the same one to toggleDevice().
  context.routeToDevice = [&](QWidget*, std::shared_ptr<DeviceRepository>, auto done) {
    created = device("Smartphone", "Google", "Pixel 9");
    done(created);
  };
  auto* dialog = open(std::nullopt, context);
  CustomTextField* field = dialog->form()->devicesField();
  field->editor()->setFocus();
  QTest::keyClicks(field->editor(), "zzz");  // nothing matches: the create row alone
  // Both conditions are needed: a list may be on screen while the search for the last letters is
  // still running, and its rows could change before the key is pressed.
  ASSERT_TRUE(waitFor([&] { return field->suggestionsShown() && !field->suggestionsPending(); }));
  QTest::keyClick(field->editor(), Qt::Key_Down);  // no match highlights no row: moved to
  QTest::keyClick(field->editor(), Qt::Key_Return);
  ASSERT_EVENTUALLY_EQ(dialog->form()->devices().size(), 1u);
  EXPECT_EQ(dialog->form()->devices()[0].id, created->id);
  // The search text is used up by the choice. Left in place, "zzz" would stay behind next to the
  // chosen device.
  EXPECT_EQ(field->text(), "");
  // The toggle takes out a device that is already chosen, so the list goes from one back to none
  // instead of holding it twice.
  dialog->form()->toggleDevice(*created);
  EXPECT_TRUE(dialog->form()->devices().empty());
}

// A pick in the product dialog closes its list and moves on: the click on the field
// under where the list lay reaches that field.
TEST_F(ProductFormTest, APickLeavesTheNextClickToTheFieldUnderTheList) {
  Part stock = product("K-1", 4);
  deliver(stock, 1);
  auto* dialog = open();
  PartForm* form = dialog->form();
  struct Case {
    CustomTextField* field;
    QString typed;
    QString next;
    int row;  // the phone comes after the tablet
  };
  // Two kinds of field: the name takes one product as its text, the device field collects choices.
  // For "apple" row 1 is picked, which shows that the clicked row is taken and not simply the
  // first.
  const std::vector<Case> cases{{form->nameField(), "Teil K", "partForm.number", 0},
                                {form->devicesField(), "apple", "partForm.quality", 1}};
  for (const auto& c : cases) {
    const std::string which = c.field->input()->objectName().toStdString();
    userClick(c.field->input());
    QTest::keyClicks(c.field->input(), c.typed);
    ASSERT_TRUE(waitFor([&] { return c.field->suggestionsShown() && !c.field->suggestionsPending(); }))
        << which;
    // Rows are found by the name of the input plus ".suggestion" and the row number, searched from
    // the window, because the list need not be a child of the field it belongs to.
    userClick(c.field->window()->findChild<QWidget*>(c.field->input()->objectName() +
                                                     ".suggestion" + QString::number(c.row)));
    ASSERT_TRUE(waitUntilHandled(bloc));
    EXPECT_FALSE(c.field->suggestionsShown()) << which;
    auto* next = dialog->findChild<QLineEdit*>(c.next);
    ASSERT_NE(next, nullptr) << which;
    // The focus has moved on before the next click, so this is the work of the pick. The click
    // afterwards must then land on that same field, which fails if a leftover list still covers
    // it.
    EXPECT_TRUE(next->hasFocus()) << which;
    EXPECT_EQ(userClick(next), next) << which;
  }
  // "Teil K" was typed and the full name is there, so the pick replaced the typed part and did not
  // append to it.
  EXPECT_EQ(form->nameField()->text(), "Teil K-1");
  ASSERT_EQ(form->devices().size(), 1u);
  EXPECT_EQ(form->devices()[0].id, phone.id);
}

// Fixture for the details screen in its page host. Jobs and invoices are not opened; their ids are
// collected in two lists, so a test can tell which way a click led. A test builds a bloc, passes
// it to show() and then waits for the bloc's state.
class DetailsTest : public PartsUiTest {
 protected:
  std::unique_ptr<StackedPageHost> host;
  std::vector<std::string> jobs, invoices;
  PartsContext context() {
    PartsContext c;
    c.routeToJob = [this](QWidget*, const std::string& id, auto) { jobs.push_back(id); };
    c.routeToInvoice = [this](QWidget*, const std::string& id, auto) { invoices.push_back(id); };
    return c;
  }
  // Each call replaces the host, so a screen from an earlier call in the same test must not be
  // used afterwards. The width is a parameter because the layout of heading and tiles depends on
  // it.
  PartDetailsScreen* show(std::shared_ptr<PartDetailsBloc> bloc, int width = 1200) {
    host = std::make_unique<StackedPageHost>();
    // An empty page lies at the bottom of the stack, so the details page can close and leave
    // something behind.
    host->addWidget(new QWidget);
    host->resize(width, 900);
    host->show();
    auto* page = new PartDetailsScreen(std::move(bloc), context(), *host);
    host->openPage(page);
    return page;
  }
  // For a product the units are requested here, before any screen exists. Delivery views start
  // with InitializedDeliveryNote instead, because they first have to find out which note they
  // show. Nothing is awaited; callers wait for the state they need.
  std::shared_ptr<PartDetailsBloc> productView(const Part& p) {
    auto bloc = std::make_shared<PartDetailsBloc>(devices, parts,
                                                  PartDetailsArgs{.taxes = taxes, .part = p});
    bloc->loadUnits();
    return bloc;
  }
  // The host goes first, so the screens are gone before the base fixture takes down what they work
  // with.
  void TearDown() override {
    host.reset();
    PartsUiTest::TearDown();
  }
  // Gives -1 for a title that is not shown. Columns are looked up by title so the tests don't
  // break when their order changes.
  static int column(PartDetailsScreen* s, const QString& title) {
    return static_cast<int>(s->columnTitles().indexOf(title));
  }
};

TEST_F(DetailsTest, OffsetsAreClampedTheSearchStaysAndForwardStopsAtTheLastPage) {
  Part p = product("P-30");
  p.devices = {phone.id};
  auto units = deliver(p, 20);
  deliver(p, 10, "LS-2", "Andere AG");
  auto bloc = productView(p);
  auto* screen = show(bloc);
  ASSERT_EVENTUALLY_EQ(bloc->state().documentCount, 30);
  EXPECT_EVENTUALLY_EQ(bloc->state().devices.has_value(), true);
  EXPECT_EQ(bloc->state().devices->size(), 1u);

  // 30 units in pages of 25 start at 0 and 25. An offset of 50 lies behind the end and is pulled
  // back to 25, where 5 units remain; -25 further down is raised to 0.
  bloc->loadUnits(50);
  bloc->waitUntilIdle();
  EXPECT_EQ(bloc->state().offset, 25);
  EXPECT_EQ(bloc->state().individualParts->size(), 5u);
  QApplication::processEvents();
  EXPECT_EQ(screen->findChild<QPushButton*>("partDetails.pageIndicator")->text(), "2 / 2");
  EXPECT_FALSE(
      screen->findChild<QToolButton*>("partDetails.nextPage")->property("active").toBool());
  bloc->loadUnits(-25);
  bloc->waitUntilIdle();
  EXPECT_EQ(bloc->state().offset, 0);

  // No offset is given, only a search. It matches the supplier "Andere AG" regardless of case,
  // which leaves the 10 units of the second delivery.
  bloc->loadUnits(std::nullopt, std::string("andere"));
  bloc->waitUntilIdle();
  EXPECT_EQ(bloc->state().documentCount, 10);
  bloc->add(SwitchArchive{});
  bloc->waitUntilIdle();
  EXPECT_EQ(bloc->state().query, "andere");  // kept across the switch
  EXPECT_EQ(bloc->state().documentCount, 0);
  // The two counts differ on purpose: none of the matching units is used, so the archive lists 0,
  // while the total still counts the 10 matches found on the other side.
  EXPECT_EQ(bloc->state().totalCount, 10);
  bloc->add(SwitchArchive{});
  // An empty text ends the search, whereas leaving the argument out, as in the paging calls above,
  // keeps it.
  bloc->loadUnits(std::nullopt, std::string(""));
  bloc->waitUntilIdle();
  EXPECT_EQ(bloc->state().documentCount, 30);
  // The devices are read once: a second load finds them all present.
  EXPECT_EQ(bloc->state().devices->size(), 1u);
}

// The unit heading is read whole: beside the search where the row has room, on its own
// line above it in a narrow window (squeezed, it showed only a stray first letter).
TEST_F(DetailsTest, TheUnitHeadingIsNeverCutBesideTheSearch) {
  Part p = product("H-1");
  deliver(p, 1);
  for (const int width : {1200, 480}) {
    SCOPED_TRACE(width);
    auto bloc = productView(p);
    auto* screen = show(bloc, width);
    ASSERT_EVENTUALLY_EQ(bloc->state().documentCount, 1);
    QApplication::processEvents();
    auto* heading = screen->findChild<QLabel*>("partDetails.heading");
    auto* search = screen->findChild<QWidget*>("partDetails.search");
    ASSERT_TRUE(heading && search);
    EXPECT_EQ(heading->text(), QStringLiteral("Verfügbare Produkte"));
    // The label must be at least as wide as its text in its own font; anything less means the
    // heading is cut.
    EXPECT_GE(heading->width(), heading->fontMetrics().horizontalAdvance(heading->text()));
    // Heading and search may have different parents, so both are mapped to the screen before their
    // edges are compared.
    const QRect h(heading->mapTo(screen, QPoint()), heading->size());
    const QRect s(search->mapTo(screen, QPoint()), search->size());
    if (width == 1200)
      EXPECT_GT(h.left(), s.right());  // in the row, after the search
    else
      EXPECT_LE(h.bottom(), s.top());  // on the line above
    // The next round builds a bloc of its own, so this one is closed here.
    bloc->close();
  }
}

TEST_F(DetailsTest, DeletesRecountTheStockAndKeepTheRate) {
  Part p = product("W-1", 1);
  p.tax = taxes[0];
  // Three units are delivered and one is used, so the view starts with two. The deletes then lower
  // the stock from 2 to 1 to 0, with the used unit in between leaving it at 1.
  auto units = deliver(p, 3);
  markUsed(units[2], "job-1", "24001", std::nullopt);
  // The product is read again because deliveries and use have changed its stock on the server; the
  // local copy still has the old numbers.
  auto bloc = productView(stored(p.id));
  auto* screen = show(bloc);
  ASSERT_EVENTUALLY_EQ(bloc->state().documentCount, 2);

  // Through the table's delete icon and the confirmation.
  QApplication::processEvents();
  // The delete icon sits in the last column, so its index is the number of titles minus one.
  screen->clickCell(0, static_cast<int>(screen->columnTitles().size()) - 1);
  auto* confirm = topDialog<DeleteDialog>();
  ASSERT_NE(confirm, nullptr);
  confirm->findChild<QPushButton*>("deleteDialog.confirm")->click();
  bloc->waitUntilIdle();
  EXPECT_EQ(bloc->state().part->availableCount, 1);
  EXPECT_EQ(bloc->state().part->partStatus, PartAvailabilityStatus::warning);
  bloc->add(DeleteIndividualPart{units[2]});  // a used unit: the stock stays
  bloc->waitUntilIdle();
  EXPECT_EQ(bloc->state().part->availableCount, 1);
  bloc->add(DeleteIndividualPart{bloc->state().individualParts->at(0)});
  bloc->waitUntilIdle();
  EXPECT_EQ(bloc->state().part->availableCount, 0);
  EXPECT_EQ(bloc->state().part->partStatus, PartAvailabilityStatus::notAvailable);
  EXPECT_EQ(bloc->state().part->tax, taxes[0]);
  // Recounting writes the product again. Checking the document as well as the state shows that the
  // rate was not lost on the way to the server.
  EXPECT_EQ(server->getDocument(shopDb, ids::parts, p.id, {})["tax"], taxes[0].id);
}

TEST_F(DetailsTest, UsedUnitsLeadToTheirJobOrInvoiceAndCodesToTheClipboard) {
  Part p = product("U-1");
  auto units = deliver(p, 3);
  markUsed(units[0], "rechnung-1", "RE-1", false);
  markUsed(units[1], "auftrag-1", "24002", std::nullopt);
  auto bloc = productView(p);
  // Used units are listed in the archive, so the view is switched there before the screen is
  // shown.
  bloc->add(SwitchArchive{});
  auto* screen = show(bloc);
  ASSERT_EVENTUALLY_EQ(bloc->state().documentCount, 2);
  QApplication::processEvents();
  const int used = column(screen, "Genutzt in");
  ASSERT_GE(used, 0);
  // The order of the two rows is not fixed. Since invoice and job end up in separate lists, the
  // checks hold whichever row comes first.
  screen->clickCell(0, used);
  screen->clickCell(1, used);
  EXPECT_EQ(invoices, std::vector<std::string>{"rechnung-1"});
  EXPECT_EQ(jobs, std::vector<std::string>{"auftrag-1"});

  // What is copied is the short code of the unit, not its internal id.
  screen->clickCell(0, column(screen, "Produkt-ID"));
  EXPECT_EVENTUALLY_EQ(QGuiApplication::clipboard()->text(),
                       QString::fromStdString(bloc->state().individualParts->at(0).shortCode));
  EXPECT_EVENTUALLY_EQ(barText(screen), "Die Produkt-ID wurde in die Zwischenablage kopiert.");
}

// A used unit's delete question names the job or invoice it went into; once it is gone
// the job's list of parts reports it as not found instead of failing.
TEST_F(DetailsTest, DeletingAUsedUnitNamesWhereItWentAndTheJobStillLoads) {
  Part p = product("U-2");
  auto units = deliver(p, 2);
  markUsed(units[0], "rechnung-1", "RE-1", false);
  markUsed(units[1], "auftrag-1", "24002", std::nullopt);
  auto bloc = productView(p);
  bloc->add(SwitchArchive{});
  auto* screen = show(bloc);
  ASSERT_EVENTUALLY_EQ(bloc->state().documentCount, 2);
  QApplication::processEvents();
  const int remove = static_cast<int>(screen->columnTitles().size()) - 1;
  std::vector<QString> named;
  // Both questions are read but only the second is confirmed. The first is cancelled, so one unit
  // is left and both wordings have been seen.
  for (int row : {0, 1}) {
    screen->clickCell(row, remove);
    auto* ask = topDialog<DeleteDialog>();
    ASSERT_NE(ask, nullptr);
    named.push_back(text(ask, "deleteDialog.use0"));
    EXPECT_FALSE(text(ask, "deleteDialog.consequence").isEmpty());
    if (row == 0) {
      ask->findChild<QPushButton*>("deleteDialog.cancel")->click();
    } else {
      ask->findChild<QPushButton*>("deleteDialog.confirm")->click();
    }
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // The rows may come in either order, so the texts are sorted before they are compared.
  std::sort(named.begin(), named.end());
  EXPECT_EQ(named, (std::vector<QString>{"• 1 Auftrag: eingebaut in Auftrag 24002",
                                         "• 1 Rechnung: verkauft auf Rechnung RE-1"}));
  bloc->waitUntilIdle();
  EXPECT_EQ(unitCount(), 1);
  // Works out which unit was deleted: if the remaining row is units[0], the code of units[1] is
  // gone, and the other way round. If there is not exactly one row the text stays empty and the
  // next check stops the test.
  const std::string gone = bloc->state().individualParts->size() == 1
                               ? (units[0].id == bloc->state().individualParts->at(0).id
                                      ? units[1].shortCode
                                      : units[0].shortCode)
                               : std::string();
  ASSERT_FALSE(gone.empty());
  const PartMapping mapped = parts->mapIndividualPartsToPartsById({gone}, false);
  EXPECT_EQ(mapped.missing, 1);
  EXPECT_TRUE(mapped.units.empty());
}

TEST_F(DetailsTest, DeliveryNotesOpenByUnitWithTheirDevicesAndTilesFitTheWidth) {
  // One note holds two units of a product with a device and one of a service, which makes 3 units
  // but 2 products. The other two deliveries have no note number and must not be mixed up with
  // each other.
  Part a = product("A-1");
  a.devices = {phone.id};
  Part b = product("B-1", 0, true);
  auto aUnits = deliver(a, 2, "LS-5");
  deliver(b, 1, "LS-5");
  Part loose = product("L-1");
  auto looseUnits = deliver(loose, 1, "");
  deliver(loose, 1, "");

  // The number given here contradicts the unit's own note, and no tax rates are passed. The view
  // has to take the number from the unit and fetch the rates itself.
  auto note = std::make_shared<PartDetailsBloc>(
      devices, parts,
      PartDetailsArgs{.delivery = true,
                      .deliveryNoteNumber = std::string("anders"),
                      .individualPartId = aUnits[1].id});
  note->add(InitializedDeliveryNote{});
  auto* screen = show(note, 1200);
  ASSERT_EVENTUALLY_EQ(note->state().documentCount, 3);  // the unit's note wins
  EXPECT_EQ(note->state().deliveryNoteNumber, "LS-5");
  EXPECT_EQ(note->state().taxes, taxes);  // read by the view itself
  EXPECT_EQ(note->state().parts.size(), 2u);
  EXPECT_EVENTUALLY_EQ(note->state().devices.has_value(), true);

  // Labels of the delivery note name their devices.
  note->add(GeneratePartLabelPdf{{aUnits[0]}});
  note->waitUntilIdle();
  ASSERT_EVENTUALLY_EQ(openedFiles().size(), 1u);
  // The labels are turned back into text to check their content. The note lists several products,
  // so the device name has to be found through the unit's product.
  EXPECT_NE(partsTool("pdftotext", openedFiles()[0]).find("Apple iPhone 14"), std::string::npos);
  // The written file is named, with the ways to open it.
  EXPECT_EVENTUALLY_EQ(barText(screen),
                       "Gespeichert unter " + QDir::toNativeSeparators(
                                                  QString::fromStdString(openedFiles()[0])));
  EXPECT_NE(MessageBar::shownIn(screen)->findChild<QWidget*>("messageBar.action2"), nullptr);

  // Deleting the service unit keeps the table: the view shows no product of its own.
  const auto page = *note->state().individualParts;
  const auto serviceUnit = *std::find_if(page.begin(), page.end(), [&](const IndividualPart& u) {
    return u.partInfoId == b.id;
  });
  note->add(DeleteIndividualPart{serviceUnit});
  note->waitUntilIdle();
  EXPECT_FALSE(note->state().part.has_value());
  EXPECT_EQ(note->state().documentCount, 2);
  QApplication::processEvents();
  EXPECT_TRUE(screen->findChild<QWidget*>("partDetails.units")->isVisible());
  auto* masonry = static_cast<MasonryLayout*>(screen->findChild<QWidget*>("partDetails.tiles")->layout());
  // The column count is asked for a given width, so it does not depend on how far the layout has
  // got. 1168 is the window's 1200 less 32; the narrow view below uses 418, which is 450 less 32.
  EXPECT_EQ(masonry->columnsFor(1168), 2);

  // A unit booked without note number is its own delivery.
  auto single = std::make_shared<PartDetailsBloc>(
      devices, parts, PartDetailsArgs{.delivery = true, .individualPartId = looseUnits[0].id});
  single->add(InitializedDeliveryNote{});
  auto* narrow = show(single, 450);
  ASSERT_EVENTUALLY_EQ(single->state().status, PartDetailsStatus::loaded);
  single->waitUntilIdle();
  EXPECT_EQ(single->state().documentCount, 1);
  EXPECT_EQ(single->state().individualParts->at(0).id, looseUnits[0].id);
  auto* tiles = static_cast<MasonryLayout*>(narrow->findChild<QWidget*>("partDetails.tiles")->layout());
  EXPECT_EQ(tiles->columnsFor(418), 1);
  note->close();
  single->close();
}

TEST_F(DetailsTest, TheUploadedNoteIsDownloadedUnderItsNumber) {
  // The file is uploaded first because the delivery stores the id that comes back. The download
  // later follows that id to the content and takes the file name from the note number.
  const std::string fileId = parts->uploadDeliveryNote("%PDF-1.4 Lieferschein", "LS-D");
  Part p = product("D-1");
  parts->createDelivery({p}, {1}, "Nord", "LS-D", fileId, std::nullopt, std::nullopt);
  auto note = std::make_shared<PartDetailsBloc>(
      devices, parts,
      PartDetailsArgs{.taxes = taxes, .delivery = true, .deliveryNoteNumber = std::string("LS-D")});
  note->add(InitializedDeliveryNote{});
  auto* screen = show(note);
  ASSERT_EVENTUALLY_EQ(note->state().documentCount, 1);
  QApplication::processEvents();
  auto* download = screen->findChild<QPushButton*>("partDetails.download");
  ASSERT_NE(download, nullptr);
  download->click();
  ASSERT_EVENTUALLY_EQ(openedFiles().size(), 1u);
  EXPECT_NE(openedFiles()[0].find("Lieferschein_LS-D.pdf"), std::string::npos);
  EXPECT_EVENTUALLY_EQ(barText(screen),
                       "Gespeichert unter " + QDir::toNativeSeparators(
                                                  QString::fromStdString(openedFiles()[0])));
  // The saved file is read back and compared with the uploaded bytes, so a file with the right
  // name and wrong content would fail.
  QFile saved(QString::fromStdString(openedFiles()[0]));
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_EQ(saved.readAll(), "%PDF-1.4 Lieferschein");
}

TEST_F(DetailsTest, AMissingUnitClosesTheViewWithoutAWord) {
  auto note = std::make_shared<PartDetailsBloc>(
      devices, parts, PartDetailsArgs{.delivery = true, .individualPartId = std::string("fehlt")});
  note->add(InitializedDeliveryNote{});
  auto* screen = show(note);
  QPointer<PartDetailsScreen> guard(screen);
  // The page may already be deleted or just taken out of the host; both count as closed. The
  // guarded pointer is tested first, so a deleted page is not used.
  EXPECT_EVENTUALLY_EQ(guard.isNull() || host->indexOf(guard.data()) < 0, true);
  EXPECT_EQ(MessageBar::shownIn(host.get()), nullptr);
}

TEST_F(DetailsTest, TheEditorKeepsDevicesAndARateItDoesNotKnow) {
  Part p = product("E-1", 2);
  p.useSerial = false;
  p.devices = {phone.id, "nicht-lesbar"};
  deliver(p, 2);
  // A rate the shop no longer lists.
  server->updateDocument(shopDb, ids::parts, p.id, Json{{"tax", "alter-satz"}}, std::nullopt);
  auto bloc = productView(stored(p.id));
  auto* screen = show(bloc);
  ASSERT_EVENTUALLY_EQ(bloc->state().devices.has_value(), true);

  auto* dialog = showEditPartDialog(screen, bloc, {}, {});
  PartForm* form = dialog->form();
  // Unlike the intake form, the editor keeps the device it can't read and shows it under a
  // placeholder name. Dropping it here would remove the id from the product at the next save.
  ASSERT_EQ(form->devices().size(), 2u);
  EXPECT_EQ(form->devicesField()->chips().at(1).text, "Unbekanntes Gerät");
  form->serialSwitch()->click();  // stored without serial numbers: stays off
  EXPECT_FALSE(form->serialSwitch()->isChecked());
  dialog->reject();
  bloc->waitUntilIdle();
  EXPECT_EQ(bloc->state().status, PartDetailsStatus::loaded);  // closing sent nothing

  dialog = showEditPartDialog(screen, bloc, {}, {});
  dialog->findChild<CustomTextField*>("editPart.nameField")->setText("Neuer Name");
  // An emptied threshold is stored as 0, not left at its old value of 2.
  dialog->findChild<CustomTextField*>("editPart.warnAtField")->setText("");
  dialog->save();
  bloc->waitUntilIdle();
  EXPECT_EQ(bloc->state().status, PartDetailsStatus::saved);
  const Json doc = server->getDocument(shopDb, ids::parts, p.id, {});
  EXPECT_EQ(doc["name"], "Neuer Name");
  EXPECT_EQ(doc["warnAt"], 0);
  // Rate and devices are compared as raw ids in the document: what the editor could not resolve
  // has to come out exactly as it went in.
  EXPECT_EQ(doc["tax"], "alter-satz");
  EXPECT_EQ(doc["devices"], (Json{phone.id, "nicht-lesbar"}));
  EXPECT_EQ(doc["availableCount"], 2);
  EXPECT_EVENTUALLY_EQ(barText(screen), "Das Produkt wurde erfolgreich gespeichert");
}

// The product saved at another counter while the editor was open: the other fields and
// the stock stay; the name both changed is asked for and the choice stored.
TEST_F(DetailsTest, TheEditorKeepsChangesMadeElsewhereAndAsksForTheSameField) {
  Part p = product("E-3", 1);
  p.useSerial = false;
  deliver(p, 3);
  auto bloc = productView(stored(p.id));
  auto* screen = show(bloc);
  ASSERT_EVENTUALLY_EQ(bloc->state().individualParts.has_value(), true);

  auto* dialog = showEditPartDialog(screen, bloc, {}, {});
  // Written after the editor has opened, so the editor still holds the old values. Name is changed
  // on both sides, quality only on the server and storage only in the editor, which covers the
  // three cases a merge has to handle.
  server->updateDocument(shopDb, ids::parts, p.id,
                         Json{{"name", "Anderswo"}, {"quality", "Original"}}, std::nullopt);
  dialog->findChild<CustomTextField*>("editPart.nameField")->setText("Hier");
  dialog->findChild<CustomTextField*>("editPart.storageField")->setText("Regal 2");
  dialog->save();
  CustomDialog* asked = nullptr;
  // The editor itself is an open dialog too, so the topmost one is checked by name. The pointer is
  // set inside the condition and is valid once the wait succeeds.
  ASSERT_TRUE(waitFor([&] {
    const auto shown = CustomDialog::openDialogs();
    return !shown.isEmpty() && (asked = shown.last())->objectName() == "changedElsewhere";
  }));
  EXPECT_EQ(asked->findChild<QLabel*>("changedElsewhere.label.0")->text(), "Produktbezeichnung");
  // Nothing written yet.
  EXPECT_EQ(server->getDocument(shopDb, ids::parts, p.id, {})["storage"], "Fach E-3");
  // Choosing the own value settles the name alone. Quality still comes from the server and the
  // stock of 3 is left as it is.
  QTest::mouseClick(asked->findChild<QAbstractButton*>("changedElsewhere.mine"), Qt::LeftButton);
  EXPECT_EVENTUALLY_EQ(bloc->state().status, PartDetailsStatus::saved);
  const Json doc = server->getDocument(shopDb, ids::parts, p.id, {});
  EXPECT_EQ(doc["name"], "Hier");
  EXPECT_EQ(doc["storage"], "Regal 2");
  EXPECT_EQ(doc["quality"], "Original");
  EXPECT_EQ(doc["availableCount"], 3);
}

// A change made at another counter while "Produkt bearbeiten" was open, in a field this
// editor left alone: the editor opened after the save shows it, and its next save keeps it.
TEST_F(DetailsTest, TheNextEditShowsAndKeepsAChangeMadeElsewhere) {
  Part p = product("E-4", 1);
  p.useSerial = false;
  deliver(p, 1);
  auto bloc = productView(stored(p.id));
  auto* screen = show(bloc);
  ASSERT_EVENTUALLY_EQ(bloc->state().individualParts.has_value(), true);
  bool first = true;
  // The first round brings in the foreign change while the editor is open; the second opens a new
  // editor that must already show it. A different storage place per round gives both saves
  // something to write.
  for (const QString& storage : {QStringLiteral("Regal 2"), QStringLiteral("Regal 3")}) {
    SCOPED_TRACE(storage.toStdString());
    auto* dialog = showEditPartDialog(screen, bloc, {}, {});
    auto* quality = dialog->findChild<CustomTextField*>("editPart.qualityField");
    ASSERT_NE(quality, nullptr);
    if (first)
      server->updateDocument(shopDb, ids::parts, p.id, Json{{"quality", "Original"}}, std::nullopt);
    else
      EXPECT_EQ(quality->text(), "Original");
    first = false;
    dialog->findChild<CustomTextField*>("editPart.storageField")->setText(storage);
    dialog->save();
    // The status alone is not enough: in the second round it may still say saved from the first.
    // The new storage place in the document shows that this save has arrived.
    ASSERT_TRUE(waitFor([&] {
      return server->getDocument(shopDb, ids::parts, p.id, {})["storage"] == storage.toStdString() &&
             bloc->state().status == PartDetailsStatus::saved;
    }));
    EXPECT_EQ(server->getDocument(shopDb, ids::parts, p.id, {})["quality"], "Original");
    // The closed editor must be gone before the next one opens. The pointer is only compared here,
    // not followed.
    EXPECT_EVENTUALLY_EQ(CustomDialog::openDialogs().contains(dialog), false);
  }
}

// "Produkt bearbeiten": after a change Escape asks; "Weiter bearbeiten" keeps every value,
// "Verwerfen" closes and nothing is stored. Untouched, Escape closes at once.
TEST_F(DetailsTest, TheProductEditorAsksBeforeItDropsWhatWasTyped) {
  Part p = product("E-2", 1);
  p.useSerial = false;
  p.devices = {phone.id};
  deliver(p, 1);
  auto bloc = productView(stored(p.id));
  auto* screen = show(bloc);
  ASSERT_EVENTUALLY_EQ(bloc->state().devices.has_value(), true);
  struct Case {
    const char* what;
    std::function<void(EditPartDialog*)> change;
    std::function<bool(EditPartDialog*)> kept;
  };
  const Case cases[] = {
      {"name",
       [](EditPartDialog* d) {
         auto* line = d->form()->nameField()->input();
         line->setFocus();
         // Moves the cursor to the end without selecting, so "X" is appended and gives "Teil
         // E-2X". A selection left by the focus would be replaced instead.
         line->end(false);
         QTest::keyClicks(line, "X");
       },
       [](EditPartDialog* d) { return d->form()->nameField()->text() == "Teil E-2X"; }},
      {"switch",
       [](EditPartDialog* d) { d->form()->enableTimeSwitch()->click(); },
       [](EditPartDialog* d) { return d->form()->enableTimeSwitch()->isChecked(); }},
      {"device chip",
       [](EditPartDialog* d) {
         QTest::mouseClick(d->form()->devicesField(), Qt::LeftButton, {}, QPoint(2, 2));
         // The product starts with one device, so an empty list is a real difference from what was
         // loaded.
         d->form()->setDevices({});
       },
       [](EditPartDialog* d) { return d->form()->devices().empty(); }},
  };
  // The whole document is kept for comparison, so a write to a field the test did not touch would
  // be noticed too.
  const Json before = server->getDocument(shopDb, ids::parts, p.id, {});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The untouched close is tried in each round, also after an earlier change was discarded. A
    // leftover from that change would bring up the question here.
    auto* dialog = showEditPartDialog(screen, bloc, {}, {});
    QTest::keyClick(dialog, Qt::Key_Escape);
    ASSERT_TRUE(waitFor([] { return CustomDialog::openDialogs().isEmpty(); }));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    dialog = showEditPartDialog(screen, bloc, {}, {});
    QPointer<EditPartDialog> open(dialog);
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(4, 4));
    c.change(dialog);
    ASSERT_TRUE(c.kept(dialog));
    QTest::keyClick(dialog, Qt::Key_Escape);
    ASSERT_TRUE(answerDiscard(false));
    ASSERT_TRUE(open && open->isVisible());
    EXPECT_TRUE(c.kept(dialog));
    QTest::keyClick(dialog, Qt::Key_Escape);
    ASSERT_TRUE(answerDiscard(true));
    ASSERT_TRUE(waitFor([] { return CustomDialog::openDialogs().isEmpty(); }));
    bloc->waitUntilIdle();
    // The status must still be loaded. Saved would mean that the discarded values were sent.
    EXPECT_EQ(bloc->state().status, PartDetailsStatus::loaded);
    EXPECT_EQ(server->getDocument(shopDb, ids::parts, p.id, {}), before);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// The device editor is a page: the product dialog steps aside while it is open, so the
// page takes typing, and comes back with the device made there among its devices.
TEST_F(DetailsTest, TheEditorsNewDeviceIsMadeInTheDeviceEditorAndComesBack) {
  Part p = product("E-3", 1);
  p.useSerial = false;
  deliver(p, 1);
  auto bloc = productView(stored(p.id));
  auto* screen = show(bloc);
  auto errors = std::make_shared<AppwriteErrorRepository>(user);
  PartsContext c = context();
  // Here the real route is used, so a device page opens in the host. The error repository is
  // captured by value and stays alive as long as the route does.
  c.routeToDevice = [errors](QWidget* from, std::shared_ptr<DeviceRepository> repo,
                             std::function<void(std::optional<Device>)> done) {
    routeToDevice(from, repo, errors, true, std::nullopt, std::move(done));
  };
  auto* dialog = showEditPartDialog(screen, bloc, c, {});
  QPointer<EditPartDialog> guard(dialog);
  const std::size_t before = dialog->form()->devices().size();

  CustomTextField* field = dialog->findChild<CustomTextField*>("editPart.devicesField");
  ASSERT_NE(field, nullptr);
  // Focus as if by the Tab key, with nothing typed, is enough to open the list.
  field->editor()->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(waitFor([&] { return field->suggestionsShown() && !field->suggestionsPending(); }));
  // Finds the row that creates a device by the end of its full text, which is kept as a property
  // of the label. The rows are searched among the application's widgets by name, since the list
  // need not lie inside the dialog. If none matches, -1 remains and the next check stops the test.
  int create = -1;
  for (int i = 0; i < field->rowCount(); ++i)
    for (QWidget* w : QApplication::allWidgets())
      if (w->objectName() == field->input()->objectName() + ".suggestion" + QString::number(i))
        if (auto* label = w->findChild<QLabel*>();
            label && label->property("fullText").toString().endsWith("erstellen"))
          create = i;
  ASSERT_GE(create, 0);
  while (field->highlightedRow() < create) QTest::keyClick(field->input(), Qt::Key_Down);
  QTest::keyClick(field->input(), Qt::Key_Return);

  AddDeviceScreen* page = nullptr;
  // The cast gives null until the device editor is the current page, so the wait ends with a
  // usable pointer.
  ASSERT_TRUE(waitFor([&] { return (page = dynamic_cast<AddDeviceScreen*>(host->currentWidget())); }));
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_TRUE(CustomDialog::openDialogs().isEmpty());  // nothing holds the page's input
  // The text is compared right after typing. It would be missing if a dialog still held the input,
  // and different if a suggestion completed it.
  for (auto [name, typed] : {std::pair{"addDevice.group", "Smartphone"},
                             std::pair{"addDevice.manufacturer", "Fairfon"},
                             std::pair{"addDevice.modell", "FP 9"}}) {
    auto* line = find<QLineEdit>(page, name);
    line->setFocus();
    QTest::keyClicks(line, typed);
    EXPECT_EQ(line->text(), QString::fromUtf8(typed));
  }
  // The page loads further data of its own; saving waits until that has arrived.
  ASSERT_TRUE(waitFor([&] { return page->bloc()->state().extra.loaded; }));
  QTest::mouseClick(find<QPushButton>(page, "addDevice.save"), Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return guard && guard->isVisible(); }));
  EXPECT_EQ(host->currentWidget(), screen);
  // The device made on the page is added to the ones already there and comes last, so the count
  // grows by one and back() is the new one.
  ASSERT_EQ(dialog->form()->devices().size(), before + 1);
  EXPECT_EQ(dialog->form()->devices().back().modell, "FP 9");
  dialog->reject();
}

}  // namespace
}  // namespace korvanto::test
