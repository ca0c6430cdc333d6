#pragma once
// The offer list page: the shop's offers as cards in a masonry grid, 25 a page, each
// opening the offer editor; delete with confirmation.
#include <QWidget>
#include <functional>
#include <memory>

#include "features/front_ends/offers/blocs/offer_bloc.h"

class QLabel;
class QScrollArea;

namespace korvanto {

class LoadingOverlay;
class MasonryLayout;
class Pager;

struct OffersScreenOptions {
  std::function<void()> onBack;  // back to the settings
};

class OffersScreen : public QWidget {
 public:
  OffersScreen(std::shared_ptr<OfferBloc> bloc, OffersScreenOptions options,
               QWidget* parent = nullptr);
  // The editor of a stored offer, or of a new one (none), as its own page.
  void openEditor(const std::optional<Offer>& offer);
  int tileCount() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void render(const OfferState& state);
  void rebuildTiles(const OfferState& state);
  int columns() const;

  std::shared_ptr<OfferBloc> bloc_;
  OffersScreenOptions options_;
  Pager* pager_;
  QLabel* error_;
  QLabel* empty_;
  QWidget* grid_;
  MasonryLayout* masonry_;
  LoadingOverlay* overlay_;
  std::optional<OfferState> shown_;
  int shownColumns_ = 0;
};

}  // namespace korvanto
