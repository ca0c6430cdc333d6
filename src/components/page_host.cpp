/*
 * Shows a page on top of a stack or in its own window, depending on what pageHostFor finds among
 * the widget's ancestors.
 */
#include "components/page_host.h"

namespace korvanto {

StackedPageHost::StackedPageHost(QWidget* parent) : QStackedWidget(parent) {
  setObjectName(QStringLiteral("pageHost"));
}

void StackedPageHost::openPage(QWidget* page, std::function<void()> closed) {
  closed_[page] = std::move(closed);
  addWidget(page);
  setCurrentWidget(page);
  page->setFocus();
}

void StackedPageHost::closePage(QWidget* page) {
  auto it = closed_.find(page);
  if (it == closed_.end()) return;
  // The entry is gone before the callback runs, so a repeated closePage for this page returns
  // early and cannot call it twice.
  auto closed = std::move(it->second);
  closed_.erase(it);
  removeWidget(page);
  page->hide();
  page->deleteLater();
  if (count() > 0) setCurrentIndex(count() - 1);
  if (closed) closed();
}

void WindowPageHost::openPage(QWidget* page, std::function<void()> closed) {
  page->setParent(nullptr);
  page->setAttribute(Qt::WA_DeleteOnClose);
  // WA_DeleteOnClose turns closing into deletion, and the destroyed signal then runs the callback.
  if (closed) QObject::connect(page, &QObject::destroyed, [fn = std::move(closed)] { fn(); });
  page->resize(720, 560);
  page->show();
}

void WindowPageHost::closePage(QWidget* page) {
  page->close();
}

PageHost& pageHostFor(QWidget* widget) {
  for (QWidget* w = widget; w; w = w->parentWidget())
    if (auto* host = dynamic_cast<StackedPageHost*>(w)) return *host;
  static WindowPageHost windows;
  return windows;
}

}  // namespace korvanto
