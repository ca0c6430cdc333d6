#pragma once
// The first text a widget shows, depth first: a label's, a button's or an input's text;
// a container's children in order. Stops at depth 5, so that it stays cheap for every
// cell of a table.
#include <QString>
#include <QWidget>
#include <optional>

namespace korvanto {

std::optional<QString> findFirstTextInWidget(const QWidget* widget, int depth = 0);

}  // namespace korvanto
