/*
 * Draws the bar above the pages and the narrower migration strip, and turns clicks on them into
 * callbacks. The setters compare or store what they are given and update the widgets; callbacks_
 * carries the user's choices out again. The code field has a small state of its own: setCodeOpen
 * switches it, eventFilter remembers why the input lost the focus, and codeFinished uses both to
 * decide whether the text is sent or dropped. Colours come from the current theme, and changeEvent
 * has applyInk and refreshAvatar renew them when style or palette change.
 */
#include <QEvent>
#include <QFocusEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <algorithm>

#include "components/avatar.h"
#include "components/icons.h"
#include "components/text_field.h"
#include "components/theme.h"
#include "core/utils/versions.h"
#include "core/version.h"
#include "features/home/screens/home_frame.h"
#include "features/home/screens/home_pages.h"

namespace korvanto {
namespace {

void homeShadow(QWidget* w) {
  // The widget takes ownership of the effect and can hold only one, so a second call on it
  // replaces the first shadow.
  auto* shadow = new QGraphicsDropShadowEffect(w);
  shadow->setBlurRadius(8);
  shadow->setOffset(0, 1);
  shadow->setColor(QColor(0, 0, 0, 40));
  w->setGraphicsEffect(shadow);
}

// White in the light theme; in the dark a raised dark box, so it does not glare. A
// partner's mark keeps its white box in both (its letters are drawn dark).
// Again at every change of the theme (a box built in the light theme stays white).
void homeBoxStyle(QFrame* box, int radius, bool followTheme) {
  const Theme& t = currentTheme();
  const bool dark = followTheme && t.dark();
  const QString style =
      QStringLiteral("QFrame[homeBox=\"true\"] { background: %1; border-radius: %2px; border: %3; }")
          .arg(dark ? t.headerFill.name() : QStringLiteral("white"))
          .arg(radius)
          .arg(dark ? QStringLiteral("1px solid ") + t.outline.name() : QStringLiteral("none"));
  // Setting a style sheet makes Qt style the box and its children again, so an unchanged one is
  // not set a second time.
  if (box->styleSheet() != style) box->setStyleSheet(style);
}

QFrame* homeWhiteBox(const QString& objectName, int radius, QWidget* parent,
                     bool followTheme = true) {
  auto* box = new QFrame(parent);
  box->setObjectName(objectName);
  box->setAttribute(Qt::WA_StyledBackground);
  // Selected by a property: object names with a dot are no CSS ids.
  box->setProperty("homeBox", true);
  // Comes after the property: Qt matches a property selector when it applies the style, and a
  // property set later would not take effect by itself.
  homeBoxStyle(box, radius, followTheme);
  box->setCursor(Qt::PointingHandCursor);
  homeShadow(box);
  return box;
}

// The accounting service's mark with the green dot of a live connection.
QPixmap homePartnerMark(const QString& name) {
  // Drawn at double resolution: 100 x 80 pixels with a ratio of 2 are painted in 50 x 40
  // coordinates, the size of the chip, and stay sharp on dense screens.
  QPixmap out(QSize(50, 40) * 2);
  out.setDevicePixelRatio(2);
  out.fill(Qt::transparent);
  QPainter p(&out);
  p.setRenderHint(QPainter::Antialiasing);
  QFont f;
  f.setBold(true);
  f.setPixelSize(13);
  p.setFont(f);
  p.setPen(QColor(0x1A, 0x1A, 0x1A));
  QString mark;
  // Takes the first character of each word until the mark has two: "muster konto plus" gives "MK",
  // a single word gives one letter, and a name without words ends as "?" below.
  for (const QString& word : name.split(QLatin1Char(' '), Qt::SkipEmptyParts))
    if (mark.size() < 2) mark += word.left(1).toUpper();
  p.drawText(QRect(0, 0, 50, 40), Qt::AlignCenter, mark.isEmpty() ? QStringLiteral("?") : mark);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x4C, 0xAF, 0x50));
  p.drawEllipse(QPointF(43, 7), 4, 4);
  return out;
}

