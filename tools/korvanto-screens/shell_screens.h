#pragma once
// The shell's own pages: welcome and sign-in (with its mistakes and a refused sign-in),
// the first-shop dialog, the splash and start-up error screens, and the pages of the
// addresses other than "/".
#include <QSize>
#include <QString>
#include <functional>

class QWidget;

namespace korvanto::screens {

// save(widget, name) writes one picture; every page is laid out at size.
void renderShellScreens(const QSize& size,
                        const std::function<void(QWidget*, const QString&)>& save);

}  // namespace korvanto::screens
