/*
 * Guards one string with a mutex and announces a change only after the lock has been released.
 */
#include "features/front_ends/kiosk/blocs/kiosk_text.h"

namespace korvanto {

std::string KioskText::text() const {
  std::lock_guard lock(mutex_);
  return text_;
}

void KioskText::setText(const std::string& text) {
  {
    std::lock_guard lock(mutex_);
    if (text_ == text) return;
    text_ = text;
  }
  Q_EMIT changed(QString::fromStdString(text));
}

}  // namespace korvanto
