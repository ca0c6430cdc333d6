#pragma once
// The one text input of the forms: a label row ("Name:", counter, red star), an input
// box with curved corners, and the failure text under it. Each keyboard type filters
// what can be typed and checks the text when the form validates.
//
// A field given `suggestions` is also the search-and-pick field of a record choice: a
// list under the input (a layer of the window, so scroll areas do not clip it) offers
// the answers of the provider, which runs off the GUI thread; an answer is shown only
// while it belongs to the text that is in the field, so a late answer for an older text
// never lands. Arrow keys move the highlight, Enter chooses, leaving the field commits
// the highlighted row through onFocusLost unless the pointer moved over the field since
// the last key. A list opened by the focus alone highlights no row: Enter and leaving
// take only a row the user moved to, or the best match of typed words (matchName). Nothing is
// chosen by leaving a field that was emptied, whose list Escape dismissed (with its
// highlight), or whose typed text matched nothing: onFocusLost then gets row -1. A pick
// (a click on a row, Enter) closes the list and moves the focus to the next input of the
// window; the list of that field opens again only when the user types or clicks in it,
// so it never covers the field the next click is meant for. Optional rows
// "<Label> erstellen" and "Kein <Label>" (or noneText), chips above the input for
// several chosen entries. A one-line field the user is not in shows the start of its
// text (a chosen customer's number and name) and ends a text too long for its box in "…".
//
// objectNames: the input carries objectName; objectName + "Field" the whole field,
// + "Error" the failure text, + ".suggestions" the list, + ".suggestion<i>" its rows,
// + ".chip<i>" the chips, + ".marks" the row of marks inside the box (addMark).
#include <QColor>
#include <QFont>
#include <QPointF>
#include <QWidget>
#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "components/icons.h"

class QLabel;
class QLineEdit;
class QTextEdit;
class QFrame;
class QHBoxLayout;

namespace korvanto {

class FlowLayout;

enum class CustomKeyboardType { text, multiline, integer, decimal, email, phone, password };
using FieldKind = CustomKeyboardType;

// One record offered or chosen: shown and compared by its text.
struct SuggestionEntry {
  QString text;
  std::any value;
  bool operator==(const SuggestionEntry& o) const { return text == o.text; }
};

// One answer of a provider: the total count and one page of entries.
struct SuggestionResult {
  long long total = 0;
  std::vector<SuggestionEntry> entries;
};

// Runs on a worker thread; may block (a backend search). A thrown error leaves the
// list without entry rows.
using SuggestionProvider = std::function<SuggestionResult(const QString& text)>;

struct TextFieldOptions {
  QString label;
  FieldKind kind = FieldKind::text;
  bool required = false;
  QString hint;                // grey text inside the empty input; labelAsHint puts the label there
  bool allowNegative = false;  // decimal: the minus sign may be typed
  bool obscureText = false;
  int topSpacing = 0;  // above the label row; forms space their fields themselves
  std::optional<int> width;
  std::optional<int> minHeight;
  bool dense = false;
  std::optional<QColor> backgroundColor;
  std::optional<QFont> textStyle;  // the label row's and the typed text's font
  bool enabled = true;
  bool fillOnSelect = true;  // a chosen row writes its text into the input
  QString description;       // grey text under the label row
  bool labelAsHint = false;
  bool showLabel = true;
  // A click outside the input, and leaving it (Tab), finish the editing.
  bool finishOnTapOutside = true;
  std::optional<int> maxLength;  // a counter; longer texts stay, turn it red and fail validate()
  // What the store keeps of the text, in code points (core/utils/store_limits.h): a longer
  // text stays in the field and fails validate(). Unset: a one-line text keeps
  // store_limit::shortText, a multiline one store_limit::text; 0: no limit (not stored).
  // A field whose text only shows a chosen record (suggestions with pickRequired) has none.
  std::optional<int> storeLimit;
  std::optional<Icon> icon;      // before the input
  QString leadingTooltip;        // a help icon left of the box with this text
  QString trailingTooltip;       // ... right of the box
  bool allowNone = false;        // a row "Kein <label>"
  QString noneText;              // that row's text where "Kein <label>" is wrong German
  SuggestionProvider suggestions;
  // The words of an entry that typed words are matched against first (a device's model,
  // not its maker or group); empty: the entry's text. Entries whose own words begin with
  // every typed word lead the list and the first of them is highlighted; the other words
  // of the text count only when a typed word is one of them whole.
  std::function<QString(const SuggestionEntry&)> matchName;
  bool requireChip = false;  // with required: at least one chip
  // With suggestions and required: an entry must be chosen. False: the suggestions only
  // help, any text that is not empty will do.
  bool pickRequired = true;
  // For a choice whose records are made elsewhere (the settings): typed text that
  // matches no record stays in the field, this message (given the text) says why it is
  // not taken and where such records are made, and the check fails until a record is
  // chosen or the field is emptied. Empty: such text is the caller's business.
  std::function<QString(const QString& typed)> unmatched;
  // A field that may fail keeps its message's line free, so nothing moves when one comes.
  // False where boxes side by side must line up; the line then comes with a message.
  bool reserveErrorLine = true;

