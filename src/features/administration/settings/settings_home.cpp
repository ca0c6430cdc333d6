/*
 * Builds the settings start page: a scrolling column of tile grids over a fixed corner with the
 * video channel and version. Plain tile lists come from settingsFeatureTiles and settingsTiles,
 * and settingsGrid turns them into widgets whose clicks lead to the functions in the context.
 * setValues stores new values and calls rebuild, which makes the column anew when a flag that
 * decides on tiles or header has changed. Otherwise it refreshes the name and picture in place.
 * built_ holds the values last drawn and is what that comparison goes by.
 */
#include "features/administration/settings/settings_home.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "components/avatar.h"
#include "components/settings_grid.h"
#include "components/theme.h"
#include "features/administration/common/admin_page.h"
#include "core/logger.h"
#include "core/version.h"

namespace korvanto {
namespace {

// The video channel's mark: a red rounded box with a white play triangle.
QPixmap settingsVideoMark() {
  // Drawn at 60 × 60 pixels with a ratio of 2, so all coordinates below are in a 30 × 30 square.
  // The box runs from 1 to 29 across and 6 to 24 down, and the triangle's tip at height 15 lies on
  // its middle line.
  constexpr int kSide = 30;
  QPixmap out(QSize(kSide, kSide) * 2);
  out.setDevicePixelRatio(2);
  out.fill(Qt::transparent);
  QPainter p(&out);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath box;
  box.addRoundedRect(QRectF(1, 6, kSide - 2, kSide - 12), 6, 6);
  p.fillPath(box, QColor(0xE5, 0x39, 0x35));
  QPainterPath play;
  play.moveTo(12, 10.5);
  play.lineTo(20, 15);
  play.lineTo(12, 19.5);
  play.closeSubpath();
  p.fillPath(play, Qt::white);
  return out;
}

QLabel* settingsHeading(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  setKind(label, "heading");
  return label;
}

// Translates tiles into the grid's own type. The lambdas keep copies of the select and open
// functions, not references to the context or the tile list, because the list is gone once the
// grid is built.
SettingsGrid* settingsGrid(const QString& name, const std::vector<AdminTile>& tiles,
                           const SettingsHomeContext& context, QWidget* body) {
  std::vector<SettingsGridTile> grid;
  for (const AdminTile& t : tiles) {
    SettingsGridTile tile;
    tile.title = t.title;
    tile.description = t.description;
    tile.icon = t.icon;
    tile.onSelect = [select = context.select, target = t.target] {
      if (select) select(target);
    };
    // Left unset when the tile has no open function, so the grid can tell the two kinds apart. The
    // function receives body, the widget the grid sits in, when it is called.
    if (t.open) tile.openScreen = [body, open = t.open] { open(body); };
    grid.push_back(std::move(tile));
  }
  return new SettingsGrid(name, std::move(grid), body);
}

}  // namespace

// The feature tiles used when the context brings none. They all carry the settings target and no
// open function, so a caller that needs to tell them apart must supply its own list in the
// context.
std::vector<AdminTile> settingsFeatureTiles() {
  return {
      {QStringLiteral("TV-Modus"),
       QStringLiteral("Es werden alle Angebote in einem Karussell angezeigt, und jedes Mal, wenn "
                      "ein neuer Auftrag angelegt wird, eine Animation abgespielt."),
       Icon::devices, AdminTarget::settings, {}},
      {QStringLiteral("Kiosk-Modus (nur Kunde)"),
       QStringLiteral("Hier kann sich der Kunde selbst anlegen (in mehreren Sprachen verfügbar)."),
       Icon::person, AdminTarget::settings, {}},
      {QStringLiteral("Kiosk-Modus (mit Auftrag)"),
       QStringLiteral("Hier kann sich der Kunde inkl. Auftrag selbst anlegen (nur auf Deutsch "
                      "verfügbar)."),
       Icon::qrCode, AdminTarget::settings, {}},
      {QStringLiteral("Unterschriftenpad"),
       QStringLiteral("Hier kann das Unterschriftenpad aufgerufen werden, und das aktuelle Gerät "
                      "so als Unterschriftenpad verwendet werden."),
       Icon::edit, AdminTarget::settings, {}},
  };
}

// Goes through a fixed table in display order and keeps the rows whose shown flag holds. With
// every flag false 11 of the 17 rows remain; with every flag true it is 16, because the offers row
// needs mobile to be false. Moving a row here moves its tile on the page.
std::vector<AdminTile> settingsTiles(const SettingsHomeValues& v) {
  struct Row {
    const char* title;
    const char* description;
    Icon icon;
    AdminTarget target;
    bool shown;
  };
  const QString selectable =
      QStringLiteral(", welche bei der Auftragsgenerierung ausgewählt werden können.");
  // The maintenance row needs both mobile and maintenance, so turning on the contract flag alone
  // shows nothing. Inventory follows mobile alone, and workers, backups and partners need admin.
  const Row rows[] = {
      {"Warenwirtschaft", "Hier werden Produkte, Lieferungen und Lagerbestände verwaltet.",
       Icon::dataSet, AdminTarget::inventory, v.mobile},
      {"Wartungen", "Hier werden Wartungsverträge angelegt und verwaltet.", Icon::repeat,
       AdminTarget::maintenance, v.mobile && v.maintenance},
      {"Allgemeine Einstellungen", "Hier können ladenspezifische Einstellungen vorgenommen werden.",
       Icon::gear, AdminTarget::general, true},
      {"Filialen",
       "Hier können Filialen erstellt und verwaltet werden. Filialen teilen sich unter anderem "
       "die Auftrags- bzw. Kundennummern.",
       Icon::shop, AdminTarget::branches, true},
      {"Mitarbeiter", "Hier können Mitarbeiter angelegt und verwaltet werden.", Icon::person,
       AdminTarget::workers, v.admin},
      {"Lokale Einstellungen",
       "Hier kann eingestellt werden, welches Gerät das aktuelle Gerät als Unterschriftenpad "
       "nutzt und zwischen hellem und dunklem Design gewechselt werden.",
       Icon::phone, AdminTarget::localSettings, true},
      {"Backups",
       "Hier können Backups erstellt werden und auch Backups wieder geladen werden. Wählen Sie "
       "aus, welche Daten gesichert werden sollen.",
       Icon::archive, AdminTarget::backups, v.admin},
      {"Gerätedatenbank", "Hier können Gerätemodelle angelegt und verwaltet werden", Icon::devices,
       AdminTarget::devices, true},
      {"Statusverwaltung", "Hier können Reparaturstatus angelegt und verwaltet werden",
       Icon::listCheck, AdminTarget::status, true},
      {"Lagerfachverwaltung", "Hier können Lagerfächer angelegt und verwaltet werden",
       Icon::storage, AdminTarget::storagePlaces, v.useStoragePlaces},
      {"Auftragsabwicklung", "Hier können Auftragsabwicklungsarten angelegt und verwaltet werden",
       Icon::inbox, AdminTarget::processes, true},
      {"Zustandsdatenbank", "Hier können mögliche Zustände angelegt und verwaltet werden",
       Icon::brokenImage, AdminTarget::conditions, true},
      {"Fehlerdatenbank", "Hier können mögliche Fehler angelegt und verwaltet werden",
       Icon::warning, AdminTarget::errors, true},
      {"Leihgeräte", "Hier können Leihgeräte angelegt und verwaltet werden", Icon::phone,
       AdminTarget::loaners, true},
      {"Angebote",
       "Hier können Angebote angelegt und verwaltet werden, welche auf dem Unterschriftenpad "
       "angezeigt werden können.",
       Icon::euro, AdminTarget::offers, !v.mobile},
      {"Partneranbindungen",
       "Hier können Anbindungen zu Partnern wie Lexware Office verwaltet werden.", Icon::link,
       AdminTarget::settings, v.admin},
      {"Support", "Hier können Sie Fehler in der Software melden oder Funktionswünsche einsenden.",
       Icon::help, AdminTarget::support, true},
  };
  std::vector<AdminTile> out;
  for (const Row& r : rows) {
    if (!r.shown) continue;
    // The missing full stop is the switch: the loaners text ends in \"werden\" and gets the shared
    // ending, while the support text ends in a full stop and stays as it is. A new row whose text
    // stands by itself must therefore end with a full stop.
    QString description = QString::fromUtf8(r.description);
    // The catalogue tiles share their ending.
    if (!description.endsWith(QLatin1Char('.'))) description += selectable;
    // The open function stays empty here, because this function knows just the values and not the
    // context. rebuild fills it in for the partner tile.
    out.push_back({QString::fromUtf8(r.title), description, r.icon, r.target, {}});
  }
  return out;
}

SettingsHomeScreen::SettingsHomeScreen(SettingsHomeContext context, QWidget* parent)
    : QWidget(parent), context_(std::move(context)) {
  setObjectName(QStringLiteral("settingsHome"));
  auto* frame = new QVBoxLayout(this);
  frame->setContentsMargins(0, 0, 0, 0);
  frame->setSpacing(0);

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("settingsHome.scroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  setKind(scroll, "plain");
  // Made without a parent because setWidget below hands it to the scroll area, which then owns it.
  // column_ is kept since rebuild empties and refills it.
  body_ = new QWidget;
  column_ = new QVBoxLayout(body_);
  column_->setContentsMargins(0, 20, 8, 35);
  column_->setSpacing(0);
  scroll->setWidget(body_);
  frame->addWidget(scroll, 1);

  // The corner: the video channel's picture and the version, which opens the release notes.
  auto* corner = new QWidget(this);
  corner->setObjectName(QStringLiteral("settingsHome.version"));
  auto* row = new QHBoxLayout(corner);
  row->setContentsMargins(0, 4, 8, 4);
  row->setSpacing(8);
  row->addStretch(1);
  auto* video = new QToolButton(corner);
  video->setObjectName(QStringLiteral("settingsHome.video"));
  video->setIcon(QIcon(settingsVideoMark()));
  video->setIconSize(QSize(30, 30));
  video->setToolTip(QStringLiteral("Zum YouTube\nKanal"));
  setKind(video, "flat");
  connect(video, &QToolButton::clicked, this, [this] {
    const QUrl& url = context_.videoChannel;
    // openUrl reports whether the page could be opened. An invalid or empty address, a missing
    // function and a refusal all end in the same log line, with nothing shown to the user.
    if (url.isValid() && !url.isEmpty() && context_.openUrl && context_.openUrl(url)) return;
    logger().i("Webseite kann nicht geöffnet werden");
  });
  // Without a channel address the button is hidden. This is decided once, when the page is built.
  video->setVisible(!context_.videoChannel.isEmpty());
  row->addWidget(video);
  auto* version = new QLabel(QStringLiteral("Version: %1\nBuild: %2")
                                 .arg(QString::fromUtf8(kAppVersion))
                                 .arg(kAppBuildNumber),
                             corner);
  version->setObjectName(QStringLiteral("settingsHome.versionText"));
  setKind(version, "muted");
  version->setToolTip(QStringLiteral("Neuerungen anzeigen"));
  // A label has no clicked signal of its own, so the helper supplies the click. The function is
  // looked up when the click comes and may be unset.
  onAdminClick(version, [this] {
    if (context_.showReleaseNotes) context_.showReleaseNotes();
  });
  row->addWidget(version);
  frame->addWidget(corner);

  // Comes last because it needs body_ and column_. It fills the page with the starting values, so
  // there are tiles before the first setValues.
  rebuild();
}

void SettingsHomeScreen::setValues(const SettingsHomeValues& values) {
  values_ = values;
  // Called for every set of values, even equal ones; rebuild itself decides how much has to be
  // made anew.
  rebuild();
}

// Makes the greeting row with picture, name and options menu. avatar_ and name_ are left blank
// here and filled at the end of rebuild, so that a fresh header and an existing one take the same
// path.
QWidget* SettingsHomeScreen::makeHeader(QWidget* parent) {
  auto* header = new QWidget(parent);
  header->setObjectName(QStringLiteral("settingsHome.header"));
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  avatar_ = new QLabel(header);
  avatar_->setObjectName(QStringLiteral("settingsHome.avatar"));
  avatar_->setFixedSize(35, 35);
  row->addWidget(avatar_);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(0);
  auto* welcome = new QLabel(QStringLiteral("Willkommen"), header);
  setKind(welcome, "muted");
  texts->addWidget(welcome);
  name_ = new QLabel(header);
  name_->setObjectName(QStringLiteral("settingsHome.userName"));
  setKind(name_, "subtitle");
  texts->addWidget(name_);
  row->addLayout(texts, 1);

  auto* options = new QToolButton(header);
  options->setObjectName(QStringLiteral("settingsHome.options"));
  options->setIcon(makeIcon(Icon::chevronDown, currentTheme().muted));
  options->setIconSize(QSize(22, 22));
  options->setToolTip(QStringLiteral("Optionen anzeigen"));
  // A click opens the menu directly, as the button has no action of its own. The style sheet below
  // removes the built-in menu arrow, which would otherwise stand beside the chevron.
  options->setPopupMode(QToolButton::InstantPopup);
  options->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
  setKind(options, "flat");
  // The button is the menu's parent because setMenu doesn't take ownership. The menu thus goes
  // away together with the header when rebuild discards it.
  auto* menu = new QMenu(options);
  QAction* profile = menu->addAction(makeIcon(Icon::person, currentTheme().onSurface),
                                     QStringLiteral("Profil bearbeiten"));
  profile->setObjectName(QStringLiteral("settingsHome.profile"));
  QAction* logout =
      menu->addAction(makeIcon(Icon::logout, currentTheme().onSurface), QStringLiteral("Abmelden"));
  logout->setObjectName(QStringLiteral("settingsHome.logout"));
  connect(profile, &QAction::triggered, this, [this] {
    if (context_.openOwnProfile) context_.openOwnProfile();
  });
  connect(logout, &QAction::triggered, this, [this] {
    if (context_.logout) context_.logout();
  });
  options->setMenu(menu);
  row->addWidget(options);
  return header;
}

void SettingsHomeScreen::rebuild() {
  // These four flags decide which tiles exist and whether there is a header. A new name or picture
  // alone leaves the widgets in place. A flag newly used in settingsTiles must be added here too,
  // or its change would not show.
  const bool gridsChange = !built_ || built_->mobile != values_.mobile ||
                           built_->admin != values_.admin ||
                           built_->useStoragePlaces != values_.useStoragePlaces ||
                           built_->maintenance != values_.maintenance;
  if (gridsChange) {
    // Everything of the column is made anew: the tile lists depend on the flags.
    while (QLayoutItem* item = column_->takeAt(0)) {
      // The column also holds spacings and a stretch, which have no widget; for them deleting the
      // item is enough.
      if (QWidget* w = item->widget()) {
        // Out of the tree at once: nothing finds the old tiles while they wait for deletion.
        w->hide();
        w->setParent(nullptr);
        w->deleteLater();
      }
      delete item;
    }
    // The old labels are waiting for deletion, so these pointers must be dropped now. When mobile
    // goes from true to false no header is made, and the check further down would otherwise write
    // to the old ones.
    avatar_ = nullptr;
    name_ = nullptr;
    if (values_.mobile) {
      column_->addWidget(makeHeader(body_));
      column_->addSpacing(20);
    }
    column_->addWidget(settingsHeading(QStringLiteral("Funktionen:"), body_));
    column_->addSpacing(10);
    // A list in the context replaces the built-in feature tiles as a whole; the two are never
    // mixed.
    const auto features = context_.features.empty() ? settingsFeatureTiles() : context_.features;
    featureCount_ = static_cast<int>(features.size());
    column_->addWidget(
        settingsGrid(QStringLiteral("settingsHome.features"), features, context_, body_));
    column_->addSpacing(15);
    column_->addWidget(settingsHeading(QStringLiteral("Einstellungen:"), body_));
    column_->addSpacing(10);
    auto tiles = settingsTiles(values_);
    // Finds the partner tile by its target, as it is the one row of the table that uses settings.
    // The feature tiles share that target but are in a list of their own and stay untouched. If
    // openPartners is unset, the tile keeps its plain select call.
    for (AdminTile& t : tiles)
      if (t.target == AdminTarget::settings) t.open = context_.openPartners;
    settingsCount_ = static_cast<int>(tiles.size());
    column_->addWidget(
        settingsGrid(QStringLiteral("settingsHome.settings"), tiles, context_, body_));
    column_->addStretch(1);
  }
  // Stored on each pass and not just after a rebuild, so the next comparison goes by the values
  // now on the page.
  built_ = values_;
  // avatar_ is set exactly when the header exists, which is while mobile holds. This part runs
  // both after a rebuild and for a mere change of name or picture.
  if (avatar_) {
    QString initials = korvanto::avatarInitials(values_.firstName, values_.lastName);
    avatar_->setPixmap(avatarPixmap(values_.picture, initials));
    // Having bytes is not enough: data that can't be decoded gives a null image and counts as no
    // picture. initials_ then keeps the initials, and it is empty when a real picture is there.
    const bool picture = !values_.picture.isEmpty() && !QImage::fromData(values_.picture).isNull();
    initials_ = picture ? QString() : initials;
    name_->setText(values_.firstName + QLatin1Char(' ') + values_.lastName);
  } else {
    initials_.clear();
  }
}

}  // namespace korvanto