// The header's fill: on-primary in the light theme, a near-black bar in the dark.
// Where a menu of size opens for anchor: below it, right edges aligned, kept inside the
// anchor's window (above the anchor when there is no room below).
QPoint homeMenuPlace(const QWidget* anchor, QSize size) {
  const QWidget* window = anchor->window();
  const QRect inside(window->mapToGlobal(QPoint(0, 0)), window->size());
  // Aligns the right edges: an anchor 30 wide at x 1160 and a menu 180 wide give 1160 + 30 - 180 =
  // 1010.
  QPoint at = anchor->mapToGlobal(QPoint(anchor->width() - size.width(), anchor->height()));
  // QRect::bottom() is the last row inside, one less than top plus height, hence the + 1 here and
  // with right() below.
  if (at.y() + size.height() > inside.bottom() + 1)
    at.setY(anchor->mapToGlobal(QPoint(0, 0)).y() - size.height());
  // The inner max keeps the upper limit from falling below the lower one, which std::clamp
  // requires; a menu wider than the window therefore starts at its left edge.
  at.setX(std::clamp(at.x(), inside.left(),
                     std::max(inside.left(), inside.right() + 1 - size.width())));
  // After the flip above the anchor the menu can reach past the top; then its upper edge wins and
  // it may cover the anchor.
  at.setY(std::max(at.y(), inside.top()));
  return at;
}

// Asked at each paint by both the header and the migration strip, so neither stores a colour that
// a change of theme would leave behind.
QColor homeHeaderFill() {
  const Theme& theme = currentTheme();
  return theme.dark() ? QColor(0x21, 0x21, 0x21) : theme.onPrimary;
}

}  // namespace

// Used by the header and by the strip of the mobile layout; the object name is a parameter so that
// the two banners can be told apart.
QWidget* homeMigrationBanner(const QString& objectName, QWidget* parent,
                             std::function<void()> onClick) {
  auto* banner = new QWidget(parent);
  banner->setObjectName(objectName);
  banner->setCursor(Qt::PointingHandCursor);
  banner->setToolTip(QStringLiteral(
      "Migrieren Sie Ihre Daten,\ndamit Sie optimal mit der\nneuen Version arbeiten können."));
  auto* row = new QHBoxLayout(banner);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  auto* warning = new QLabel(banner);
  // The theme's amber: the bright one reads only on the dark header.
  warning->setPixmap(makeIcon(Icon::warning, currentTheme().warning).pixmap(22, 22));
  auto* text = new QLabel(QStringLiteral("Migrieren Sie Ihre Daten"), banner);
  text->setStyleSheet(QStringLiteral("font-weight: 700;"));
  auto* arrow = new QLabel(banner);
  arrow->setPixmap(makeIcon(Icon::next, currentTheme().onSurface).pixmap(14, 14));
  row->addWidget(warning);
  row->addWidget(text);
  row->addWidget(arrow);
  new HomeClickFilter(banner, std::move(onClick));
  return banner;
}

HomeMigrationBar::HomeMigrationBar(std::function<void()> onClick, QWidget* parent)
    : QFrame(parent) {
  setObjectName(QStringLiteral("home.migrationBar"));
  setFixedHeight(44);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(20, 0, 20, 0);
  row->addWidget(homeMigrationBanner(QStringLiteral("home.migrationBar.banner"), this,
                                     std::move(onClick)));
  row->addStretch(1);
}

void HomeMigrationBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), homeHeaderFill());
  p.setPen(currentTheme().outline);
  // The line runs along the last pixel row inside the strip, y = 43 at a height of 44, and marks
  // the border to the page below.
  p.drawLine(rect().bottomLeft(), rect().bottomRight());
}

std::optional<HomeVersionBanner> homeVersionBanner(const std::optional<AvailableVersion>& version) {
  if (!version) return std::nullopt;
  // Both conditions must hold. A newer version that is not offered for Windows goes on to the
  // build number check and may still give the beta banner.
  if (compareVersions(version->version) == 1 && version->windows) {
    const auto mark = [](bool offered) {
      return offered ? QStringLiteral("✓") : QStringLiteral("x");
    };
    // The four marks go into one arg call, which fills the places in a single pass. The Windows
    // line shows a tick whenever this banner appears, as the branch requires it.
    return HomeVersionBanner{
        QStringLiteral("Version %1 ist verfügbar").arg(QString::fromStdString(version->version)),
        QStringLiteral("Verfügbar auf:\nWeb ✓\nWindows %1\nAndroid %2\niOS %3\nMacOS %4")
            .arg(mark(version->windows), mark(version->android), mark(version->ios),
                 mark(version->mac))};
  }
  // The beta banner has an empty tooltip, which setVersionBanner passes on and which clears an
  // earlier one.
  if (version->buildNumber > kAppBuildNumber)
    return HomeVersionBanner{QStringLiteral("Es ist eine neue Version der Beta verfügbar"), {}};
  return std::nullopt;
}

