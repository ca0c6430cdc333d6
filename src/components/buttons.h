#pragma once
// The action button of forms and dialogs (ContainerIconButton), and the square icon
// buttons of headers.
#include <QColor>
#include <QPushButton>
#include <QString>
#include <functional>
#include <optional>

#include "components/icons.h"

class QToolButton;
class QWidget;

namespace korvanto {

struct ActionButtonOptions {
  QString text;             // "" for an icon alone
  bool saveSuffix = false;  // label is text + " speichern"
  bool saveIcon = true;     // without icon: the save icon before the label
  std::optional<Icon> icon;
  const char* kind = "primary";  // "danger" (red: deletes), "secondary" (neutral: cancels)
  QString tooltip;
  std::optional<QColor> color;           // background instead of the kind's
  std::optional<QColor> textColor;       // label and icon instead of the on-primary colour
  bool lightText = false;                // normal weight instead of bold
  bool enabled = true;                   // false: grey, clicks ignored, tooltip still shown
  std::optional<int> verticalPadding;    // default 7
  std::optional<int> horizontalPadding;  // default 30
  bool expanded = true;                  // false: only as wide as its content
};

// A filled button in the theme's primary colour, red for "danger" (only what destroys:
// delete, cancel an invoice), or the neutral outlined "secondary" (Abbrechen, Zurück).
// All kinds share one height. An inactive button stays hoverable and shows its
// tooltip, but a click does nothing.
class ContainerIconButton : public QPushButton {
 public:
  ContainerIconButton(const QString& objectName, ActionButtonOptions options,
                      std::function<void()> onPressed, QWidget* parent = nullptr);

  void setActive(bool active);
  bool isActive() const { return options_.enabled; }

  // kPrimaryButtonHeight, whatever the label or icon, a line more for each further line
  // of the label; taller only with its own padding.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 private:
  int standardHeight() const;
  void restyle();

  ActionButtonOptions options_;
};

ContainerIconButton* makeActionButton(const QString& objectName, const ActionButtonOptions& options,
                                      std::function<void()> onPressed, QWidget* parent = nullptr);

// A square icon button with a tooltip; kind "tool" (framed), "flat" or "onPrimary".
QToolButton* makeIconButton(const QString& objectName, Icon icon, const QString& tooltip,
                            std::function<void()> onPressed, const char* kind = "tool",
                            QWidget* parent = nullptr);

}  // namespace korvanto
