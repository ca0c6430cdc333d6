#pragma once
// The one way into the CSV import page: the catalogue lists and the storage places
// open it with their record kind.
#include <QString>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "features/administration/csv_import/csv_import_bloc.h"

namespace korvanto {

struct HomeContentContext;

// Pushes the import page above `from`; `closed` runs once it is gone.
void routeToCsvImport(QWidget* from, const HomeContentContext& context,
                      const std::string& singularLabel, const std::string& pluralLabel,
                      const std::string& collectionId, std::vector<CsvImportAttribute> attributes,
                      CsvImportCategory category, std::function<void()> closed = {});

}  // namespace korvanto