QString homeInitials(const QString& firstName, const QString& lastName) {
  // left(1) of an empty string is empty, so a missing first name leaves just one initial. The case
  // stays as typed: "anna" and "Berg" give "aB".
  return firstName.left(1) + lastName.left(1);
}

HomeHeader::HomeHeader(HomeHeaderCallbacks callbacks, QWidget* parent)
    : QFrame(parent), callbacks_(std::move(callbacks)) {
  setObjectName(QStringLiteral("home.header"));
  setFixedHeight(55);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(20, 0, 15, 0);
  row->setSpacing(0);

  // Migration banner, while the shop's data are not in the current form.
  migration_ = homeMigrationBanner(QStringLiteral("home.migrationBanner"), this, [this] {
    if (callbacks_.onMigration) callbacks_.onMigration();
  });
  row->addWidget(migration_);
  // A widget rather than layout spacing, because it has to disappear together with the banner;
  // fixed spacing would keep the code button 20 pixels further right.
  migrationGap_ = new QWidget(this);
  migrationGap_->setFixedWidth(20);
  row->addWidget(migrationGap_);
  migration_->hide();
  migrationGap_->hide();

  // Code button and field.
  codeButton_ = homeWhiteBox(QStringLiteral("home.codeButton"), 10, this);
  codeButton_->setFixedSize(50, 40);
  codeButton_->setToolTip(QStringLiteral("QR-Code scannen\n(Strg + Shift)"));
  codeRow_ = new QHBoxLayout(codeButton_);
  codeRow_->setContentsMargins(0, 0, 0, 0);
  codeRow_->setSpacing(0);
  codeIcon_ = new QLabel(codeButton_);
  codeIcon_->setObjectName(QStringLiteral("home.codeIcon"));
  codeIcon_->setAlignment(Qt::AlignCenter);
  // Stretch 1 lets the icon fill the closed button and sit in its centre; setCodeOpen takes the
  // stretch away when the field needs the room.
  codeRow_->addWidget(codeIcon_, 1);
  codeField_ = new CustomTextField(QStringLiteral("home.codeField"),
                                   {.label = QStringLiteral("QR-Code"),
                                    .kind = FieldKind::text,
                                    .required = false,
                                    .width = 183,
                                    .dense = true,
                                    .showLabel = false,
                                    .finishOnTapOutside = true},
                                   codeButton_);
  codeField_->setOnFinished([this] { codeFinished(); });
  // Installed after the field's own filter, so it sees a focus change first.
  codeField_->input()->installEventFilter(this);
  codeField_->hide();
  codeRow_->addWidget(codeField_, 0, Qt::AlignVCenter);
  codeRow_->addStretch(0);
  new HomeClickFilter(codeButton_, [this] { openCodeField(); });
  row->addWidget(codeButton_);

  chips_ = new QWidget(this);
  chipsRow_ = new QHBoxLayout(chips_);
  chipsRow_->setContentsMargins(10, 0, 0, 0);
  chipsRow_->setSpacing(10);
  chips_->hide();
  row->addWidget(chips_);

  row->addStretch(1);

  version_ = homeWhiteBox(QStringLiteral("home.versionBanner"), 12, this);
  version_->setFixedHeight(40);
  auto* versionRow = new QHBoxLayout(version_);
  versionRow->setContentsMargins(12, 0, 14, 0);
  versionRow->setSpacing(8);
  versionMark_ = new QLabel(version_);
  versionText_ = new QLabel(version_);
  versionText_->setObjectName(QStringLiteral("home.versionBanner.text"));
  versionRow->addWidget(versionMark_);
  versionRow->addWidget(versionText_);
  // The callback is tested at the click, not here, so a header made without it simply ignores the
  // click.
  new HomeClickFilter(version_, [this] {
    if (callbacks_.onVersion) callbacks_.onVersion();
  });
  // Hidden to match the empty versionBanner_: setVersionBanner returns early for an equal value
  // and would not hide it on a first call without a banner.
  version_->hide();
  row->addWidget(version_);

  row->addStretch(1);

  auto* bell = new QToolButton(this);
  bell_ = bell;
  bell->setObjectName(QStringLiteral("home.notifications"));
  bell->setIconSize(QSize(22, 22));
  bell->setToolTip(QStringLiteral("Benachrichtigungen"));
  setKind(bell, "flat");
  row->addWidget(bell);
  row->addSpacing(10);

  avatar_ = new QLabel(this);
  avatar_->setObjectName(QStringLiteral("home.avatar"));
  avatar_->setFixedSize(35, 35);
  row->addWidget(avatar_);
  row->addSpacing(10);
  name_ = new QLabel(this);
  name_->setObjectName(QStringLiteral("home.userName"));
  row->addWidget(name_);
  row->addSpacing(4);

  auto* account = new QToolButton(this);
  account_ = account;
  account->setObjectName(QStringLiteral("home.accountMenu"));
  account->setIconSize(QSize(22, 22));
  account->setToolTip(QStringLiteral("Optionen anzeigen"));
  setKind(account, "flat");
  auto* menu = new QMenu(account);
  menu->setObjectName(QStringLiteral("home.accountMenu.menu"));
  // Their icons take the theme's colours in applyInk.
  QAction* profile = profile_ = menu->addAction(QStringLiteral("Profil bearbeiten"));
  profile->setObjectName(QStringLiteral("home.profile"));
  QAction* logout = logout_ = menu->addAction(QStringLiteral("Abmelden"));
  logout->setObjectName(QStringLiteral("home.logout"));
  connect(profile, &QAction::triggered, this, [this] {
    if (callbacks_.onProfile) callbacks_.onProfile();
  });
  connect(logout, &QAction::triggered, this, [this] {
    if (callbacks_.onLogout) callbacks_.onLogout();
  });
  // The button sits at the window's right edge: the menu opens below it, right edges
  // aligned, and inside the window (a button's own menu starts at its left edge and ran
  // past the window).
  connect(account, &QToolButton::clicked, menu,
          [account, menu] { menu->popup(homeMenuPlace(account, menu->sizeHint())); });
  row->addWidget(account);
  // Both come last because they write to the labels, buttons and actions made above. The avatar
  // starts from the empty user_ and is drawn again by setUser.
  refreshAvatar();
  applyInk();
}

