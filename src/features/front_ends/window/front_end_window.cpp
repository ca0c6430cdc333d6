#include "features/front_ends/window/front_end_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QWindow>
#include <QVBoxLayout>

#include "components/buttons.h"
#include "components/custom_dialog.h"

namespace korvanto {

FrontEndWindow::FrontEndWindow(QWidget* content, QScreen* screen, QWidget* mainWindow,
                               FrontEndWindowOptions options)
    : QWidget(nullptr, Qt::Window), options_(std::move(options)), main_(mainWindow) {
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName(QStringLiteral("frontEndWindow"));
  setWindowTitle(options_.title);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(content);
  if (screen) {
    setScreen(screen);
    setGeometry(screen->geometry());
  }
  // The front end belongs to the program's window it came from: when that one goes
  // (the program ends), the front end must not stay behind on its own.
  if (main_) connect(main_, &QObject::destroyed, this, [this] { delete this; });
  if (main_ && QGuiApplication::screens().size() < 2) {
    hidMain_ = main_->isVisible();
    mainFrame_ = main_->frameGeometry().topLeft();
    main_->hide();
  }
  showFullScreen();
  raise();
  activateWindow();
  content->setFocus();
}

FrontEndWindow::~FrontEndWindow() {
  if (main_ && hidMain_) {
    main_->show();
    // A window manager places a window shown again anew (centred, or at the corner), and
    // a position set while it is hidden changes nothing it knows of: once shown, the frame
    // goes back to where it was. A maximised window keeps the place the manager gives it.
    if (main_->windowHandle() &&
        !(main_->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
      main_->windowHandle()->setFramePosition(mainFrame_);
  }
}

void FrontEndWindow::leave() {
  options_.refuseClose = false;
  close();
}

void FrontEndWindow::closeEvent(QCloseEvent* event) {
  if (options_.refuseClose) {
    event->ignore();
    if (options_.closeAsked) options_.closeAsked();
    return;
  }
  QWidget::closeEvent(event);
}

void FrontEndWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    // Full screen there is no title bar to close it by: Escape leaves (the television),
    // or asks the front end that refuses closing.
    if (options_.refuseClose) {
      if (options_.closeAsked) options_.closeAsked();
    } else {
      close();
    }
    return;
  }
  QWidget::keyPressEvent(event);
}

void chooseFrontEndScreen(QWidget* from, const QString& what, std::function<void(QScreen*)> chosen) {
  const auto screens = QGuiApplication::screens();
  if (screens.size() < 2)
    return chosen(from && from->screen() ? from->screen() : QGuiApplication::primaryScreen());
  auto* dialog = new CustomDialog(QStringLiteral("frontEndScreen"), from);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setHeading(what + QStringLiteral(": Bildschirm wählen"));
  for (int i = 0; i < screens.size(); ++i) {
    QPointer<QScreen> screen(screens[i]);
    const QString label = QStringLiteral("Bildschirm %1 (%2 × %3)")
                              .arg(i + 1)
                              .arg(screens[i]->geometry().width())
                              .arg(screens[i]->geometry().height());
    dialog->content()->addWidget(makeActionButton(
        QStringLiteral("frontEndScreen.%1").arg(i), {.text = label, .saveIcon = false},
        [dialog, screen, chosen] {
          dialog->accept();
          if (screen) chosen(screen);
        },
        dialog));
  }
  dialog->open();
}

}  // namespace korvanto
