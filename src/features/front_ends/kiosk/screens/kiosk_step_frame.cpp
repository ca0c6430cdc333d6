/*
 * Paints a kiosk step's tiles and turns its two arrows into events for the bloc. Tiles travel from
 * setTiles through the model's roles to the delegate, which draws each card itself. A changed tile
 * count resets the model and makes the view work out its columns again, while an equal count leads
 * to a repaint. The frame does not listen to the bloc: it takes the state once when built, and
 * later states reach it when its owner calls refresh. The free functions at the end build a
 * scrolling column and switch a layout when a widget's width crosses a limit.
 */
#include "features/front_ends/kiosk/screens/kiosk_step_frame.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSizePolicy>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "components/icons.h"
#include "components/loading_overlay.h"
#include "components/price_box.h"
#include "components/theme.h"
#include "components/url_image.h"

namespace korvanto {

namespace {

// An item's size includes this gap, and paint leaves it empty: half on each side of a logo tile,
// the whole of it under a plain row. sizeHint, paint, relayout and tileCentre must agree on it.
constexpr int kKioskTileGap = 20;

class KioskTileDelegate : public QStyledItemDelegate {
 public:
  explicit KioskTileDelegate(KioskTileView* view) : QStyledItemDelegate(view), view_(view) {}

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
    // A logo tile takes the cell width that relayout has set, so the columns are decided in one
    // place; a plain row spans the viewport less 2 pixels. The heights are 250 + 20 = 270 and 75 +
    // 20 = 95.
    if (index.data(KioskTileModel::logoRole).toBool())
      return {std::max(60, view_->gridSize().width()), 250 + kKioskTileGap};
    const int width = std::max(100, view_->viewport()->width() - 2);
    return {width, 75 + kKioskTileGap};
  }

  void paint(QPainter* p, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const Theme& theme = currentTheme();
    const bool logo = index.data(KioskTileModel::logoRole).toBool();
    const bool selected = index.data(KioskTileModel::selectedRole).toBool();
    // One pixel in on each side leaves room for a selected tile's 2 pixel border, half of which is
    // stroked outside the path. In a plain row of 95 the card ends up 95 - 2 - 20 = 73 high.
    QRectF card = QRectF(option.rect).adjusted(1, 1, -1, -1);
    if (logo)
      card.adjust(kKioskTileGap / 2.0, kKioskTileGap / 2.0, -kKioskTileGap / 2.0, -kKioskTileGap / 2.0);
    else
      card.setHeight(card.height() - kKioskTileGap);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(card, 15, 15);
    p->fillPath(path, logo ? QColor(Qt::white) : theme.container);
    const QColor border = selected ? theme.primary : theme.outline;
    p->setPen(QPen(border, selected ? 2 : 1));
    p->drawPath(path);
    QFont font = themeFont(TextRole::subtitle, selected ? weight::semiBold : weight::medium);
    p->setFont(font);
    const QString text = index.data(Qt::DisplayRole).toString();
    if (logo) {
      const QRectF inner = card.adjusted(40, 30, -40, -30);
      const QFontMetricsF metrics(font);
      // Built from the bottom up: the name sits on the lower edge and the 150 high picture 15
      // above it. A 270 high cell leaves 270 - 2 - 20 - 60 = 188 inside, so a name line of up to
      // 23 keeps the picture within the inner area.
      const QRectF nameRect(inner.left(), inner.bottom() - metrics.height(), inner.width(),
                            metrics.height());
      const QRectF imageRect(inner.left(), nameRect.top() - 15 - 150, inner.width(), 150);
      const QString url = index.data(KioskTileModel::imageRole).toString();
      if (!url.isEmpty()) {
        auto& loader = UrlImageLoader::shared();
        if (auto image = loader.inMemory(url)) {
          QImage scaled = image->scaled(imageRect.size().toSize(), Qt::KeepAspectRatio,
                                        Qt::SmoothTransformation);
          // Centred across but standing on the lower edge, so logos of different proportions keep
          // the same distance to the name.
          p->drawImage(QPointF(imageRect.center().x() - scaled.width() / 2.0,
                               imageRect.bottom() - scaled.height()),
                       scaled);
        } else {
          QPointer<QWidget> viewport(view_->viewport());
          // Painting does not wait for the picture: this pass draws the name alone, and the
          // callback asks for another paint, which looks in memory again. The viewport may be gone
          // by then, hence the QPointer.
          loader.load(url, view_, [viewport](const UrlImage&) {
            if (viewport) viewport->update();
          });
        }
      }
      p->setPen(textOn(QColor(Qt::white)));  // logos want their white card in both modes
      p->drawText(nameRect, Qt::AlignCenter | Qt::TextSingleLine,
                  metrics.elidedText(text, Qt::ElideRight, nameRect.width()));
    } else {
      QRectF inner = card.adjusted(40, 10, -40, -10);
      const QVariant price = index.data(KioskTileModel::priceRole);
      // An invalid variant means no price, so a price of 0 still gets its box.
      if (price.isValid()) {
        const QString amount = priceText(price.toDouble());
        QFont priceFont = themeFont(TextRole::body, weight::semiBold);
        const QFontMetricsF pm(priceFont);
        // Text width plus 12 on either side, text height plus 10 above and below: an amount 50
        // wide and 20 high gets a box of 74 by 40. The name is then elided to end 12 before the
        // box.
        const QRectF box(inner.right() - pm.horizontalAdvance(amount) - 24,
                         inner.center().y() - pm.height() / 2 - 10,
                         pm.horizontalAdvance(amount) + 24, pm.height() + 20);
        QPainterPath boxPath;
        boxPath.addRoundedRect(box, 8, 8);
        p->fillPath(boxPath, theme.success);
        p->setFont(priceFont);
        p->setPen(textOn(theme.success));
        p->drawText(box, Qt::AlignCenter, amount);
        inner.setRight(box.left() - 12);
        // The name is measured with this font further down, so the price font must not stay set.
        p->setFont(font);
      }
      p->setPen(theme.onSurface);
      const QFontMetricsF metrics(font);
      p->drawText(inner, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                  metrics.elidedText(text, Qt::ElideRight, inner.width()));
    }
    p->restore();
  }

