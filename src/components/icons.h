#pragma once
// The few line icons of the program, drawn in one colour so they follow the theme.
#include <QColor>
#include <QIcon>
#include <QPainterPath>

namespace korvanto {

enum class Icon {
  add,
  back,
  close,
  remove,  // waste bin
  edit,
  exportFile,
  importFile,
  next,
  previous,
  reload,
  save,
  search,
  menu,
  camera,
  folder,
  image,
  check,
  checkBox,       // ticked box
  checkBoxEmpty,  // empty box
  help,           // question mark in a circle
  warning,
};

// Drawn for a logical size of 24 at twice the pixel density; a disabled state is
// drawn in the colour at 40 % opacity.
QIcon makeIcon(Icon icon, const QColor& colour);

// Any line icon drawn the same way: `stroke` on a 24 x 24 grid in the colour, `fill`
// painted solid in it. Features with icons of their own draw them through this.
QIcon makeLineIcon(const QPainterPath& stroke, const QColor& colour,
                   const QPainterPath& fill = QPainterPath());

}  // namespace korvanto
