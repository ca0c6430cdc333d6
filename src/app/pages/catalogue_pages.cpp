#include <QWidget>

#include "app/pages/csv_import_route.h"
#include "app/pages/home_pages.h"
#include "features/catalogue/screens/conditions_screen.h"
#include "features/catalogue/screens/devices_screen.h"
#include "features/catalogue/screens/errors_screen.h"
#include "features/catalogue/screens/processes_screen.h"
#include "features/catalogue/screens/status_screen.h"
#include "features/home/screens/home_content.h"
#include "features/jobs/dialogs/dialog_unavailable.h"

namespace korvanto {
namespace {

// The import page for a catalogue, with the columns of its record kind.
void openCatalogueImport(QWidget* from, const HomeContentContext& c, const CatalogueTexts& what) {
  struct Kind {
    const char* name;
    CsvImportCategory category;
    std::vector<CsvImportAttribute> (*fields)();
  };
  static const Kind kinds[] = {
      {"conditions", CsvImportCategory::conditions, conditionCsvFields},
      {"status", CsvImportCategory::status, statusCsvFields},
      {"processes", CsvImportCategory::processes, processCsvFields},
      {"errors", CsvImportCategory::errors, errorCsvFields},
      {"devices", CsvImportCategory::devices, deviceCsvFields},
  };
  for (const Kind& kind : kinds)
    if (what.importCategory == kind.name) {
      routeToCsvImport(from, c, what.singular.toStdString(), what.plural.toStdString(),
                       what.collection, kind.fields(), kind.category);
      return;
    }
  showDialogUnavailable(from, QStringLiteral("CSV Import ") + what.plural);
}

// The frame of every catalogue list: back to the settings, CSV for administrators
// outside the mobile layout, the import page.
CatalogueListOptions cataloguePageOptions(const HomeContentContext& c) {
  CatalogueListOptions options;
  options.onBack = homeBackToSettings(c);
  options.showCsv = homeAdmin(c);  // the list hides CSV in the mobile layout itself
  options.mobile = homeMobile(c);
  options.importCsv = [c](QWidget* from, const CatalogueTexts& what) {
    openCatalogueImport(from, c, what);
  };
  return options;
}

template <class Screen, class Bloc>
HomeContent cataloguePage(std::shared_ptr<Bloc> bloc, const HomeContentContext& c,
                          QWidget* parent) {
  HomeContent out;
  out.screen = new Screen(bloc, cataloguePageOptions(c), parent);
  out.own(std::move(bloc));
  return out;
}

}  // namespace

void addCataloguePages(HomeDeps& deps) {
  deps.pages[HomeStatus::conditions] = [](const HomeContentContext& c, QWidget* parent) {
    return cataloguePage<ConditionsScreen>(startConditionBloc(c.deps.repositories.conditions), c,
                                           parent);
  };
  deps.pages[HomeStatus::status] = [](const HomeContentContext& c, QWidget* parent) {
    return cataloguePage<StatusScreen>(startStatusBloc(c.deps.repositories.statuses), c, parent);
  };
  deps.pages[HomeStatus::processes] = [](const HomeContentContext& c, QWidget* parent) {
    return cataloguePage<ProcessesScreen>(startProcessBloc(c.deps.repositories.processes), c,
                                          parent);
  };
  deps.pages[HomeStatus::errors] = [](const HomeContentContext& c, QWidget* parent) {
    return cataloguePage<ErrorsScreen>(startErrorBloc(c.deps.repositories.errors), c, parent);
  };
  deps.pages[HomeStatus::devices] = [](const HomeContentContext& c, QWidget* parent) {
    const auto& r = c.deps.repositories;
    return cataloguePage<DevicesScreen>(startDeviceBloc(r.devices, r.errors), c, parent);
  };
}

}  // namespace korvanto
