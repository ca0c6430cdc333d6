// The validated text field: checks, input filters, counter, and the suggestion list
// with its keys, answers that arrive late and the commit when the field is left.
#include <gtest/gtest.h>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <condition_variable>
#include <mutex>

#include "components/text_field.h"
#include "ui/ui_fixture.h"

namespace korvanto::test {
namespace {

TEST(TextFieldChecks, EachKeyboardTypeChecksItsText) {
  applyTheme(*qApp, Theme::make(ThemeMode::light));
  struct Case {
    FieldKind kind;
    bool required;
    const char* text;
    const char* error;  // "" when valid
  };
  const Case cases[] = {
      {FieldKind::text, true, "", "Name kann nicht leer sein"},
      {FieldKind::text, true, "   ", "Name kann nicht leer sein"},
      {FieldKind::text, false, "", ""},
      {FieldKind::email, false, "", ""},
      {FieldKind::email, true, "", "Name kann nicht leer sein"},
      {FieldKind::email, false, "kunde@b", "Bitte gültige E-Mail-Adresse eingeben"},
      {FieldKind::email, false, "kunde@bxc", ""},
      {FieldKind::email, false, "kunde@b.de", ""},
      {FieldKind::email, false, "kunde@b.DE", "Bitte gültige E-Mail-Adresse eingeben"},
      {FieldKind::email, false, "kunde.example.de", "Bitte gültige E-Mail-Adresse eingeben"},
      {FieldKind::phone, false, "+49 171-123 45#6", ""},
      {FieldKind::phone, false, "0171/12345", "Bitte eine gültige Telefonnummer eingeben"},
      {FieldKind::password, false, "1234567",
       "Bitte ein gültiges Passwort mit mind. 8 Zeichen eingeben"},
      {FieldKind::password, false, "12345678", ""},
      {FieldKind::decimal, false, "12,5", ""},
      {FieldKind::decimal, false, "12.5", ""},
      {FieldKind::decimal, false, "1,2.5", "Bitte eine gültige Dezimalzahl eingeben"},
      {FieldKind::decimal, false, ",", "Bitte eine gültige Dezimalzahl eingeben"},
      {FieldKind::integer, false, "9223372036854775808", "Name ist zu groß"},
      {FieldKind::multiline, true, "", "Name kann nicht leer sein"},
      {FieldKind::multiline, false, "zwei\nZeilen", ""},
  };
  for (const Case& c : cases) {
    CustomTextField field("f.name", {.label = "Name", .kind = c.kind, .required = c.required});
    field.setText(c.text);
    EXPECT_EQ(field.check().value_or(QString()).toStdString(), c.error)
        << int(c.kind) << " '" << c.text << "'";
  }
}

TEST(TextFieldChecks, RecordChoicesAndExtraChecks) {
  const auto provider = [](const QString&) { return SuggestionResult{}; };
  // A required choice field asks for a chosen record, whatever is typed.
  CustomTextField customer("f.customer",
                           {.label = "Kunde", .required = true, .suggestions = provider});
  customer.setText("Müller");
  EXPECT_EQ(customer.check(), QString("Es muss ein Kunde ausgewählt werden"));
  customer.setSelected(SuggestionEntry{"Müller, Anna"});
  EXPECT_EQ(customer.check(), std::nullopt);
  // The article follows the label's gender.
  const std::pair<const char*, const char*> articles[] = {
      {"Gerät", "Es muss ein Gerät ausgewählt werden"},
      {"Status", "Es muss ein Status ausgewählt werden"},
      {"Auftragsabwicklung", "Es muss eine Auftragsabwicklung ausgewählt werden"},
      {"Filiale", "Es muss eine Filiale ausgewählt werden"},
      {"Aufgabe", "Es muss eine Aufgabe ausgewählt werden"},
  };
  for (const auto& [label, message] : articles) {
    CustomTextField pick("f.pick", {.label = label, .required = true, .suggestions = provider});
    EXPECT_EQ(pick.check(), QString(message)) << label;
  }

  CustomTextField faults("f.faults", {.label = "Fehler", .required = true, .requireChip = true});
  EXPECT_EQ(faults.check(), QString("Es muss mindestens ein Fehler ausgewählt werden"));
  faults.setChips({{"Display"}});
  EXPECT_EQ(faults.check(), std::nullopt);

  // The extra check runs only after the built-in ones passed.
  int asked = 0;
  CustomTextField mail("f.mail", {.label = "Email",
                                  .kind = FieldKind::email,
                                  .extraValidator = [&]() -> std::optional<QString> {
                                    ++asked;
                                    return QString("schon vergeben");
                                  }});
  mail.setText("kaputt");
  EXPECT_EQ(mail.check(), QString("Bitte gültige E-Mail-Adresse eingeben"));
  EXPECT_EQ(asked, 0);
  mail.setText("a@b.de");
  EXPECT_EQ(mail.check(), QString("schon vergeben"));
  EXPECT_EQ(asked, 1);
}

TEST(TextFieldInput, FiltersDropCharactersAndNothingIsCapitalised) {
  struct Case {
    FieldKind kind;
    bool allowNegative;
    const char* typed;
    const char* kept;
  };
  const Case cases[] = {
      {FieldKind::integer, false, "1a2-3", "123"},
      {FieldKind::decimal, false, "1x,5-", "1,5"},
      {FieldKind::decimal, true, "-5.25 EUR", "-5.25"},
      {FieldKind::email, false, "Anna@Example.de", "Anna@Example.de"},
  };
  for (const Case& c : cases) {
    CustomTextField field("f.value",
                          {.label = "Wert", .kind = c.kind, .allowNegative = c.allowNegative});
    QTest::keyClicks(field.input(), c.typed);
    EXPECT_EQ(field.text().toStdString(), c.kept) << c.typed;
    // Pasted text is filtered the same way instead of refused whole.
    field.input()->clear();
    field.input()->insert(QString::fromUtf8(c.typed));
    EXPECT_EQ(field.text().toStdString(), c.kept) << "pasted " << c.typed;
    EXPECT_TRUE(field.input()->inputMethodHints() & Qt::ImhNoAutoUppercase);
  }
}

// The note on characters left out goes with the next edit that leaves none out, and a
// check's message with the next edit.
TEST(TextFieldInput, AMessageLeavesWithItsCause) {
  struct Case {
    FieldKind kind;
    const char* bad;
    bool checked;  // the form checked the bad text
    const char* message;
    const char* good;
  };
  const Case cases[] = {
      {FieldKind::integer, "A", false, "Nur Ziffern möglich", "1"},
      {FieldKind::integer, "1A", false, "Nur Ziffern möglich", "2"},
      {FieldKind::decimal, "x", false, "Nur Zahlen möglich", "1,5"},
      {FieldKind::decimal, "1,2,3", true, "Bitte eine gültige Dezimalzahl eingeben", "4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bad);
    CustomTextField field("f.count", {.label = "Anzahl", .kind = c.kind});
    QTest::keyClicks(field.input(), QString::fromUtf8(c.bad));
    if (c.checked) field.validate();
    EXPECT_EVENTUALLY_EQ(field.error(), QString::fromUtf8(c.message));
    field.input()->selectAll();
    QTest::keyClicks(field.input(), c.good);
    QCoreApplication::processEvents();
    EXPECT_EQ(field.error(), "");
    // A check of a text that is now valid finds nothing either.
    EXPECT_TRUE(field.validate());
  }
}

TEST(TextFieldInput, CounterTurnsRedOnlyBeyondTheLimit) {
  applyTheme(*qApp, Theme::make(ThemeMode::light));
  CustomTextField field("f.notes",
                        {.label = "Notiz", .kind = FieldKind::multiline, .maxLength = 1000});
  auto* counter = field.findChild<QLabel*>("f.notesCounter");
  ASSERT_NE(counter, nullptr);
  field.setText(QString(1000, 'x'));
  EXPECT_EQ(counter->text(), " (1000 / 1000)");
  EXPECT_FALSE(counter->property("over").toBool());
  field.setText(QString(1001, 'x'));
  EXPECT_EQ(counter->text(), " (1001 / 1000)");
  EXPECT_TRUE(counter->property("over").toBool());
  EXPECT_EQ(field.text().size(), 1001);  // nothing is cut
  // User-perceived characters: a flag of two code points counts once.
  field.setText(QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"));
  EXPECT_EQ(counter->text(), " (1 / 1000)");
}

TEST(TextFieldInput, AnEmptyMultilineFieldShowsItsWholeHintWhenNarrow) {
  applyTheme(*qApp, Theme::make(ThemeMode::light));
  CustomTextField field(
      "f.free", {.label = "Freitext",
                 .kind = FieldKind::multiline,
                 .hint = "bei einem leeren Feld wird die Einstellung aus dem Buchhaltungsdienst "
                         "übernommen"});
  QTextEdit* edit = field.multilineInput();
  field.resize(900, 200);
  field.show();
  const int wide = settled([&] { return edit->height(); });
  field.resize(260, 200);
  EXPECT_TRUE(waitFor([&] { return edit->height() > wide; }));  // the hint wraps, not cut
  field.setText("kurz");
  EXPECT_EVENTUALLY_EQ(edit->height(), wide);  // typed text decides again
}

TEST(TextFieldInput, TheLastFailingFieldEndsUpFocused) {
  QWidget window;
  auto* column = new QVBoxLayout(&window);
  auto* name = new CustomTextField("f.name", {.label = "Name", .required = true}, &window);
  auto* ok = new CustomTextField("f.city", {.label = "Ort"}, &window);
  auto* mail = new CustomTextField("f.mail", {.label = "Email", .kind = FieldKind::email}, &window);
  column->addWidget(name);
  column->addWidget(ok);
  column->addWidget(mail);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  mail->setText("nope");
  ok->input()->setFocus();
  EXPECT_FALSE(validateFields({name, ok, mail}));
  EXPECT_EQ(name->error(), "Name kann nicht leer sein");
  EXPECT_EQ(mail->error(), "Bitte gültige E-Mail-Adresse eingeben");
  EXPECT_TRUE(mail->input()->hasFocus());
  // Typing starts over: the failure goes.
  QTest::keyClicks(mail->input(), "x");
  EXPECT_EQ(mail->error(), "");
}

// A suggestion field in a shown, active window, with a provider that answers from a list
// and can be held back for one text.
class SuggestionField : public ::testing::Test {
 protected:
  QWidget window;
  CustomTextField* field = nullptr;
  std::vector<QString> names{"Anna Berg", "Bernd Ast", "Carla Berg"};
  std::mutex mutex;
  std::condition_variable released;
  QString holdText;  // the provider waits for this text until release()
  bool held = false;
  std::vector<QString> asked;
  std::vector<std::optional<SuggestionEntry>> selected;
  std::vector<std::pair<std::optional<SuggestionResult>, int>> focusLost;
  int created = 0;

  void TearDown() override {
    release();
    CustomTextField::waitForSuggestions();
  }

  void release() {
    std::lock_guard lock(mutex);
    holdText.clear();
    released.notify_all();
  }

  SuggestionProvider provider() {
    return [this](const QString& text) {
      std::unique_lock lock(mutex);
      asked.push_back(text);
      if (!holdText.isEmpty() && text == holdText) {
        held = true;
        released.wait(lock, [&] { return holdText != text; });
      }
      SuggestionResult r;
      for (const QString& n : names)
        if (n.contains(text, Qt::CaseInsensitive)) r.entries.push_back({n, n});
      r.total = static_cast<long long>(r.entries.size());
      return r;
    };
  }

  void make(TextFieldOptions options) {
    options.label = "Kunde";
    options.suggestions = provider();
    if (!options.onSelect)
      options.onSelect = [this](const std::optional<SuggestionEntry>& e) { selected.push_back(e); };
    options.onFocusLost = [this](const std::optional<SuggestionResult>& r, int row) {
      focusLost.emplace_back(r, row);
    };
    auto* column = new QVBoxLayout(&window);
    field = new CustomTextField("f.customer", std::move(options), &window);
    column->addWidget(field);
    auto* other = new QLineEdit(&window);
    other->setObjectName("other");
    column->addWidget(other);
    column->addStretch(1);
    window.resize(500, 400);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  }

  void focus() {
    field->input()->setFocus(Qt::MouseFocusReason);
    settle();
  }
  // The lookup answered and its list drawn.
  void settle() {
    ASSERT_TRUE(waitFor([&] { return !field->suggestionsPending(); }));
    settled([&] { return std::pair(field->suggestionsShown(), rowTexts()); });
  }
  QStringList rowTexts() {
    QStringList out;
    for (int i = 0; i < field->rowCount(); ++i)
      if (auto* row = window.findChild<QWidget*>("f.customer.suggestion" + QString::number(i)))
        if (auto* label = row->findChild<QLabel*>()) out << label->property("fullText").toString();
    return out;
  }
  void key(Qt::Key k) { QTest::keyClick(field->input(), k); }
};

TEST_F(SuggestionField, RowsKeysAndEnter) {
  make({.allowNone = true, .onCreate = [this] { ++created; }});
  focus();
  ASSERT_TRUE(field->suggestionsShown());
  EXPECT_EQ(asked, std::vector<QString>{""});  // unfiltered on focus
  // Three entries, the create row and the none row.
  EXPECT_EQ(rowTexts(),
            QStringList({"Anna Berg", "Bernd Ast", "Carla Berg", "Kunde erstellen", "Kein Kunde"}));
  for (int i = 0; i < 7; ++i) key(Qt::Key_Down);
  EXPECT_EQ(field->highlightedRow(), 4);  // stays on the last row
  key(Qt::Key_Up);
  EXPECT_EQ(field->highlightedRow(), 3);
  key(Qt::Key_Up);
  key(Qt::Key_Up);
  key(Qt::Key_Return);
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_EQ(selected[0]->text, "Bernd Ast");
  EXPECT_EQ(field->text(), "");  // with onSelect the caller sets the text
  // The pick closed the list and went on to the next input.
  EXPECT_FALSE(field->suggestionsShown());
  EXPECT_TRUE(window.findChild<QLineEdit*>("other")->hasFocus());

  // Back in the field the list stays closed, and keys choose nothing, until typing.
  focus();
  EXPECT_FALSE(field->suggestionsShown());
  key(Qt::Key_Down);
  key(Qt::Key_Return);
  EXPECT_EQ(selected.size(), 1u);
  QTest::keyClicks(field->input(), "zz");
  settle();
  ASSERT_TRUE(field->suggestionsShown());
  EXPECT_EQ(rowTexts(), QStringList({"Kunde erstellen", "Kein Kunde"}));
  key(Qt::Key_Return);  // no match: no row is highlighted, Enter takes none
  EXPECT_EQ(created, 0);
  key(Qt::Key_Down);
  key(Qt::Key_Return);  // the create row only creates, and closes the list
  EXPECT_EQ(created, 1);
  EXPECT_EQ(selected.size(), 1u);
  EXPECT_FALSE(field->suggestionsShown());
  QTest::keyClicks(field->input(), "z");
  settle();
  ASSERT_TRUE(field->suggestionsShown());
  key(Qt::Key_Down);
  key(Qt::Key_Down);
  key(Qt::Key_Return);  // the none row chooses nothing
  ASSERT_EQ(selected.size(), 2u);
  EXPECT_FALSE(selected[1].has_value());
}

TEST_F(SuggestionField, TypingFiltersAndTheChosenRecordComesFirstOnlyUnfiltered) {
  make({.onSelect = [](const std::optional<SuggestionEntry>&) {}});
  field->setSelected(SuggestionEntry{"Carla Berg"});
  focus();
  // The chosen record leads the list, once.
  EXPECT_EQ(rowTexts(), QStringList({"Carla Berg", "Anna Berg", "Bernd Ast"}));
  QTest::keyClicks(field->input(), "berg");
  settle();
  EXPECT_NE(std::find(asked.begin(), asked.end(), QString("berg")), asked.end());
  EXPECT_EQ(rowTexts(), QStringList({"Anna Berg", "Carla Berg"}));
  // Already first: not put in twice.
  field->input()->clearFocus();
  field->setSelected(SuggestionEntry{"Anna Berg"});
  field->setText("");
  focus();
  EXPECT_EQ(rowTexts(), QStringList({"Anna Berg", "Bernd Ast", "Carla Berg"}));
}

TEST_F(SuggestionField, QuickTypingSearchesOnlyTheNewestTextAndShowsOnlyItsAnswer) {
  make({});
  focus();
  ASSERT_EQ(rowTexts().size(), 3);
  const auto heldAt = [&](const QString& text) {
    return waitFor([&] {
      std::lock_guard lock(mutex);
      return held && asked.back() == text;
    });
  };
  {
    std::lock_guard lock(mutex);
    holdText = "n";
  }
  QTest::keyClicks(field->input(), "n");
  ASSERT_TRUE(heldAt("n"));
  // Typed while "n" is searched: "nd", "nd " and "nd a" wait, only the newest is run.
  QTest::keyClicks(field->input(), "d a");
  EXPECT_TRUE(field->suggestionsPending());
  {
    std::lock_guard lock(mutex);
    held = false;
    holdText = "nd a";  // lets "n" answer and holds the next search
    released.notify_all();
  }
  ASSERT_TRUE(heldAt("nd a"));
  // The answer for "n" was sent before the next search began: it is dropped.
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(rowTexts().size(), 3);  // still the list from focusing
  EXPECT_TRUE(field->suggestionsPending());
  release();
  ASSERT_TRUE(waitFor([&] { return rowTexts() == QStringList({"Bernd Ast"}); }));
  CustomTextField::waitForSuggestions();
  EXPECT_EQ(asked, (std::vector<QString>{"", "n", "nd a"}));
  ASSERT_TRUE(field->shownResult().has_value());
  EXPECT_EQ(field->shownResult()->entries.size(), 1u);
}

TEST_F(SuggestionField, LeavingCommitsTheHighlightedRowOfTheAnswerForTheText) {
  make({});
  focus();
  QTest::keyClicks(field->input(), "berg");
  settle();
  key(Qt::Key_Down);
  key(Qt::Key_Tab);
  ASSERT_EQ(focusLost.size(), 1u);
  ASSERT_TRUE(focusLost[0].first.has_value());
  EXPECT_EQ(focusLost[0].first->entries.size(), 2u);
  EXPECT_EQ(focusLost[0].second, 1);
  EXPECT_FALSE(field->suggestionsShown());

  // Left before the answer is in: committed once it arrives, for that text.
  focus();
  {
    std::lock_guard lock(mutex);
    holdText = "bernd";
    held = false;
  }
  field->input()->selectAll();
  QTest::keyClicks(field->input(), "bernd");
  ASSERT_TRUE(waitFor([&] {
    std::lock_guard lock(mutex);
    return held;
  }));
  key(Qt::Key_Tab);
  EXPECT_EQ(focusLost.size(), 1u);
  release();
  ASSERT_TRUE(waitFor([&] { return focusLost.size() == 2u; }));
  ASSERT_TRUE(focusLost[1].first.has_value());
  ASSERT_EQ(focusLost[1].first->entries.size(), 1u);
  EXPECT_EQ(focusLost[1].first->entries[0].text, "Bernd Ast");
  EXPECT_EQ(focusLost[1].second, 0);
}

TEST_F(SuggestionField, EnterBeforeTheAnswerChoosesFromIt) {
  make({});
  focus();
  {
    std::lock_guard lock(mutex);
    holdText = "carla";
  }
  QTest::keyClicks(field->input(), "carla");
  ASSERT_TRUE(waitFor([&] {
    std::lock_guard lock(mutex);
    return held;
  }));
  key(Qt::Key_Return);
  EXPECT_TRUE(selected.empty());  // nothing from the older list
  release();
  ASSERT_TRUE(waitFor([&] { return selected.size() == 1u; }));
  EXPECT_EQ(selected[0]->text, "Carla Berg");
}

TEST_F(SuggestionField, ARowClickFillsTheTextAndChips) {
  make({.onSelect = [this](const std::optional<SuggestionEntry>& e) { selected.push_back(e); }});
  focus();
  auto* row = window.findChild<QWidget*>("f.customer.suggestion2");
  ASSERT_NE(row, nullptr);
  QTest::mouseClick(row, Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return selected.size() == 1u; }));
  EXPECT_EQ(selected[0]->text, "Carla Berg");
  EXPECT_EQ(field->text(), "Carla Berg");
  EXPECT_FALSE(field->suggestionsShown());
  EXPECT_TRUE(window.findChild<QLineEdit*>("other")->hasFocus());

  // A chip hands its entry to the caller, who removes it.
  field->setChips({{"Display"}, {"Akku"}});
  auto* chip = field->findChild<QWidget*>("f.customer.chip1");
  ASSERT_NE(chip, nullptr);
  QTest::mouseClick(chip, Qt::LeftButton);
  ASSERT_EQ(selected.size(), 2u);
  EXPECT_EQ(selected[1]->text, "Akku");
}

// The list lies over the input under the field. A pick closes it for good, also when
// the answer for the text typed last comes after the pick: the next click is the input's.
TEST_F(SuggestionField, APickLeavesTheNextClickToTheInputUnderTheList) {
  make({.onSelect = [this](const std::optional<SuggestionEntry>& e) {
    selected.push_back(e);
    field->setText(e ? e->text : QString());
  }});
  auto* other = window.findChild<QLineEdit*>("other");
  userClick(field->input());
  QTest::keyClicks(field->input(), "b");
  settle();
  ASSERT_EQ(rowTexts(), QStringList({"Anna Berg", "Bernd Ast", "Carla Berg"}));
  ASSERT_NE(onTop(other), other);  // the open list covers it
  ASSERT_TRUE(field->suggestionsShown());
  {
    std::lock_guard lock(mutex);
    holdText = "be";
  }
  QTest::keyClicks(field->input(), "e");
  ASSERT_TRUE(waitFor([&] {
    std::lock_guard lock(mutex);
    return held;
  }));
  userClick(window.findChild<QWidget*>("f.customer.suggestion1"));
  ASSERT_TRUE(waitFor([&] { return selected.size() == 1u; }));
  EXPECT_EQ(selected[0]->text, "Bernd Ast");
  EXPECT_TRUE(other->hasFocus());
  release();
  CustomTextField::waitForSuggestions();
  settle();
  EXPECT_FALSE(field->suggestionsShown());
  EXPECT_EQ(userClick(other), other);
  QTest::keyClicks(other, "12");
  EXPECT_EQ(other->text(), "12");
  EXPECT_EQ(field->text(), "Bernd Ast");
  EXPECT_EQ(selected.size(), 1u);
}

// Leaving takes the highlighted row only after letters were typed; a field emptied, or
// whose list Escape dismissed, hands over row -1 (nothing chosen), and Enter then picks
// nothing either.
TEST_F(SuggestionField, EmptiedOrEscapedChoosesNothingTypedTakesTheFirstMatch) {
  struct Case {
    const char* way;
    int row;  // handed to onFocusLost on leaving
  };
  const Case cases[] = {{"emptied", -1}, {"escaped", -1}, {"typed", 0}};
  make({});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way);
    focusLost.clear();
    field->setText("Carla Berg");
    focus();
    field->input()->selectAll();
    QTest::keyClicks(field->input(), "berg");
    settle();
    ASSERT_TRUE(field->suggestionsShown());
    const std::string way = c.way;
    if (way == "emptied") {
      field->input()->selectAll();
      key(Qt::Key_Backspace);
      settle();
      EXPECT_EQ(rowTexts().size(), 3);  // all are offered, none highlighted
    } else if (way == "escaped") {
      key(Qt::Key_Escape);
      EXPECT_FALSE(field->suggestionsShown());
      key(Qt::Key_Down);  // nothing shown to move in
    }
    if (way != "typed") {
      EXPECT_EQ(field->highlightedRow(), -1);
      key(Qt::Key_Return);
      EXPECT_TRUE(selected.empty());
    }
    key(Qt::Key_Tab);
    ASSERT_EQ(focusLost.size(), 1u);
    EXPECT_EQ(focusLost[0].second, c.row);
    ASSERT_TRUE(focusLost[0].first.has_value());
    if (c.row >= 0) {
      EXPECT_EQ(focusLost[0].first->entries[c.row].text, "Anna Berg");
    }
  }
  // Typing again after Escape brings the list and its first row back.
  focus();
  field->input()->selectAll();
  QTest::keyClicks(field->input(), "b");
  settle();
  key(Qt::Key_Escape);
  QTest::keyClicks(field->input(), "e");
  settle();
  EXPECT_TRUE(field->suggestionsShown());
  EXPECT_EQ(field->highlightedRow(), 0);
}

