/*
 * Runs the features' add functions one after another on the same HomeDeps; their order here
 * decides the order of the appended settings tiles.
 */
#include "app/pages/home_pages.h"

#include "features/home/screens/home_page.h"

namespace korvanto {

void composeHomePages(HomeDeps& deps) {
  addJobPages(deps);
  addAdministrationPages(deps);
  addResourcePages(deps);
  addInvoicePages(deps);
  addPartPages(deps);
  addCustomerPages(deps);
  addCataloguePages(deps);
  addGeneralSettingsPages(deps);
  addFrontEndPages(deps);
  addDisplayPages(deps);
}

}  // namespace korvanto
