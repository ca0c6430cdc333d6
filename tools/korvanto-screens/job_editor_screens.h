#pragma once
// The job editor page: a new job (also in quick mode), an existing job with its history,
// and the two prompts (waiting for the signature, scanning a pickup card).
#include <QSize>
#include <QString>
#include <functional>

#include "demo_shop.h"

class QWidget;

namespace korvanto::screens {

void renderJobEditorScreens(DemoShop& shop, const QSize& size, bool mobile,
                            const std::function<void(QWidget*, const QString&)>& save);

}  // namespace korvanto::screens
