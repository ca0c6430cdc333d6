#pragma once
// The intake page: "Lieferung anlegen" (supplier, note number, dates, the note as PDF) or
// "Produkte anlegen"; the lines to book, each through the product form; the booking and
// the labels of the new units (again with "Etiketten drucken").
//
// objectNames: addPartScreen, addPart.back, .title, .supplier, .deliveryNoteNumber,
// .orderedOn (button), .orderedOnText, .deliveredOn, .deliveredOnText, .pdf, .pdfChosen,
// .addLine, .lines (table), .lineCards (in its place where its columns do not fit) with
// .lineCard, .lineEdit, .lineRemove each, .save, .labels, .loading
#include <QWidget>
#include <memory>
#include <optional>

#include "features/parts/blocs/add_part_bloc.h"
#include "features/parts/parts_context.h"

class QFrame;
class QLabel;
class QScrollArea;
class QTableWidget;
class QVBoxLayout;

namespace korvanto {

class ContainerIconButton;
class CustomAppBar;
class CustomTextField;
class LoadingOverlay;
class PageHost;

class AddPartScreen : public QWidget {
 public:
  AddPartScreen(std::shared_ptr<AddPartBloc> bloc, PartsContext context, PageHost& pages,
                QWidget* parent = nullptr);
  ~AddPartScreen() override;

  void render(const AddPartState& state);
  const std::shared_ptr<AddPartBloc>& bloc() const { return bloc_; }
  QTableWidget* lines() const { return lines_; }
  // The product form for a new line (none) or line i.
  void openLine(std::optional<int> index);
  void save();
  // The booking the form asks for: supplier and note number as typed.
  AddDelivery typed() const;
  void pickPdf();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void react(const AddPartState& previous, const AddPartState& next);
  void rebuildLines(const AddPartState& state);
  void rebuildCards(const AddPartState& state);
  // Cards where the table's columns do not fit the page's width.
  void chooseLinesForm();
  void pickDate(bool delivered);

  std::shared_ptr<AddPartBloc> bloc_;
  PartsContext context_;
  PageHost& pages_;
  CustomAppBar* bar_;
  CustomTextField* supplier_ = nullptr;
  CustomTextField* noteNumber_ = nullptr;
  QLabel* orderedOn_ = nullptr;
  QLabel* deliveredOn_ = nullptr;
  QLabel* pdfChosen_ = nullptr;
  QScrollArea* scroll_;
  QFrame* card_;
  QTableWidget* lines_;
  QWidget* lineCards_;
  QVBoxLayout* lineCardsColumn_;
  bool cardsShown_ = false;
  ContainerIconButton* save_;
  ContainerIconButton* labels_;
  LoadingOverlay* loading_;
  std::optional<AddPartState> shown_;
};

}  // namespace korvanto
