#include "app/routes/router.h"

#include <algorithm>

#include "app/routes/route_table.h"
#include "components/page_host.h"

namespace korvanto {

struct Router::Pushed {
  ResultCallback onResult;
  std::any result;
};

Router::Router(StackedPageHost& host, PageBuilder build) : host_(host), build_(std::move(build)) {}

Router::~Router() {
  // The host goes with the window; callbacks of pages still open do not run.
  for (auto& [page, entry] : pushed_) entry->onResult = nullptr;
}

void Router::go(const QString& address) {
  // Everything pushed goes first, newest first; their callbacks get no result.
  while (!order_.empty()) pop(order_.back());
  if (base_) {
    host_.removeWidget(base_);
    base_->hide();
    base_->deleteLater();
  }
  location_ = address;
  QWidget* page = build_(address);
  base_ = page;
  host_.insertWidget(0, page);
  host_.setCurrentIndex(host_.count() - 1);
}

void Router::goNamed(const QString& name) {
  const QString path = routePath(name);
  go(path.isEmpty() ? name : path);
}

void Router::push(QWidget* page, ResultCallback onResult) {
  auto entry = std::make_shared<Pushed>();
  entry->onResult = std::move(onResult);
  pushed_[page] = entry;
  order_.push_back(page);
  host_.openPage(page, [this, page, entry] {
    pushed_.erase(page);
    order_.erase(std::remove(order_.begin(), order_.end(), page), order_.end());
    if (entry->onResult) entry->onResult(entry->result);
  });
}

void Router::pop(QWidget* page, std::any result) {
  auto it = pushed_.find(page);
  if (it == pushed_.end()) return;
  it->second->result = std::move(result);
  host_.closePage(page);
}

QWidget* Router::top() const {
  if (!order_.empty()) return order_.back();
  return base_;
}

}  // namespace korvanto