// A long value is read from its start (a customer's number and name) once the user is
// not typing in the field: after a pick by click or Enter, and when the program sets it.
TEST_F(SuggestionField, ALongChosenValueShowsItsStart) {
  const QString anna = "10023 Anna Berg anna.berg@example.test Lindenweg 3 10245 Berlin";
  names = {anna, "10024 Bernd Ast Potsdam"};
  make({.onSelect = [this](const std::optional<SuggestionEntry>& e) {
    selected.push_back(e);
    field->setText(e ? e->text : QString());
  }});
  window.resize(260, 400);
  auto* other = window.findChild<QLineEdit*>("other");
  for (const bool byClick : {true, false}) {
    SCOPED_TRACE(byClick);
    focus();
    field->input()->selectAll();
    QTest::keyClicks(field->input(), "linden");
    settle();
    EXPECT_EQ(field->input()->cursorPosition(), 6);  // typing: the caret where it types
    if (byClick)
      QTest::mouseClick(window.findChild<QWidget*>("f.customer.suggestion0"), Qt::LeftButton);
    else
      key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return other->hasFocus(); }));
    EXPECT_EQ(field->text(), anna);
    EXPECT_EQ(field->input()->cursorPosition(), 0);
    EXPECT_FALSE(field->input()->hasSelectedText());
  }
  // A fill from the program, also into the field the user is in but not typing in.
  focus();
  field->setText("10024 Bernd Ast Potsdam");
  EXPECT_EQ(field->input()->cursorPosition(), 0);
  // Leaving a field in which the caret stood at the end.
  field->input()->end(false);
  other->setFocus();
  EXPECT_EQ(field->input()->cursorPosition(), 0);
  field->setText(anna);
  EXPECT_EQ(field->input()->cursorPosition(), 0);

  // Left and too long, the value ends in "…" and its tooltip holds all of it; with room, it
  // has none.
  auto tip = [&] {
    QToolTip::hideText();
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), field->input()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(field->input(), &help);
    return help.isAccepted() && QToolTip::isVisible() ? QToolTip::text() : QString();
  };
  EXPECT_EQ(tip(), anna);
  window.resize(1000, 400);
  ASSERT_TRUE(waitFor([&] { return field->input()->width() > 700; }));
  EXPECT_EQ(tip(), QString());
  QToolTip::hideText();
}

