#pragma once
// A form's field texts as its save sent them. While they are noted, a field's
// setTextUnlessEditing fills it whenever it still shows what was sent, cursor or not;
// only a field typed in since the save keeps its text.
#include <QWidget>

namespace korvanto {

// Every text field under form notes its text as sent (sent) or forgets it (once the
// save's answer is shown).
void noteSentTexts(const QWidget* form, bool sent);

}  // namespace korvanto
