#pragma once
// The one composition place of the home page: the pages of the menu entries and the
// seams between features (job editor ⇄ customer editor, …) are filled here, so no
// feature includes another. Each feature's pages have a file of their own here.
namespace korvanto {

struct HomeDeps;

// Fills deps.pages, deps.settingsTiles and the editor seams of every built feature.
void composeHomePages(HomeDeps& deps);

// One per feature; composeHomePages calls each.
void addJobPages(HomeDeps& deps);
void addAdministrationPages(HomeDeps& deps);
void addResourcePages(HomeDeps& deps);
void addInvoicePages(HomeDeps& deps);
void addPartPages(HomeDeps& deps);
void addCustomerPages(HomeDeps& deps);
void addCataloguePages(HomeDeps& deps);
void addGeneralSettingsPages(HomeDeps& deps);
void addFrontEndPages(HomeDeps& deps);
// Offers page, television and signature-pad tiles.
void addDisplayPages(HomeDeps& deps);

struct GeneralSettingsContext;
struct HomeContentContext;
// The general settings' seams from the home page's containers (also for tests).
GeneralSettingsContext generalSettingsContext(const HomeContentContext& c);

}  // namespace korvanto
