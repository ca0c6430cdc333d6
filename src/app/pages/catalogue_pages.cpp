#include <QWidget>

#include "app/pages/home_pages.h"
#include "features/catalogue/screens/conditions_screen.h"
#include "features/home/screens/home_content.h"

namespace korvanto {
namespace {

HomeContent conditionsPage(const HomeContentContext& c, QWidget* parent) {
  HomeContent out;
  auto bloc = startConditionBloc(c.deps.repositories.conditions);
  out.screen = new ConditionsScreen(
      bloc, {.onBack = homeBackToSettings(c), .showCsv = homeAdmin(c) && !homeMobile(c)}, parent);
  out.own(std::move(bloc));
  return out;
}

}  // namespace

void addCataloguePages(HomeDeps& deps) {
  deps.pages[HomeStatus::conditions] = conditionsPage;
}

}  // namespace korvanto