void HomeHeader::setMigrationShown(bool shown) {
  migration_->setVisible(shown);
  migrationGap_->setVisible(shown);
}

void HomeHeader::setVersionBanner(const std::optional<HomeVersionBanner>& banner) {
  if (banner == versionBanner_) return;
  versionBanner_ = banner;
  version_->setVisible(banner.has_value());
  if (!banner) return;
  versionText_->setText(banner->text);
  version_->setToolTip(banner->tooltip);
}

void HomeHeader::setPartners(const std::vector<QString>& names) {
  if (names == partners_) return;
  partners_ = names;
  // takeAt hands the layout item to the caller, so it is deleted here. The chip itself goes
  // through deleteLater, which lets a click handler still running on it finish first.
  while (QLayoutItem* item = chipsRow_->takeAt(0)) {
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  for (int i = 0; i < static_cast<int>(names.size()); ++i) {
    QFrame* chip =
        homeWhiteBox(QStringLiteral("home.partnerChip") + QString::number(i), 10, chips_, false);
    chip->setFixedSize(50, 40);
    chip->setToolTip(QStringLiteral("Mit %1 verbunden").arg(names[i]));
    auto* mark = new QLabel(chip);
    mark->setPixmap(homePartnerMark(names[i]));
    mark->setGeometry(0, 0, 50, 40);
    // Reports the position in names, not the name. Any change of the list, even of its order
    // alone, rebuilds the chips, so the positions stay those of the latest list.
    new HomeClickFilter(chip, [this, i] {
      if (callbacks_.onPartner) callbacks_.onPartner(i);
    });
    chipsRow_->addWidget(chip);
  }
  chips_->setVisible(!names.empty());
}

void HomeHeader::setUser(const HomeHeaderUser& user) {
  // A label that was never set has a null text, so the first call goes through even when user
  // equals the empty user_. Afterwards the text holds at least the space between the names and is
  // no longer null.
  if (user == user_ && !name_->text().isNull()) return;
  user_ = user;
  name_->setText(user.firstName + QStringLiteral(" ") + user.lastName);
  refreshAvatar();
}

void HomeHeader::changeEvent(QEvent* event) {
  // The initials sit on the shop's colour, which may arrive after the header was built.
  if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange) {
    refreshAvatar();
    applyInk();
  }
  QFrame::changeEvent(event);
}

