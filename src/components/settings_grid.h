#pragma once
// The settings home: tiles with icon, bold title and grey description in a masonry grid
// of window width / 530 columns. A click selects the tile's menu entry and, when it
// has one, opens its page on top.
#include <QWidget>
#include <functional>
#include <vector>

#include "components/icons.h"

namespace korvanto {

class MasonryLayout;

struct SettingsGridTile {
  QString title;
  QString description;
  Icon icon = Icon::edit;
  // The menu entry the tile selects (the home screen's menu), then the page it opens.
  std::function<void()> onSelect;
  std::function<void()> openScreen;
};

class SettingsGrid : public QWidget {
 public:
  SettingsGrid(const QString& objectName, std::vector<SettingsGridTile> tiles,
               QWidget* parent = nullptr);
  int columns() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  MasonryLayout* grid_;
};

}  // namespace korvanto
