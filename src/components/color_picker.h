#pragma once
// Choosing a colour: a saturation/value area, a hue bar and the colour code in hex.
// "Speichern" answers the colour picked (the given one when none was picked);
// "Abbrechen", the close icon, Escape and a click beside the dialog answer the colour
// it was opened with, so a cancelled pick never changes anything.
#include <QColor>
#include <functional>
#include <optional>

#include "components/custom_dialog.h"

class QLineEdit;

namespace korvanto {

class ColorPickerDialog : public CustomDialog {
 public:
  // objectNames: colorPicker, colorPicker.area, colorPicker.hue, colorPicker.hex,
  // colorPicker.cancel, colorPicker.save, colorPicker.close
  ColorPickerDialog(const QString& title, std::optional<QColor> color, QWidget* parent);

  // A pick, as if made with the pointer.
  void pick(const QColor& color);
  std::optional<QColor> picked() const { return picked_; }
  std::optional<QColor> original() const { return original_; }
  // What the dialog answers: the pick after "Speichern", the original otherwise.
  std::optional<QColor> answer() const;

 private:
  void showColor(const QColor& color, bool fromHex);

  std::optional<QColor> original_;
  std::optional<QColor> picked_;
  QColor current_;
  QWidget* area_;
  QWidget* hue_;
  QLineEdit* hex_;
};

// Opens the dialog with open(); done runs once with its answer (nothing only when no
// colour was given and none was saved). The dialog deletes itself when closed.
ColorPickerDialog* showColorPickerDialog(QWidget* parent, const QString& title,
                                         std::optional<QColor> color,
                                         std::function<void(std::optional<QColor>)> done);

// "#RRGGBB" for an opaque colour, "#AARRGGBB" otherwise.
QString colorHexText(const QColor& color);
// Reads 6 or 8 hex digits, with or without "#"; nothing for anything else.
std::optional<QColor> parseColorHex(const QString& text);

}  // namespace korvanto
