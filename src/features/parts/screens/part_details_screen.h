#pragma once
// The part details page: "Produktdetails" (a product, its stock and prices, its
// available or used units) or "Lieferungsdetails" (the units of one delivery note). Tiles
// on a masonry grid above a paged unit table; labels, deletes, the short code to the
// clipboard, the delivery note a unit came with and the job or invoice that used it.
//
// objectNames: partDetailsScreen, partDetails.back, .title, .edit, .tiles, .tile<i>
// (IconContainer; rows .tile<i>.row<j>), .download, .archive, .search, .heading,
// .previousPage, .pageIndicator, .nextPage, .table, .cards (.card<i>, its .title, .status,
// .line<c>, .label, .remove), .empty, .tableLoading, .loading
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "features/parts/blocs/part_details_bloc.h"
#include "features/parts/parts_context.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class QTableWidget;
class QToolButton;

namespace korvanto {

class CustomAppBar;
class CustomTextField;
class LoadingOverlay;
class PageHost;
class Pager;

class PartDetailsScreen : public QWidget {
 public:
  PartDetailsScreen(std::shared_ptr<PartDetailsBloc> bloc, PartsContext context, PageHost& pages,
                    QWidget* parent = nullptr);
  ~PartDetailsScreen() override;

  void render(const PartDetailsState& state);
  const std::shared_ptr<PartDetailsBloc>& bloc() const { return bloc_; }
  QTableWidget* table() const { return table_; }
  // The columns shown, by title ("" for the icon columns).
  QStringList columnTitles() const;
  // What a click on the cell does (tests click through this as a user would).
  void clickCell(int row, int column);

 private:
  enum class Column {
    state, productId, partNumber, partName, supplier, noteNumber, ordered, delivered, usedIn,
    label, remove
  };
  void rebuildTiles(const PartDetailsState& state);
  void rebuildTable(const PartDetailsState& state);
  void rebuildCards(const PartDetailsState& state, const std::vector<IndividualPart>& units);
  void react(const PartDetailsState& previous, const PartDetailsState& next);
  void askConflict(const frame::SaveConflict<Part>& conflict);
  std::vector<Column> columnsFor(const PartDetailsState& state) const;
  void leave();
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The unit heading beside the search in the row, or on its own line when it would not fit.
  void placeHeading();

  std::shared_ptr<PartDetailsBloc> bloc_;
  PartsContext context_;
  PageHost& pages_;
  CustomAppBar* bar_;
  QPushButton* edit_;
  QWidget* tiles_;
  QWidget* unitSection_;
  QToolButton* archive_;
  CustomTextField* search_;
  QLabel* heading_;
  QHBoxLayout* unitRow_;
  bool headingAbove_ = false;
  Pager* pager_;
  QTableWidget* table_;
  QWidget* cards_;  // a narrow window's units: a card each instead of the table
  QLabel* empty_;
  LoadingOverlay* tableLoading_;
  LoadingOverlay* loading_;
  std::vector<Column> columns_;
  std::optional<PartDetailsState> shown_;
  QString tilesKey_;
  bool closing_ = false;
};

// The delivery-note view pushed above `from`, with its own container (closed with the
// page); `closed` runs once the page is gone.
void openDeliveryNotePage(QWidget* from, const PartsContext& context, DeliveryNoteRequest request,
                          std::function<void()> closed);

}  // namespace korvanto
