#include "part_price_screens.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <optional>

#include "components/custom_dialog.h"
#include "components/page_host.h"
#include "components/text_field.h"
#include "features/jobs/dialogs/find_price_dialog.h"
#include "features/jobs/dialogs/part_dialog.h"
#include "features/jobs/dialogs/part_search_dialog.h"
#include "packages/device_repository/appwrite_device_repository.h"
#include "packages/error_repository/appwrite_error_repository.h"
#include "packages/part_repository/appwrite_part_repository.h"
#include "packages/repository_frame/repository_frame.h"
#include "settle.h"

namespace korvanto::screens {
namespace {

void partPriceSettle(const std::function<bool()>& done = {}, int settleMs = 250) {
  settleScreens(done, settleMs);
}

struct PartPriceSeed {
  Job job;
  Device phone;
  std::string foreignCode;
};

// Written once per demo shop: a phone with fault prices, a few products and a job
// that used three pieces.
PartPriceSeed seedPartPrice(DemoShop& shop) {
  static std::optional<PartPriceSeed> seeded;
  if (seeded) return *seeded;
  PartPriceSeed seed;
  AppwriteErrorRepository errors(shop.owner);
  std::vector<Error> faults;
  const char* names[] = {"Displaybruch", "Akku defekt", "Ladebuchse defekt", "Wasserschaden",
                         "Kamera defekt"};
  for (long long i = 0; i < 5; ++i) {
    Error e;
    e.index = i;
    e.name = names[i];
    faults.push_back(errors.createError(e));
  }
  AppwriteDeviceRepository devices(shop.owner);
  Device d;
  d.group = "Smartphone";
  d.manufacturer = "Apple";
  d.modell = "iPhone 13";
  d.errorPrices = std::vector<ErrorPrice>{
      {faults[0].id, 189.0, true}, {faults[1].id, 79.9, true}, {faults[3].id, std::nullopt, false}};
  seed.phone = devices.createDevice(d);
  d.manufacturer = "Samsung";
  d.modell = "Galaxy S22";
  d.errorPrices.reset();
  devices.createDevice(d);

  AppwritePartRepository parts(shop.owner);
  auto product = [&](const char* number, const char* name, const char* description,
                     const char* storage, bool serial, bool service, std::vector<std::string> fits,
                     long long count, long long warnAt) {
    Part p;
    p.partNumber = number;
    p.name = name;
    p.description = description;
    p.storage = storage;
    p.useSerial = serial;
    p.service = service;
    p.devices = std::move(fits);
    p.warnAt = warnAt;
    p.price = 49;
    return parts.createDelivery({p}, {count}, "Teilehandel Nord", "LS-2024-118", std::nullopt,
                                std::nullopt, std::nullopt);
  };
  auto unitCode = [&](const IndividualPart& u) {
    return IndividualPart::fromEntity(IndividualPartEntity::fromJson(shop.server->getDocument(
                                          shop.databaseId, ids::individualParts, u.id, {})))
        .shortCode;
  };
  auto display = product("DSP-IP13-OLED", "Display iPhone 13 (OLED)",
                         "Originalqualität, mit Rahmen und Kleber; vor dem Einbau Face-ID "
                         "Flexkabel umsetzen und auf Funktion prüfen.",
                         "A3", true, false, {seed.phone.id}, 4, 2);
  auto battery =
      product("AKK-IP13", "Akku iPhone 13", "", "A4", true, false, {seed.phone.id}, 1, 2);
  auto cleaning = product("SRV-REIN", "Reinigung nach Wasserschaden",
                          "Ultraschallbad und Trocknung", "", false, true, {}, 1, 0);
  product("KBL-USB-C", "Ladekabel USB-C", "1 m, geflochten", "B1", false, false, {}, 0, 1);
  auto foreign = product("DSP-S22", "Display Galaxy S22", "", "A5", true, false, {"anderes"}, 2, 1);
  seed.foreignCode = unitCode(foreign.front());

  Job j;
  j.number = "24107";
  j.modell = "iPhone 13";
  j.deviceID = seed.phone.id;
  j.usedParts = {display[0].id, cleaning[0].id, battery[0].id};
  j.id = shop.create(ids::jobs, j.toEntity().toJson());
  seed.job = j;
  seeded = seed;
  return seed;
}

CustomDialog* partPriceTopDialog() {
  const auto open = CustomDialog::openDialogs();
  return open.isEmpty() ? nullptr : open.last();
}

}  // namespace

void renderPartPriceScreens(DemoShop& shop, const QSize& size, bool mobile,
                            const std::function<void(QWidget*, const QString&)>& save) {
  (void)mobile;
  const PartPriceSeed seed = seedPartPrice(shop);
  auto host = std::make_unique<StackedPageHost>();
  auto* page = new QWidget;
  host->addWidget(page);
  host->resize(size);
  host->show();
  partPriceSettle();

  // The editor holds the stored job; the dialog needs nothing else of it.
  AddJobRepositories repos;
  repos.part = std::make_shared<AppwritePartRepository>(shop.owner);
  AddJobArgs args;
  args.job = seed.job;
  auto editor = std::make_shared<AddJobBloc>(args, repos);
  JobEditorContext context{.bloc = editor};

  showPartDialog(page, context, {});
  auto* dialog = dynamic_cast<PartDialog*>(partPriceTopDialog());
  if (dialog) {
    partPriceSettle(
        [dialog] { return dialog->bloc()->state().status != AddPartJobStatus::loading; });
    partPriceSettle();
    save(dialog, "jobs-partDialog");

    // A piece for another device: the question.
    auto* input = dialog->findChild<QLineEdit*>("partDialog.partId");
    input->setText(QString::fromStdString(seed.foreignCode));
    QTest::keyClick(input, Qt::Key_Return);
    partPriceSettle([] {
      auto* top = partPriceTopDialog();
      return top && top->objectName() == "deviceQuestion";
    });
    if (auto* question = partPriceTopDialog();
        question && question->objectName() == "deviceQuestion") {
      save(question, "jobs-partDialog-deviceQuestion");
      question->reject();
      partPriceSettle();
    }

    // The product search with stock signs.
    showPartSearchDialog(dialog, context, dialog->bloc(), {});
    if (auto* search = dynamic_cast<PartSearchDialog*>(partPriceTopDialog())) {
      dialog->bloc()->add(QueryParts{""});
      partPriceSettle([dialog] {
        return !dialog->bloc()->state().queryResults.empty() &&
               dialog->bloc()->state().status == AddPartJobStatus::loaded;
      });
      partPriceSettle();
      save(search, "jobs-partSearchDialog");
      search->reject();
      partPriceSettle();
    }
    dialog->reject();
    partPriceSettle();
  }
  editor->close();

  // The price finder with a price found.
  auto devices = std::make_shared<AppwriteDeviceRepository>(shop.owner);
  auto errors = std::make_shared<AppwriteErrorRepository>(shop.owner);
  showFindPriceDialog(page, devices, errors, {});
  if (auto* finder = dynamic_cast<FindPriceDialog*>(partPriceTopDialog())) {
    partPriceSettle();
    save(finder, "jobs-findPrice");
    const Device phone = seed.phone;
    finder->bloc()->add(SelectDevice{phone});
    if (auto* field = finder->findChild<QLineEdit*>("findPrice.device"))
      field->setText(QString::fromStdString(phone.toString()));
    partPriceSettle([finder] { return finder->bloc()->state().device.has_value(); });
    const auto fault = errors->queryErrors("Display", phone.errorPrices);
    if (!fault.items.empty()) {
      finder->bloc()->add(SelectError{fault.items.front()});
      if (auto* field = finder->findChild<QLineEdit*>("findPrice.fault"))
        field->setText(QString::fromStdString(fault.items.front().name));
    }
    partPriceSettle([finder] { return finder->bloc()->state().price.has_value(); });
    partPriceSettle();
    if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
    CustomTextField::waitForSuggestions();
    partPriceSettle();
    save(finder, "jobs-findPrice-price");
    finder->reject();
    partPriceSettle();
  }
  host.reset();
  partPriceSettle();
}

}  // namespace korvanto::screens
