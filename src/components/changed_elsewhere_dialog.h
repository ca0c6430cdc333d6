#pragma once
// A save refused because the record was changed at another place meanwhile, in fields
// this page changed as well: "An anderer Stelle geändert", the fields named with the
// value typed here and the value stored at the other place, with "Andere Fassung
// übernehmen" and "Meine Eingabe speichern".
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "components/custom_dialog.h"
#include "core/json.h"

namespace korvanto {

enum class ConflictChoice { theirs, mine, undecided };

// One field both changed, its values as the page shows them.
struct ConflictField {
  QString label;
  QString mine;    // typed here
  QString theirs;  // stored at the other place
};

class ChangedElsewhereDialog : public CustomDialog {
 public:
  // objectNames: changedElsewhere, changedElsewhere.heading, changedElsewhere.text,
  // changedElsewhere.values, per field n changedElsewhere.label.<n>,
  // changedElsewhere.mine.<n> and changedElsewhere.theirs.<n>, changedElsewhere.theirs,
  // changedElsewhere.mine, changedElsewhere.close
  ChangedElsewhereDialog(const std::vector<ConflictField>& fields, QWidget* parent = nullptr);
};

// A field's stored value (the record's stored form) as its page shows it.
using ConflictFormat = std::function<QString(const Json&)>;
// The field's labels, and formats for those the plain form does not suit (a choice by
// its name, money).
struct ConflictTexts {
  std::map<std::string, QString> labels;
  std::map<std::string, ConflictFormat> formats;
};

// The plain form: a text as it is, Ja/Nein, a date as dd.mm.yyyy, a number with a
// decimal comma, a list joined with commas, nothing as "(leer)".
QString conflictValueText(const Json& value);
// Money: "12,50 €".
QString conflictMoneyText(const Json& value);

// The dialog's fields: each attribute by its label (unknown ones by their key), each
// label once in the order given, with the values of mine and theirs (stored forms).
std::vector<ConflictField> conflictFields(const std::vector<std::string>& attributes,
                                          const ConflictTexts& texts, const Json& mine,
                                          const Json& theirs);

// Opens the dialog with open() over parent's window and calls done once: theirs, mine,
// or undecided when it was closed otherwise (Escape, close icon, a click beside it;
// nothing is saved then and the page keeps what was typed).
ChangedElsewhereDialog* showChangedElsewhereDialog(QWidget* parent,
                                                   const std::vector<ConflictField>& fields,
                                                   std::function<void(ConflictChoice)> done);

}  // namespace korvanto
