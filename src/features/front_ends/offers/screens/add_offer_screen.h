#pragma once
// The offer editor page: a live preview of the card beside (wide windows) or above the
// form of name, lines, colours, switch and picture.
#include <QWidget>
#include <memory>

#include "features/front_ends/offers/blocs/add_offer_bloc.h"

class QBoxLayout;
class QCheckBox;
class QLabel;

namespace korvanto {

class ContainerIconButton;
class CustomAppBar;
class CustomTextField;
class LoadingOverlay;
class OfferCard;

class AddOfferScreen : public QWidget {
 public:
  explicit AddOfferScreen(std::shared_ptr<AddOfferBloc> bloc, QWidget* parent = nullptr);
  const std::shared_ptr<AddOfferBloc>& bloc() const { return bloc_; }
  // The offer the save button would send.
  Offer offerFromPage() const;
  void save();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void render(const AddOfferState& state);
  void pickColour(const QString& title, std::uint32_t current, int which);
  void close();

  std::shared_ptr<AddOfferBloc> bloc_;
  CustomAppBar* bar_;
  QWidget* deleteAction_ = nullptr;
  QBoxLayout* split_;
  QWidget* previewBox_;
  OfferCard* preview_;
  CustomTextField* name_;
  CustomTextField* lines_[3];
  QWidget* swatches_[3];
  QCheckBox* available_;
  ContainerIconButton* removePicture_;
  LoadingOverlay* overlay_;
  std::optional<AddOfferState> shown_;
  bool closing_ = false;
};

}  // namespace korvanto