// Too long for its box: read from its start with "…" at the end while the user is
// elsewhere, whole while typing; a suggestion row cut the same way has its text in its
// tooltip.
TEST_F(SuggestionField, ALongValueEndsInAnEllipsisAndACutRowShowsItWhole) {
  const QString anna = "10023 Anna Berg anna.berg@example.test Lindenweg 3 10245 Berlin";
  names = {anna, "Bernd Ast"};
  make({});
  window.resize(260, 400);
  auto* other = window.findChild<QLineEdit*>("other");
  other->setFocus();
  field->setText(anna);
  ASSERT_TRUE(waitFor([&] { return field->input()->width() < 240 && other->hasFocus(); }));
  EXPECT_EQ(field->text(), anna);
  EXPECT_TRUE(field->shownText().endsWith(QStringLiteral("…"))) << field->shownText().toStdString();
  EXPECT_TRUE(field->shownText().startsWith(QStringLiteral("10023 Anna"))) << field->shownText().toStdString();
  EXPECT_LE(field->input()->fontMetrics().horizontalAdvance(field->shownText()),
            field->input()->width());
  EXPECT_FALSE(field->grab().isNull());  // painted the short way

  focus();
  EXPECT_EQ(field->shownText(), anna);
  field->input()->selectAll();
  QTest::keyClicks(field->input(), "a");
  settle();
  ASSERT_TRUE(field->suggestionsShown());
  QStringList tips;
  for (int i = 0; i < field->rowCount(); ++i)
    if (auto* row = window.findChild<QWidget*>("f.customer.suggestion" + QString::number(i)))
      tips << row->toolTip();
  EXPECT_EQ(tips, (QStringList{anna, QString()}));

  other->setFocus();
  field->setText("Bernd Ast");
  EXPECT_EQ(field->shownText(), QStringLiteral("Bernd Ast"));
}

