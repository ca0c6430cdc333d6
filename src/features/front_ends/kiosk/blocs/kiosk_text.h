#pragma once
// One editable text of the kiosk form. The container's handlers (on its worker) and the
// screen's fields (on the GUI thread) read and write it; changes are announced by
// changed(), which reaches a widget on its own thread through a queued connection.
#include <QObject>
#include <QString>
#include <mutex>
#include <string>

namespace korvanto {

class KioskText : public QObject {
  Q_OBJECT
 public:
  std::string text() const;
  QString qtext() const { return QString::fromStdString(text()); }
  void setText(const std::string& text);
  void setText(const QString& text) { setText(text.toStdString()); }
  bool empty() const { return text().empty(); }

 Q_SIGNALS:
  void changed(QString text);

 private:
  mutable std::mutex mutex_;
  std::string text_;
};

}  // namespace korvanto
