#include <QAbstractButton>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "components/buttons.h"
#include "components/elided_label.h"
#include "components/icons.h"
#include "components/theme.h"
#include "core/utils/colors.h"
#include "features/home/screens/home_frame.h"

namespace korvanto {

// One entry of the main menu: icon, and the label while the bar is extended.
class HomeNavItem : public QAbstractButton {
 public:
  HomeNavItem(const QString& objectName, Icon icon, const QString& label, QWidget* parent)
      : QAbstractButton(parent), icon_(icon) {
    setObjectName(objectName);
    setText(label);
    setToolTip(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFixedHeight(46);
  }
  void setSelectedLook(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    update();
  }
  bool selectedLook() const { return selected_; }
  void setShowLabel(bool show) {
    showLabel_ = show;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = currentTheme();
    const QRectF box = QRectF(rect()).adjusted(8, 2, -8, -2);
    QColor ink = theme.onPrimary;
    if (selected_) {
      const std::uint32_t primary = theme.primary.rgba();
      // A pale band of the bar's colour; the text takes the colour that reads on all of
      // it (a band running into the bar's own colour read with neither dark nor white).
      const QColor band = QColor::fromRgba(lightenColor(primary, 0.75));
      ink = textOn(band);
      QPainterPath path;
      path.addRoundedRect(box, 10, 10);
      p.fillPath(path, band);
    } else {
      // Faded, but still readable on the bar.
      ink = compositeOver(QColor(ink.red(), ink.green(), ink.blue(), underMouse() ? 255 : 210),
                          theme.primary);
    }
    if (hasFocus()) {
      p.setPen(QPen(ink, 1, Qt::DashLine));
      p.drawRoundedRect(box, 10, 10);
    }
    const int iconSize = 24;
    const QRect iconRect(
        static_cast<int>(box.left()) + (showLabel_ ? 14 : (box.width() - iconSize) / 2),
        (height() - iconSize) / 2, iconSize, iconSize);
    makeIcon(icon_, ink).paint(&p, iconRect);
    if (!showLabel_) return;
    QFont f = font();
    f.setBold(selected_);
    p.setFont(f);
    p.setPen(ink);
    p.drawText(
        QRectF(iconRect.right() + 14, box.top(), box.right() - iconRect.right() - 14, box.height()),
        Qt::AlignVCenter | Qt::AlignLeft, text());
  }
  void enterEvent(QEnterEvent* event) override {
    update();
    QAbstractButton::enterEvent(event);
  }
  void leaveEvent(QEvent* event) override {
    update();
    QAbstractButton::leaveEvent(event);
  }

 private:
  Icon icon_;
  bool selected_ = false;
  bool showLabel_ = true;
};

namespace {

struct HomeNavSpec {
  HomeStatus entry;
  const char* name;
  Icon icon;
  const char* label;
};

constexpr HomeNavSpec kHomeNav[] = {
    {HomeStatus::dashboard, "dashboard", Icon::dashboard, "Dashboard"},
    {HomeStatus::customers, "customers", Icon::person, "Kunden"},
    {HomeStatus::jobs, "jobs", Icon::sheets, "Aufträge"},
    {HomeStatus::invoices, "invoices", Icon::receipt, "Rechnungen"},
    {HomeStatus::inventory, "inventory", Icon::dataSet, "Warenwirtschaft"},
    {HomeStatus::maintenance, "maintenance", Icon::repeat, "Wartungen"},
    {HomeStatus::settings, "settings", Icon::gear, "Einstellungen"},
};

QPixmap homeLogoPixmap(const QByteArray& bytes, const QSize& box) {
  QPixmap logo;
  if (!bytes.isEmpty() && logo.loadFromData(bytes) && !logo.isNull())
    return logo.scaled(box - QSize(16, 16), Qt::KeepAspectRatio, Qt::SmoothTransformation);
  // The built-in mark: the program's name in the shop's colour.
  QPixmap mark(box * 2);
  mark.setDevicePixelRatio(2);
  mark.fill(Qt::transparent);
  QPainter p(&mark);
  p.setRenderHint(QPainter::Antialiasing);
  QFont f;
  f.setPixelSize(26);
  f.setBold(true);
  p.setFont(f);
  p.setPen(currentTheme().primary);
  p.drawText(QRect(QPoint(0, 0), box), Qt::AlignCenter, QStringLiteral("Korvanto"));
  return mark;
}

}  // namespace

HomeSideBar::HomeSideBar(std::function<void(HomeStatus)> onSelect, QWidget* parent)
    : QFrame(parent), onSelect_(std::move(onSelect)), widthAnimation_(new QVariantAnimation(this)) {
  setObjectName(QStringLiteral("home.sideBar"));
  setFixedWidth(kExtendedWidth);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 10, 0, 10);
  column->setSpacing(4);

