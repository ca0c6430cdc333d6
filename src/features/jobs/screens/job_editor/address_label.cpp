/*
 * Wraps a long address in a QLabel by showing a copy with a zero-width space after each slash, and
 * remembers the heights of the last four widths asked for. Those heights hold for one text, so a
 * new text or an event that changes the line layout empties them.
 */
#include "features/jobs/screens/job_editor/address_label.h"

#include <QEvent>
#include <limits>

namespace korvanto {
namespace {

// The lowest int marks an unused slot, so a lookup for width 0 or -1 cannot match it.
constexpr std::pair<int, int> kNoAddressHeight{std::numeric_limits<int>::min(), 0};

}  // namespace

AddressLabel::AddressLabel(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setWordWrap(true);
  setTextInteractionFlags(Qt::TextSelectableByMouse);
  heights_.fill(kNoAddressHeight);
}

void AddressLabel::setAddress(const QString& address) {
  address_ = address;
  QString shown = address;
  shown.replace(QLatin1Char('/'), QStringLiteral("/\u200B"));
  setText(shown);
}

int AddressLabel::heightForWidth(int width) const {
  // Comparing the text here also catches a plain setText(), which does not pass through
  // setAddress().
  if (heightsFor_ != text()) {
    heights_.fill(kNoAddressHeight);
    heightsFor_ = text();
  }
  for (const auto& [w, h] : heights_)
    if (w == width) return h;
  const int height = QLabel::heightForWidth(width);
  heights_[nextHeight_] = {width, height};
  nextHeight_ = (nextHeight_ + 1) % heights_.size();
  return height;
}

bool AddressLabel::event(QEvent* event) {
  // What else sets the lines: the font, the style's metrics, the margins.
  switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::ContentsRectChange:
    case QEvent::LayoutDirectionChange:
    case QEvent::Polish:
      heights_.fill(kNoAddressHeight);
      break;
    default:
      break;
  }
  return QLabel::event(event);
}

}  // namespace korvanto
