#pragma once
// The first text a widget shows, depth first: a label's, a button's or an input's text;
// a container's children in order. Stops at depth 5, so that it stays cheap for every
// cell of a table.
#include <QString>
#include <QWidget>
#include <optional>

namespace korvanto {

std::optional<QString> findFirstTextInWidget(const QWidget* widget, int depth = 0);

// A tooltip that shows text as typed. Qt draws a tooltip as markup whenever its text looks
// like markup (Qt::mightBeRichText), so a record's "<b>Max</b>" would turn bold: such a text
// comes back escaped in a paragraph that keeps its spaces and line breaks; any other text
// comes back unchanged. Every tooltip that carries record text goes through here.
QString plainToolTip(const QString& text);

// A text shown in one line (a list cell, its tooltip, a summary line): each line break
// reads as a blank, as do runs of blanks; nothing at either end.
QString oneLine(const QString& text);

}  // namespace korvanto
