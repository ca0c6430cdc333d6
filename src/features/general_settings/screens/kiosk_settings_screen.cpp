#include <QCheckBox>
#include <QLabel>
#include <QUrl>

#include "components/buttons.h"
#include "components/clipboard.h"
#include "components/custom_list_tile.h"
#include "components/pin_card.h"
#include "components/text_field.h"
#include "components/theme.h"
#include "core/utils/local_route.h"
#include "features/general_settings/screens/general_settings_pages.h"
#include "features/general_settings/screens/store_settings_page.h"

namespace korvanto {
namespace {

struct KioskSettingsFields {
  bool enableExternalKiosk = false;
  bool showPrices = false;
  bool forcePin = false;
  bool operator==(const KioskSettingsFields&) const = default;
};

class KioskSettingsPage : public StoreSettingsPage<KioskSettingsFields> {
 public:
  KioskSettingsPage(std::shared_ptr<Container> bloc, PageHost& pages,
                    const GeneralSettingsContext& c)
      : StoreSettingsPage(
            "kioskSettings", QStringLiteral("Kiosk-Einstellungen"), pages, std::move(bloc),
            {.saved = QStringLiteral("die Kiosk-Einstellungen wurden erfolgreich gespeichert"),
             .subject = "Kiosk-Einstellungen"}),
        copy_(c.copyText ? c.copyText : std::function<void(const QString&)>(copyText)),
        frontendUrl_(c.frontendUrl) {
    // The PIN is typed at the kiosk's, the self-registration's and the pad's exits,
    // which take digits only.
    pin_ = makeKioskPinField(
        name() + ".pin", QStringLiteral("Kiosk-PIN"),
        QStringLiteral(
            "Diese PIN wird benötigt, um den lokalen Kiosk-Modus zu verlassen. So können Kunden "
            "nicht auf Ihre Daten zugreifen. Nur Ziffern, mindestens 4."),
        this);
    column()->addWidget(pin_);
    column()->addSpacing(10);
    external_ = switchRow(
        "external", Icon::link, QStringLiteral("Externen Kiosk-Modus aktivieren"),
        QStringLiteral("Externer Kiosk-Modus"),
        QStringLiteral(
            "Ist diese Option aktiviert, können Aufträge vom Kunden online angelegt werden."),
        [](KioskSettingsFields& f) -> bool& { return f.enableExternalKiosk; });
    auto* link = makeActionButton(
        name() + ".copyLink",
        {.text = QStringLiteral("Link kopieren"),
         .icon = Icon::link,
         .tooltip = QStringLiteral(
             "Über diesen Link kann\nauf den externen Kiosk-Modus\nzugegriffen werden"),
         .expanded = false},
        [this] { copyLink(); }, this);
    link->setMaximumWidth(210);
    column()->addWidget(link);
    // The id the kiosk's address carries, for the shop to hand on or type itself.
    auto* storeId = new QLabel(
        QStringLiteral("Shop-ID: ") + QString::fromStdString(this->bloc()->state().store.id),
        this);
    storeId->setObjectName(name() + ".storeId");
    storeId->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setKind(storeId, "muted");
    column()->addWidget(storeId);
    if (webBase().isEmpty()) {
      auto* local = new QLabel(
          QStringLiteral("Der Online-Kiosk öffnet sich auf diesem Computer. „Link kopieren“ "
                         "kopiert den Aufruf dafür, z. B. für eine Verknüpfung auf dem "
                         "Desktop."),
          this);
      local->setObjectName(name() + ".localKiosk");
      local->setWordWrap(true);
      setKind(local, "muted");
      column()->addWidget(local);
    }
    prices_ = switchRow(
        "prices", Icon::euro, QStringLiteral("Preise anzeigen"),
        QStringLiteral("Preise im Kiosk-Modus"),
        QStringLiteral(
            "Ist diese Option aktiviert, werden im Kiosk-Modus die für Geräte festgelegten "
            "Reparaturpreise angezeigt.\nDiese Option setzt aber voraus, dass Sie die "
            "Reparaturpreise regelmäßig überprüfen bzw. anpassen, da Kunden sonst unter "
            "Umständen falsche Preise angezeigt werden könnten."),
        [](KioskSettingsFields& f) -> bool& { return f.showPrices; });
    forcePin_ = switchRow(
        "forcePin", Icon::pin, QStringLiteral("Passwort / PIN als Pflichtfeld"),
        QStringLiteral("Passwort / PIN als Pflichtfeld"),
        QStringLiteral(
            "Ist diese Option aktiviert, sind Kunden dazu verpflichtet, im Kiosk-Modus ein "
            "Passwort / eine PIN einzugeben, um weiterzukommen. Sollten Sie keines festgelegt "
            "haben, müssen Sie in diesem Fall einen Platzhalter eingeben."),
        [](KioskSettingsFields& f) -> bool& { return f.forcePin; });
    addStoreSaveButton([this] { return pin_->validate(); }, [this] { return draft(); });
    start();
  }

