#include "features/parts/blocs/add_part_bloc.h"

#include <algorithm>

#include <QFile>
#include <QFileInfo>

#include "core/logger.h"
#include "pdf_api/pdf_api.h"
#include "platform/pdf/document_files.h"

namespace korvanto {
namespace {

AddPartState intakeWith(AddPartState s, AddPartStatus status) {
  s.status = status;
  s.messageOverride = false;
  return s;
}

}  // namespace

AddPartBloc::AddPartBloc(bool delivery, std::shared_ptr<DeviceRepository> devices,
                         std::shared_ptr<PartRepository> parts, std::vector<Tax> taxes,
                         BlocOptions options)
    : Bloc(
          [&] {
            AddPartState s;
            s.delivery = delivery;
            s.taxes = std::move(taxes);
            return s;
          }(),
          options),
      devices_(std::move(devices)),
      parts_(std::move(parts)) {}

AddPartBloc::~AddPartBloc() {
  close();
}

void AddPartBloc::onEvent(const AddPartEvent& event) {
  std::visit(overloaded{[this](const PartChanged& e) { changeLine(e); },
                        [this](const RemovePartFromDelivery& e) { removeLine(e.index); },
                        [this](const ChangeDeliveryDates& e) {
                          AddPartState next = intakeWith(state(), state().status);
                          if (e.orderedOn) next.orderedOn = e.orderedOn;
                          if (e.deliveredOn) next.deliveredOn = e.deliveredOn;
                          emit(std::move(next));
                        },
                        [this](const ChangedDeliveryNotePdf& e) { choosePdf(e.path); },
                        [this](const AddDelivery& e) { book(e); },
                        [this](const GenerateNewPartLabelPdf& e) { labels(e.units); },
                        [this](const ReadProductDevices& e) {
                          AddPartState next = intakeWith(state(), state().status);
                          next.productDevices = std::pair{
                              e.part.id, devices_->listDevicesById(e.part.devices)};
                          emit(std::move(next));
                        }},
             event);
}

void AddPartBloc::fail(std::string message, bool override) {
  AddPartState failed = intakeWith(state(), AddPartStatus::error);
  failed.message = std::move(message);
  failed.messageOverride = override;
  emit(std::move(failed));
}

void AddPartBloc::changeLine(const PartChanged& e) {
  AddPartState next = intakeWith(state(), state().status);
  auto parts = next.parts.value_or(std::vector<Part>{});
  auto counts = next.partsCount.value_or(std::vector<long long>{});
  auto devices = next.devices.value_or(std::vector<std::vector<Device>>{});
  next.bookings.resize(parts.size());
  if (e.index && *e.index >= 0 && *e.index < static_cast<int>(parts.size())) {
    const auto i = static_cast<std::size_t>(*e.index);
    parts[i] = e.part;
    counts[i] = e.count;
    devices[i] = e.devices;
    // A booked line that changes is a new line to book; one booked part-way keeps what
    // was written, so the retry adds only what is missing.
    if (next.bookings[i].done) next.bookings[i] = DeliveryLineBooking{};
  } else {
    parts.push_back(e.part);
    counts.push_back(e.count);
    devices.push_back(e.devices);
    next.bookings.emplace_back();
  }
  next.parts = std::move(parts);
  next.partsCount = std::move(counts);
  next.devices = std::move(devices);
  emit(std::move(next));
}

void AddPartBloc::removeLine(int index) {
  AddPartState next = intakeWith(state(), AddPartStatus::loaded);
  if (!next.parts || index < 0 || index >= static_cast<int>(next.parts->size())) return;
  next.bookings.resize(next.parts->size());
  next.parts->erase(next.parts->begin() + index);
  next.partsCount->erase(next.partsCount->begin() + index);
  next.devices->erase(next.devices->begin() + index);
  next.bookings.erase(next.bookings.begin() + index);
  emit(std::move(next));
}

void AddPartBloc::choosePdf(const std::optional<std::string>& path) {
  if (!path || path->empty()) return;
  emit(intakeWith(state(), AddPartStatus::loading));
  const QString file = QString::fromStdString(*path);
  // The size first: a huge file is never read; the file chosen before stays.
  if (QFileInfo(file).size() > kMaxDeliveryNoteBytes) {
    fail("Die Datei ist zu groß. Wählen Sie eine Datei mit einer Größe von unter 1 MB aus", true);
    return;
  }
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) {
    fail("Die Datei konnte nicht gelesen werden", true);
    return;
  }
  const QByteArray bytes = f.read(kMaxDeliveryNoteBytes + 1);
  if (bytes.size() > kMaxDeliveryNoteBytes) {
    fail("Die Datei ist zu groß. Wählen Sie eine Datei mit einer Größe von unter 1 MB aus", true);
    return;
  }
  AddPartState next = intakeWith(state(), AddPartStatus::loaded);
  next.deliveryNoteFile = *path;
  next.deliveryNoteBytes = bytes.toStdString();
  next.uploadedNoteId.reset();
  emit(std::move(next));
}

