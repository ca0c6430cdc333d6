#include "app/pages/csv_import_route.h"

#include <QPointer>

#include "components/page_host.h"
#include "features/administration/csv_import/csv_import_screen.h"
#include "features/home/screens/home_content.h"
#include "packages/file_handling_repository/appwrite_file_handling_repository.h"
#include "platform/backend/backend.h"

namespace korvanto {

void routeToCsvImport(QWidget* from, const HomeContentContext& context,
                      const std::string& singularLabel, const std::string& pluralLabel,
                      const std::string& collectionId, std::vector<CsvImportAttribute> attributes,
                      CsvImportCategory category, std::function<void()> closed) {
  const std::shared_ptr<backend::BackendClient> client =
      context.deps.client ? context.deps.client : backend::client();
  auto bloc = std::make_shared<CsvImportBloc>(
      category, singularLabel, pluralLabel, collectionId, std::move(attributes),
      std::make_shared<AppwriteFileHandlingRepository>(client));
  auto pageRef = std::make_shared<QPointer<QWidget>>();
  CsvImportScreenOptions options;
  options.onBack = [pageRef] {
    if (QWidget* page = *pageRef) pageHostFor(page).closePage(page);
  };
  auto* page = new CsvImportScreen(bloc, std::move(options));
  *pageRef = page;
  pageHostFor(from).openPage(page, [bloc, closed = std::move(closed)] {
    bloc->close();
    if (closed) closed();
  });
}

}  // namespace korvanto