TEST(TextFieldChips, WrapInANarrowFieldInsteadOfWideningIt) {
  QWidget window;
  auto* column = new QVBoxLayout(&window);
  auto* field = new CustomTextField("f.faults", {.label = "Fehler"}, &window);
  column->addWidget(field);
  field->setChips({{"Display gebrochen"}, {"Ladebuchse defekt"}, {"Akku schwach"}});
  window.resize(300, 400);
  window.show();
  auto* first = field->findChild<QWidget*>("f.faults.chip0");
  auto* last = field->findChild<QWidget*>("f.faults.chip2");
  ASSERT_TRUE(first && last);
  settled([&] { return std::pair(last->geometry(), window.minimumSizeHint()); });
  EXPECT_LE(window.minimumSizeHint().width(), 300);
  EXPECT_GT(last->y(), first->y());
  EXPECT_LE(last->geometry().right(), field->width());
  // Whole, not cut at the box's bottom.
  const auto whole = [&] {
    for (int i = 0; i < 3; ++i) {
      auto* chip = field->findChild<QWidget*>("f.faults.chip" + QString::number(i));
      if (chip->visibleRegion().boundingRect() != chip->rect()) return false;
    }
    return true;
  };
  EXPECT_TRUE(waitFor(whole));

  // Wide enough, they stand on one line.
  window.resize(1200, 400);
  EXPECT_EVENTUALLY_EQ(last->y(), first->y());
  EXPECT_TRUE(waitFor(whole));
  // And narrow again, as a user drags the window.
  window.resize(420, 400);
  EXPECT_TRUE(waitFor(whole));
}

