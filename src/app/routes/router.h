#pragma once
// The page stack of the main window: the page of the current address at the bottom,
// pages pushed over it. A pushed page hands its result to the callback given at push
// when it is popped; a page closed any other way hands none. Nothing here waits: no
// nested event loop.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <any>
#include <functional>
#include <map>
#include <memory>

namespace korvanto {

class StackedPageHost;

class Router {
 public:
  using ResultCallback = std::function<void(const std::any& result)>;
  // Makes the page of an address (the route table's page, or the plain error page).
  using PageBuilder = std::function<QWidget*(const QString& address)>;

  Router(StackedPageHost& host, PageBuilder build);
  ~Router();

  // Shows the address's page in place of everything shown.
  void go(const QString& address);
  // By a route's name ("notFound").
  void goNamed(const QString& name);
  const QString& location() const { return location_; }

  void push(QWidget* page, ResultCallback onResult = {});
  // Takes the page away; its callback gets result. A page not pushed here is ignored.
  void pop(QWidget* page, std::any result = {});
  // The page on top (the address's page when nothing is pushed).
  QWidget* top() const;
  int depth() const { return static_cast<int>(pushed_.size()); }

 private:
  StackedPageHost& host_;
  PageBuilder build_;
  QString location_;
  QPointer<QWidget> base_;
  struct Pushed;
  std::map<QWidget*, std::shared_ptr<Pushed>> pushed_;
  std::vector<QWidget*> order_;  // pushed pages, the last on top
};

}  // namespace korvanto
