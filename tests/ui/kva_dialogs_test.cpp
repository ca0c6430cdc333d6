// The cost-estimate dialogs of the job editor on a provisioned shop: the estimate dialog
// with its option groups and status question, and the lists of estimates and invoices.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include "components/custom_dialog.h"
#include "components/price_box.h"
#include "components/text_field.h"
#include "features/jobs/dialogs/kva_dialog.h"
#include "features/jobs/dialogs/kva_group_editor.h"
#include "features/jobs/dialogs/selection_dialogs.h"
#include "platform/pdf/document_files.h"
#include "ui/add_job_bloc_fixture.h"
#include "ui/ui_fixture.h"
#include "../../tools/korvanto-screens/dialog_fit.h"

namespace korvanto::test {
namespace {

// The exact text the dialog has to put on a field it refuses; it is compared whole, so a changed
// wording in the dialog needs the same change here.
const QString kNotADecimal = QStringLiteral("Bitte eine gültige Dezimalzahl eingeben");

// The values go in by position, so a new order of OptionalPosition's members has to be followed
// here. The third one stays empty and the flag is false unless the test passes true.
OptionalPosition kvaTestOption(const std::string& d, double p, bool s = false) {
  return OptionalPosition{d, p, std::nullopt, s};
}

// Adds a window, a dialog context and a record of the dialogs' answers to the job editor of
// AddJobEditor. The usual order in a test is editorOn, then storedKva where needed, then a dialog
// opened on context with record() as its callback.
class KvaDialogs : public AddJobEditor {
 protected:
  std::unique_ptr<QWidget> window;
  // Holds nothing of the editor until editorOn fills it, or the test does so itself; dialogs are
  // opened after that.
  JobEditorContext context;
  // The stored job behind the open editor. storedKva copies its id and number, so it has to be set
  // by editorOn before an estimate is stored.
  Job job;
  // One entry for each call of a callback made by record(), in the order of the calls. Comparing
  // with {true} therefore checks the answer and also that it came exactly once; a test that opens
  // several dialogs clears it in between.
  std::vector<bool> results;

  void SetUp() override {
    AddJobEditor::SetUp();
    // A fixed theme, so that the colour checks against currentTheme() do not depend on the
    // system's light or dark setting.
    applyTheme(*qApp, Theme::make(ThemeMode::light));
    window = std::make_unique<QWidget>();
    window->resize(1100, 900);
    window->show();
  }
  void TearDown() override {
    // A test that stops at a failed ASSERT leaves its dialogs open. They are closed while the
    // window and the bloc they work on still exist.
    for (CustomDialog* d : CustomDialog::openDialogs()) d->reject();
    window.reset();
    // Widgets given up with deleteLater() wait for this event, and processEvents() alone does not
    // deliver it here. Sent before the base's TearDown, it destroys them while what the base set
    // up is still there.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    AddJobEditor::TearDown();
  }