TEST(SuggestionLists, FloatOverScrollAreasFollowTheFieldAndTakeTheWheel) {
  QWidget window;
  auto* outer = new QVBoxLayout(&window);
  auto* area = new QScrollArea(&window);
  area->setWidgetResizable(true);
  area->setFixedHeight(150);
  auto* form = new QWidget;
  auto* column = new QVBoxLayout(form);
  column->addSpacing(60);
  bool hovering = false;
  auto* field = new CustomTextField("f.device",
                                    {.label = "Gerät",
                                     .suggestions =
                                         [](const QString&) {
                                           SuggestionResult r;
                                           for (int i = 0; i < 12; ++i)
                                             r.entries.push_back({QString("Gerät %1").arg(i)});
                                           return r;
                                         },
                                     .onListHover = [&](bool over) { hovering = over; }},
                                    form);
  column->addWidget(field);
  column->addSpacing(400);
  area->setWidget(form);
  outer->addWidget(area);
  outer->addStretch(1);
  window.resize(500, 500);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  area->verticalScrollBar()->setValue(20);
  field->input()->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(waitFor([&] { return field->suggestionsShown(); }));
  auto* list = window.findChild<QWidget*>("f.device.suggestions");
  ASSERT_NE(list, nullptr);
  // A layer of the window, reaching beyond the scroll area's bottom edge.
  EXPECT_EQ(list->parentWidget(), &window);
  auto* box = field->findChild<QWidget*>("f.deviceBox");
  const auto underBox = [&] { return box->mapTo(&window, QPoint(0, box->height() + 2)).y(); };
  EXPECT_EQ(list->y(), underBox());
  EXPECT_GT(list->geometry().bottom(), area->geometry().bottom());
  // Scrolled up out of the area, the list slides under the area's top edge with its
  // field instead of covering what stands above the area.
  const int areaTop = area->viewport()->mapTo(&window, QPoint(0, 0)).y();
  area->verticalScrollBar()->setValue(200);
  EXPECT_EVENTUALLY_EQ(list->y(), underBox());
  ASSERT_LT(list->y(), areaTop);
  ASSERT_GT(list->geometry().bottom(), areaTop);
  EXPECT_EQ(list->mask().boundingRect().top() + list->y(), areaTop);
  EXPECT_EQ(list->mask().boundingRect().bottom() + list->y(), list->geometry().bottom());
  area->verticalScrollBar()->setValue(0);
  EXPECT_EVENTUALLY_EQ(list->y(), underBox());
  EXPECT_TRUE(list->mask().isEmpty());
  // The wheel over the list never scrolls the form under it.
  const int before = area->verticalScrollBar()->value();
  QWheelEvent wheel(QPointF(20, 20), list->mapToGlobal(QPointF(20, 20)), {}, QPoint(0, -120),
                    Qt::NoButton, {}, Qt::NoScrollPhase, false);
  QApplication::sendEvent(list, &wheel);
  EXPECT_EQ(area->verticalScrollBar()->value(), before);
  QTest::keyClick(field->input(), Qt::Key_Tab);
  EXPECT_FALSE(field->suggestionsShown());
  EXPECT_FALSE(hovering);
  CustomTextField::waitForSuggestions();
}

