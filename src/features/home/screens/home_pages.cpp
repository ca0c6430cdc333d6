#include "features/home/screens/home_pages.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

#include "components/app_bar.h"
#include "components/page_header.h"
#include "components/page_host.h"
#include "components/theme.h"

namespace korvanto {
namespace {

QLabel* homeUnavailableText(const QString& objectName, const QString& title, QWidget* parent) {
  auto* text = new QLabel(QStringLiteral("„%1“ ist noch nicht verfügbar.").arg(title), parent);
  text->setObjectName(objectName);
  text->setAlignment(Qt::AlignCenter);
  text->setWordWrap(true);
  setKind(text, "empty");
  text->setMinimumHeight(120);
  text->setMinimumWidth(340);
  text->setMaximumWidth(520);
  text->setContentsMargins(24, 0, 24, 0);
  return text;
}

}  // namespace

// The target becomes the filter's parent, so callers need not keep or delete the filter: it goes
// with the widget.
HomeClickFilter::HomeClickFilter(QWidget* target, std::function<void()> fn)
    : QObject(target), fn_(std::move(fn)) {
  target->installEventFilter(this);
}

bool HomeClickFilter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    auto* widget = static_cast<QWidget*>(watched);
    // Qt sends the release to the widget that was pressed even if the pointer has left it, so the
    // position check lets a user cancel by dragging away.
    if (mouse->button() == Qt::LeftButton && widget->rect().contains(mouse->position().toPoint())) {
      if (fn_) fn_();
      // The handled release stops here; the widget itself does not see it. Other buttons and
      // releases outside pass on.
      return true;
    }
  }
  return false;
}

QWidget* makeUnavailablePage(const QString& name, const QString& title,
                             std::function<void()> onBack, QWidget* parent) {
  auto* page = new QWidget(parent);
  page->setObjectName(name);
  setKind(page, "page");
  page->setAttribute(Qt::WA_StyledBackground);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  auto* bar = new CustomAppBar(name, std::move(onBack), page);
  bar->setTitle(title);
  column->addWidget(bar);
  // Stretches of 1 above and 2 below place the text above the middle: of 300 spare pixels, 100 go
  // above it and 200 below.
  column->addStretch(1);
  column->addWidget(homeUnavailableText(name + QStringLiteral(".text"), title, page), 0,
                    Qt::AlignHCenter);
  column->addStretch(2);
  return page;
}

void openUnavailablePage(QWidget* from, const QString& name, const QString& title,
                         std::function<void()> closed) {
  PageHost& pages = pageHostFor(from);
  // The back action is needed before the page exists, so it shares this holder, filled right after
  // the page is made. The QPointer turns null when the page is deleted, and a late back action
  // then leaves the host alone.
  auto holder = std::make_shared<QPointer<QWidget>>();
  QWidget* page = makeUnavailablePage(name, title, [&pages, holder] {
    if (*holder) pages.closePage(*holder);
  });
  *holder = page;
  pages.openPage(page, std::move(closed));
}

QWidget* makeUnavailableContent(const QString& title, std::function<void()> onBack,
                                QWidget* parent) {
  auto* content = new QWidget(parent);
  content->setObjectName(QStringLiteral("home.unavailable"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setContentsMargins(pageMargins());
  column->addWidget(new PageHeader(
      {.name = QStringLiteral("home.unavailable"), .title = title, .onBack = std::move(onBack)},
      content));
  column->addStretch(1);
  column->addWidget(homeUnavailableText(QStringLiteral("home.unavailable.text"), title, content), 0,
                    Qt::AlignHCenter);
  column->addStretch(2);
  return content;
}

}  // namespace korvanto
