#pragma once
#include <QMainWindow>

#include "app/repositories.h"

namespace korvanto {

// The program's one window; the application shell fills it.
class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit MainWindow(Repositories repositories, QWidget* parent = nullptr);

 private:
  Repositories repositories_;
};

}  // namespace korvanto
