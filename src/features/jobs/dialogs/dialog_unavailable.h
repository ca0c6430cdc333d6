#pragma once
// A dialog or page whose screen is not built yet: a message bar saying so.
#include <QString>
#include <QWidget>

namespace korvanto {

void showDialogUnavailable(QWidget* parent, const QString& what);

}  // namespace korvanto
