#include "features/resources/common/pdf_preview.h"

#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

#include "core/logger.h"
#include "platform/pdf/rasterizer.h"

namespace korvanto {

void renderPdfPreview(QObject* target, std::string pdf, QSize pixels,
                      std::function<void(QImage)> done) {
  QPointer<QObject> guard(target);
  QThreadPool::globalInstance()->start(
      [guard, pdf = std::move(pdf), pixels, done = std::move(done)]() mutable {
        QImage image;
        try {
          image = pdf::renderPdfPage(pdf, 0, pixels.width(), pixels.height());
        } catch (const std::exception& e) {
          logger().e("Vorschau des Briefpapiers ", e);
        }
        if (!guard) return;
        QMetaObject::invokeMethod(
            guard.data(),
            [guard, image = std::move(image), done = std::move(done)] {
              if (guard) done(image);
            },
            Qt::QueuedConnection);
      });
}

}  // namespace korvanto
