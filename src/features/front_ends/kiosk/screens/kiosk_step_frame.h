#pragma once
// The frame around every kiosk step: "Schritt n: Titel" with the instruction, a back
// and a forward arrow, and either a fixed body or a list (or grid) of tiles. Tiles are
// items of a list view, so only the visible ones are drawn, however large the shop's
// catalogue is.
//
// objectNames: kioskStep.back, kioskStep.next, kioskStep.title, kioskStep.subtitle,
// kioskStep.tiles, kioskStep.loading
#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "features/front_ends/kiosk/blocs/kiosk_bloc.h"

class QBoxLayout;
class QLabel;
class QScrollArea;
class QToolButton;

namespace korvanto {

class LoadingOverlay;

struct KioskTile {
  QString text;
  bool selected = false;
  std::optional<double> price;  // a price box at the right
  bool logoTile = false;        // the manufacturer's white card with its logo
  QString imageUrl;
  bool operator==(const KioskTile&) const = default;
};

class KioskTileModel : public QAbstractListModel {
 public:
  enum Role { selectedRole = Qt::UserRole + 1, priceRole, logoRole, imageRole };
  using QAbstractListModel::QAbstractListModel;
  void setTiles(std::vector<KioskTile> tiles);
  const std::vector<KioskTile>& tiles() const { return tiles_; }
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  std::vector<KioskTile> tiles_;
};

class KioskTileView : public QListView {
 public:
  KioskTileView(bool grid, int tileWidth, QWidget* parent = nullptr);
  KioskTileModel* tileModel() const { return model_; }
  int columns() const { return columns_; }
  int tileWidth() const { return tileWidth_; }
  // Tests: the middle of tile i in viewport coordinates (scrolled into view first).
  QPoint tileCentre(int row);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void relayout();

  KioskTileModel* model_;
  bool grid_;
  int tileWidth_;
  int columns_ = 1;
};

struct KioskStepSpec {
  int stepNumber = 1;
  QString title;
  QString subtitle;
  bool useGrid = false;
  int tileWidth = 250;
  bool tiles = false;  // a tile list instead of a fixed body
  QWidget* body = nullptr;
  std::function<bool()> canGoNext;
  bool greyWhenBlocked = true;
  std::function<void()> onBlocked;
  // Asked when the forward arrow is pressed, before canGoNext: false keeps the step, its
  // fields showing why.
  std::function<bool()> checkFields;
  std::function<void()> onBack;  // replaces LastStep (after KioskReset)
  bool hideBack = false;
  bool hideNext = false;
};

class KioskStepFrame : public QWidget {
 public:
  KioskStepFrame(std::shared_ptr<KioskBloc> bloc, KioskStepSpec spec, QWidget* parent = nullptr);

  KioskTileView* tileView() const { return tiles_; }
  QToolButton* nextButton() const { return next_; }
  // Redraws the forward arrow from canGoNext and the spinner from the state.
  void refresh(const KioskState& state);
  bool nextBlocked() const;

 private:
  void goNext();

  std::shared_ptr<KioskBloc> bloc_;
  KioskStepSpec spec_;
  QToolButton* back_;
  QToolButton* next_;
  KioskTileView* tiles_ = nullptr;
  LoadingOverlay* loading_ = nullptr;
};

// A scrolling column on a step's card (the card shows through). The content is exactly
// as wide as the column: nothing runs under the scroll bar at a phone's width.
QScrollArea* kioskScrollColumn(QWidget* content);

// Calls `apply(narrow)` whenever `watched` crosses `wideFrom` in width (and at its first
// size), so a step can lay itself out for a phone's width and a tablet's.
void kioskOnNarrow(QWidget* watched, int wideFrom, std::function<void(bool narrow)> apply);
// A row that stands its items one under the other while `watched` is narrower than
// `wideFrom` (a button beside its explanation at a tablet's width, above it at a phone's).
void kioskStackWhenNarrow(QBoxLayout* row, QWidget* watched, int wideFrom);

}  // namespace korvanto
