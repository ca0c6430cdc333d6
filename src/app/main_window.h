#pragma once
#include <QMainWindow>

namespace korvanto {

// The program's one window; the application shell fills it.
class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit MainWindow(QWidget* parent = nullptr);
};

}  // namespace korvanto
