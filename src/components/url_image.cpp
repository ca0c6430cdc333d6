#include "components/url_image.h"

#include <QBuffer>
#include <QCache>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPointer>
#include <QSaveFile>
#include <QThreadPool>
#include <QUrl>
#include <mutex>

#include "components/icons.h"
#include "components/theme.h"
#include "components/widget_text.h"
#include "core/config.h"
#include "platform/http/http_client.h"

namespace korvanto {
namespace {

QString urlImageKey(const QString& url) {
  return QString::fromLatin1(
      QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Decodes bytes; a picture larger than it needs to be for a logo is scaled down while
// being read, so a huge image cannot take the memory.
QImage urlImageDecode(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  const QSize size = reader.size();
  if (size.isValid() && (size.width() > 1024 || size.height() > 1024))
    reader.setScaledSize(size.scaled(1024, 1024, Qt::KeepAspectRatio));
  return reader.read();
}

}  // namespace

struct UrlImageLoader::Impl {
  UrlImageOptions options;
  mutable std::mutex mutex;
  QCache<QString, QImage> memory;
  QThreadPool pool;
};

UrlImageLoader::UrlImageLoader(UrlImageOptions options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
  impl_->memory.setMaxCost(impl_->options.memoryEntries);
  impl_->pool.setMaxThreadCount(4);
}

UrlImageLoader::~UrlImageLoader() {
  impl_->pool.waitForDone();
}

UrlImageLoader& UrlImageLoader::shared() {
  static UrlImageLoader loader(
      {.diskCache = QString::fromStdString(config::dataDir()) + QStringLiteral("/image-cache")});
  return loader;
}

std::optional<QImage> UrlImageLoader::inMemory(const QString& url) const {
  std::lock_guard lock(impl_->mutex);
  if (const QImage* image = impl_->memory.object(url)) return *image;
  return std::nullopt;
}

void UrlImageLoader::clearMemory() {
  std::lock_guard lock(impl_->mutex);
  impl_->memory.clear();
}

UrlImage UrlImageLoader::fetch(const QString& url) {
  if (auto image = inMemory(url)) return {*image, {}};
  const QUrl parsed(url.trimmed(), QUrl::StrictMode);
  const QString scheme = parsed.scheme().toLower();
  if (url.trimmed().isEmpty() || !parsed.isValid() || parsed.host().isEmpty() ||
      (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
    return {{}, QStringLiteral("Kein gültiger Link (https://…)")};

  const auto remember = [&](const QImage& image) {
    std::lock_guard lock(impl_->mutex);
    impl_->memory.insert(url, new QImage(image), 1);
  };
  const QString file = impl_->options.diskCache.isEmpty()
                           ? QString()
                           : impl_->options.diskCache + QLatin1Char('/') + urlImageKey(url);
  if (!file.isEmpty()) {
    QFile cached(file);
    if (cached.open(QIODevice::ReadOnly)) {
      const QImage image = urlImageDecode(cached.readAll());
      if (!image.isNull()) {
        remember(image);
        return {image, {}};
      }
    }
  }

  http::Response response;
  try {
    response = http::send({.method = "GET",
                           .url = parsed.toString(QUrl::FullyEncoded).toStdString(),
                           .connectTimeout = impl_->options.timeout,
                           .totalTimeout = impl_->options.timeout,
                           .maxBodyBytes = impl_->options.maxBytes});
  } catch (const http::HttpError& e) {
    if (scheme == QLatin1String("http") && QString::fromUtf8(e.what()).contains("https"))
      return {{},
              QStringLiteral("Unverschlüsselte Links (http://) werden nur von diesem Rechner "
                             "geladen; bitte einen https-Link angeben.")};
    return {{}, QString::fromUtf8(e.what())};
  }
  if (response.status < 200 || response.status >= 300)
    return {{}, QStringLiteral("Der Server antwortet mit %1.").arg(response.status)};
  const QByteArray bytes = QByteArray::fromStdString(response.body);
  const QImage image = urlImageDecode(bytes);
  if (image.isNull())
    return {{}, QStringLiteral("Unter dem Link liegt kein Bild im Format JPEG oder PNG.")};
  remember(image);
  if (!file.isEmpty() && QDir().mkpath(impl_->options.diskCache)) {
    QSaveFile out(file);
    if (out.open(QIODevice::WriteOnly)) {
      out.write(bytes);
      out.commit();
    }
  }
  return {image, {}};
}

void UrlImageLoader::load(const QString& url, QObject* context,
                          std::function<void(const UrlImage&)> done) {
  if (auto image = inMemory(url)) {
    done({*image, {}});
    return;
  }
  QPointer<QObject> target(context);
  impl_->pool.start([this, url, target, done = std::move(done)] {
    UrlImage result = fetch(url);
    if (!target) return;
    QMetaObject::invokeMethod(
        target.data(),
        [target, done, result = std::move(result)] {
          if (target) done(result);
        },
        Qt::QueuedConnection);
  });
}

UrlImageView::UrlImageView(const QString& objectName, int size, QWidget* parent,
                           UrlImageLoader* loader)
    : QLabel(parent), loader_(loader ? loader : &UrlImageLoader::shared()), size_(size) {
  setObjectName(objectName);
  setFixedSize(size, size);
  setAlignment(Qt::AlignCenter);
  showPlaceholder(QStringLiteral("Kein Link angegeben"));
}

void UrlImageView::setUrl(const QString& url) {
  const QString link = url.trimmed();
  if (link == url_ && (showsImage_ || loading_)) return;
  url_ = link;
  const auto mine = ++seq_;
  if (link.isEmpty()) {
    loading_ = false;
    showPlaceholder(QStringLiteral("Kein Link angegeben"));
    return;
  }
  loading_ = true;
  setToolTip(QStringLiteral("Bild wird geladen"));
  loader_->load(link, this, [this, mine](const UrlImage& result) {
    if (mine != seq_) return;  // a newer link was asked for meanwhile
    loading_ = false;
    if (!result.ok()) {
      showPlaceholder(result.failure);
      return;
    }
    const qreal ratio = devicePixelRatioF();
    QPixmap pixmap = QPixmap::fromImage(result.image.scaled(
        QSize(size_, size_) * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(ratio);
    setPixmap(pixmap);
    setToolTip(plainToolTip(url_));
    showsImage_ = true;
  });
}

void UrlImageView::showPlaceholder(const QString& reason) {
  showsImage_ = false;
  setPixmap(makeIcon(Icon::camera, currentTheme().muted).pixmap(size_ * 2 / 3, size_ * 2 / 3));
  setToolTip(QStringLiteral("Bild nicht gefunden") +
             (reason.isEmpty() ? QString() : QStringLiteral("\n") + reason));
}

}  // namespace korvanto