TEST(TextFieldEditing, ClickOutsideAndTabFinishOnceAndTypingSurvivesRedraws) {
  QWidget window;
  auto* column = new QVBoxLayout(&window);
  int finished = 0, changed = 0;
  auto* field = new CustomTextField("f.msg",
                                    {.label = "Nachricht",
                                     .kind = FieldKind::multiline,
                                     .onChanged = [&] { ++changed; },
                                     .onFinished = [&] { ++finished; }},
                                    &window);
  auto* other = new QLineEdit(&window);
  column->addWidget(field);
  column->addWidget(other);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  field->multilineInput()->setFocus();
  QTest::keyClicks(field->multilineInput(), "Display");
  QTest::keyClick(field->multilineInput(), Qt::Key_Return);  // a line break, not the end
  QTest::keyClicks(field->multilineInput(), "getauscht");
  EXPECT_EQ(field->text(), "Display\ngetauscht");
  EXPECT_EQ(finished, 0);
  EXPECT_EQ(changed, 17);
  field->setTextUnlessEditing("vom Server");
  EXPECT_EQ(field->text(), "Display\ngetauscht");
  QTest::mouseClick(other, Qt::LeftButton);  // a click elsewhere, then the focus goes
  EXPECT_EQ(finished, 1);
  field->multilineInput()->setFocus();
  QTest::keyClick(field->multilineInput(), Qt::Key_Tab);
  EXPECT_EQ(finished, 2);
  EXPECT_TRUE(other->hasFocus());
}

