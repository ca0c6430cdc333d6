#pragma once
// The list of the general settings: fifteen tiles in seven groups; each of the first
// fourteen pushes its page, "Migration" opens the data-migration dialog.
#include <QWidget>

#include "features/general_settings/screens/general_settings_context.h"

namespace korvanto {

class GeneralSettingsScreen : public QWidget {
 public:
  // objectNames: generalSettings.back, generalSettings.<tile> (shopData, smtp, letterLogo,
  // styles, numbers, emailSettings, kva, invoices, maintenance, footer, checklist, tax,
  // kiosk, statistics, migration).
  explicit GeneralSettingsScreen(GeneralSettingsContext context, QWidget* parent = nullptr);

  // The tile's action, as a tap runs it; the page opened, or nullptr.
  QWidget* open(const QString& tile);

 private:
  GeneralSettingsContext context_;
};

}  // namespace korvanto
