#pragma once
// The home screen of a signed-in shop: the dashboard, the settings tiles, the
// conditions in the content area, an entry not built yet, the open code field, the
// collapsed side bar, the banners and the release notes above the content.
#include <QSize>
#include <QString>
#include <functional>

class QWidget;

namespace korvanto::screens {

// save(widget, name) writes one picture; narrow is the mobile layout.
void renderHomeScreens(const QSize& size, bool narrow,
                       const std::function<void(QWidget*, const QString&)>& save);
// The real window with a few records, one picture per page of the side bar
// ("window-<entry>"): what the contrast audit reads as the program's own composition.
void renderWindowScreens(const QSize& size, bool narrow,
                         const std::function<void(QWidget*, const QString&)>& save);

}  // namespace korvanto::screens
