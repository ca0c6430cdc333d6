#pragma once
// The shop's own front ends: offer list and editor, television display, signature
// pad (idle, signing, lock code, confirmation, exit prompt) and the partner portal
// (sign-in, job page, its dialogs).
#include <QSize>
#include <QString>
#include <functional>

#include "demo_shop.h"

class QWidget;

namespace korvanto::screens {

void renderFrontEndPartnerScreens(DemoShop& shop, const QSize& size,
                                  const std::function<void(QWidget*, const QString&)>& save);

}  // namespace korvanto::screens