Json deliveryDraft(const AddPartState& s, const AddDelivery& e) {
  Json lines = Json::array();
  for (std::size_t i = 0; i < s.lineCount(); ++i) {
    if (s.booked(i)) continue;
    Json devices = Json::array();
    if (s.devices && i < s.devices->size())
      for (const Device& d : (*s.devices)[i]) devices.push_back(d.id);
    lines.push_back({{"part", (*s.parts)[i].toEntity().toJson()},
                     {"count", s.partsCount && i < s.partsCount->size() ? (*s.partsCount)[i] : 0},
                     {"devices", std::move(devices)}});
  }
  auto day = [](const std::optional<DateTime>& d) {
    return d ? Json(d->toIso8601String()) : Json(nullptr);
  };
  return {{"lines", std::move(lines)},
          {"supplier", e.supplier},
          {"deliveryNoteNumber", e.deliveryNoteNumber},
          {"deliveryNote", s.deliveryNoteFile.value_or(std::string())},
          {"orderedOn", day(s.orderedOn)},
          {"deliveredOn", day(s.deliveredOn)}};
}

void AddPartBloc::book(const AddDelivery& e) {
  const AddPartState current = state();
  if (current.lineCount() == 0) {
    fail("Die Lieferung enthält keine Produkte", true);
    return;
  }
  if (!current.bookable()) {
    fail(std::string(current.delivery ? "Die Lieferung wurde" : "Die Produkte wurden") +
             " bereits gebucht. Für einen Nachdruck der Etiketten „Etiketten drucken“ "
             "wählen.",
         true);
    return;
  }
  std::vector<std::size_t> open;
  for (std::size_t i = 0; i < current.lineCount(); ++i)
    if (!current.booked(i)) open.push_back(i);
  emit(intakeWith(current, AddPartStatus::loading));

  AddPartState next = state();
  next.bookings.resize(next.lineCount());
  std::vector<Part> parts;
  std::vector<long long> counts;
  std::vector<DeliveryLineBooking> progress;
  for (auto i : open) {
    parts.push_back((*next.parts)[i]);
    counts.push_back((*next.partsCount)[i]);
    progress.push_back(next.bookings[i]);
  }
  auto keepProgress = [&] {
    for (std::size_t k = 0; k < open.size(); ++k)
      if (k < progress.size()) next.bookings[open[k]] = progress[k];
  };
  try {
    std::optional<std::string> fileId = next.uploadedNoteId;
    if (next.deliveryNoteBytes && !fileId) {
      fileId = parts_->uploadDeliveryNote(*next.deliveryNoteBytes, e.deliveryNoteNumber);
      next.uploadedNoteId = fileId;
    }
    const DateTime now = DateTime::now();
    // A large booking tells how far it is, about fifty times over its run.
    auto showProgress = [this](long long written, long long total) {
      if (total < kProgressFromUnits) return;
      const long long step = std::max(1LL, total / 50);
      if (written != total && written % step != 0) return;
      AddPartState shown = state();
      shown.unitsWritten = written;
      shown.unitsTotal = total;
      emit(std::move(shown));
    };
    const auto units =
        parts_->createDelivery(parts, counts, e.supplier, e.deliveryNoteNumber, fileId,
                               next.orderedOn.value_or(now), next.deliveredOn.value_or(now),
                               &progress, showProgress);
    keepProgress();
    next = intakeWith(next, AddPartStatus::saved);
    next.individualParts = units;
    emit(next);
    add(GenerateNewPartLabelPdf{units});
  } catch (const std::exception& error) {
    logger().e("Fehler beim Erstellen einer Lieferung ", error);
    keepProgress();
    next = intakeWith(next, AddPartStatus::error);
    next.message = error.what();
    emit(std::move(next));
  }
}

void AddPartBloc::labels(const std::vector<IndividualPart>& units) {
  AddPartState loading = intakeWith(state(), AddPartStatus::loading);
  loading.savedDocument.reset();
  emit(std::move(loading));
  try {
    const AddPartState s = state();
    std::vector<PartLabelWrapper> wrappers;
    for (const auto& unit : units) {
      // The line the unit was booked for names its product and devices.
      std::optional<std::size_t> line;
      for (std::size_t i = 0; i < s.bookings.size() && !line; ++i)
        for (const auto& u : s.bookings[i].units)
          if (u.id == unit.id) line = i;
      if (!line || *line >= s.lineCount())
        throw std::runtime_error("Das Produkt der Einheit " + unit.shortCode +
                                 " ist nicht mehr in der Lieferung");
      Part product = (*s.parts)[*line];
      product.id = s.bookings[*line].partId;
      wrappers.push_back({unit, product, (*s.devices)[*line]});
    }
    const std::string file = PDFApi::generatePartLabelPdf(wrappers);
    openFile(file);
    AddPartState done = intakeWith(state(), AddPartStatus::loaded);
    done.savedDocument = file;
    emit(std::move(done));
  } catch (const std::exception& e) {
    logger().e("Fehler beim erstellen der PDF in den Teilen ", e);
    fail(std::string("Fehler bei der PDF-Erstellung (") + e.what() + ")", true);
  }
}

}  // namespace korvanto
