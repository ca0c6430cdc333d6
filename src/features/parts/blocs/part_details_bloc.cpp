#include "features/parts/blocs/part_details_bloc.h"

#include <algorithm>
#include <set>

#include "components/list_paging.h"
#include "core/logger.h"
#include "pdf_api/pdf_api.h"
#include "platform/pdf/document_files.h"

namespace korvanto {
namespace {

PartDetailsState detailsWith(PartDetailsState s, PartDetailsStatus status) {
  s.status = status;
  s.messageOverride = false;
  return s;
}

}  // namespace

PartDetailsBloc::PartDetailsBloc(std::shared_ptr<DeviceRepository> devices,
                                 std::shared_ptr<PartRepository> parts, PartDetailsArgs args,
                                 BlocOptions options)
    : Bloc(
          [&] {
            PartDetailsState s;
            s.taxes = std::move(args.taxes);
            s.part = std::move(args.part);
            s.delivery = args.delivery;
            s.deliveryNoteNumber = std::move(args.deliveryNoteNumber);
            s.individualPartId = std::move(args.individualPartId);
            return s;
          }(),
          options),
      devices_(std::move(devices)),
      parts_(std::move(parts)) {}

PartDetailsBloc::~PartDetailsBloc() {
  close();
}

void PartDetailsBloc::loadUnits(std::optional<long long> offset, std::optional<std::string> query) {
  if (query) {
    std::lock_guard lock(queryMutex_);
    requestedQuery_ = query;
  }
  add(LoadIndividualParts{.offset = offset, .query = std::move(query), .ticket = ++newestLoad_});
}

void PartDetailsBloc::onEvent(const PartDetailsEvent& event) {
  std::visit(overloaded{[this](const InitializedDeliveryNote&) { initialize(); },
                        [this](const SwitchArchive&) {
                          PartDetailsState next = detailsWith(state(), PartDetailsStatus::loaded);
                          next.archive = !next.archive;
                          emit(std::move(next));
                          loadUnits();
                        },
                        [this](const LoadIndividualParts& e) { load(e); },
                        [this](const LoadDevices& e) { loadDevices(e.ids); },
                        [this](const DownloadDeliveryNote&) { download(); },
                        [this](const GeneratePartLabelPdf& e) { labels(e.units); },
                        [this](const EditPart& e) { edit(e.part); },
                        [this](const DeleteIndividualPart& e) { remove(e.unit); },
                        [this](const ResolvePartConflict& e) { resolve(e.keepMine); }},
             event);
}

void PartDetailsBloc::fail(const char* log, const std::string& prefix, const std::exception& e,
                           bool override) {
  logger().e(log, e);
  PartDetailsState failed = detailsWith(state(), PartDetailsStatus::error);
  failed.message = prefix.empty() ? std::string(e.what()) : prefix + e.what() + ")";
  failed.messageOverride = override;
  emit(std::move(failed));
}

void PartDetailsBloc::initialize() {
  emit(detailsWith(state(), PartDetailsStatus::loading));
  const PartDetailsState start = state();
  std::string number = start.deliveryNoteNumber.value_or("");
  // The unit decides when it is named.
  if (start.individualPartId && !start.individualPartId->empty()) {
    try {
      number = parts_->getDeliveryNoteNumberFromIndividualPartId(*start.individualPartId);
    } catch (const std::exception& e) {
      // No note to show: the page closes itself on this failure.
      fail("Fehler beim Laden der Lieferschein-Nummer ",
           "Fehler beim Laden der Lieferschein-Nummer (", e);
      return;
    }
  }
  std::optional<std::vector<Tax>> taxes = start.taxes;
  if (!taxes) {
    try {
      taxes = parts_->listTaxRates().items;
    } catch (const std::exception& e) {
      // The view works without rates; only the edit of a rate needs them.
      fail("Fehler beim Laden der Steuersätze ", "Fehler beim Laden der Steuersätze (", e);
    }
  }
  PartDetailsState loaded = detailsWith(state(), PartDetailsStatus::loaded);
  loaded.deliveryNoteNumber = number;
  loaded.taxes = taxes;
  emit(std::move(loaded));
  loadUnits();
}

void PartDetailsBloc::load(const LoadIndividualParts& event) {
  // A newer load is waiting: this one's answer would be replaced at once.
  if (event.ticket != 0 && event.ticket < newestLoad_.load()) return;
  const PartDetailsState current = state();
  emit(detailsWith(current, PartDetailsStatus::loadingIndividualParts));
  std::string query = event.query ? *event.query : current.query.value_or("");
  {
    std::lock_guard lock(queryMutex_);
    if (requestedQuery_ && event.ticket != 0) query = *requestedQuery_;
    requestedQuery_.reset();
  }
  long long offset = clampPageOffset(event.offset, current.documentCount);
  try {
    PartDetailsState next = state();
    std::vector<IndividualPart> page;
    long long count = 0;
    auto readPage = [&](long long at) {
      if (next.delivery) {
        const std::string number = next.deliveryNoteNumber.value_or("");
        if (number.empty()) {
          // A unit booked without note number is its own delivery.
          const auto mapping =
              parts_->mapIndividualPartsToPartsById({next.individualPartId.value_or("")});
          page.clear();
          next.parts.clear();
          for (const auto& [unit, product] : mapping.units) {
            page.push_back(unit);
            next.parts.push_back(product);
          }
          count = static_cast<long long>(page.size());
          return;
        }
        const auto list = parts_->listIndividualPartsFromDeliveryNote(number, at);
        page = list.items;
        count = list.total;
        std::vector<std::string> ids;
        for (const auto& u : page)
          if (std::find(ids.begin(), ids.end(), u.partInfoId) == ids.end())
            ids.push_back(u.partInfoId);
        next.parts = parts_->listPartsById(ids);
      } else {
        const auto list = parts_->listIndividualParts(
            next.part ? next.part->id : "", {.offset = at, .query = query, .used = next.archive});
        page = list.items;
        count = list.total;
        next.totalCount = list.totalBothStates;
        next.query = query;
      }
    };
    readPage(offset);
    // Units were removed elsewhere and the page ran empty: the last full page instead.
    if (page.empty() && count > 0 && offset > 0) {
      offset = ((count - 1) / kListPageSize) * kListPageSize;
      readPage(offset);
    }
    next = detailsWith(next, PartDetailsStatus::loaded);
    next.individualParts = page;
    next.documentCount = count;
    next.offset = offset;
    emit(next);

    // Devices not read yet: those of the product, or of the page's products.
    std::vector<std::string> missing;
    auto want = [&](const Part& p) {
      for (const auto& id : p.devices) {
        const bool have = next.devices && std::any_of(next.devices->begin(), next.devices->end(),
                                                      [&](const Device& d) { return d.id == id; });
        if (!have && std::find(missing.begin(), missing.end(), id) == missing.end())
          missing.push_back(id);
      }
    };
    if (next.delivery)
      for (const auto& p : next.parts) want(p);
    else if (next.part)
      want(*next.part);
    if (!missing.empty()) add(LoadDevices{missing});
  } catch (const std::exception& e) {
    fail("Fehler beim Laden von Individuellen Teilen ",
         "Fehler beim Laden der Individuellen Teile (", e);
  }
}

void PartDetailsBloc::loadDevices(const std::vector<std::string>& ids) {
  try {
    // Unreadable devices are left out by the repository.
    const auto read = devices_->listDevicesById(ids);
    PartDetailsState next = detailsWith(state(), PartDetailsStatus::loaded);
    std::vector<Device> devices = next.devices.value_or(std::vector<Device>{});
    for (const auto& d : read)
      if (std::none_of(devices.begin(), devices.end(),
                       [&](const Device& have) { return have.id == d.id; }))
        devices.push_back(d);
    next.devices = std::move(devices);
    emit(std::move(next));
  } catch (const std::exception& e) {
    fail("Fehler beim Laden von Geräten für Teil ", "Fehler beim Laden der Geräte (", e);
  }
}

void PartDetailsBloc::saved(const std::string& file) {
  openFile(file);
  PartDetailsState done = detailsWith(state(), PartDetailsStatus::loaded);
  done.savedDocument = file;
  emit(std::move(done));
}

void PartDetailsBloc::download() {
  PartDetailsState loading = detailsWith(state(), PartDetailsStatus::loading);
  loading.savedDocument.reset();
  emit(std::move(loading));
  try {
    const PartDetailsState s = state();
    if (!s.individualParts || s.individualParts->empty())
      throw std::runtime_error("Keine Produkte in der Lieferung");
    const IndividualPart& first = s.individualParts->front();
    if (!first.deliveryNoteId || first.deliveryNoteId->empty())
      throw std::runtime_error("Kein Lieferschein hochgeladen");
    const std::string bytes = parts_->downloadDeliveryNote(*first.deliveryNoteId);
    saved(saveDocument("Lieferschein_" + first.deliveryNoteNumber + ".pdf", bytes));
  } catch (const std::exception& e) {
    fail("Fehler beim Laden des Lieferscheins für Teil ", "Fehler beim Laden des Lieferscheins (",
         e);
  }
}

std::optional<Part> PartDetailsBloc::productOf(const PartDetailsState& s,
                                               const IndividualPart& unit) const {
  if (!s.delivery) return s.part;
  for (const auto& p : s.parts)
    if (p.id == unit.partInfoId) return p;
  return std::nullopt;
}

void PartDetailsBloc::labels(const std::vector<IndividualPart>& units) {
  PartDetailsState loading = detailsWith(state(), PartDetailsStatus::loading);
  loading.savedDocument.reset();
  emit(std::move(loading));
  try {
    const PartDetailsState s = state();
    std::vector<PartLabelWrapper> wrappers;
    for (const auto& unit : units) {
      auto product = productOf(s, unit);
      if (!product) throw std::runtime_error("Produkt konnte nicht gefunden werden");
      std::vector<Device> devices;
      for (const auto& d : s.devices.value_or(std::vector<Device>{}))
        if (std::find(product->devices.begin(), product->devices.end(), d.id) !=
            product->devices.end())
          devices.push_back(d);
      wrappers.push_back({unit, *product, std::move(devices)});
    }
    saved(PDFApi::generatePartLabelPdf(wrappers));
  } catch (const std::exception& e) {
    fail("Fehler beim erstellen der PDF in den Teilen ", "Fehler bei der PDF-Erstellung (", e);
  }
}

void PartDetailsBloc::edit(const Part& part, const std::optional<Part>& base) {
  const std::optional<Part> shown = state().part;
  PartDetailsState loading = detailsWith(state(), PartDetailsStatus::loading);
  loading.conflict.reset();
  emit(std::move(loading));
  const std::optional<Part> from = base ? base : shown;
  try {
    auto stored = parts_->editPart(part, {}, from);
    PartDetailsState next = detailsWith(state(), PartDetailsStatus::saved);
    if (stored) next.part = *stored;
    emit(std::move(next));
  } catch (const frame::ChangedElsewhere& e) {
    logger().i("Produkt nicht gespeichert: an anderer Stelle geändert");
    PartDetailsState next = detailsWith(state(), PartDetailsStatus::error);
    next.message = "Das Produkt wurde an anderer Stelle geändert und deshalb nicht gespeichert.";
    next.messageOverride = true;
    std::vector<Tax> known = state().taxes.value_or(std::vector<Tax>{});
    if (part.tax) known.push_back(*part.tax);
    next.conflict = frame::SaveConflict<Part>{
        from.value_or(part), part, Part::fromEntity(PartEntity::fromJson(e.stored(), known)),
        e.attributes()};
    emit(std::move(next));
  } catch (const std::exception& e) {
    fail("Fehler beim Speichern des Produkts ", "", e, false);
  }
}

void PartDetailsBloc::resolve(bool keepMine) {
  const auto conflict = state().conflict;
  if (!conflict) return;
  Part chosen = conflict->resolved(keepMine);
  // The stored form names the rate by id only: give back the rate the id stands for.
  if (!chosen.tax && chosen.unknownTaxId) {
    for (const Part* p : {&conflict->mine, &conflict->theirs})
      if (p->tax && p->tax->id == *chosen.unknownTaxId) chosen.tax = p->tax;
    if (chosen.tax) chosen.unknownTaxId.reset();
  }
  edit(chosen, conflict->theirs);
}

void PartDetailsBloc::remove(const IndividualPart& unit) {
  emit(detailsWith(state(), PartDetailsStatus::loading));
  try {
    const PartDetailsState s = state();
    auto product = productOf(s, unit);
    if (!product) throw std::runtime_error("Produkt konnte nicht gefunden werden");
    const Part stored = parts_->deletePart(*product, unit);
    PartDetailsState next = detailsWith(state(), PartDetailsStatus::loaded);
    // The delivery-note view shows no product of its own: its page's products change.
    if (next.delivery) {
      for (auto& p : next.parts)
        if (p.id == stored.id) p = stored;
    } else {
      next.part = stored;
    }
    emit(std::move(next));
    loadUnits(0);
  } catch (const std::exception& e) {
    fail("Fehler beim Löschen eines individuellen Produkts ",
         "Beim Löschen des Produktes ist ein Fehler aufgetreten (", e);
  }
}

}  // namespace korvanto
