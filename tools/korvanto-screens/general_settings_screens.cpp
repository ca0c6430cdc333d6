#include "general_settings_screens.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTest>

#include "components/custom_dialog.h"
#include "components/page_host.h"
#include "features/general_settings/blocs/footer_bloc.h"
#include "features/general_settings/blocs/numbers_bloc.h"
#include "features/general_settings/dialogs/edit_groups_dialog.h"
#include "features/general_settings/dialogs/numbers_error_dialog.h"
#include "features/general_settings/screens/general_settings_screen.h"
#include "packages/device_repository/appwrite_device_repository.h"
#include "packages/error_repository/appwrite_error_repository.h"
#include "packages/part_repository/appwrite_part_repository.h"
#include "packages/statistics_repository/appwrite_statistics_repository.h"
#include "settle.h"

namespace korvanto::screens {
namespace {

// A letter paper: a coloured head band and a foot line on A4.
std::string generalSettingsLetterPdf() {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter writer(&buffer);
  writer.setPageSize(QPageSize(QPageSize::A4));
  writer.setResolution(72);
  QPainter p(&writer);
  p.fillRect(QRect(0, 0, 595, 90), QColor(0x40, 0x42, 0xe2));
  p.setPen(Qt::white);
  p.setFont(QFont(QStringLiteral("Sans"), 22, QFont::Bold));
  p.drawText(QRect(40, 20, 500, 50), Qt::AlignVCenter, QString::fromUtf8(demo::kShopName));
  p.setPen(QColor(90, 90, 90));
  p.setFont(QFont(QStringLiteral("Sans"), 8));
  p.drawLine(40, 790, 555, 790);
  p.drawText(QRect(40, 795, 515, 20), Qt::AlignCenter,
             QStringLiteral("%1 · %2 · %3 %4 · %5")
                 .arg(QString::fromUtf8(demo::kShopName), QString::fromUtf8(demo::kStreet),
                      QString::fromUtf8(demo::kPlz), QString::fromUtf8(demo::kCity),
                      QString::fromUtf8(demo::kTelephone)));
  p.end();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

std::string generalSettingsLogoPng() {
  QImage image(420, 160, QImage::Format_ARGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(0xe7, 0x3a, 0x60));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QRect(20, 20, 120, 120));
  p.setPen(QColor(0x40, 0x42, 0xe2));
  p.setFont(QFont(QStringLiteral("Sans"), 40, QFont::Bold));
  p.drawText(QRect(160, 20, 250, 120), Qt::AlignVCenter, QStringLiteral("Klinik"));
  p.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// The shop's store document as the pictures show it; writes change nothing.
class ScreensStoreRepository : public StoreRepository {
 public:
  Store shop;
  std::optional<Store> getCurrentStore() override { return shop; }
  Store getStoreById(const std::string&) override { return shop; }
  std::optional<std::string> getStoreLogo(const std::optional<std::string>& id) override {
    if (!id || id->empty()) return std::nullopt;
    return generalSettingsLogoPng();
  }
  std::optional<std::string> getLetterPaper(const std::optional<std::string>& id) override {
    if (!id || id->empty()) return std::nullopt;
    return generalSettingsLetterPdf();
  }
  AvailableVersion getMostCurrentVersion() override { return {}; }
  void loadProfilePics(const Store&) override {}
  std::vector<Worker> listWorkers(const std::string&) override { return {}; }
  frame::StreamSubscription teamMembers(const std::string&, std::function<void()>) override {
    return {};
  }
  frame::StreamSubscription store(std::function<void(std::optional<Store>)>) override {
    return {};
  }
  NextNumbers getNumbers() override {
    return {{"customerNumber", demo::kNextCustomer},
            {"vendorNumber", demo::kNextVendor},
            {"jobNumber", demo::kNextJob},
            {"invoiceNumber", demo::kNextInvoice}};
  }
  void updateNumbers(long long, long long, long long, long long, bool,
                     const std::optional<NextNumbers>&) override {}
  std::optional<std::string> allowDisableStoragePlaces() override { return std::nullopt; }
  void updateLetterAndLogo(const Store&, const std::optional<std::string>&,
                           const std::optional<std::string>&, bool, bool) override {}
  void updateStoreData(const Store&, const std::optional<Store>&) override {}
  void updateKioskMode(const Store&, const std::optional<Store>&) override {}
  void updateChecklist(const Store&, const std::optional<Store>&) override {}
  void updateFooter(const Store&, const std::optional<Store>&) override {}
  void updateMaintenances(const Store&, const std::optional<Store>&) override {}
  void updateKvaInfo(const Store&, const std::optional<Store>&) override {}
  void updateInvoiceText(const Store&, const std::optional<Store>&) override {}
  void updateEmailTemplates(const Store&, const std::optional<Store>&) override {}
  void updateStyles(const Store&, const std::optional<Store>&) override {}
  void updateSMTPData(const std::optional<CustomSMTP>&) override {}
  std::vector<std::string> updateProfilePictures(
      const std::function<void(std::vector<std::string>&)>&) override {
    return {};
  }
  void checkoutVersion(const std::string&) override {}
};

Store generalSettingsDemoStore(const DemoShop& shop) {
  Store s;
  s.id = shop.storeId;
  demo::fillShop(s);
  s.appColor = 0xFF4042E2;
  s.secondaryColor = 0xFFE73A60;
  s.jobOffset = 1250;
  s.addCustomerPin = "4711";
  s.kvaFooter = "Der Kostenvoranschlag ist 14 Tage gültig. Bei Ablehnung berechnen wir die "
                "Überprüfungspauschale.";
  s.kvaCost = 19.9;
  s.invoiceText = "Vielen Dank für Ihren Auftrag, {anrede} {nachname}!";
  s.jobEmail = "Guten Tag {anrede} {nachname},\nwir haben Ihr Gerät erhalten (Auftrag "
               "{auftragsnummer}).";
  s.kvaEmail = "Guten Tag {anrede} {nachname},\nanbei Ihr Kostenvoranschlag.";
  s.invoiceEmail = "Guten Tag {anrede} {nachname},\nanbei Ihre Rechnung {rechnungsnummer}.";
  s.emailSignature = std::string("Ihr Team der ") + demo::kShopName + "\n" + demo::kStreet + ", " +
                     demo::kPlz + " " + demo::kCity;
  s.bccEmail = "archiv@handy-klinik.de";
  s.customSMTP = CustomSMTP{"service@handy-klinik.de", "geheim-123", "smtp.handy-klinik.de",
                            465, true};
  s.pdfLetter = "letter";
  s.logo = "logo";
  s.enableMaintenance = true;
  s.storeNotices = std::vector<StoreNotice>{
      StoreNotice{{}, "Für Datenverlust übernehmen wir keine Haftung.", false},
      StoreNotice{{"a", "b"}, "Nach einem Wasserschaden kann die Funktion nicht garantiert "
                              "werden.",
                  true}};
  ChecklistItem display;
  display.name = "Display";
  ChecklistItem camera;
  camera.name = "Kamera vorne / hinten";
  ChecklistItem speaker;
  speaker.name = "Lautsprecher";
  s.checklist = std::vector<ChecklistItem>{display, camera, speaker};
  return s;
}

void generalSettingsSettle(const std::function<bool()>& done = {}, int settleMs = 250) {
  settleScreens(done, settleMs, 300);
}

}  // namespace

void renderGeneralSettingsScreens(DemoShop& shop, const QSize& size, bool mobile,
                                  const std::function<void(QWidget*, const QString&)>& save) {
  auto store = std::make_shared<ScreensStoreRepository>();
  store->shop = generalSettingsDemoStore(shop);
  const Store current = store->shop;
  GeneralSettingsContext c;
  c.store = store;
  c.devices = std::make_shared<AppwriteDeviceRepository>(shop.owner);
  c.errors = std::make_shared<AppwriteErrorRepository>(shop.owner);
  auto parts = std::make_shared<AppwritePartRepository>(shop.owner);
  static bool taxSeeded = false;
  if (!taxSeeded) {
    taxSeeded = true;
    parts->updateTaxRates({}, {Tax{19.0, ""}, Tax{7.0, ""}}, {});
  }
  c.parts = parts;
  c.statistics = std::make_shared<AppwriteStatisticsRepository>(shop.owner);
  c.currentStore = [current] { return current; };
  c.workers = [] { return std::vector<Worker>{}; };
  c.mobile = [mobile] { return mobile; };
  c.onBack = [] {};
  c.frontendUrl = QStringLiteral("https://app.korvanto.de");

  StackedPageHost host;
  auto* list = new GeneralSettingsScreen(c);
  host.addWidget(list);
  host.resize(size);
  host.show();
  generalSettingsSettle();
  save(&host, QStringLiteral("general-settings"));

  const char* tiles[] = {"shopData", "smtp",   "letterLogo", "styles",    "numbers",
                         "emailSettings", "kva", "invoices", "maintenance", "footer",
                         "checklist", "tax",   "kiosk",      "statistics"};
  for (const char* tile : tiles) {
    QWidget* page = list->open(QString::fromUtf8(tile));
    generalSettingsSettle({}, 700);
    save(&host, QStringLiteral("general-settings-") + QString::fromUtf8(tile));
    host.closePage(page);
    generalSettingsSettle({}, 50);
  }

  // The dialogs over their pages.
  auto numbers = std::make_shared<NumbersBloc>(store);
  showNumbersErrorDialog(list, numbers,
                         {{"Auftragsnummer", 124020, 124001}, {"Rechnungsnummer", 1200389, 1200300}});
  generalSettingsSettle({}, 300);
  if (auto* top = CustomDialog::openDialogs().value(0)) {
    save(top->window(), QStringLiteral("general-settings-numbers-dialog"));
    top->reject();
  }
  numbers->close();
  auto footer = std::make_shared<FooterBloc>(c.devices, c.errors, store, current);
  Error water;
  water.id = "a";
  water.name = "Wasserschaden";
  Error board;
  board.id = "b";
  board.name = "Platinendefekt";
  showEditGroupsDialog(list, footer, 1, current.storeNotices->at(1),
                       FooterTargets{std::vector<Error>{water, board}}, c.currentStore);
  generalSettingsSettle({}, 300);
  if (auto* top = CustomDialog::openDialogs().value(0)) {
    save(top->window(), QStringLiteral("general-settings-footer-dialog"));
    top->reject();
  }
  footer->close();
  generalSettingsSettle({}, 50);
}

}  // namespace korvanto::screens
