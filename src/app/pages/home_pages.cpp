#include "app/pages/home_pages.h"

#include "features/home/screens/home_page.h"

namespace korvanto {

void composeHomePages(HomeDeps& deps) {
  addJobPages(deps);
  addCustomerPages(deps);
  addCataloguePages(deps);
}

}  // namespace korvanto