  std::function<void()> onChanged;    // after every edit by the user
  std::function<void()> onFinished;   // Enter, the form saving it, a click outside, leaving it
  std::function<void()> onSubmitted;  // Enter
  // Leaving the field: the answer shown (if any) and the highlighted row; row -1 when
  // nothing was chosen (the field emptied, or Escape dismissed the list): the choice is
  // none.
  std::function<void(const std::optional<SuggestionResult>&, int row)> onFocusLost;
  std::function<void()> onCreate;  // a row "<label> erstellen"
  QString createText;              // that row's text where "<label> erstellen" is wrong German
  // A row or a chip was chosen; nothing for the "Kein" row.
  std::function<void(const std::optional<SuggestionEntry>&)> onSelect;
  // Extra element at the right of a row and inside a chip; nullptr for none.
  std::function<QWidget*(const SuggestionEntry&)> entryTrailing;
  std::function<std::optional<QString>()> extraValidator;  // after the built-in checks
  std::function<void(bool)> onListHover;                   // pointer over the suggestion list
};

class CustomTextField : public QWidget {
 public:
  CustomTextField(const QString& objectName, TextFieldOptions options, QWidget* parent = nullptr);
  ~CustomTextField() override;

  // The one-line input; nullptr for the multiline kind.
  QLineEdit* input() const { return line_; }
  // The multiline input; nullptr for the other kinds.
  QTextEdit* multilineInput() const { return multi_; }
  // The input of either kind (focus, tab order).
  QWidget* editor() const;

  QString text() const;
  // The text as the one-line box shows it: while the user is not in the field, a text
  // too long for the box ends in "…".
  QString shownText() const;
  void setText(const QString& text);
  // Leaves the text alone while the user is typing in the field (it has the focus).
  void setTextUnlessEditing(const QString& text);
  void setObscureText(bool obscure);
  void setFieldEnabled(bool enabled);
  // Callbacks that need the field itself (set after construction).
  void setOnFinished(std::function<void()> onFinished) {
    options_.onFinished = std::move(onFinished);
  }
  void setOnChanged(std::function<void()> onChanged) { options_.onChanged = std::move(onChanged); }
  // At the right end inside the box (e.g. the eye of a password field). Takes it.
  void setSuffix(QWidget* suffix);

  enum class Side { leading, trailing };
  // In the field's row beside the input box: before it (leading) or after it, inside the
  // help icons; several on one side stand in the order they came. Takes it; a label
  // stays out of the tab chain.
  void addBesideBox(QWidget* widget, Side side);
  // A small mark inside the box at its right, before the suffix (e.g. "chosen"); leading
  // puts it before the marks already there. Takes it; never focused.
  void addMark(QWidget* mark, Side side = Side::trailing);

  // The chosen entry of a suggestion field.
  void setSelected(std::optional<SuggestionEntry> selected);
  const std::optional<SuggestionEntry>& selected() const { return selected_; }
  void setChips(std::vector<SuggestionEntry> chips);
  const std::vector<SuggestionEntry>& chips() const { return chips_; }

  // The text as it is stored: while the field holds it unchanged, a length past the
  // limit does not fail the check (the user did not write it here).
  void keepStoredText() { storedText_ = text(); }

  // The store's limit that applies to the text; nothing when none does.
  std::optional<int> storeLimit() const;

  // The failure the form's check finds, without showing it.
  std::optional<QString> check() const;
  // Checks, shows the failure under the field and, on a failure, takes the focus.
  // True when there is none.
  bool validate();
  // Takes the focus to show the field's message and scrolls the field into sight: a
  // suggestion list stays closed until the user types, so it does not cover the message.
  void focusForMessage();
  // The form saves the field: editing is over.
  void save();
  // The failure shown, "" when none.
  QString error() const;
  void clearError();
  // The integer kind's value; empty when the text is empty or does not fit.
  std::optional<long long> integerValue() const;
  // The decimal kind's value ("," or "."); empty when it does not read.
  std::optional<double> decimalValue() const;

