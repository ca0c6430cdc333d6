#include <QWidget>

#include "app/pages/csv_import_route.h"
#include "app/pages/home_pages.h"
#include "features/catalogue/screens/conditions_screen.h"
#include "features/catalogue/screens/devices_screen.h"
#include "features/catalogue/screens/errors_screen.h"
#include "features/catalogue/screens/processes_screen.h"
#include "features/catalogue/screens/status_screen.h"
#include "features/home/screens/home_content.h"

namespace korvanto {
namespace {

// What a catalogue's import page reads: its record kind and columns.
struct CatalogueImport {
  CsvImportCategory category;
  std::vector<CsvImportAttribute> (*fields)();
};

// The frame of every catalogue list: back to the settings, CSV for administrators
// outside the mobile layout, the import page of its record kind.
CatalogueListOptions cataloguePageOptions(const HomeContentContext& c, CatalogueImport kind) {
  CatalogueListOptions options;
  options.onBack = homeBackToSettings(c);
  options.showCsv = homeAdmin(c);  // the list hides CSV in the mobile layout itself
  options.mobile = homeMobile(c);
  options.importCsv = [c, kind](QWidget* from, const CatalogueTexts& what) {
    routeToCsvImport(from, c, what.singular.toStdString(), what.plural.toStdString(),
                     what.collection, kind.fields(), kind.category);
  };
  return options;
}

template <class Screen, class Bloc>
HomeContent cataloguePage(std::shared_ptr<Bloc> bloc, const HomeContentContext& c,
                          CatalogueImport kind, QWidget* parent) {
  HomeContent out;
  out.screen = new Screen(bloc, cataloguePageOptions(c, kind), parent);
  out.own(std::move(bloc));
  return out;
}

}  // namespace

void addCataloguePages(HomeDeps& deps) {
  deps.pages[HomeStatus::conditions] = [](const HomeContentContext& c, QWidget* parent) {
    return cataloguePage<ConditionsScreen>(startConditionBloc(c.deps.repositories.conditions), c,
                                           {CsvImportCategory::conditions, conditionCsvFields},
                                           parent);
  };
  deps.pages[HomeStatus::status] = [](const HomeContentContext& c, QWidget* parent) {
    return cataloguePage<StatusScreen>(startStatusBloc(c.deps.repositories.statuses), c,
                                       {CsvImportCategory::status, statusCsvFields}, parent);
  };
  deps.pages[HomeStatus::processes] = [](const HomeContentContext& c, QWidget* parent) {
    return cataloguePage<ProcessesScreen>(startProcessBloc(c.deps.repositories.processes), c,
                                          {CsvImportCategory::processes, processCsvFields},
                                          parent);
  };
  deps.pages[HomeStatus::errors] = [](const HomeContentContext& c, QWidget* parent) {
    return cataloguePage<ErrorsScreen>(startErrorBloc(c.deps.repositories.errors), c,
                                       {CsvImportCategory::errors, errorCsvFields}, parent);
  };
  deps.pages[HomeStatus::devices] = [](const HomeContentContext& c, QWidget* parent) {
    const auto& r = c.deps.repositories;
    return cataloguePage<DevicesScreen>(startDeviceBloc(r.devices, r.errors), c,
                                        {CsvImportCategory::devices, deviceCsvFields}, parent);
  };
}

}  // namespace korvanto
