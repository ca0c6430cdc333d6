#include "components/catalogue/catalogue_list_screen.h"

#include <QPointer>
#include <QVBoxLayout>

#include "components/message_bar.h"
#include "components/page_host.h"
#include "core/logger.h"

namespace korvanto {

CatalogueListFrame::CatalogueListFrame(const CatalogueTexts& texts, std::vector<DataColumn> columns,
                                       CatalogueListOptions options, QWidget* parent)
    : QWidget(parent), texts_(texts), options_(std::move(options)) {
  setObjectName(texts_.listName + QStringLiteral("Screen"));
  if (!options_.saveCsv) options_.saveCsv = saveCsvFile;

  DataTableOptions table;
  table.name = texts_.listName;
  table.singular = texts_.singular;
  table.plural = texts_.plural;
  table.searchArticle = texts_.searchArticle;
  table.searchHint = texts_.searchHint;
  table.columns = std::move(columns);
  table.onBack = options_.onBack;
  table.onMenu = options_.onMenu;
  table.showCsv = options_.showCsv;
  table.mobile = options_.mobile;
  table.addElement = [this] { openNew(); };
  table.openRow = [this](int row) { openRow(row); };
  // A search always starts at the first page.
  table.queryData = [this](const QString& text, bool reset) {
    if (reset)
      sendReset();
    else
      sendLoad(std::nullopt, text.toStdString());
  };
  table.changePage = [this](long long offset, const std::optional<std::string>& query) {
    sendLoad(offset, query.value_or(""));
  };
  table.csvExport = [this] { sendExport(); };
  if (options_.importCsv)
    table.csvImport = [this] { options_.importCsv(this, texts_); };

  frame_ = new CustomDataTable(std::move(table), this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(frame_);
}

void CatalogueListFrame::reactTo(CatalogueListStatus previous, CatalogueListStatus next,
                                 const std::optional<std::string>& message,
                                 const std::optional<std::vector<CsvRow>>& csv) {
  if (previous == next) return;
  if (next == CatalogueListStatus::error) {
    MessageBar::show(this, QStringLiteral("Fehler"),
                     message ? QString::fromStdString(*message)
                             : QStringLiteral("Es ist ein unbekannter Fehler aufgetreten"),
                     MessageKind::error);
  } else if (next == CatalogueListStatus::csvSuccess) {
    exportCsv(this, texts_.csvFile, csv.value_or(std::vector<CsvRow>{}), options_.saveCsv);
  }
}

PageHost& CatalogueListFrame::pages() {
  return options_.pages ? *options_.pages : pageHostFor(this);
}

void CatalogueListFrame::openEditorPage(QWidget* page) {
  QPointer<CatalogueListFrame> self(this);
  // Back on the list: the first page of the current search.
  pages().openPage(page, [self] {
    if (self) self->sendLoad(std::nullopt, std::nullopt);
  });
}

}  // namespace korvanto
