#include "features/general_settings/screens/general_settings_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "components/buttons.h"
#include "components/custom_list_tile.h"
#include "components/page_header.h"
#include "components/page_host.h"
#include "components/theme.h"
#include "features/general_settings/screens/general_settings_pages.h"

namespace korvanto {
namespace {

struct SettingsTileSpec {
  const char* name;
  const char* text;
  Icon icon;
  QWidget* (*make)(const GeneralSettingsContext&, PageHost&);
};

// Groups in order; the gap between them is drawn by the screen.
const std::vector<std::vector<SettingsTileSpec>>& settingsTileGroups() {
  static const std::vector<std::vector<SettingsTileSpec>> groups{
      {{"shopData", "Shop-Daten", Icon::shop, makeShopDataPage},
       {"smtp", "E-Mail-Server", Icon::send, makeSmtpPage},
       {"letterLogo", "Briefpapier / Logo", Icon::document, makeLetterLogoPage},
       {"styles", "Anzeige / Stile", Icon::image, makeStylePage}},
      {{"numbers", "Nummernkreise", Icon::listCheck, makeNumbersPage}},
      {{"emailSettings", "E-Mail-Einstellungen", Icon::send, makeEmailTextPage}},
      {{"kva", "Kostenvoranschläge", Icon::receipt, makeKvaSettingsPage},
       {"invoices", "Rechnungen", Icon::receiptLong, makeInvoiceSettingsPage},
       {"maintenance", "Wartungen", Icon::repeat, makeMaintenanceSettingsPage}},
      {{"footer", "Fußzeilen", Icon::sheets, makeFooterPage},
       {"checklist", "Checkliste", Icon::checklist, makeChecklistPage},
       {"tax", "Steuersätze", Icon::euro, makeTaxPage}},
      {{"kiosk", "Kiosk-Modus", Icon::devices, makeKioskSettingsPage}},
      {{"statistics", "Statistiken", Icon::dataSet, makeStatisticsPage},
       {"migration", "Migration", Icon::importFile, nullptr}},
  };
  return groups;
}

QLabel* settingsArrow(QWidget* parent) {
  auto* arrow = new QLabel(parent);
  arrow->setPixmap(makeIcon(Icon::next, currentTheme().muted).pixmap(20, 20));
  return arrow;
}

}  // namespace

GeneralSettingsScreen::GeneralSettingsScreen(GeneralSettingsContext context, QWidget* parent)
    : QWidget(parent), context_(std::move(context)) {
  setObjectName(QStringLiteral("generalSettings"));
  setKind(this, "page");
  setAttribute(Qt::WA_StyledBackground);

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(pageMargins());
  column->setSpacing(0);
  column->addWidget(new PageHeader({.name = QStringLiteral("generalSettings"),
                                    .title = QStringLiteral("Allgemeine Einstellungen"),
                                    .onBack =
                                        [this] {
                                          if (context_.onBack) context_.onBack();
                                        }},
                                   content));
  column->addSpacing(space::l);

  bool first = true;
  for (const auto& group : settingsTileGroups()) {
    if (!first) column->addSpacing(22);
    first = false;
    for (const auto& tile : group) {
      const QString name = QStringLiteral("generalSettings.") + QString::fromUtf8(tile.name);
      column->addWidget(new CustomListTile(
          name,
          {.icon = tile.icon,
           .title = QString::fromUtf8(tile.text),
           .onTap = [this, n = QString::fromUtf8(tile.name)] { open(n); }},
          settingsArrow(content), content));
    }
  }
  column->addStretch(1);
  scroll->setWidget(content);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll);
}

QWidget* GeneralSettingsScreen::open(const QString& tile) {
  for (const auto& group : settingsTileGroups())
    for (const auto& spec : group) {
      if (tile != QString::fromUtf8(spec.name)) continue;
      if (!spec.make) {
        if (context_.openMigration) context_.openMigration(this);
        return nullptr;
      }
      PageHost& host = pageHostFor(this);
      QWidget* page = spec.make(context_, host);
      host.openPage(page);
      return page;
    }
  return nullptr;
}

}  // namespace korvanto
