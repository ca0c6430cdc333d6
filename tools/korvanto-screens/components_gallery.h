#pragma once
// The shared screen components on pages of their own: fields, lists, dialogs, message
// bars, history rows and pictures, with demo content.
#include <QSize>
#include <QString>
#include <functional>

class QWidget;

namespace korvanto::screens {

// save(widget, name) writes one picture; every page is laid out at size.
void renderComponentGallery(const QSize& size, bool narrow,
                            const std::function<void(QWidget*, const QString&)>& save);

}  // namespace korvanto::screens