  // The suggestion list as it stands (for the screens' own keys and for tests).
  bool suggestionsShown() const;
  // -1 while no row is highlighted (focus alone, the field emptied, no match, Escape).
  int highlightedRow() const { return highlighted_; }
  int rowCount() const;
  // True while an answer for the text in the field is awaited.
  bool suggestionsPending() const { return pendingSeq_ != 0; }
  const std::optional<SuggestionResult>& shownResult() const { return result_; }

  // Waits until no provider runs any more (tests, shutdown).
  static void waitForSuggestions(int ms = 30000);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class SuggestionPopup;
  class ClickWatcher;

  void buildLabelRow(QLayout* column);
  void noteDropped(const QString& note);
  void buildBox(QHBoxLayout* row);
  void refreshCounter();
  void showError(const QString& error);
  void userEdited();
  void focusIn(Qt::FocusReason reason);
  void focusOut();
  void showStart();
  // The suggestion list's side of the same events (text_field_suggestions.cpp).
  void suggestionsFocusIn(Qt::FocusReason reason);
  void suggestionsFocusOut(const QString& asked);
  void suggestionsEdited();
  bool suggestionKey(QEvent* event);
  void followBox(QObject* watched, QEvent* event);
  void dismissSuggestions();
  // A click into the input asks for the list, also one a pick, Escape or a message closed.
  void clickedIn();
  void forgetPending();
  void forgetSearches();
  void tappedOutside();
  void finishEditing();
  void enterPressed();
  void requestSuggestions();
  void answer(long long seq, std::optional<SuggestionResult> result);
  // Puts the entries that match every typed word at a word start first; true when the
  // first entry is such a match.
  bool bestMatchesFirst(SuggestionResult& result, const QString& typed) const;
  // True when a record (or the none row) was picked, false for the create row or nothing.
  bool chooseRow(int row, bool byClick);
  bool chooseHighlighted();
  void closeAfterPick();
  void focusNextInput();
  void moveHighlight(int by);
  void rebuildChips();
  void updateBoxState();
  void deliverFocusLost();
  void fitMultiline();
  // The field holds typed text that is no record of an `unmatched` choice.
  bool holdsUnmatched() const;
  void showUnmatched();
  // The text or the choice changed: a message about unmatched text goes once resolved.
  void settleUnmatched();
  void settleCheck();

  QString name_;
  TextFieldOptions options_;
  QLabel* label_ = nullptr;
  QLabel* counter_ = nullptr;
  QFrame* box_ = nullptr;
  QWidget* chipsRow_ = nullptr;
  FlowLayout* chipsLayout_ = nullptr;
  QHBoxLayout* inputRow_ = nullptr;
  QHBoxLayout* boxRow_ = nullptr;  // help icons, box, what stands beside it
  QHBoxLayout* besideLeading_ = nullptr;
  QHBoxLayout* besideTrailing_ = nullptr;
  QWidget* marks_ = nullptr;
  QLineEdit* line_ = nullptr;
  QTextEdit* multi_ = nullptr;
  QWidget* suffix_ = nullptr;
  QLabel* error_ = nullptr;
  QString droppedNote_;      // "Nur Ziffern möglich" after characters were left out
  bool droppedNow_ = false;  // the edit under way left characters out
  SuggestionPopup* popup_ = nullptr;

  std::optional<SuggestionEntry> selected_;
  std::optional<QString> storedText_;
  std::vector<SuggestionEntry> chips_;

  int highlighted_ = -1;                    // -1: none
  bool matchHighlight_ = false;  // the next answer highlights the best match of the text
  bool unmatchedShown_ = false;  // the message under the field is the `unmatched` one
  bool checkShown_ = false;      // ... is the one the last check found
  std::optional<SuggestionResult> result_;  // the answer shown
  bool resultValid_ = false;                // it belongs to the current text
  bool pointerMoved_ = false;
  bool filtering_ = false;
  bool listClosed_ = false;  // a pick or Escape closed the list: only typing opens it again
  bool inside_ = false;
  bool touched_ = false;  // typed in or moved the highlight since the focus came
  long long edits_ = 0;   // the field has the focus, as far as editing goes
  ClickWatcher* clickWatcher_ = nullptr;
  bool finishedByClick_ = false;
  long long seq_ = 0;         // last request sent
  long long pendingSeq_ = 0;  // the request awaited, 0 when none
  QString pendingText_;
  bool pendingEnter_ = false;      // Enter came before the answer
  bool pendingFocusLost_ = false;  // the field was left before the answer
};

// Validates every field (each failing one takes the focus in turn, so the last failing
// one ends up focused and scrolled into sight); true when all passed.
bool validateFields(const std::vector<CustomTextField*>& fields);

}  // namespace korvanto