// What the header draws in the theme's colours follows a change of the theme.
void HomeHeader::applyInk() {
  // These pointers start as null, so a call before the constructor has made the widgets returns
  // without touching them.
  if (!codeButton_ || !version_ || !bell_) return;
  const Theme& t = currentTheme();
  homeBoxStyle(codeButton_, 10, true);
  homeBoxStyle(version_, 12, true);
  // Pixmaps and icons have their colour drawn in and must be made anew for the current theme; a
  // style sheet cannot recolour them.
  codeIcon_->setPixmap(makeIcon(Icon::qrCode, t.accent).pixmap(24, 24));
  codeField_->input()->setStyleSheet(
      QStringLiteral("color: %1; background: transparent;").arg(t.onSurface.name()));
  versionMark_->setPixmap(makeIcon(Icon::code, t.accent).pixmap(20, 20));
  versionText_->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(t.onSurface.name()));
  bell_->setIcon(makeIcon(Icon::bell, t.muted));
  if (!account_) return;
  account_->setIcon(makeIcon(Icon::chevronDown, t.muted));
  profile_->setIcon(makeIcon(Icon::person, t.onSurface));
  logout_->setIcon(makeIcon(Icon::logout, t.onSurface));
}

void HomeHeader::refreshAvatar() {
  initials_ = homeInitials(user_.firstName, user_.lastName);
  avatar_->setPixmap(avatarPixmap(user_.picture, initials_));
}

void HomeHeader::openCodeField() {
  // Opened before the focus is set, since a hidden input cannot take it yet. With the field
  // already open this does nothing, and only the focus returns to the input.
  setCodeOpen(true);
  codeField_->input()->setFocus(Qt::ShortcutFocusReason);
}

void HomeHeader::toggleCodeField() {
  if (codeOpen_) {
    // Closes without sending: codeOpen_ is already false when the field finishes, so codeFinished
    // returns and the typed text is dropped.
    setCodeOpen(false);
  } else {
    openCodeField();
  }
}

void HomeHeader::setCodeOpen(bool open) {
  if (codeOpen_ == open) return;
  // Set before the field is hidden, because hiding can call codeFinished, which must already read
  // the new state.
  codeOpen_ = open;
  if (!open) {
    // Hiding moves the focus away: the field's own finish sees the field closed.
    codeField_->setText(QString());
    codeField_->hide();
  }
  // Of the 250 pixels, 12 go to the left margin, 15 to the spacing and 183 to the field, which
  // leaves 40 for the 24-pixel icon. Closed, the button returns to the 50 set in the constructor.
  codeButton_->setFixedWidth(open ? 250 : 50);
  codeRow_->setContentsMargins(open ? 12 : 0, 0, 0, 0);
  codeRow_->setSpacing(open ? 15 : 0);
  codeRow_->setStretchFactor(codeIcon_, open ? 0 : 1);
  if (open) codeField_->show();
}

void HomeHeader::codeFinished() {
  // Also stops a second finish for the same code: closing below takes the focus away, which can
  // lead back here.
  if (!codeOpen_) return;
  // Enter and a click outside send the code; the field losing the focus otherwise
  // (Tab, another window part taking it) only closes it.
  const bool send = codeField_->input()->hasFocus() || lastFocusOut_ == Qt::MouseFocusReason;
  // Read before closing, because setCodeOpen clears the field. The callback runs last, when the
  // header is already back in its closed form, and may receive an empty text.
  const QString code = codeField_->text();
  setCodeOpen(false);
  if (send && callbacks_.onCode) callbacks_.onCode(code);
}

bool HomeHeader::eventFilter(QObject* watched, QEvent* event) {
  if (watched == codeField_->input()) {
    if (event->type() == QEvent::FocusOut)
      lastFocusOut_ = static_cast<QFocusEvent*>(event)->reason();
    else if (event->type() == QEvent::FocusIn)
      lastFocusOut_ = Qt::OtherFocusReason;
  }
  // The events are only observed; passing them on lets the input handle its focus as usual.
  return QFrame::eventFilter(watched, event);
}

void HomeHeader::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Paints the whole area itself and does not call QFrame's painting, so the header's background
  // comes from homeHeaderFill alone.
  p.fillRect(rect(), homeHeaderFill());
}

}  // namespace korvanto
