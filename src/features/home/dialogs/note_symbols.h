#pragma once
// The symbols of the release notes, the dashboard cards and the game: a few drawn
// shapes and otherwise one glyph of the program's sans font, all in one colour.
#include <QColor>
#include <QPixmap>
#include <QRectF>
#include <QString>

class QPainter;

namespace korvanto {

enum class NoteSymbol {
  glyph,  // the text of NoteIcon::glyph
  bug,
  star,
  warning,
  minusOne,
  send,
  factory,
  errorMark,
  city,
  play,
  pause,
};

struct NoteIcon {
  NoteSymbol symbol = NoteSymbol::glyph;
  QColor colour;
  QString glyph;
};

void paintNoteSymbol(QPainter& p, const QRectF& box, NoteSymbol symbol, const QColor& colour,
                     const QString& glyph = {});
QPixmap noteSymbolPixmap(const NoteIcon& icon, int size);

// Colours of the notes (the usual material shades).
namespace noteColour {
QColor green();
QColor amber();
QColor deepPurple();
QColor deepOrange();
QColor pink();
QColor pinkAccent();
QColor blue();
QColor lightBlue();
QColor red();
QColor teal();
QColor cyan();
}  // namespace noteColour

}  // namespace korvanto