 private:
  KioskTileView* view_;
};

}  // namespace

void KioskTileModel::setTiles(std::vector<KioskTile> tiles) {
  // Equal tiles send no signal, so a state that changes nothing here costs no repaint.
  if (tiles == tiles_) return;
  if (tiles.size() == tiles_.size()) {
    // Same tiles, other marks: no reset, the scroll position stays.
    tiles_ = std::move(tiles);
    if (!tiles_.empty())
      Q_EMIT dataChanged(index(0), index(static_cast<int>(tiles_.size()) - 1));
    return;
  }
  beginResetModel();
  tiles_ = std::move(tiles);
  endResetModel();
}

int KioskTileModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(tiles_.size());
}

QVariant KioskTileModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(tiles_.size())) return {};
  const KioskTile& t = tiles_[static_cast<std::size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return t.text;
    case selectedRole: return t.selected;
    case priceRole: return t.price ? QVariant(*t.price) : QVariant();
    case logoRole: return t.logoTile;
    case imageRole: return t.imageUrl;
    default: return {};
  }
}

KioskTileView::KioskTileView(bool grid, int tileWidth, QWidget* parent)
    : QListView(parent), model_(new KioskTileModel(this)), grid_(grid), tileWidth_(tileWidth) {
  setObjectName(QStringLiteral("kioskStep.tiles"));
  setModel(model_);
  setItemDelegate(new KioskTileDelegate(this));
  setFrameShape(QFrame::NoFrame);
  setSelectionMode(QAbstractItemView::NoSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setMouseTracking(false);
  setAttribute(Qt::WA_Hover, false);
  viewport()->setAutoFillBackground(false);
  setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
  // Promises the view that the items share one size, so it need not ask each of them. A list
  // mixing logo tiles and plain rows would break that promise.
  setUniformItemSizes(true);
  if (grid_) {
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    // Icon mode lets items be dragged about by default; Static pins them.
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
  }
  // The number of tiles caps the column count, so a reset has to recompute it. dataChanged needs
  // no such call, as it leaves the count alone.
  connect(model_, &QAbstractItemModel::modelReset, this, [this] { relayout(); });
}

void KioskTileView::resizeEvent(QResizeEvent* event) {
  QListView::resizeEvent(event);
  relayout();
}

// Columns as the step frame fixes them: as many tiles of the wished width as fit, at
// least one and at most as many as there are tiles.
void KioskTileView::relayout() {
  if (!grid_) {
    // A plain row's width comes from the viewport through sizeHint, so the list has to ask for the
    // sizes again.
    doItemsLayout();
    return;
  }
  const int width = viewport()->width();
  const int count = model_->rowCount();
  // With a width of 1000 and tiles of 250, four fit, but three tiles make three columns. An empty
  // model gives 0 and is raised to 1, which keeps the division below valid.
  columns_ = std::max(1, std::min(count, width / std::max(1, tileWidth_)));
  // The 4 spare pixels keep rounding from pushing the last column onto the next line: 1000 wide
  // with three columns gives cells of 332.
  const int cell = std::max(60, (width - 4) / columns_);
  setGridSize(QSize(cell, 250 + kKioskTileGap));
}

QPoint KioskTileView::tileCentre(int row) {
  const QModelIndex index = model_->index(row);
  scrollTo(index);
  QRect rect = visualRect(index);
  // A list row carries its gap at the bottom, so the middle of the whole row would lie below the
  // middle of the card. A grid tile has equal gaps around it and needs no correction.
  if (!grid_) rect.setHeight(rect.height() - kKioskTileGap);
  return rect.center();
}

KioskStepFrame::KioskStepFrame(std::shared_ptr<KioskBloc> bloc, KioskStepSpec spec, QWidget* parent)
    : QWidget(parent), bloc_(std::move(bloc)), spec_(std::move(spec)) {
  const Theme& theme = currentTheme();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(space::xl, space::xl, space::xl, space::xl);
  column->setSpacing(0);

  auto* header = new QHBoxLayout;
  back_ = new QToolButton(this);
  back_->setObjectName(QStringLiteral("kioskStep.back"));
  back_->setToolTip(QStringLiteral("vorheriger Schritt"));
  back_->setIcon(makeIcon(Icon::back, theme.onSurface));
  back_->setIconSize(QSize(32, 32));
  // On a card of its own: the page's gradient under it is light in both themes.
  setKind(back_, "tool");
  QSizePolicy keepBack = back_->sizePolicy();
  keepBack.setRetainSizeWhenHidden(true);
  back_->setSizePolicy(keepBack);
  back_->setVisible(!spec_.hideBack);
  connect(back_, &QToolButton::clicked, this, [this] {
    if (spec_.onBack) {
      bloc_->add(KioskReset{});
      spec_.onBack();
    } else {
      bloc_->add(KioskLastStep{});
    }
  });
  next_ = new QToolButton(this);
  next_->setObjectName(QStringLiteral("kioskStep.next"));
  next_->setToolTip(QStringLiteral("nächster Schritt"));
  next_->setIconSize(QSize(32, 32));
  next_->setAutoRaise(true);
  connect(next_, &QToolButton::clicked, this, [this] { goNext(); });
  // Hidden, it keeps its room: the title stays centred.
  if (spec_.hideNext) {
    QSizePolicy keep = next_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    next_->setSizePolicy(keep);
    next_->hide();
  }

  auto* titles = new QVBoxLayout;
  auto* title = new QLabel(QStringLiteral("Schritt %1: %2").arg(spec_.stepNumber).arg(spec_.title), this);
  title->setObjectName(QStringLiteral("kioskStep.title"));
  title->setTextFormat(Qt::PlainText);
  title->setAlignment(Qt::AlignCenter);
  title->setWordWrap(true);
  title->setFont(themeFont(TextRole::headline, weight::bold));
  auto* subtitle = new QLabel(spec_.subtitle, this);
  subtitle->setObjectName(QStringLiteral("kioskStep.subtitle"));
  subtitle->setTextFormat(Qt::PlainText);
  subtitle->setAlignment(Qt::AlignCenter);
  subtitle->setWordWrap(true);
  subtitle->setFont(themeFont(TextRole::subtitle));
  titles->addWidget(title);
  titles->addWidget(subtitle);
  header->addWidget(back_, 0, Qt::AlignTop);
  header->addSpacing(20);
  header->addLayout(titles, 1);
  header->addSpacing(20);
  header->addWidget(next_, 0, Qt::AlignTop);
  column->addLayout(header);
  column->addSpacing(40);

  // tiles takes precedence over body. A body becomes a child of the frame and is deleted with it.
  // The overlay is made for the tile list; a step with a body has to bring its own if it wants
  // one.
  if (spec_.tiles) {
    tiles_ = new KioskTileView(spec_.useGrid, spec_.tileWidth, this);
    column->addWidget(tiles_, 1);
    loading_ = new LoadingOverlay(QStringLiteral("kioskStep.loading"), tiles_);
  } else if (spec_.body) {
    spec_.body->setParent(this);
    column->addWidget(spec_.body, 1);
  }
  // The forward arrow has no icon until this first refresh.
  refresh(bloc_->state());
}

// Without canGoNext a step does not count as blocked here, though refresh may still grey its
// arrow.
bool KioskStepFrame::nextBlocked() const { return spec_.canGoNext && !spec_.canGoNext(); }

void KioskStepFrame::refresh(const KioskState& state) {
  const Theme& theme = currentTheme();
  // Grey is a look, not a disabled button: the click must still reach goNext so that onBlocked can
  // answer it. With greyWhenBlocked off the arrow keeps its normal colour even while the step is
  // blocked.
  const bool grey = spec_.greyWhenBlocked && (!spec_.canGoNext || !spec_.canGoNext());
  next_->setIcon(makeIcon(Icon::next, grey ? theme.muted : theme.onSurface));
  next_->setProperty("blocked", grey);
  if (loading_) loading_->setActive(state.loading);
}

void KioskStepFrame::goNext() {
  // The field check comes first, so bad input stops here without onBlocked running. After it, a
  // step without canGoNext does not advance either and falls through to onBlocked.
  if (spec_.checkFields && !spec_.checkFields()) return;
  if (spec_.canGoNext && spec_.canGoNext()) {
    bloc_->add(KioskNextStep{});
  } else if (spec_.onBlocked) {
    spec_.onBlocked();
  }
}

// The scroll area is returned without a parent, so the caller has to put it into a layout. The
// content belongs to it once setWidget has run.
QScrollArea* kioskScrollColumn(QWidget* content) {
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Plain: the card's surface shows through. A translucent content widget would let the
  // page's gradient through instead.
  setKind(scroll, "plain");
  scroll->viewport()->setAutoFillBackground(false);
  content->setAutoFillBackground(false);
  // The column's width, not the content's least width: with the vertical bar shown the
  // content was a few pixels wider than the view and its right edge lay under the bar.
  QSizePolicy policy = content->sizePolicy();
  policy.setHorizontalPolicy(QSizePolicy::Ignored);
  content->setSizePolicy(policy);
  scroll->setWidget(content);
  return scroll;
}

namespace {

class KioskNarrowWatch : public QObject {
 public:
  KioskNarrowWatch(QWidget* watched, int wideFrom, std::function<void(bool)> apply)
      : QObject(watched), wideFrom_(wideFrom), apply_(std::move(apply)) {
    watched->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize) {
      const bool narrow = static_cast<QWidget*>(watched)->width() < wideFrom_;
      // narrow_ is empty until the first resize, so that one calls apply whichever side it falls
      // on. With a limit of 420, widths of 500, 430, 410 and 400 call apply(false) once and then
      // apply(true) once.
      if (!narrow_ || *narrow_ != narrow) {
        narrow_ = narrow;
        apply_(narrow);
      }
    }
    // The event must go on to the widget, which needs it for its own layout.
    return false;
  }

 private:
  int wideFrom_;
  std::function<void(bool)> apply_;
  std::optional<bool> narrow_;
};

}  // namespace

void kioskOnNarrow(QWidget* watched, int wideFrom, std::function<void(bool narrow)> apply) {
  // The watch is a child of watched and is deleted with it. apply may run as long as watched
  // lives, so whatever it captures has to last that long or be guarded.
  new KioskNarrowWatch(watched, wideFrom, std::move(apply));
}

void kioskStackWhenNarrow(QBoxLayout* row, QWidget* watched, int wideFrom) {
  // The row may be deleted before the watched widget, and a resize after that must find nothing to
  // turn.
  QPointer<QBoxLayout> guarded(row);
  kioskOnNarrow(watched, wideFrom, [guarded](bool narrow) {
    if (guarded)
      guarded->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
  });
}

}  // namespace korvanto
