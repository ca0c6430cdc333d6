#pragma once
// The inventory page ("Warenwirtschaft"): the product list frame over PartBloc, the
// only-available switch, the intake of a delivery or of new products, a product's
// details, the CSV export of products and units, and the delivery-note view a scanned
// code asks for.
//
// objectNames: partsScreen, the frame's parts with prefix "parts", parts.onlyAvailable,
// parts.addProducts
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/parts/blocs/part_bloc.h"
#include "features/parts/parts_context.h"

class QToolButton;

namespace korvanto {

class CustomDataTable;
class PageHost;

class PartsScreen : public QWidget {
 public:
  // The container is started by whoever shows the page (startPartBloc).
  PartsScreen(std::shared_ptr<PartBloc> bloc, PartsContext context, PageHost* pages = nullptr,
              QWidget* parent = nullptr);

  void render(const PartState& state);
  // The shop's values changed (reduced colours for the pages opened from now on).
  void setReducedColor(bool reducedColor) { context_.reducedColor = reducedColor; }
  // A delivery note or unit named by a scanned code.
  void openTarget(std::optional<std::string> deliveryNoteNumber,
                  std::optional<std::string> individualPartId);

  CustomDataTable* frame() const { return frame_; }
  const std::shared_ptr<PartBloc>& bloc() const { return bloc_; }
  // The pages the list opens (tests, the screen tool).
  void openIntake(bool delivery);
  void openProduct(const Part& part);

 private:
  void react(const PartState& previous, const PartState& next);
  void writeCsv(const PartState& state);
  PageHost& pages();

  std::shared_ptr<PartBloc> bloc_;
  PartsContext context_;
  PageHost* pages_;
  CustomDataTable* frame_;
  QToolButton* onlyAvailable_;
  std::optional<PartState> shown_;
  std::vector<Part> rows_;
};

}  // namespace korvanto
