#include "features/catalogue/blocs/device_bloc.h"

namespace korvanto {

const CatalogueTexts& DeviceRow::texts() {
  static const CatalogueTexts t{
      .listName = QStringLiteral("devices"),
      .editorName = QStringLiteral("addDevice"),
      .singular = QStringLiteral("Gerät"),
      .plural = QStringLiteral("Geräte"),
      .csvFile = "Geräte",
      .importCategory = "devices",
      .collection = ids::devices,
      .loadLog = "Fehler beim Laden der Geräte ",
      .exportLog = "Fehler beim Exportieren der Geräte ",
      .editorTitle = QStringLiteral("Gerät "),
      .deleteTooltip = QStringLiteral("Gerät löschen"),
      .article = QStringLiteral("das"),
      .saveLabel = QStringLiteral("Gerät"),
      .failureSubject = "Geräts",
      .savedText = QStringLiteral("das Gerät wurde erfolgreich gespeichert"),
      .createLog = "Fehler beim Erstellen eines Geräts ",
      .updateLog = "Fehler beim Bearbeiten eines Geräts ",
      .deleteLog = "Fehler beim Löschen eines Geräts ",
      .fieldLabels = {{"group", QStringLiteral("Gerätegruppe")},
                      {"manufacturer", QStringLiteral("Hersteller")},
                      {"modell", QStringLiteral("Modell")},
                      {"errorPrices", QStringLiteral("Reparaturpreise")},
                      {"tags", QStringLiteral("Suchbegriffe")}},
  };
  return t;
}

const DevicePriceEntry* DeviceEditorExtra::find(const std::string& errorId) const {
  for (const auto& e : errorPrices)
    if (e.error.id == errorId) return &e;
  return nullptr;
}

void DeviceRow::apply(DeviceEditorExtra& extra, const DeviceEditorChange& change) {
  std::visit(overloaded{[](const LoadErrors&) {},
                        [&](const EditMode&) { extra.editing = !extra.editing; },
                        [&](const ChangeErrorPrice& c) {
                          for (auto& e : extra.errorPrices) {
                            if (e.error.id != c.errorId) continue;
                            e.price = c.price;
                            e.price.error = c.errorId;
                            return;
                          }
                          // A fault the map does not know: at the end.
                          for (const auto& error : extra.errors)
                            if (error.id == c.errorId) {
                              ErrorPrice p = c.price;
                              p.error = c.errorId;
                              extra.errorPrices.push_back({error, p});
                            }
                        }},
             change);
}

void DeviceRow::afterSave(DeviceEditorExtra& extra, const Device& stored) {
  if (extra.loaded) extra.errorPrices = devicePriceMap(extra.errors, stored);
}

std::shared_ptr<DeviceBloc> startDeviceBloc(std::shared_ptr<DeviceRepository> devices,
                                            std::shared_ptr<ErrorRepository> errors) {
  auto bloc = std::make_shared<DeviceBloc>(std::move(devices), std::move(errors));
  bloc->add(CatalogueLoad{});
  bloc->add(CatalogueSubscribe{});
  return bloc;
}

std::vector<DevicePriceEntry> devicePriceMap(const std::vector<Error>& errors,
                                             const std::optional<Device>& device) {
  std::vector<DevicePriceEntry> out;
  out.reserve(errors.size());
  for (const auto& error : errors) {
    ErrorPrice price{.error = error.id, .repairPrice = std::nullopt, .enabled = true};
    if (device && device->errorPrices)
      for (const auto& p : *device->errorPrices)
        if (p.error == error.id) {
          price = p;
          break;
        }
    out.push_back({error, price});
  }
  return out;
}

AddDeviceBloc::AddDeviceBloc(std::optional<Device> device, std::shared_ptr<DeviceRepository> devices,
                             std::shared_ptr<ErrorRepository> errors, BlocOptions options)
    : CatalogueEditorBloc(std::move(device), std::move(devices), options),
      errors_(std::move(errors)) {}

AddDeviceBloc::~AddDeviceBloc() {
  close();
}

void AddDeviceBloc::onEvent(const Event& event) {
  if (const auto* change = std::get_if<DeviceEditorChange>(&event);
      change && std::holds_alternative<LoadErrors>(*change)) {
    loadErrors();
    return;
  }
  CatalogueEditorBloc::onEvent(event);
}

void AddDeviceBloc::loadErrors() {
  emit(state().copyWith(CatalogueEditorStatus::loading));
  try {
    // Every fault, 100 per request, in index order.
    std::vector<Error> errors;
    long long total = 0;
    do {
      auto page = errors_->listErrors(100, static_cast<long long>(errors.size()));
      total = page.total;
      if (page.items.empty()) break;
      errors.insert(errors.end(), page.items.begin(), page.items.end());
    } while (static_cast<long long>(errors.size()) < total);
    AddDeviceState next = state();
    next.status = CatalogueEditorStatus::initial;
    next.extra.errorPrices = devicePriceMap(errors, next.record);
    next.extra.errors = std::move(errors);
    next.extra.loaded = true;
    next.extra.loadFailure.reset();
    emit(std::move(next));
  } catch (const std::exception& e) {
    logger().e("Fehler beim Laden der Fehler ", e);
    // Not a save failure: the page says it in its own words and refuses to save.
    AddDeviceState next = state();
    next.status = CatalogueEditorStatus::initial;
    next.extra.loaded = false;
    next.extra.loadFailure = e.what();
    emit(std::move(next));
  }
}

}  // namespace korvanto
