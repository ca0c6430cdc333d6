#pragma once
// The action button of forms and dialogs, and the square icon buttons of headers.
#include <QString>
#include <functional>
#include <optional>

#include "components/icons.h"

class QPushButton;
class QToolButton;
class QWidget;

namespace korvanto {

struct ActionButtonOptions {
  QString text;             // "" for an icon alone
  bool saveSuffix = false;  // label is text + " speichern"
  bool saveIcon = true;     // without icon: the save icon before the label
  std::optional<Icon> icon;
  const char* kind = "primary";  // or "danger"
  QString tooltip;
};

// A filled button in the theme's primary colour (or red for "danger").
QPushButton* makeActionButton(const QString& objectName, const ActionButtonOptions& options,
                              std::function<void()> onPressed, QWidget* parent = nullptr);

// A square icon button with a tooltip; kind "tool" (framed), "flat" or "onPrimary".
QToolButton* makeIconButton(const QString& objectName, Icon icon, const QString& tooltip,
                            std::function<void()> onPressed, const char* kind = "tool",
                            QWidget* parent = nullptr);

}  // namespace korvanto
