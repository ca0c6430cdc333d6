/*
 * Turns an offset and a record total into two arrows and a page indicator. A click does not move
 * the pager itself: it passes the wanted offset to changePage_, and the owner reports the result
 * through setPage. Both setters end in restyle, which derives visibility, texts, colours and
 * cursors from the stored state.
 */
#include "components/pager.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>

#include "components/buttons.h"
#include "components/list_paging.h"
#include "components/theme.h"

namespace korvanto {

QString pagerText(long long offset, long long total) {
  // Both divisions round up. With a page size of 20, 41 records give (41 + 19) / 20 = 3 pages, and
  // offset 20 gives 39 / 20 + 1 = page 2. An offset inside a page counts as the following one: 30
  // gives 49 / 20 + 1 = 3. Negative offsets count as 0.
  const long long pages = (total + kListPageSize - 1) / kListPageSize;
  const long long page = (std::max(0LL, offset) + kListPageSize - 1) / kListPageSize + 1;
  return QString::number(page) + QStringLiteral(" / ") + QString::number(pages);
}

Pager::Pager(const QString& name, std::function<void(long long offset)> changePage, QWidget* parent)
    : QWidget(parent), changePage_(std::move(changePage)) {
  setObjectName(name + QStringLiteral(".pager"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(space::xs);
  previous_ = makeIconButton(
      name + QStringLiteral(".previousPage"), Icon::previous, QStringLiteral("Vorherige Seite"),
      [this] {
        // The arrow stays clickable at the first page, so the range check has to happen here at
        // click time.
        if (canGoBack() && changePage_) changePage_(offset_ - kListPageSize);
      },
      "flat", this);
  indicator_ = new QPushButton(this);
  indicator_->setObjectName(name + QStringLiteral(".pageIndicator"));
  setKind(indicator_, "pager");
  indicator_->setCursor(Qt::PointingHandCursor);
  connect(indicator_, &QPushButton::clicked, this, [this] {
    if (changePage_) changePage_(0);
  });
  next_ = makeIconButton(
      name + QStringLiteral(".nextPage"), Icon::next, QStringLiteral("Nächste Seite"),
      [this] {
        if (canGoForward() && changePage_) changePage_(offset_ + kListPageSize);
      },
      "flat", this);
  // An empty list shows no pager ("1 / 0" would read as a page of nothing); the row keeps
  // its height, so the list under it does not move when the first record arrives.
  for (QWidget* w : {static_cast<QWidget*>(previous_), static_cast<QWidget*>(indicator_),
                     static_cast<QWidget*>(next_)}) {
    QSizePolicy policy = w->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    w->setSizePolicy(policy);
    row->addWidget(w);
  }
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  restyle();
}

bool Pager::canGoBack() const {
  // A full page must lie before the offset, so the offset passed on by the previous arrow is never
  // negative.
  return offset_ - kListPageSize >= 0;
}

bool Pager::canGoForward() const {
  // With a page size of 20, offset 20 and 40 records there is no next page (40 < 40 is false); a
  // 41st record makes one.
  return offset_ + kListPageSize < total_;
}

QString Pager::text() const {
  return indicator_->text();
}

void Pager::setIndicatorVisible(bool visible) {
  // The wish is kept apart from the total, so a later setPage does not bring back an indicator
  // that was left out.
  indicatorWanted_ = visible;
  // Left out where room is short: it gives its room back.
  QSizePolicy policy = indicator_->sizePolicy();
  policy.setRetainSizeWhenHidden(visible);
  indicator_->setSizePolicy(policy);
  restyle();
}

bool Pager::isEmpty() const {
  return total_ <= 0;
}

void Pager::setPage(long long offset, long long total) {
  offset_ = offset;
  total_ = total;
  restyle();
}

void Pager::restyle() {
  const bool shown = !isEmpty();
  previous_->setVisible(shown);
  next_->setVisible(shown);
  indicator_->setVisible(shown && indicatorWanted_);
  indicator_->setText(pagerText(offset_, total_));
  // Both ends are capped at the total: with a page size of 20, offset 40 of 41 records reads
  // 41–41.
  const long long first = std::min(total_, offset_ + 1);
  const long long last = std::min(total_, offset_ + kListPageSize);
  indicator_->setToolTip(total_ > 0
                             ? QString::number(first) + QStringLiteral("–") +
                                   QString::number(last) + QStringLiteral(" von ") +
                                   QString::number(total_) + QStringLiteral(" · zur ersten Seite")
                             : QString());
  const Theme& t = currentTheme();
  // The muted colour is darkened in a dark theme and lightened in a light one, so an idle arrow
  // recedes.
  const QColor grey = t.dark() ? t.muted.darker(170) : t.muted.lighter(160);
  const bool back = canGoBack(), forward = canGoForward();
  previous_->setIcon(makeIcon(Icon::previous, back ? t.onSurface : grey));
  next_->setIcon(makeIcon(Icon::next, forward ? t.onSurface : grey));
  previous_->setCursor(back ? Qt::PointingHandCursor : Qt::ArrowCursor);
  next_->setCursor(forward ? Qt::PointingHandCursor : Qt::ArrowCursor);
  previous_->setProperty("active", back);
  next_->setProperty("active", forward);
}

}  // namespace korvanto