  toggle_ = makeIconButton(
      QStringLiteral("home.sideBarToggle"), Icon::previous, QStringLiteral("Menü einklappen"),
      [this] {
        chosenExtended_ = !extended_;
        setExtended(chosenExtended_);
      },
      "onPrimary", this);
  column->addWidget(toggle_, 0, Qt::AlignRight);

  header_ = new QWidget(this);
  auto* headerColumn = new QVBoxLayout(header_);
  headerColumn->setContentsMargins(5, 0, 5, 0);
  headerColumn->setSpacing(0);
  logo_ = new QLabel(header_);
  logo_->setObjectName(QStringLiteral("home.logo"));
  logo_->setFixedSize(210, 90);
  logo_->setAlignment(Qt::AlignCenter);
  logo_->setStyleSheet(QStringLiteral("background: white; border-radius: 10px;"));
  headerColumn->addWidget(logo_, 0, Qt::AlignHCenter);
  headerColumn->addSpacing(10);
  storeNumber_ = new QLabel(QStringLiteral("Werkstattnummer: ?"), header_);
  storeNumber_->setObjectName(QStringLiteral("home.storeNumber"));
  storeNumber_->setAlignment(Qt::AlignHCenter);
  headerColumn->addWidget(storeNumber_);
  headerColumn->addSpacing(5);
  branch_ = new ElidedLabel(QString(), header_);
  branch_->setObjectName(QStringLiteral("home.branch"));
  branch_->setAlignment(Qt::AlignHCenter);
  branch_->hide();
  headerColumn->addWidget(branch_);
  headerColumn->addSpacing(20);
  column->addWidget(header_);

  for (const HomeNavSpec& spec : kHomeNav) {
    auto* item = new HomeNavItem(QStringLiteral("home.nav.") + QString::fromUtf8(spec.name),
                                 spec.icon, QString::fromUtf8(spec.label), this);
    connect(item, &QAbstractButton::clicked, this, [this, entry = spec.entry] {
      setSelected(entry);
      if (onSelect_) onSelect_(entry);
    });
    items_[spec.entry] = item;
    column->addWidget(item);
  }
  column->addStretch(1);

  // The count of parts in warning state, at the right end of "Warenwirtschaft".
  HomeNavItem* inventory = items_.at(HomeStatus::inventory);
  badge_ = new QLabel(inventory);
  badge_->setObjectName(QStringLiteral("home.nav.inventory.badge"));
  badge_->setAlignment(Qt::AlignCenter);
  badge_->setMinimumSize(20, 20);
  badge_->setStyleSheet(
      QStringLiteral("background: #C62828; color: white; border-radius: 10px; font-size: 12px;"
                     " font-weight: 700; padding: 0 5px;"));
  badge_->hide();
  inventory->installEventFilter(this);
  // Shown again after the narrow layout, the bar lays out what changed while it was hidden.
  installEventFilter(this);

  widthAnimation_->setDuration(300);
  widthAnimation_->setEasingCurve(QEasingCurve::InOutCubic);
  connect(widthAnimation_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& v) { setFixedWidth(v.toInt()); });
  connect(widthAnimation_, &QVariantAnimation::finished, this, [this] { refreshItems(); });
  applyInk();
  setShop({}, QStringLiteral("?"), std::nullopt);
  setSelected(HomeStatus::dashboard);
  refreshItems();
}

