#pragma once
// The pages of the general settings. Each makes its own container from the shop the
// context holds at that moment (with its first event) and closes it with itself.
#include <QWidget>

#include "features/general_settings/blocs/statistics_bloc.h"
#include "features/general_settings/screens/general_settings_context.h"

namespace korvanto {

class PageHost;

QWidget* makeShopDataPage(const GeneralSettingsContext& c, PageHost& pages);
QWidget* makeSmtpPage(const GeneralSettingsContext& c, PageHost& pages);
QWidget* makeLetterLogoPage(const GeneralSettingsContext& c, PageHost& pages);
QWidget* makeStylePage(const GeneralSettingsContext& c, PageHost& pages);
QWidget* makeNumbersPage(const GeneralSettingsContext& c, PageHost& pages);
QWidget* makeEmailTextPage(const GeneralSettingsContext& c, PageHost& pages);
QWidget* makeKvaSettingsPage(const GeneralSettingsContext& c, PageHost& pages);
QWidget* makeInvoiceSettingsPage(const GeneralSettingsContext& c, PageHost& pages);
QWidget* makeMaintenanceSettingsPage(const GeneralSettingsContext& c, PageHost& pages);
QWidget* makeFooterPage(const GeneralSettingsContext& c, PageHost& pages);
QWidget* makeChecklistPage(const GeneralSettingsContext& c, PageHost& pages);
QWidget* makeTaxPage(const GeneralSettingsContext& c, PageHost& pages);
QWidget* makeKioskSettingsPage(const GeneralSettingsContext& c, PageHost& pages);
QWidget* makeStatisticsPage(const GeneralSettingsContext& c, PageHost& pages);

// The value line(s) of one statistics card; "" when the card shows none. Workers not in
// the team are left out.
QString statisticsValueText(StatisticsCategory category, const StatisticsState& s,
                            const std::vector<Worker>& workers);

}  // namespace korvanto
