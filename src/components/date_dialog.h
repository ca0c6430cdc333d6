#pragma once
// A day chosen in a calendar inside the program's dialog frame, between a first and a
// last day. A preselected day outside that range starts at the nearest end of it.
//
// objectNames: name, name + ".calendar", name + ".ok", name + ".cancel"
#include <QDate>
#include <QString>
#include <functional>
#include <optional>

class QCalendarWidget;
class QWidget;

namespace korvanto {

class CustomDialog;

struct DateDialogOptions {
  QString name = QStringLiteral("dateDialog");
  QString heading = QStringLiteral("Datum wählen");
  QDate first;
  QDate last;
  QDate selected;
};

// Opens the dialog (open(), never exec()); done gets the picked day or none when
// cancelled. Returns the dialog.
CustomDialog* showDateDialog(QWidget* parent, const DateDialogOptions& options,
                             std::function<void(std::optional<QDate>)> done);

}  // namespace korvanto