void HomeSideBar::setExtended(bool extended, bool animate) {
  if (extended_ == extended) return;
  extended_ = extended;
  toggle_->setIcon(makeIcon(extended ? Icon::previous : Icon::next, textOn(currentTheme().primary)));
  toggle_->setToolTip(extended ? QStringLiteral("Menü einklappen")
                               : QStringLiteral("Menü ausklappen"));
  const int target = extended ? kExtendedWidth : kCollapsedWidth;
  widthAnimation_->stop();
  if (!extended) refreshItems();  // labels go before the bar narrows
  if (animate) {
    widthAnimation_->setStartValue(width());
    widthAnimation_->setEndValue(target);
    widthAnimation_->start();
  } else {
    setFixedWidth(target);
    refreshItems();
  }
}

void HomeSideBar::setRoomy(bool roomy) {
  if (roomy_ == roomy) return;
  roomy_ = roomy;
  setExtended(roomy && chosenExtended_, false);
}

void HomeSideBar::setSelected(HomeStatus entry) {
  selected_ = entry;
  for (auto& [status, item] : items_) item->setSelectedLook(status == entry);
}

void HomeSideBar::setMaintenanceShown(bool shown) {
  items_.at(HomeStatus::maintenance)->setVisible(shown);
}

void HomeSideBar::setBadge(long long warningParts) {
  badge_->setVisible(warningParts > 0);
  if (warningParts <= 0) return;
  badge_->setText(QString::number(warningParts));
  badge_->adjustSize();
  refreshItems();
}

void HomeSideBar::setShop(const QByteArray& logo, const QString& storeNumber,
                          const std::optional<QString>& branch) {
  if (logo != logoBytes_ || logo_->pixmap().isNull()) {
    logoBytes_ = logo;
    logo_->setPixmap(homeLogoPixmap(logo, logo_->size()));
  }
  storeNumber_->setText(QStringLiteral("Werkstattnummer: ") + storeNumber);
  branch_->setVisible(branch.has_value());
  if (branch) branch_->setFullText(*branch);
}

void HomeSideBar::refreshItems() {
  const bool full = extended_ && width() >= kExtendedWidth - 1;
  const bool headerChanged = header_->isVisibleTo(this) != extended_;
  header_->setVisible(extended_);
  for (auto& [status, item] : items_) item->setShowLabel(full);
  placeBadge();
  // The header came or went: every entry moves now, not only those laid out after it (a
  // bar changed while hidden kept its first entries where the narrow bar had them).
  if (headerChanged && layout()) {
    layout()->invalidate();
    layout()->activate();
  }
}

void HomeSideBar::placeBadge() {
  const bool full = extended_ && width() >= kExtendedWidth - 1;
  HomeNavItem* inventory = items_.at(HomeStatus::inventory);
  const int x =
      full ? inventory->width() - badge_->width() - 18 : inventory->width() - badge_->width() - 6;
  badge_->move(std::max(0, x), full ? (inventory->height() - badge_->height()) / 2 : 2);
}

bool HomeSideBar::eventFilter(QObject* watched, QEvent* event) {
  // Only the badge follows the entry's size: a resize arrives in the middle of the bar's
  // own layout pass, and laying the bar out again from there left the first entries where
  // the narrow bar had them.
  if (event->type() == QEvent::Resize && watched == items_.at(HomeStatus::inventory))
    placeBadge();
  if (event->type() == QEvent::Show && watched == this && layout()) {
    layout()->invalidate();
    layout()->activate();
  }
  return QFrame::eventFilter(watched, event);
}

void HomeSideBar::applyInk() {
  // The bar is built before the shop's colours arrive (a dark theme while loading has a
  // white bar): the ink follows every change of the theme.
  if (!storeNumber_ || !branch_ || !toggle_) return;
  const QColor ink = textOn(currentTheme().primary);
  const QString style = QStringLiteral("color: %1; font-weight: 700;").arg(ink.name());
  storeNumber_->setStyleSheet(style);
  branch_->setStyleSheet(style);
  toggle_->setIcon(makeIcon(extended_ ? Icon::previous : Icon::next, ink));
  // The built-in mark is drawn in the shop's colour, which may come after the bar.
  QPixmap own;
  if (logoBytes_.isEmpty() || !own.loadFromData(logoBytes_))
    logo_->setPixmap(homeLogoPixmap(logoBytes_, logo_->size()));
}

void HomeSideBar::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) applyInk();
  QFrame::changeEvent(event);
}

void HomeSideBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), currentTheme().primary);
}

}  // namespace korvanto
