#pragma once
// A save refused because the record was changed at another place meanwhile, in fields
// this page changed as well: "An anderer Stelle geändert", the fields named, with
// "Andere Fassung übernehmen" and "Meine Eingabe speichern".
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "components/custom_dialog.h"

namespace korvanto {

enum class ConflictChoice { theirs, mine, undecided };

class ChangedElsewhereDialog : public CustomDialog {
 public:
  // objectNames: changedElsewhere, changedElsewhere.heading, changedElsewhere.text,
  // changedElsewhere.fields, changedElsewhere.theirs, changedElsewhere.mine,
  // changedElsewhere.close
  ChangedElsewhereDialog(const QStringList& fields, QWidget* parent = nullptr);
};

// The fields' names for the dialog: each attribute by its label, unknown ones by their
// key, each once in the order given.
QStringList conflictFieldNames(const std::vector<std::string>& attributes,
                               const std::map<std::string, QString>& labels);

// Opens the dialog with open() over parent's window and calls done once: theirs, mine,
// or undecided when it was closed otherwise (Escape, close icon, a click beside it;
// nothing is saved then and the page keeps what was typed).
ChangedElsewhereDialog* showChangedElsewhereDialog(QWidget* parent, const QStringList& fields,
                                                   std::function<void(ConflictChoice)> done);

}  // namespace korvanto
