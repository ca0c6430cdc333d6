#pragma once
// Pictures behind links (the manufacturers' logos on the logo page and at the kiosk):
// fetched and decoded off the GUI thread with a time-out and a size cap, kept in
// memory and on disk. Like every request of the program, plain http only reaches this
// machine; any other http:// link shows the placeholder saying why.
#include <QImage>
#include <QLabel>
#include <QObject>
#include <QString>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

namespace korvanto {

struct UrlImage {
  QImage image;     // null when it could not be had
  QString failure;  // German, "" when the picture is there
  bool ok() const { return !image.isNull(); }
};

struct UrlImageOptions {
  std::chrono::seconds timeout{10};
  std::size_t maxBytes = 5 * 1024 * 1024;
  QString diskCache;  // folder of the disk cache; "" : none
  int memoryEntries = 200;
};

class UrlImageLoader {
 public:
  explicit UrlImageLoader(UrlImageOptions options);
  ~UrlImageLoader();
  // The program's loader: disk cache in the data folder.
  static UrlImageLoader& shared();

  // done runs on context's thread once the picture (or the reason) is there; never when
  // context is gone. A picture in memory is handed over at once.
  void load(const QString& url, QObject* context, std::function<void(const UrlImage&)> done);
  // On the calling thread (not the GUI's): memory, disk, then the network.
  UrlImage fetch(const QString& url);
  std::optional<QImage> inMemory(const QString& url) const;
  void clearMemory();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A square preview of the picture at a link: the picture scaled to fit, or a grey
// camera with the tooltip "Bild nicht gefunden" and the reason.
class UrlImageView : public QLabel {
 public:
  UrlImageView(const QString& objectName, int size, QWidget* parent = nullptr,
               UrlImageLoader* loader = nullptr);
  // Loads the link unless it is the one shown or on its way.
  void setUrl(const QString& url);
  const QString& url() const { return url_; }
  // The picture is shown (not the placeholder).
  bool showsImage() const { return showsImage_; }
  bool loading() const { return loading_; }

 private:
  void showPlaceholder(const QString& reason);

  UrlImageLoader* loader_;
  int size_;
  QString url_;
  bool showsImage_ = false;
  bool loading_ = false;
  unsigned long long seq_ = 0;
};

}  // namespace korvanto