 protected:
  void fill(const State& s) override { pin_->setText(QString::fromStdString(s.store.addCustomerPin)); }
  void show(const State& s) override {
    showSwitch(external_, s.fields.enableExternalKiosk);
    showSwitch(prices_, s.fields.showPrices);
    showSwitch(forcePin_, s.fields.forcePin);
  }

 private:
  using Slot = bool& (*)(KioskSettingsFields&);

  QCheckBox* switchRow(const char* id, Icon icon, const QString& label, const QString& heading,
                       const QString& description, Slot slot) {
    auto* box = new QCheckBox(this);
    box->setObjectName(name() + "." + id);
    connect(box, &QCheckBox::toggled, this,
            [this, slot](bool on) { change([slot, on](KioskSettingsFields& f) { slot(f) = on; }); });
    column()->addWidget(new CustomListTile(
        name() + "." + id + "Tile",
        {.icon = icon, .title = label, .heading = heading, .description = description}, box,
        this));
    return box;
  }

  QString webBase() const {
    QString base = frontendUrl_.trimmed();
    while (base.endsWith('/')) base.chop(1);
    return base;
  }

  // The web front end's address; without one, the program's own call that opens the
  // kiosk on this computer.
  void copyLink() {
    const QString address =
        QStringLiteral("/frontend/kiosk/store/") +
        QString::fromUtf8(QUrl::toPercentEncoding(QString::fromStdString(bloc()->state().store.id)));
    const QString base = webBase();
    copy_(base.isEmpty() ? QString::fromStdString(localRouteCommand(address.toStdString()))
                         : base + address);
    showInfo(QStringLiteral("Kopiert"), QStringLiteral("Der Link wurde kopiert."));
  }

  Build draft() const {
    const std::string pin = pin_->text().toStdString();
    return [pin](const Store& store, const KioskSettingsFields& f) {
      return store.copyWith({.addCustomerPin = pin,
                             .enableExternalKiosk = f.enableExternalKiosk,
                             .forcePin = f.forcePin,
                             .showPrices = f.showPrices});
    };
  }

  std::function<void(const QString&)> copy_;
  QString frontendUrl_;
  CustomTextField* pin_;
  QCheckBox* external_;
  QCheckBox* prices_;
  QCheckBox* forcePin_;
};

}  // namespace

QWidget* makeKioskSettingsPage(const GeneralSettingsContext& c, PageHost& pages) {
  const Store store = c.currentStore();
  auto bloc = std::make_shared<StorePageBloc<KioskSettingsFields>>(
      store,
      [](const Store& s) {
        return KioskSettingsFields{s.enableExternalKiosk, s.showPrices, s.forcePin};
      },
      saveSection(c.store, &StoreRepository::updateKioskMode));
  return new KioskSettingsPage(std::move(bloc), pages, c);
}

}  // namespace korvanto
