#pragma once
// Where pages open: a list opens its editor as a page, the editor asks to be taken
// away again. The program's shell hosts pages in its content area; until a page is
// hosted there, the nearest StackedPageHost above a widget holds it, else it opens
// as a window of its own.
#include <QPointer>
#include <QStackedWidget>
#include <functional>
#include <map>

namespace korvanto {

class PageHost {
 public:
  virtual ~PageHost() = default;
  // Takes ownership of page and shows it; closed runs once after the page is gone.
  virtual void openPage(QWidget* page, std::function<void()> closed = {}) = 0;
  // Takes the page away and deletes it later; a page it does not hold is ignored.
  virtual void closePage(QWidget* page) = 0;
};

// Pages stacked in one QStackedWidget: the first page stays, opened pages cover it.
class StackedPageHost : public QStackedWidget, public PageHost {
 public:
  explicit StackedPageHost(QWidget* parent = nullptr);
  void openPage(QWidget* page, std::function<void()> closed = {}) override;
  void closePage(QWidget* page) override;

 private:
  std::map<QWidget*, std::function<void()>> closed_;
};

// Each page in a top-level window; closing the window closes the page.
class WindowPageHost : public PageHost {
 public:
  void openPage(QWidget* page, std::function<void()> closed = {}) override;
  void closePage(QWidget* page) override;
};

// The StackedPageHost that holds widget (or one above it); else a WindowPageHost.
PageHost& pageHostFor(QWidget* widget);

}  // namespace korvanto
