#pragma once
// The first page of PDF bytes drawn off the GUI thread at a preview size; the picture
// reaches `done` on the target's thread, and nothing arrives once the target is gone.
#include <QImage>
#include <QObject>
#include <QSize>
#include <functional>
#include <string>

namespace korvanto {

void renderPdfPreview(QObject* target, std::string pdf, QSize pixels,
                      std::function<void(QImage)> done);

}  // namespace korvanto
