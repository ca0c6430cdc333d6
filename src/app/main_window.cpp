#include "app/main_window.h"

#include <QLabel>
#include <QVBoxLayout>

namespace korvanto {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle("Korvanto");
  auto* label = new QLabel("Korvanto wird gestartet …", this);
  label->setAlignment(Qt::AlignCenter);
  setCentralWidget(label);
  resize(1280, 800);
}

}  // namespace korvanto