  // The editor on a stored job in status s.
  void editorOn(const Status& s) {
    job = storedJob(s);
    openExisting(job);
    // Filled after openExisting, so the dialogs get the bloc and the store as they are once the
    // job is open.
    context.bloc = bloc;
    context.store = store;
  }
  // The callback holds this and writes into results, so it must not be called after the fixture is
  // gone. A save and a deletion answer true, closing without a save answers false.
  DialogDone record() {
    return [this](bool r) { results.push_back(r); };
  }
  // The last entry of the open dialogs counts as the topmost. The result is null when nothing is
  // open and also when the topmost dialog is of another type, so top<X>() being null does not mean
  // that no dialog is open.
  template <class D = CustomDialog>
  D* top() {
    auto open = CustomDialog::openDialogs();
    return open.isEmpty() ? nullptr : dynamic_cast<D*>(open.last());
  }
  // Without an estimate the dialog starts a new one, otherwise it shows the one given. The result
  // can be null, which callers check before they use it.
  KVADialog* openKva(std::optional<Kva> kva = std::nullopt) {
    showKVADialog(window.get(), context, std::move(kva), record());
    QApplication::processEvents();
    auto* d = top<KVADialog>();
    // An ASSERT needs a function that returns void, so this one only records the failure and the
    // caller has to stop the test.
    EXPECT_NE(d, nullptr);
    return d;
  }
  // Sends the text key by key, so the input sees edits as from a keyboard, which setText() would
  // not give it. An empty text sends no key and leaves the input cleared.
  void type(QWidget* root, const QString& input, const QString& text) {
    auto* line = find<QLineEdit>(root, input);
    if (!line) return;
    line->clear();
    QTest::keyClicks(line, text);
  }
  // Works for push buttons, tool buttons and radio buttons alike, as it looks for their common
  // base class. Events posted by the click are handled before it returns; work handed to the bloc
  // may still be running, hence the waits after many calls.
  void click(QWidget* root, const QString& name) {
    auto* button = find<QAbstractButton>(root, name);
    if (button) QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
  }
  // Stores an estimate for the current job and returns it as the repository gives it back; tests
  // compare with that copy's id and date. Versions count from 0 while the dialogs show them from
  // 1, so version 2 appears as "Version: 3".
  Kva storedKva(long long version, StatusType type, double price,
                std::vector<OptionGroup> groups = {}, bool netto = false) {
    Kva k;
    k.jobId = job.id;
    k.customerId = customer.id;
    k.jobNumber = job.number;
    k.kvaPrice = price;
    k.kvaDescription = "Display tauschen";
    k.optionalPositions = std::move(groups);
    k.kvaNetto = netto;
    // Any type other than kvaAsked gets the same made-up status name; what the tests tell apart is
    // statusType.
    k.status = type == StatusType::kvaAsked ? kvaAsked.name : "Beantwortet";
    k.statusType = type;
    k.version = version;
    // A fixed day, so that a later save can be recognised by its different date.
    k.date = DateTime::local(2026, 3, 1, 10);
    return repos.kva->createKva(k);
  }
  // Reduces the editor's drafts to their descriptions, one inner list per group. One comparison
  // then checks the grouping, the order and that no option was lost or doubled.
  std::vector<std::vector<QString>> descriptions(KvaGroupEditor* editor) {
    std::vector<std::vector<QString>> out;
    for (const auto& group : editor->drafts()) {
      // The inner list is started before its options are read, so a group left without options
      // would show up as an empty list instead of vanishing.
      out.emplace_back();
      for (const auto& option : group) out.back().push_back(option.description);
    }
    return out;
  }
};

// ---- the estimate dialog ----

TEST_F(KvaDialogs, PricesThatDoNotReadAreRefusedInsteadOfBecomingZero) {
  editorOn(kvaAsked);  // no status question after saving
  struct Case {
    const char* typed;
    std::optional<double> read;  // none: refused
  };
  // A comma or a single dot is read as the decimal sign, so "12,5" and "12.5" both give 12.5. With
  // both signs the dot groups thousands: "1.234,56" gives 1234.56, while "1.23,4", with two digits
  // after the dot, is refused. Empty text reads as 0, except for the regular price.
  const Case cases[] = {{"12,5", 12.5},
                        {"12.5", 12.5},
                        {"1,2,3", std::nullopt},
                        {"1.234,56", 1234.56},
                        {"1.23,4", std::nullopt},
                        {"", 0.0}};
  // The same six texts go through the three price inputs, each time in a dialog of its own; the
  // trace names the input and the text of a failing round.
  for (const char* where : {"base", "option", "regular"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(where) + " '" + c.typed + "'");
      // Takes away the estimate saved in the round before. Left in the bloc, it would make the
      // check for "nothing saved" fail in a refused round.
      bloc->add(ChangeData{.kvaData = clear});
      bloc->waitUntilIdle();
      results.clear();
      KVADialog* d = openKva();
      ASSERT_TRUE(d);
      const std::string w = where;
      QString field = QStringLiteral("kva.price");
      if (w != "base") {
        // The two option inputs exist only once an option has been added. The first one added to
        // an empty dialog is option 0 of group 0.
        click(d, QStringLiteral("kva.addOption"));
        field = w == "option" ? QStringLiteral("kva.groups.group0.option0.price")
                              : QStringLiteral("kva.groups.group0.option0.regularPrice");
      }
      type(d, field, QString::fromUtf8(c.typed));
      // Turns null when the dialog is destroyed, so the refused branch can prove that the dialog
      // still exists before it reads the field and the dialog through plain pointers.
      QPointer<KVADialog> dialog(d);
      // The line input carries the plain name and the text field around it the same name with
      // "Field" added; the error message is read from the field.
      auto* input = find<CustomTextField>(d, field + QStringLiteral("Field"));
      click(d, QStringLiteral("kva.save"));
      bloc->waitUntilIdle();
      if (!c.read) {
        ASSERT_TRUE(dialog);
        EXPECT_EQ(input->error(), kNotADecimal);
        // A refusal has to leave no trace: no estimate in the bloc, no answer to the caller, and
        // the dialog still open with its message.
        EXPECT_FALSE(bloc->state().kvaData);
        EXPECT_TRUE(results.empty());
        EXPECT_TRUE(d->isVisible());
        d->reject();
        continue;
      }
      // The dialog answers some time after the click, so this waits. The bloc's state is read once
      // the answer is there.
      ASSERT_EVENTUALLY_EQ(results, std::vector<bool>{true});
      const auto kva = bloc->state().kvaData;
      ASSERT_TRUE(kva);
      if (w == "base") {
        // Compared without a tolerance: the text must give the very same number as the literal in
        // the table.
        EXPECT_EQ(kva->kvaPrice, *c.read);
      } else if (w == "option") {
        ASSERT_EQ(kva->optionalPositions.size(), 1u);
        EXPECT_EQ(kva->optionalPositions[0][0].p, *c.read);
      } else {
        // A missing group or option throws here and fails the test, where operator[] would read
        // past the end.
        const auto r = kva->optionalPositions.at(0).at(0).r;
        if (std::string(c.typed).empty())
          EXPECT_FALSE(r);  // an empty regular price is none
        else
          EXPECT_EQ(r, c.read);
      }
    }
  }
}

TEST_F(KvaDialogs, OptionPricesReadBackAsMoneyWhenLeftButUnreadableTextStays) {
  editorOn(kvaAsked);
  KVADialog* d = openKva();
  ASSERT_TRUE(d);
  click(d, QStringLiteral("kva.addOption"));
  auto* price = find<CustomTextField>(d, QStringLiteral("kva.groups.group0.option0.priceField"));
  auto* regular =
      find<CustomTextField>(d, QStringLiteral("kva.groups.group0.option0.regularPriceField"));
  ASSERT_TRUE(price && regular);
  EXPECT_EQ(price->text(), QStringLiteral("0,00"));  // a new option starts at 0,00
  EXPECT_EQ(regular->text(), QString());
  // Text that reads as a number comes back with a decimal comma and two digits: "12.5" becomes
  // "12,50" and "-3" keeps its sign as "-3,00". "1,2,3" does not read and stays as typed, so it
  // can be corrected. An emptied price turns into "0,00".
  const std::pair<QString, QString> cases[] = {{QStringLiteral("12.5"), QStringLiteral("12,50")},
                                               {QStringLiteral("-3"), QStringLiteral("-3,00")},
                                               {QStringLiteral("1,2,3"), QStringLiteral("1,2,3")},
                                               {QString(), QStringLiteral("0,00")}};
  for (const auto& [typed, shown] : cases) {
    type(d, QStringLiteral("kva.groups.group0.option0.price"), typed);
    price->save();  // leaving the input
    EXPECT_EQ(price->text(), shown) << typed.toStdString();
  }
  // Set directly and not typed, because only the step of leaving the input matters here.
  regular->setText(QString());
  regular->save();
  EXPECT_EQ(regular->text(), QString());  // an empty regular price stays empty
}

// The steps build on each other: every split, join, drag and deletion starts from the groups the
// step before has left, so a step put in between changes the group numbers in the names below it.
TEST_F(KvaDialogs, GroupsSplitJoinMoveAndLoseOptionsOnTheWorkingCopyOnly) {
  editorOn(kvaAsked);
  Kva given;
  given.kvaPrice = 80;
  given.optionalPositions = {
      {kvaTestOption("A", 10), kvaTestOption("B", 20), kvaTestOption("C", 30)}};
  const Kva untouched = given;
  KVADialog* d = openKva(given);
  ASSERT_TRUE(d && d->editable());
  auto* editor = find<KvaGroupEditor>(d, QStringLiteral("kva.groups"));
  ASSERT_TRUE(editor);
  using G = std::vector<std::vector<QString>>;
  const QString A = "A", B = "B", C = "C";
  // The parentheses around G{...} are needed, as the macro would otherwise take the commas inside
  // the braces for further arguments.
  EXPECT_EQ(descriptions(editor), (G{{A, B, C}}));

  // Split at the first link: a single add-on (grey) and a pair (primary colour).
  click(d, QStringLiteral("kva.groups.group0.split0"));
  EXPECT_EQ(descriptions(editor), (G{{A}, {B, C}}));
  const Theme& t = currentTheme();
  EXPECT_EQ(find<QWidget>(d, "kva.groups.group0.frame")->property("barColor").value<QColor>(),
            t.outline);
  EXPECT_EQ(find<QWidget>(d, "kva.groups.group1.frame")->property("barColor").value<QColor>(),
            t.accent);
  // The grey link below the first group joins them again in the same order.
  click(d, QStringLiteral("kva.groups.group0.join"));
  EXPECT_EQ(descriptions(editor), (G{{A, B, C}}));

  // The later link is split first. That gives {A, B}, {C}, and the link between A and B is still
  // split0 of group 0. The other way round, the second link would have moved to group 1.
  click(d, QStringLiteral("kva.groups.group0.split1"));
  click(d, QStringLiteral("kva.groups.group0.split0"));
  EXPECT_EQ(descriptions(editor), (G{{A}, {B}, {C}}));

  // Dragging by the handle moves whole groups; the gap is counted before the move.
  QApplication::processEvents();
  // Presses on the handle of group from, moves to height y of the editor and releases there.
  // expectedGap is the place between the groups: 0 above the first, 3 below the last of three. It
  // is checked between move and release, while the drag is still going on.
  auto drag = [&](int from, int y, int expectedGap) {
    auto* handle = find<QWidget>(editor, QStringLiteral("kva.groups.group%1.handle").arg(from));
    // A failed ASSERT leaves only this lambda; the test goes on and fails again at the next
    // comparison.
    ASSERT_TRUE(handle);
    const QPoint start = handle->rect().center();
    QMouseEvent press(QEvent::MouseButtonPress, start, handle->mapToGlobal(start), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &press);
    // The target is chosen in the editor's coordinates, but the events go to the handle, which
    // expects its own. For a handle further down this gives a negative y when dragging to the top.
    const QPoint to = handle->mapFrom(editor, QPoint(40, y));
    // A move names no button as its cause and lists the left one as held. The release below does
    // the reverse: the left button is the cause and none is held any more.
    QMouseEvent move(QEvent::MouseMove, to, handle->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
    EXPECT_EQ(editor->dropTarget(), expectedGap);
    QMouseEvent release(QEvent::MouseButtonRelease, to, handle->mapToGlobal(to), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &release);
    QApplication::processEvents();
  };
  drag(0, editor->height() - 1, 3);  // down past the last: lands last (3 - 1)
  EXPECT_EQ(descriptions(editor), (G{{B}, {C}, {A}}));
  // A is the last of {B}, {C}, {A}. Gap 0 lies above its old place, so taking A out shifts nothing
  // and it lands at index 0.
  drag(2, 0, 0);  // up to the top
  EXPECT_EQ(descriptions(editor), (G{{A}, {B}, {C}}));

  // Deleting: an option of a pair leaves its partner, a single option its group.
  click(d, QStringLiteral("kva.groups.group0.join"));
  // The join has made {A, B}, {C}. Deleting B leaves A in group 0, so C is still group 1 in the
  // next deletion, where its group goes along with its only option.
  click(d, QStringLiteral("kva.groups.group0.option1.delete"));
  EXPECT_EQ(descriptions(editor), (G{{A}, {C}}));
  click(d, QStringLiteral("kva.groups.group1.option0.delete"));
  EXPECT_EQ(descriptions(editor), (G{{A}}));

  // Typed and rearranged, then closed and discarded: nothing leaves the dialog.
  find<CustomTextField>(d, "kva.groups.group0.option0.descriptionField")->setText("geändert");
  click(d, QStringLiteral("kva.close"));
  // The true answer is "Verwerfen". The question has to appear here because the dialog holds
  // changes.
  ASSERT_TRUE(answerDiscard(true));
  EXPECT_EVENTUALLY_EQ(results, std::vector<bool>{false});
  EXPECT_EQ(given, untouched);
  bloc->waitUntilIdle();
  EXPECT_FALSE(bloc->state().kvaData);
}

TEST_F(KvaDialogs, GroupEditsOnTheTextsAlone) {
  // Drafts hold the texts of the inputs and not numbers. Those made here differ in their
  // description alone, so a comparison shows where each option went.
  auto opts = [](std::initializer_list<const char*> names) {
    std::vector<KvaOptionDraft> out;
    for (const char* n : names) out.push_back({n, "0,00", "", false});
    return out;
  };
  const KvaGroupDrafts abc = {opts({"A"}), opts({"B"}), opts({"C"})};
  struct Move {
    // target is a gap counted before the group is taken out, so a group moving down ends at target
    // - 1.
    int from, target;
    KvaGroupDrafts expected;
  };
  // From 0 to gap 2, A is taken out and lands at index 1: B, A, C. Gaps 1 and 2 lie right above
  // and right below B, so moving B there changes nothing. Three groups have the gaps 0 to 3, and a
  // target of 4 is ignored.
  const Move moves[] = {{0, 2, {opts({"B"}), opts({"A"}), opts({"C"})}},
                        {0, 3, {opts({"B"}), opts({"C"}), opts({"A"})}},
                        {2, 0, {opts({"C"}), opts({"A"}), opts({"B"})}},
                        {1, 1, abc},
                        {1, 2, abc},
                        {1, 4, abc}};
  for (const Move& m : moves) {
    // A fresh copy each time, because kvaMoveGroup changes the groups it is given.
    KvaGroupDrafts g = abc;
    kvaMoveGroup(g, m.from, m.target);
    EXPECT_EQ(g, m.expected) << m.from << " -> " << m.target;
  }
  KvaGroupDrafts g = {opts({"A", "B", "C"})};
  kvaSplitGroup(g, 0, 2);  // after the last: nothing to split
  EXPECT_EQ(g, (KvaGroupDrafts{opts({"A", "B", "C"})}));
  // The last argument is the index of the option the split comes after: 1 stands for B, so C alone
  // goes into the new group.
  kvaSplitGroup(g, 0, 1);
  EXPECT_EQ(g, (KvaGroupDrafts{opts({"A", "B"}), opts({"C"})}));
  kvaJoinWithNext(g, 1);  // the last group has no next one
  EXPECT_EQ(g.size(), 2u);
}

TEST_F(KvaDialogs, AddingAnOptionFocusesItsDescription) {
  editorOn(kvaAsked);
  KVADialog* d = openKva();
  ASSERT_TRUE(d);
  // Qt gives keyboard focus only within the active window; without this hasFocus() could stay
  // false whatever the dialog does.
  d->activateWindow();
  click(d, QStringLiteral("kva.addOption"));
  // With a second option the check shows that the focus goes to the newest description, in group
  // 1, and does not stay with the first.
  click(d, QStringLiteral("kva.addOption"));
  auto* description =
      find<CustomTextField>(d, QStringLiteral("kva.groups.group1.option0.descriptionField"));
  ASSERT_TRUE(description);
  EXPECT_TRUE(waitFor([&] { return description->editor()->hasFocus(); }));
}

// The editor's form dialogs: after a change Escape asks; "Weiter bearbeiten" keeps every
// value, "Verwerfen" closes and the editor holds nothing of it. Untouched, Escape closes.
TEST_F(KvaDialogs, EditorFormDialogsAskBeforeTheyDropWhatWasTyped) {
  editorOn(kvaAsked);
  // Returns a function that types into the named input without clearing it first. It looks for a
  // plain QWidget, so the input need not be a line edit.
  auto typeIn = [](const char* input) {
    return [input](CustomDialog* d) {
      auto* editor = d->findChild<QWidget*>(input);
      ASSERT_NE(editor, nullptr) << input;
      editor->setFocus();
      QTest::keyClicks(editor, "42");
    };
  };
  auto holds = [](const char* input) {
    // Looks for "42" anywhere in the text, because typeIn adds to what the input already held.
    return [input](CustomDialog* d) {
      auto* line = d->findChild<QLineEdit*>(input);
      return line && line->text().contains("42");
    };
  };
  // name is the object name the opened dialog must have. change makes one edit, and kept tells
  // whether that edit is still in the dialog.
  struct Case {
    const char* name;
    std::function<void()> open;
    std::function<void(CustomDialog*)> change;
    std::function<bool(CustomDialog*)> kept;
  };
  // The estimate dialog appears four times, as its price, its description, the net choice and an
  // added option must each count as a change on their own.
  const Case cases[] = {
      {"kva", [&] { showKVADialog(window.get(), context, std::nullopt, record()); },
       typeIn("kva.price"), holds("kva.price")},
      {"kva", [&] { showKVADialog(window.get(), context, std::nullopt, record()); },
       typeIn("kva.description"),
       [](CustomDialog* d) {
         auto* field = d->findChild<CustomTextField*>("kva.descriptionField");
         return field && field->text() == "42";
       }},
      {"kva", [&] { showKVADialog(window.get(), context, std::nullopt, record()); },
       [](CustomDialog* d) { QTest::mouseClick(d->findChild<QRadioButton*>("kva.net"), Qt::LeftButton); },
       [](CustomDialog* d) { return d->findChild<QRadioButton*>("kva.net")->isChecked(); }},
      {"kva", [&] { showKVADialog(window.get(), context, std::nullopt, record()); },
       [](CustomDialog* d) {
         QTest::mouseClick(d->findChild<QAbstractButton*>("kva.addOption"), Qt::LeftButton);
       },
       [](CustomDialog* d) { return d->findChild<KvaGroupEditor*>("kva.groups")->groupCount() == 1; }},
      {"jobSumDialog", [&] { showJobSumDialog(window.get(), context, {}); },
       typeIn("jobSumDialog.jobSum"), holds("jobSumDialog.jobSum")},
      {"trackingDialog", [&] { showTrackingDialog(window.get(), context, record()); },
       typeIn("trackingDialog.deliveryService"), holds("trackingDialog.deliveryService")},
      {"thirdPartyDialog", [&] { showThirdPartyDialog(window.get(), context, record()); },
       typeIn("thirdPartyDialog.street"), holds("thirdPartyDialog.street")},
      {"partDialog", [&] { showPartDialog(window.get(), context, record()); },
       typeIn("partDialog.partId"), holds("partDialog.partId")},
  };
  // Goes to the widget with the focus when it lies in the dialog, as a real key would, and
  // otherwise to the dialog itself. An input that kept Escape to itself would thus be noticed.
  auto escape = [](CustomDialog* d) {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus && d->isAncestorOf(focus) ? focus : d, Qt::Key_Escape);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The state is copied once the bloc has handled what was pending; a late change from the round
    // before would otherwise look like one made by the dialog.
    ASSERT_TRUE(waitUntilHandled(bloc));
    const AddJobState before = bloc->state();
    c.open();
    CustomDialog* d = top();
    ASSERT_TRUE(d && d->objectName() == c.name);
    // A click on the dialog near its corner edits nothing, so Escape must still close without a
    // question. A question would stay open and let the wait below run out.
    QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(4, 4));
    escape(d);
    ASSERT_TRUE(waitFor([] { return CustomDialog::openDialogs().isEmpty(); }));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    c.open();
    d = top();
    ASSERT_TRUE(d);
    QPointer<CustomDialog> open(d);
    c.change(d);
    // Makes sure the edit took hold at all. Without this, the same check after "Weiter bearbeiten"
    // could not tell a lost value from one never entered.
    ASSERT_TRUE(c.kept(d));
    escape(d);
    // The answer false means to go on editing: the same dialog must stay, still visible and with
    // the edit in it.
    ASSERT_TRUE(answerDiscard(false));
    ASSERT_TRUE(open && open->isVisible());
    EXPECT_TRUE(c.kept(d));
    escape(d);
    ASSERT_TRUE(answerDiscard(true));
    ASSERT_TRUE(waitFor([] { return CustomDialog::openDialogs().isEmpty(); }));
    ASSERT_TRUE(waitUntilHandled(bloc));
    // Compares the whole editor state with the copy taken before, so a discarded dialog may not
    // leave even a side change behind.
    EXPECT_TRUE(bloc->state() == before);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(KvaDialogs, SavingAStoredEstimateKeepsItsIdentityAndResetsTheChoices) {
  editorOn(kvaAsked);
  // Two of the three options are stored as chosen, one in each group, so the reset at the end has
  // something to clear.
  const Kva stored = storedKva(2, StatusType::kvaAsked, 12.5,
                               {{kvaTestOption("Schutzglas", 19.9, true)},
                                {kvaTestOption("Hülle", 9, true), kvaTestOption("Tasche", 15)}});
  KVADialog* d = openKva(stored);
  ASSERT_TRUE(d && d->editable());
  EXPECT_EQ(text(d, "kva.version"), QStringLiteral("Version: 3"));
  EXPECT_EQ(find<QLineEdit>(d, "kva.price")->text(), QStringLiteral("12,50"));
  EXPECT_TRUE(find<QRadioButton>(d, "kva.gross")->isChecked());
  // The only edit made here; price and options are saved as they were loaded.
  find<QRadioButton>(d, "kva.net")->click();
  QTest::keyClick(find<QLineEdit>(d, "kva.price"), Qt::Key_Return);  // Enter saves
  ASSERT_EVENTUALLY_EQ(results, std::vector<bool>{true});
  bloc->waitUntilIdle();
  const auto kva = bloc->state().kvaData;
  ASSERT_TRUE(kva);
  EXPECT_EQ(kva->id, stored.id);
  // Saving an estimate that still awaits its answer changes it in place: id and version stay, only
  // the date is new.
  EXPECT_EQ(kva->version, 2);
  EXPECT_EQ(kva->jobId, job.id);
  EXPECT_EQ(kva->jobNumber, job.number);
  EXPECT_EQ(kva->customerId, customer.id);
  EXPECT_EQ(kva->kvaPrice, 12.5);
  EXPECT_TRUE(kva->kvaNetto);
  EXPECT_EQ(kva->status, kvaAsked.name);
  EXPECT_EQ(kva->statusType, StatusType::kvaAsked);
  EXPECT_NE(kva->date, stored.date);
  ASSERT_EQ(kva->optionalPositions.size(), 2u);
  EXPECT_EQ(kva->optionalPositions[1].size(), 2u);
  // The choices stored above are gone after the save, while the groups and their options are kept.
  for (const auto& group : kva->optionalPositions)
    for (const auto& option : group) EXPECT_FALSE(option.s) << option.d;
}

TEST_F(KvaDialogs, AnAnsweredEstimateIsReadOnlyButStillPrints) {
  editorOn(kvaAsked);
  const Kva answered =
      storedKva(0, StatusType::kvaAccepted, 50,
                {{kvaTestOption("Schutzglas", 19.9, true)}, {kvaTestOption("Hülle", 9)}});
  KVADialog* d = openKva(answered);
  ASSERT_TRUE(d);
  EXPECT_FALSE(d->editable());
  // Inputs turn read-only, so their text can still be selected and copied, while the buttons, the
  // radio button and the drag handle are disabled.
  EXPECT_TRUE(find<QLineEdit>(d, "kva.price")->isReadOnly());
  EXPECT_TRUE(find<QLineEdit>(d, "kva.groups.group0.option0.price")->isReadOnly());
  EXPECT_FALSE(find<QRadioButton>(d, "kva.net")->isEnabled());
  EXPECT_FALSE(find<QToolButton>(d, "kva.addOption")->isEnabled());
  EXPECT_FALSE(find<QWidget>(d, "kva.groups.group0.handle")->isEnabled());
  EXPECT_EQ(find<QWidget>(d, "kva.groups.group0.option0.chosen")->toolTip(),
            QStringLiteral("Option vom\nKunden ausgewählt"));
  EXPECT_EQ(find<QWidget>(d, "kva.groups.group1.option0.chosen")->toolTip(),
            QStringLiteral("Option vom Kunden\nnicht ausgewählt"));
  // The delete button of an option is not even created here. Plain findChild is used because null
  // is the expected result.
  EXPECT_EQ(d->findChild<QWidget*>("kva.groups.group0.option0.delete"), nullptr);
  // The click must have no effect: no estimate reaches the bloc and the dialog gives no answer.
  click(d, QStringLiteral("kva.save"));
  bloc->waitUntilIdle();
  EXPECT_FALSE(bloc->state().kvaData);
  EXPECT_TRUE(results.empty());

  std::vector<std::string> opened;
  // Takes the place of opening the printed document in a viewer and notes its path instead.
  setOpenFileHandler([&](const std::string& path) { opened.push_back(path); });
  click(d, QStringLiteral("kva.print"));
  EXPECT_TRUE(waitFor([&] { return !opened.empty(); }));
  // The handler refers to the local list opened, so it is removed before the test ends, and ahead
  // of the ASSERT below, which could leave the test early.
  setOpenFileHandler({});
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_NE(opened[0].find("Kostenvoranschlag_"), std::string::npos);
  EXPECT_TRUE(d->isVisible());
}

TEST_F(KvaDialogs, DeleteIsOfferedOnlyWhileAnUnsavedEstimateExists) {
  editorOn(kvaAsked);
  KVADialog* d = openKva();
  ASSERT_TRUE(d);
  // The button exists from the start and is only hidden, which is why it can appear while the
  // dialog stays open.
  EXPECT_TRUE(find<QWidget>(d, "kva.delete")->isHidden());
  EXPECT_EQ(d->findChild<QWidget*>("kva.print"), nullptr);  // nothing to print yet
  Kva unsaved;
  unsaved.kvaPrice = 40;
  // The estimate is put into the bloc behind the open dialog, which has to follow the state and
  // show the button by itself.
  bloc->add(ChangeData{.kvaData = unsaved});
  EXPECT_EVENTUALLY_EQ(find<QWidget>(d, "kva.delete")->isHidden(), false);
  click(d, QStringLiteral("kva.delete"));
  // A deletion closes the dialog with true, just like a save, so the caller cannot tell the two
  // apart by the answer.
  ASSERT_EVENTUALLY_EQ(results, std::vector<bool>{true});
  bloc->waitUntilIdle();
  EXPECT_FALSE(bloc->state().kvaData);
}

TEST_F(KvaDialogs, TheStatusQuestionFollowsASaveWhenTheShopHasAnEstimateStatus) {
  // The job has to start on a status other than the estimate status, or there would be nothing to
  // ask. The first half changes it to kvaAsked, so the second half sets accepted again before it
  // saves.
  editorOn(accepted);
  // "Anpassen": the job form's status becomes the estimate status.
  KVADialog* d = openKva();
  ASSERT_TRUE(d);
  click(d, QStringLiteral("kva.save"));
  auto* question = top();
  ASSERT_TRUE(question);
  EXPECT_EQ(question->objectName(), QStringLiteral("kvaStatus"));
  EXPECT_TRUE(results.empty());  // the estimate dialog waits for the answer
  // The question names the status "Anpassen" sets: the shop's own estimate status.
  const QString said = find<QLabel>(question, "kvaStatus.text")->text();
  EXPECT_TRUE(said.contains(
      QStringLiteral("„%1“ gesetzt werden").arg(QString::fromStdString(kvaAsked.name))))
      << said.toStdString();
  // A fixed status name in the text would be wrong for a shop that calls its estimate status
  // something else.
  EXPECT_FALSE(said.contains(QStringLiteral("Kostenvoranschlag generiert")));
  click(question, QStringLiteral("kvaStatus.apply"));
  ASSERT_EVENTUALLY_EQ(results, std::vector<bool>{true});
  bloc->waitUntilIdle();
  ASSERT_TRUE(bloc->state().kvaData && bloc->state().statusElement);
  EXPECT_EQ(bloc->state().statusElement->id, kvaAsked.id);

  // "Nicht anpassen": the chosen status stays, the estimate is kept all the same.
  bloc->add(ChangeData{.statusElement = accepted});
  // The true of the first save would otherwise satisfy the wait below, or stand in front of the
  // second answer.
  results.clear();
  d = openKva();
  click(d, QStringLiteral("kva.save"));
  question = top();
  ASSERT_TRUE(question && question->objectName() == QStringLiteral("kvaStatus"));
  click(question, QStringLiteral("kvaStatus.skip"));
  ASSERT_EVENTUALLY_EQ(results, std::vector<bool>{true});
  bloc->waitUntilIdle();
  EXPECT_EQ(bloc->state().statusElement->id, accepted.id);
}

// Opened over the estimate dialog, the question shows whole: its frame inside the window,
// every part of it inside its frame (the close cross, both buttons) and its text on the
// lines it takes, at a desktop's size, a smaller window's and a phone's.
TEST_F(KvaDialogs, TheStatusQuestionShowsWholeOverTheEstimateDialog) {
  editorOn(accepted);
  for (const QSize size : {QSize(1600, 1000), QSize(1100, 900), QSize(480, 800)}) {
    SCOPED_TRACE(std::to_string(size.width()));
    window->resize(size);
    KVADialog* d = openKva();
    ASSERT_TRUE(d);
    click(d, QStringLiteral("kva.save"));
    auto* question = top();
    ASSERT_TRUE(question && question->objectName() == QStringLiteral("kvaStatus"));
    // Positions and heights are measured below, so the layout has to be final first.
    settleLayout(question);
    // The helpers describe what does not fit; an empty text means no problem, and a failure prints
    // the description.
    EXPECT_EQ(screens::dialogFitProblems(question, size).toStdString(), "");
    EXPECT_EQ(screens::textFitProblems(question).toStdString(), "");
    const QRect frame = question->rect();
    for (QWidget* w : question->findChildren<QWidget*>()) {
      // Hidden parts need no room, and widgets that belong to another window have no place in this
      // frame.
      if (!w->isVisibleTo(question) || w->window() != question) continue;
      // The widget's own corner, carried over to the question's coordinates, so that parts nested
      // at any depth are compared with the same frame.
      const QRect at(w->mapTo(question, QPoint(0, 0)), w->size());
      EXPECT_TRUE(frame.contains(at)) << w->objectName().toStdString() << " at " << at.x() << ","
                                      << at.y() << " " << at.width() << "x" << at.height()
                                      << " in " << frame.width() << "x" << frame.height();
    }
    // The text on as many lines as its width needs; with a desktop's room, not pressed
    // into a narrow column.
    auto* text = find<QLabel>(question, "kvaStatus.text");
    ASSERT_NE(text, nullptr);
    // heightForWidth gives the height the wrapped text needs at the label's present width; a lower
    // label would cut off lines.
    EXPECT_GE(text->height(), text->heightForWidth(text->width()));
    // With 1100 pixels or more the text may take three lines at most, plus two pixels for
    // rounding. On the phone's width it may wrap further, so no limit is set there.
    if (size.width() >= 1100) {
      EXPECT_LE(text->heightForWidth(text->width()),
                3 * QFontMetrics(text->font()).lineSpacing() + 2)
          << text->width();
    }
    click(question, QStringLiteral("kvaStatus.skip"));
    // Skipping closes the question and then the estimate dialog. The next size starts once both
    // are gone, or top() could return a dialog of this round.
    ASSERT_TRUE(waitFor([&] { return top() == nullptr; }));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// Made right after a new job's first save, an estimate asks as on a reopened job.
TEST_F(KvaDialogs, AnEstimateRightAfterANewJobsSaveAsksForTheStatus) {
  // Goes the way of a new job up to its first save, with the request's signature skipped. Each
  // step waits for its status, as the next event belongs to that state.
  openNewJob();
  bloc->add(form());
  ASSERT_TRUE(waitSeen(AddJobStatus::awaitingSignature));
  padRequest();
  bloc->add(SkipRequestSignature{.store = store, .userName = "Muster"});
  ASSERT_TRUE(waitSeen(AddJobStatus::saved));
  // editorOn is not used here, so the context is filled by hand; the fixture's job stays empty in
  // this test.
  context.bloc = bloc;
  context.store = store;
  KVADialog* d = openKva();
  ASSERT_TRUE(d);
  click(d, QStringLiteral("kva.save"));
  auto* question = top();
  ASSERT_TRUE(question);
  EXPECT_EQ(question->objectName(), QStringLiteral("kvaStatus"));
  click(question, QStringLiteral("kvaStatus.apply"));
  ASSERT_EVENTUALLY_EQ(results, std::vector<bool>{true});
  bloc->waitUntilIdle();
  ASSERT_TRUE(bloc->state().kvaData && bloc->state().statusElement);
  EXPECT_EQ(bloc->state().kvaData->status, kvaAsked.name);
  EXPECT_EQ(bloc->state().statusElement->id, kvaAsked.id);
}

// On a desktop the dialog is as wide as its content: the intro keeps its lines and the
// actions need no sideways scrolling; a phone's window scrolls them instead.
TEST_F(KvaDialogs, TheEstimateDialogTakesTheRoomItsContentNeeds) {
  editorOn(accepted);
  const Kva stored = storedKva(0, StatusType::kvaAsked, 100);
  // A new and a stored estimate are both measured, as the dialog need not show the same actions
  // for them.
  for (const std::optional<Kva>& kva : {std::optional<Kva>(), std::optional(stored)})
  for (const QSize size : {QSize(1600, 1000), QSize(1024, 768), QSize(480, 800)}) {
    SCOPED_TRACE(std::to_string(size.width()) + (kva ? " gespeichert" : " neu"));
    window->resize(size);
    KVADialog* d = openKva(kva);
    ASSERT_TRUE(d);
    settleLayout(d);
    EXPECT_EQ(screens::dialogFitProblems(d, size).toStdString(), "");
    auto* actions = find<QScrollArea>(d, "kva.actionsScroll");
    ASSERT_NE(actions, nullptr);
    if (size.width() >= 1024) {
      // A scroll range of 0 means that all actions fit side by side. On the phone's width a range
      // is allowed, so it is not checked there.
      EXPECT_EQ(actions->horizontalScrollBar()->maximum(), 0) << d->width();
      EXPECT_EQ(screens::textFitProblems(d).toStdString(), "");
      // The intro on the two lines it is written in.
      auto* intro = find<QLabel>(d, "kva.intro");
      ASSERT_NE(intro, nullptr);
      // The limit is two lines and two pixels for rounding; a narrower dialog would wrap the intro
      // into a third line and fail.
      EXPECT_LE(intro->heightForWidth(intro->width()),
                2 * QFontMetrics(intro->font()).lineSpacing() + 2)
          << intro->width();
    }
    d->reject();
    ASSERT_TRUE(waitFor([&] { return top() == nullptr; }));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(KvaDialogs, NoStatusQuestionWithoutAnEstimateStatusInTheShop) {
  // The status goes before the editor opens, so the bloc finds none for estimates; the ASSERT
  // below makes sure of that before the dialog is tried.
  server->deleteDocument(shopDb, ids::statuses, kvaAsked.id);
  editorOn(accepted);
  ASSERT_FALSE(bloc->state().kvaStatus);
  KVADialog* d = openKva();
  ASSERT_TRUE(d);
  click(d, QStringLiteral("kva.save"));
  ASSERT_EVENTUALLY_EQ(results, std::vector<bool>{true});
  EXPECT_EQ(top(), nullptr);
  bloc->waitUntilIdle();
  ASSERT_TRUE(bloc->state().kvaData);
  // With no estimate status in the shop the saved estimate has an empty status name, and the job
  // keeps its own.
  EXPECT_EQ(bloc->state().kvaData->status, "");
  EXPECT_EQ(bloc->state().statusElement->id, accepted.id);
}

// ---- the lists ----

TEST_F(KvaDialogs, EstimateListShowsPricesStatusesAndTheNewButtonRule) {
  editorOn(kvaAsked);
  // Versions 0, 1 and 2 are stored in this order and listed from the newest down, so row 0 is the
  // open one, row 1 the accepted one and row 2 the declined one.
  storedKva(0, StatusType::kvaDeclinedTrash, 70);
  storedKva(1, StatusType::kvaAccepted, 100,
            {{kvaTestOption("Schutzglas", 20, true), kvaTestOption("Panzerglas", 50)}}, true);
  storedKva(2, StatusType::kvaAsked, 100,
            {{kvaTestOption("Schutzglas", 20), kvaTestOption("Panzerglas", 50)}});
  bloc->add(LoadKvaInfos{.showDialog = true});
  // The list is opened once the bloc reports the estimates as loaded, so its rows are there from
  // the start.
  ASSERT_TRUE(waitSeen(AddJobStatus::showKvaDialog));

  std::vector<InvoiceRequest> invoices;
  // Stands in for the way to the invoice page and keeps each request for the checks below.
  context.routeToInvoice = [&](QWidget*, const InvoiceRequest& r, std::function<void()>) {
    invoices.push_back(r);
  };
  showKVASelectionDialog(window.get(), context, record());
  auto* list = top<KVASelectionDialog>();
  ASSERT_TRUE(list);
  ASSERT_EQ(list->rows().size(), 3u);
  EXPECT_EQ(text(list, "kvaSelection.row0.version"), QStringLiteral("Version 3"));
  auto* price = find<PriceBox>(list, "kvaSelection.row0.price");
  auto* topSum = find<PriceBox>(list, "kvaSelection.row0.topSum");
  ASSERT_TRUE(price && topSum);
  EXPECT_EQ(price->price(), 100);
  EXPECT_EQ(price->toolTip(), QStringLiteral("KVA-Preis"));
  // The options of one group exclude each other, so the highest price is 100 + 50 = 150, with the
  // dearer one, and not 170 with both.
  EXPECT_EQ(topSum->price(), 150);
  EXPECT_EQ(topSum->toolTip(), QStringLiteral("Maximaler Preis"));
  EXPECT_EQ(
      find<QWidget>(list, "kvaSelection.row0.status")->property("statusColor").value<QColor>(),
      currentTheme().primary);
  // Answered: the total after the choice, no range.
  EXPECT_EQ(find<PriceBox>(list, "kvaSelection.row1.price")->price(), 120);
  EXPECT_EQ(find<PriceBox>(list, "kvaSelection.row1.price")->toolTip(),
            QStringLiteral("Gesamtpreis"));
  EXPECT_EQ(list->findChild<QWidget*>("kvaSelection.row1.topSum"), nullptr);
  EXPECT_EQ(
      find<QWidget>(list, "kvaSelection.row1.status")->property("statusColor").value<QColor>(),
      kvaStatusColor(StatusType::kvaAccepted));
  EXPECT_EQ(find<QWidget>(list, "kvaSelection.row2.status")->toolTip(),
            QStringLiteral("Kein Grund angegeben"));
  // The newest awaits its answer: no new estimate yet.
  auto* add = find<QToolButton>(list, "kvaSelection.new");
  // The button shows its state through a property and explains it in the tooltip. A click in this
  // state must open nothing, so the list is still on top afterwards.
  EXPECT_FALSE(add->property("active").toBool());
  EXPECT_EQ(add->toolTip(),
            QStringLiteral("Nur verfügbar wenn alle\nbisherigen KVAs beantwortet sind"));
  click(list, QStringLiteral("kvaSelection.new"));
  EXPECT_EQ(top(), list);

  // An invoice of the net estimate: a B2B invoice with the estimate and the chosen option.
  click(list, QStringLiteral("kvaSelection.row1.invoice"));
  ASSERT_EVENTUALLY_EQ(invoices.size(), 1u);
  EXPECT_TRUE(invoices[0].b2b);
  ASSERT_EQ(invoices[0].jobs.size(), 1u);
  EXPECT_EQ(invoices[0].jobs[0].id, job.id);
  EXPECT_EQ(invoices[0].customer.id, customer.id);
  // The estimate itself and the one chosen option; the option the customer left out gets no
  // position.
  ASSERT_EQ(invoices[0].positions.size(), 2u);
  EXPECT_EQ(invoices[0].positions[0].b2b, 100);  // net, as the estimate says
  EXPECT_FALSE(invoices[0].positions[0].b2c);
  EXPECT_EQ(invoices[0].positions[1].name, "Schutzglas");
  EXPECT_NE(top(), list);  // gone before the invoice page opens, which would be beneath it
  ASSERT_EVENTUALLY_EQ(results, std::vector<bool>{false});  // the job is not saved for it
  results.clear();
  // Starting the invoice has closed the list, so it is opened again for the part on unsaved
  // estimates.
  showKVASelectionDialog(window.get(), context, record());
  list = top<KVASelectionDialog>();
  ASSERT_TRUE(list);

  // An unsaved estimate comes first and opens for editing.
  Kva unsaved;
  unsaved.kvaPrice = 60;
  unsaved.version = 3;
  unsaved.statusType = StatusType::kvaAsked;
  bloc->add(ChangeData{.kvaData = unsaved});
  // The estimate is added while the list is open, so the list must take it up from the bloc
  // without being reopened.
  EXPECT_EVENTUALLY_EQ(list->rows().size(), 4u);
  EXPECT_EQ(list->rows()[0], unsaved);
  QTest::mouseClick(find<QWidget>(list, "kvaSelection.row0"), Qt::LeftButton);
  auto* kva = top<KVADialog>();
  ASSERT_TRUE(kva);
  EXPECT_TRUE(kva->editable());
  EXPECT_FALSE(find<QWidget>(kva, "kva.delete")->isHidden());
  EXPECT_EQ(text(kva, "kva.version"), QStringLiteral("Version: 4"));
  // There is no status question here, as the job already has the estimate status.
  click(kva, QStringLiteral("kva.save"));
  ASSERT_EVENTUALLY_EQ(results, std::vector<bool>{true});  // the list closes with the save
}

TEST_F(KvaDialogs, ANewEstimateCountsOnFromTheHighestVersion) {
  editorOn(kvaAsked);
  KVADialog* first = openKva();
  ASSERT_TRUE(first);
  // With no estimate to count from, the first one gets version 0 and is shown as 1.
  EXPECT_EQ(first->version(), 0);
  EXPECT_EQ(text(first, "kva.version"), QStringLiteral("Version: 1"));
  first->reject();
  results.clear();
  // A single estimate with version 2 tells the highest version from the number of estimates: the
  // next must be 3, shown as 4, where counting the estimates would give 1.
  storedKva(2, StatusType::kvaAccepted, 10);
  bloc->add(LoadKvaInfos{.showDialog = true});
  ASSERT_TRUE(waitSeen(AddJobStatus::showKvaDialog));
  showKVASelectionDialog(window.get(), context, record());
  auto* list = top<KVASelectionDialog>();
  ASSERT_TRUE(list);
  auto* add = find<QToolButton>(list, "kvaSelection.new");
  EXPECT_TRUE(add->property("active").toBool());
  EXPECT_EQ(add->toolTip(), QStringLiteral("Neuen Kostenvoranschlag erstellen"));
  click(list, QStringLiteral("kvaSelection.new"));
  auto* d = top<KVADialog>();
  ASSERT_TRUE(d);
  EXPECT_EQ(text(d, "kva.version"), QStringLiteral("Version: 4"));
  click(d, QStringLiteral("kva.save"));
  ASSERT_EVENTUALLY_EQ(results, std::vector<bool>{true});
  bloc->waitUntilIdle();
  EXPECT_EQ(bloc->state().kvaData->version, 3);
  // No id yet: the new estimate is held by the editor and has not been stored by the repository.
  EXPECT_FALSE(bloc->state().kvaData->id);
}

TEST_F(KvaDialogs, OpenAmountOfAnInvoice) {
  // The gross sum is 100 in all cases, so an open amount that follows from the claimed sum can be
  // told from the given open sum.
  auto invoice = [](std::optional<std::string> status, std::optional<std::string> lex,
                    std::optional<double> claimed, std::optional<double> openSum) {
    Invoice i;
    i.sumBrutto = 100;
    i.status = std::move(status);
    i.lexInvoiceId = std::move(lex);
    i.claimed = claimed;
    i.openSum = openSum;
    return i;
  };
  struct Case {
    Invoice invoice;
    double open;
    const char* why;
  };
  // With a service id and a claimed sum, the open amount is the gross sum less the claimed one:
  // 100 - 40 = 60, and the open sum of 25 is ignored. If either is missing, the open sum counts,
  // at least 0. A voided invoice has nothing open, although its sums would leave 90.
  const Case cases[] = {
      {invoice("voided", "L1", 10.0, 90.0), 0, "voided"},
      {invoice(std::nullopt, std::nullopt, std::nullopt, 30.0), 30, "shop only"},
      {invoice(std::nullopt, std::nullopt, std::nullopt, -5.0), 0, "never below 0"},
      {invoice(std::nullopt, std::nullopt, std::nullopt, std::nullopt), 0, "no open sum"},
      {invoice("open", "", 40.0, 25.0), 25, "empty service id"},
      {invoice("open", "L1", std::nullopt, 25.0), 25, "nothing claimed"},
      {invoice("paidoff", "L1", 40.0, 25.0), 60, "claimed at the service"},
  };
  for (const Case& c : cases) EXPECT_EQ(invoiceOpenAmount(c.invoice), c.open) << c.why;
}

TEST_F(KvaDialogs, InvoiceListOpensInvoicesAndStartsNewOnes) {
  editorOn(kvaAsked);
  Invoice stored;
  stored.invoiceNumber = "RE-1001";
  stored.date = DateTime::local(2026, 3, 2, 9);
  stored.customer = customer;
  InvoicePosition named;
  named.name = "Displaytausch";
  // Left without a name on purpose; the list has to show a substitute text for it.
  InvoicePosition anonymous;
  stored.positions = {named, anonymous};
  stored.sumBrutto = 119;
  // Ties the invoice to the open job.
  stored.jobIds = std::vector<std::string>{job.id};
  server->createDocument(shopDb, ids::invoices, "unique()", stored.toEntity().toJson(),
                         std::nullopt);
  bloc->add(LoadInvoices{.showIMEI = true});
  ASSERT_TRUE(waitSeen(AddJobStatus::showInvoiceDialog));
  ASSERT_EQ(bloc->state().invoices->size(), 1u);

  // Each page opens from the editor once the list is gone, never beneath it.
  std::vector<Invoice> opened;
  std::vector<InvoiceRequest> created;
  // The widget each page is asked to open from. At the end both must be the editor's window, as
  // the list is already closed by then and cannot serve as a parent.
  std::vector<QWidget*> from;
  context.openInvoice = [&](QWidget* f, const Invoice& i, std::function<void()>) {
    from.push_back(f);
    // Checked inside the callback, at the very moment the page would open; a check after the click
    // could not show which came first.
    EXPECT_FALSE(top<InvoiceSelectionDialog>());
    opened.push_back(i);
  };
  context.routeToInvoice = [&](QWidget* f, const InvoiceRequest& r, std::function<void()>) {
    from.push_back(f);
    EXPECT_FALSE(top<InvoiceSelectionDialog>());
    created.push_back(r);
  };
  showInvoiceSelectionDialog(window.get(), context, record());
  auto* list = top<InvoiceSelectionDialog>();
  ASSERT_TRUE(list);
  EXPECT_EQ(text(list, "invoiceSelection.row0.number"), QStringLiteral("Rechnung RE-1001"));
  EXPECT_EQ(text(list, "invoiceSelection.row0.positions"),
            QStringLiteral("-  Displaytausch\n-  Anonyme Position"));
  EXPECT_EQ(find<PriceBox>(list, "invoiceSelection.row0.brutto")->price(), 119);
  const Invoice& loaded = bloc->state().invoices->front();
  auto* open = find<PriceBox>(list, "invoiceSelection.row0.open");
  // The expected amount is worked out from the invoice as the bloc loaded it, so the row is
  // checked against the same rule as in the test above. The box is active only while something is
  // open.
  EXPECT_EQ(open->price(), invoiceOpenAmount(loaded));
  EXPECT_EQ(open->active(), invoiceOpenAmount(loaded) != 0);
  // A cancelled invoice shows "Storniert" whatever its open flag says, and a missing flag counts
  // as open.
  EXPECT_EQ(find<QWidget>(list, "invoiceSelection.row0.state")->toolTip(),
            loaded.storno                ? QStringLiteral("Storniert")
            : loaded.open.value_or(true) ? QStringLiteral("Offen")
                                         : QStringLiteral("Bezahlt"));

  QTest::mouseClick(find<QWidget>(list, "invoiceSelection.row0"), Qt::LeftButton);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].invoiceNumber, "RE-1001");
  // Opening an invoice has closed the list, so the button for a new one needs a fresh list.
  showInvoiceSelectionDialog(window.get(), context, record());
  list = top<InvoiceSelectionDialog>();
  ASSERT_TRUE(list);
  click(list, QStringLiteral("invoiceSelection.new"));
  ASSERT_EVENTUALLY_EQ(created.size(), 1u);
  // In contrast to the net estimate above, an invoice started from this list is no B2B invoice
  // here; job and customer come from the editor.
  EXPECT_FALSE(created[0].b2b);
  EXPECT_EQ(created[0].jobs.at(0).id, job.id);
  EXPECT_EQ(created[0].customer.id, customer.id);
  EXPECT_EQ(from, (std::vector<QWidget*>{window.get(), window.get()}));
}

}  // namespace
}  // namespace korvanto::test
