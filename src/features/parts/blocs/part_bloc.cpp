#include "features/parts/blocs/part_bloc.h"

#include "components/list_paging.h"
#include "core/logger.h"

namespace korvanto {

PartBloc::PartBloc(std::shared_ptr<DeviceRepository> devices, std::shared_ptr<PartRepository> parts,
                   BlocOptions options)
    : Bloc(PartState{}, options), devices_(std::move(devices)), parts_(std::move(parts)) {}

PartBloc::~PartBloc() {
  close();
}

void PartBloc::onEvent(const PartEvent& event) {
  std::visit(overloaded{[this](const LoadTaxes&) { loadTaxes(); },
                        [this](const PartSubscribe&) { subscribe(); },
                        [this](const LoadPart& e) { load(e); },
                        [this](const OpenDeliveryNote& e) {
                          // Both as the link gives them: a number alone must not open the
                          // unit of an earlier link.
                          PartState next = state();
                          next.status = PartStatus::openDeliveryNote;
                          next.deliveryNoteNumber = e.deliveryNoteNumber;
                          next.individualPartId = e.individualPartId;
                          ++next.deliveryNoteRequests;
                          emit(std::move(next));
                        },
                        [this](const ExportCsvPart&) { exportCsv(); }},
             event);
}

void PartBloc::loadTaxes() {
  PartState loading = state();
  loading.status = PartStatus::loading;
  emit(loading);
  try {
    PartState loaded = state();
    loaded.taxes = parts_->listTaxRates().items;
    loaded.status = PartStatus::loaded;
    emit(std::move(loaded));
    add(LoadPart{});
  } catch (const std::exception& e) {
    logger().e(std::string("Fehler beim Laden der Taxes (") + e.what() + ")");
    PartState failed = state();
    failed.status = PartStatus::error;
    failed.message = std::string("Fehler beim Laden der Steuersätze (") + e.what() + ")";
    emit(std::move(failed));
  }
}

void PartBloc::subscribe() {
  // Whatever changed, the page shown is loaded again as it was asked for.
  auto subscription = parts_->part(state().taxes, [this](const std::optional<Part>&) {
    const PartState s = state();
    add(LoadPart{.offset = s.offset, .query = s.query});
  });
  addSubscription([subscription]() mutable { subscription.cancel(); });
}

void PartBloc::load(const LoadPart& event) {
  const PartState current = state();
  const std::string query = event.query ? *event.query : current.query.value_or("");
  PartState loading = current;
  loading.status = PartStatus::loading;
  if (event.onlyAvailable) loading.showOnlyAvailable = *event.onlyAvailable;
  emit(loading);

  const long long offset = clampPageOffset(event.offset, current.totalDocumentCount);
  try {
    const auto page = parts_->queryParts(query, {.offset = offset,
                                                 .onlyAvailable = loading.showOnlyAvailable,
                                                 .taxes = loading.taxes});
    PartState loaded = state();
    loaded.status = PartStatus::loaded;
    loaded.data = page.items;
    loaded.totalDocumentCount = page.total;
    loaded.offset = offset;
    if (event.query) loaded.query = event.query;
    emit(std::move(loaded));
  } catch (const std::exception& e) {
    logger().e("Fehler beim Laden der Teile ", e);
    PartState failed = state();
    failed.status = PartStatus::error;
    failed.message = e.what();
    emit(std::move(failed));
  }
}

void PartBloc::exportCsv() {
  PartState loading = state();
  loading.status = PartStatus::loading;
  emit(loading);
  try {
    auto rows = parts_->generateCsvRows();
    PartState done = state();
    done.status = PartStatus::csvSuccess;
    done.csvData = std::pair{rows.size() > 0 ? rows[0] : std::vector<CsvRow>{},
                             rows.size() > 1 ? rows[1] : std::vector<CsvRow>{}};
    emit(std::move(done));
  } catch (const std::exception& e) {
    logger().e("CSV Datei konnte nicht erstellt werden ", e);
    PartState failed = state();
    failed.status = PartStatus::error;
    failed.message = std::string("CSV-Datei konnte nicht erstellt werden (") + e.what() + ")";
    emit(std::move(failed));
  }
}

std::shared_ptr<PartBloc> startPartBloc(std::shared_ptr<DeviceRepository> devices,
                                        std::shared_ptr<PartRepository> parts) {
  auto bloc = std::make_shared<PartBloc>(std::move(devices), std::move(parts));
  bloc->add(LoadTaxes{});
  bloc->add(PartSubscribe{});
  return bloc;
}

}  // namespace korvanto
