#include "parts_screens.h"

#include <QApplication>
#include <memory>
#include <optional>

#include "components/custom_dialog.h"
#include "components/page_host.h"
#include "features/parts/blocs/add_part_bloc.h"
#include "features/parts/blocs/part_bloc.h"
#include "features/parts/blocs/part_details_bloc.h"
#include "features/parts/dialogs/edit_part_dialog.h"
#include "features/parts/dialogs/part_info_dialog.h"
#include "features/parts/screens/add_part_screen.h"
#include "features/parts/screens/part_details_screen.h"
#include "features/parts/screens/parts_screen.h"
#include "packages/device_repository/appwrite_device_repository.h"
#include "packages/part_repository/appwrite_part_repository.h"
#include "packages/repository_frame/repository_frame.h"
#include "settle.h"

namespace korvanto::screens {
namespace {

struct PartsSeed {
  std::vector<Tax> taxes;
  std::vector<Device> devices;
  Part display;
  Part service;
  std::string deliveryNote;
};

// Written once per demo shop: two rates, two devices, products of every stock state,
// a service, and a delivery with its note as PDF, partly used by a job and an invoice.
PartsSeed seedParts(DemoShop& shop) {
  static std::optional<PartsSeed> seeded;
  if (seeded) return *seeded;
  PartsSeed seed;
  // The delivery notes need their bucket; a demo shop that has it already keeps it.
  try {
    shop.server->createBucket(ids::deliveryNotes, "deliveryNotes",
                              {"read(\"users\")", "create(\"users\")"});
  } catch (const backend::BackendException& e) {
    if (e.code() != 409) throw;
  }
  AppwritePartRepository parts(shop.owner);
  parts.updateTaxRates({}, {Tax{19.0, ""}, Tax{7.0, ""}}, {});
  seed.taxes = parts.listTaxRates().items;
  AppwriteDeviceRepository devices(shop.owner);
  Device d;
  d.group = "Smartphone";
  d.manufacturer = "Apple";
  d.modell = "iPhone 14";
  seed.devices.push_back(devices.createDevice(d));
  d.modell = "iPhone 14 Pro";
  seed.devices.push_back(devices.createDevice(d));

  // Prices as a shop asks them: purchase net for partners, gross for private customers.
  auto product = [&](const char* number, const char* name, const char* storage, long long warnAt,
                     double b2bNet, double b2cGross, bool service = false) {
    Part p;
    p.partNumber = number;
    p.name = name;
    p.storage = storage;
    p.quality = service ? "" : "Original";
    p.warnAt = warnAt;
    p.service = service;
    p.useSerial = !service;
    p.priceNettoB2B = b2bNet;
    p.priceBruttoB2C = b2cGross;
    p.tax = seed.taxes.front();
    return p;
  };
  Part display = product("DSP-IP14", "Display iPhone 14 (OLED)", "A3", 2, 159.66, 229.0);
  display.devices = {seed.devices[0].id, seed.devices[1].id};
  display.description = "Originalqualität mit Rahmen";
  Part battery = product("AKK-IP14", "Akku iPhone 14", "A4", 3, 58.82, 89.9);
  Part cable = product("KBL-USB-C", "Ladekabel USB-C", "B1", 1, 12.52, 19.9);
  Part cleaning = product("SRV-REIN", "Reinigung nach Wasserschaden", "", 0, 40.0, 59.0, true);
  const auto note = parts.uploadDeliveryNote("%PDF-1.4\n%Lieferschein\n", "LS-2024-311");
  auto units = parts.createDelivery({display, battery, cable, cleaning}, {28, 2, 1, 1},
                                    "Teilehandel Nord", "LS-2024-311", note,
                                    DateTime::local(2024, 11, 28), DateTime::local(2024, 12, 2));
  // Used in two jobs and an invoice, as their bookings leave the units.
  auto use = [&](const IndividualPart& u, const char* target, const char* number, bool job) {
    shop.server->updateDocument(shop.databaseId, ids::individualParts, u.id,
                                Json{{"used", true}, {"targetId", target}, {"targetNumber", number},
                                     {"jobTarget", job}},
                                std::nullopt);
  };
  use(units[0], "job1", "24107", true);
  use(units[1], "job2", "24111", true);
  use(units[2], "inv1", "RE-1042", false);
  parts.editPart(parts.listPartsById({units[0].partInfoId}).at(0).copyWith({.tax = seed.taxes[0]}));
  seed.display = parts.queryParts("DSP-IP14", {.taxes = seed.taxes}).items.at(0);
  seed.service = parts.queryParts("SRV-REIN", {.taxes = seed.taxes}).items.at(0);
  seed.deliveryNote = "LS-2024-311";
  seeded = seed;
  return seed;
}

CustomDialog* partsTopDialog() {
  const auto open = CustomDialog::openDialogs();
  return open.isEmpty() ? nullptr : open.last();
}

void partsCloseDialogs() {
  while (auto* d = partsTopDialog()) {
    d->reject();
    settleScreens({}, 50);
  }
}

}  // namespace

void renderPartsScreens(DemoShop& shop, const QSize& size, bool mobile,
                        const std::function<void(QWidget*, const QString&)>& save) {
  const PartsSeed seed = seedParts(shop);
  auto partRepo = std::make_shared<AppwritePartRepository>(shop.owner);
  auto deviceRepo = std::make_shared<AppwriteDeviceRepository>(shop.owner);
  PartsContext context{.mobile = mobile, .showCsv = !mobile};
  context.csvImport = [](QWidget*) {};  // the app opens the import page here

  auto host = std::make_unique<StackedPageHost>();
  host->resize(size);
  auto list = startPartBloc(deviceRepo, partRepo);
  auto* screen = new PartsScreen(list, context, host.get());
  host->addWidget(screen);
  host->show();
  settleScreens([&] { return list->state().status == PartStatus::loaded && list->state().data; },
                250);
  save(host.get(), "parts-list");

  // The intake with two lines, one of them a stored product.
  screen->openIntake(true);
  settleScreens({}, 200);
  if (auto* intake = dynamic_cast<AddPartScreen*>(host->currentWidget())) {
    Part fresh;
    fresh.partNumber = "KAM-IP14";
    fresh.name = "Hauptkamera iPhone 14";
    fresh.quality = "Original";
    fresh.tax = seed.taxes.front();
    intake->bloc()->add(PartChanged{fresh, 3, {seed.devices[0]}, std::nullopt});
    intake->bloc()->add(PartChanged{seed.display, 5, seed.devices, std::nullopt});
    intake->bloc()->add(PartChanged{seed.service, 1, {}, std::nullopt});
    settleScreens([&] { return intake->bloc()->state().lineCount() == 3; }, 200);
    save(host.get(), "parts-intake");
    intake->openLine(std::nullopt);
    settleScreens({}, 250);
    if (auto* dialog = partsTopDialog()) save(dialog, "parts-productForm");
    partsCloseDialogs();
    // Sent empty, with a price that is no number: the messages under their fields.
    intake->openLine(std::nullopt);
    settleScreens({}, 250);
    if (auto* dialog = partsTopDialog()) {
      sendWithMistakes(dialog, "partForm.add", {"partForm.name"}, {{"partForm.netto", "12,5,0"}});
      // Only a form the validation kept open is pictured.
      if (auto* kept = partsTopDialog()) save(kept, "parts-productForm-invalid");
    }
    partsCloseDialogs();
    intake->openLine(1);
    settleScreens({}, 400);
    if (auto* dialog = partsTopDialog()) save(dialog, "parts-productForm-existing");
    partsCloseDialogs();
    host->closePage(intake);
    settleScreens({}, 100);
  }
  screen->openIntake(false);
  settleScreens({}, 200);
  save(host.get(), "parts-intake-products");
  host->closePage(host->currentWidget());
  settleScreens({}, 100);

  // The product with its units, then the used ones.
  screen->openProduct(seed.display);
  settleScreens({}, 100);
  if (auto* details = dynamic_cast<PartDetailsScreen*>(host->currentWidget())) {
    settleScreens([&] { return details->bloc()->state().devices.has_value(); }, 300);
    save(host.get(), "parts-details");
    details->bloc()->add(SwitchArchive{});
    settleScreens([&] { return details->bloc()->state().status == PartDetailsStatus::loaded; },
                  300);
    save(host.get(), "parts-details-used");
    showEditPartDialog(details, details->bloc(), context, {});
    settleScreens({}, 250);
    if (auto* dialog = partsTopDialog()) save(dialog, "parts-editPart");
    partsCloseDialogs();
    showEditPartDialog(details, details->bloc(), context, {});
    settleScreens({}, 250);
    if (auto* dialog = partsTopDialog()) {
      sendWithMistakes(dialog, "editPart.save", {"editPart.name"},
                       {{"editPart.brutto", "12,5,0"}});
      if (auto* kept = partsTopDialog()) save(kept, "parts-editPart-invalid");
    }
    partsCloseDialogs();
    host->closePage(details);
    settleScreens({}, 100);
  }
  openDeliveryNotePage(screen, context,
                       {.deliveryNoteNumber = seed.deliveryNote,
                        .devices = deviceRepo,
                        .parts = partRepo},
                       {});
  settleScreens({}, 100);
  if (auto* note = dynamic_cast<PartDetailsScreen*>(host->currentWidget())) {
    settleScreens([&] { return note->bloc()->state().individualParts.has_value(); }, 300);
    save(host.get(), "parts-deliveryNote");
    host->closePage(note);
  }
  screen->openProduct(seed.service);
  settleScreens({}, 100);
  if (auto* service = dynamic_cast<PartDetailsScreen*>(host->currentWidget())) {
    settleScreens([&] { return service->bloc()->state().individualParts.has_value(); }, 300);
    save(host.get(), "parts-details-service");
    host->closePage(service);
  }
  settleScreens({}, 100);
  list->close();
  host.reset();
  settleScreens({}, 100);
}

}  // namespace korvanto::screens