TEST(TextFieldLooks, AMessageComingOrGoingMovesNothingUnderTheMouse) {
  applyTheme(*qApp, Theme::make(ThemeMode::light));
  // A field of each kind that can fail, then the field and button under it.
  struct Case {
    const char* name;
    TextFieldOptions options;
    const char* text;
  };
  const Case cases[] = {
      {"required", {.label = "Name", .required = true}, ""},
      {"email", {.label = "Email", .kind = FieldKind::email}, "kunde@b"},
      {"integer", {.label = "Index", .kind = FieldKind::integer}, "99999999999999999999"},
      {"too long", {.label = "Notiz", .maxLength = 3}, "abcdef"},
      {"extra check",
       {.label = "Code", .extraValidator = [] { return std::optional(QStringLiteral("Falsch")); }},
       "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget form;
    auto* column = new QVBoxLayout(&form);
    column->setSpacing(16);
    auto* checked = new CustomTextField("form.checked", c.options, &form);
    auto* below = new CustomTextField("form.below", {.label = "Stadt"}, &form);
    auto* button = new QPushButton("Speichern", &form);
    column->addWidget(checked);
    column->addWidget(below);
    column->addWidget(button);
    column->addStretch(1);
    form.resize(420, 500);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QApplication::processEvents();
    const QRect belowAt = below->geometry(), buttonAt = button->geometry();

    checked->setText(QString::fromUtf8(c.text));
    EXPECT_FALSE(checked->validate());
    ASSERT_FALSE(checked->error().isEmpty());
    QApplication::processEvents();
    EXPECT_EQ(below->geometry(), belowAt);
    EXPECT_EQ(button->geometry(), buttonAt);

    checked->clearError();
    QApplication::processEvents();
    EXPECT_EQ(below->geometry(), belowAt);
    EXPECT_EQ(button->geometry(), buttonAt);
  }
}

TEST(TextFieldLooks, OwnBackgroundAlsoForNamesWithADot) {
  applyTheme(*qApp, Theme::make(ThemeMode::dark));
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* field =
      new CustomTextField(QStringLiteral("home.codeField"),
                          {.backgroundColor = QColor(Qt::white), .showLabel = false}, &window);
  layout->addWidget(field);
  window.resize(300, 80);
  window.show();
  QApplication::processEvents();
  auto* box = field->findChild<QFrame*>(QStringLiteral("home.codeFieldBox"));
  ASSERT_NE(box, nullptr);
  const QImage image = box->grab().toImage();
  // A point inside the box, beside the input's text.
  EXPECT_EQ(QColor(image.pixel(3, image.height() / 2)), QColor(Qt::white));
  applyTheme(*qApp, Theme::make(ThemeMode::light));
}

// What a screen adds lies in the field's row and box in the order it came, belongs to
// the field and never takes a Tab.
TEST(TextFieldLooks, WidgetsBesideTheBoxAndMarksInsideIt) {
  QWidget window;
  auto* column = new QVBoxLayout(&window);
  auto* field = new CustomTextField(
      "f.kunde", {.label = "Kunde", .trailingTooltip = QStringLiteral("Hilfe")}, &window);
  column->addWidget(field);
  auto* price = new QLabel(QStringLiteral("12,00 €"));
  auto* note = new QLabel(QStringLiteral("<a href='x'>Notiz</a>"));
  note->setTextInteractionFlags(Qt::TextBrowserInteraction);  // would take a Tab by itself
  auto* edit = new QWidget;
  edit->setFixedSize(40, 20);
  auto* chosen = new QLabel(QStringLiteral("✓"));
  auto* notice = new QLabel(QStringLiteral("!"));
  field->addBesideBox(price, CustomTextField::Side::leading);
  field->addBesideBox(note, CustomTextField::Side::trailing);
  field->addBesideBox(edit, CustomTextField::Side::trailing);
  field->addMark(chosen);
  field->addMark(notice, CustomTextField::Side::leading);
  auto* other = new QLineEdit(&window);
  column->addWidget(other);
  window.resize(700, 120);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

  auto* box = field->findChild<QFrame*>(QStringLiteral("f.kundeBox"));
  ASSERT_NE(box, nullptr);
  QLabel* help = nullptr;
  for (auto* label : field->findChildren<QLabel*>())
    if (label->toolTip() == QStringLiteral("Hilfe")) help = label;
  ASSERT_NE(help, nullptr);
  auto right = [](QWidget* w) { return w->geometry().right(); };
  EXPECT_LT(right(price), box->x());
  EXPECT_LT(right(box), note->x());
  EXPECT_LT(right(note), edit->x());
  EXPECT_LT(right(edit), help->x());  // the help icon stays outermost
  for (QWidget* w : std::initializer_list<QWidget*>{price, note, edit})
    EXPECT_NEAR(w->geometry().center().y(), box->geometry().center().y(), 1);

  QWidget* marks = field->findChild<QWidget*>(QStringLiteral("f.kunde.marks"));
  ASSERT_NE(marks, nullptr);
  EXPECT_EQ(marks->parentWidget(), box);
  EXPECT_LT(right(field->editor()), marks->x());
  EXPECT_LT(notice->x(), chosen->x());

  field->editor()->setFocus();
  QTest::keyClick(field->editor(), Qt::Key_Tab);
  EXPECT_TRUE(other->hasFocus());

  const QPointer<QWidget> added[] = {price, note, edit, chosen, notice};
  delete field;
  for (const auto& w : added) EXPECT_TRUE(w.isNull());
}

TEST(TextFieldLooks, TextStyleReachesLabelAndInput) {
  QFont big;
  big.setPointSize(19);
  CustomTextField field(QStringLiteral("style"),
                        {.label = QStringLiteral("Name"), .textStyle = big});
  EXPECT_EQ(field.findChild<QLabel*>()->font().pointSize(), 19);
  EXPECT_EQ(field.editor()->font().pointSize(), 19);
}

}  // namespace
}  // namespace korvanto::test
