#pragma once
// Rows of the settings pages: a setting with icon, title and a switch at its end
// (CustomListTile), and a single choice from a list of texts (CustomListTileList).
#include <QFrame>
#include <functional>
#include <vector>

#include "components/icons.h"

class QVBoxLayout;

namespace korvanto {

struct ListTileOptions {
  Icon icon = Icon::edit;
  QString title;
  QString heading;      // bold, above the row
  QString description;  // grey, above the row
  std::function<void()> onTap;
};

class CustomListTile : public QWidget {
 public:
  // trailing: at the right end (usually a switch); taken over.
  CustomListTile(const QString& objectName, ListTileOptions options, QWidget* trailing,
                 QWidget* parent = nullptr);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  ListTileOptions options_;
  QFrame* row_;
};

struct ListTileListOptions {
  std::vector<QString> options;
  int selected = 0;    // the chosen value
  int firstValue = 0;  // the value of the first choice; choice i has firstValue + i
  QString heading;
  QString description;
  std::function<void(int value)> onSelect;
};

class CustomListTileList : public QWidget {
 public:
  CustomListTileList(const QString& objectName, ListTileListOptions options,
                     QWidget* parent = nullptr);
  // The caller stores the choice and sets it again.
  void setSelected(int value);
  int selected() const { return options_.selected; }
  // Index of the marked line, -1 when none.
  int markedLine() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void refresh();

  ListTileListOptions options_;
  std::vector<QWidget*> lines_;
};

}  // namespace korvanto
