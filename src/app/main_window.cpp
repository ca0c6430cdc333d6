#include "app/main_window.h"

#include <QLabel>
#include <QVBoxLayout>

namespace korvanto {

MainWindow::MainWindow(Repositories repositories, QWidget* parent)
    : QMainWindow(parent), repositories_(std::move(repositories)) {
  setWindowTitle("Korvanto");
  auto* label = new QLabel("Korvanto wird gestartet …", this);
  label->setAlignment(Qt::AlignCenter);
  setCentralWidget(label);
  resize(1280, 800);
}

}  // namespace korvanto
