/*
 * Keeps the list of used pieces in the state and changes it through events. Both ways of adding
 * look a piece up in the repository and meet in addFound, which avoids duplicates, remembers the
 * piece as the last one and compares its product's devices with the job's device. removeLast
 * relies on that memory to take back one addition. Lookups first emit loading, and a failed one
 * ends in an error state that leaves the list as it was.
 */
#include "features/jobs/blocs/part_job_bloc/add_part_job_bloc.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "core/logger.h"

namespace korvanto {

AddPartJobBloc::AddPartJobBloc(std::optional<std::string> jobDeviceId,
                               std::shared_ptr<PartRepository> partRepository, BlocOptions options)
    : Bloc(AddPartJobState{.jobDeviceId = std::move(jobDeviceId)}, options),
      parts_(std::move(partRepository)) {}

// Must close before the members go, since a handler still running would use parts_.
AddPartJobBloc::~AddPartJobBloc() {
  close();
}

void AddPartJobBloc::onEvent(const AddPartJobEvent& event) {
  std::visit(overloaded{[this](const LoadInitialParts& e) { loadInitial(e); },
                        [this](const QueryParts& e) { query(e); },
                        [this](const AddPartByEnteredId& e) { addByEnteredId(e); },
                        [this](const AddPartBySearchedPart& e) { addBySearchedPart(e); },
                        [this](const RemovePartFromList& e) { remove(e.piece); },
                        [this](const RemoveLastPartFromList&) { removeLast(); }},
             event);
}

// Changes the status alone, so the list and the search results stay in the state during a lookup.
void AddPartJobBloc::emitLoading() {
  AddPartJobState next = state();
  next.status = AddPartJobStatus::loading;
  emit(std::move(next));
}

// The message has to end with an open parenthesis: the exception text and the closing one are
// appended here, as in "... aufgetreten (das Produkt mit der ID 12 konnte nicht gefunden werden)".
void AddPartJobBloc::fail(const char* logLine, const char* message, const std::exception& e) {
  logger().e(logLine, e);
  AddPartJobState next = state();
  next.status = AddPartJobStatus::error;
  next.message = std::string(message) + e.what() + ")";
  emit(std::move(next));
}

void AddPartJobBloc::loadInitial(const LoadInitialParts& e) {
  emitLoading();
  try {
    // Pieces stored in this job are used by it: no availability check.
    const PartMapping found = parts_->mapIndividualPartsToPartsById(e.ids, false);
    AddPartJobState next = state();
    // Replaces the whole list, so pieces added earlier would be dropped. What was found is kept
    // even if other ids are missing.
    next.individualPartsMap = found.units;
    if (found.missing == 0) {
      next.status = AddPartJobStatus::loaded;
    } else {
      // Picks singular or plural: 1 gives "1 Produkt konnte nicht geladen werden", 3 gives "3
      // Produkte konnten nicht geladen werden".
      const bool one = found.missing == 1;
      next.status = AddPartJobStatus::error;
      next.message = std::to_string(found.missing) + " Produkt" + (one ? "" : "e") + " konnte" +
                     (one ? "" : "n") + " nicht geladen werden";
    }
    emit(std::move(next));
  } catch (const std::exception& ex) {
    fail("Fehler beim Initial Laden von Teilen ",
         "Beim Laden der Produkte ist ein Fehler aufgetreten (", ex);
  }
}

void AddPartJobBloc::query(const QueryParts& e) {
  emitLoading();
  try {
    auto page = parts_->queryParts(e.text);
    AddPartJobState next = state();
    next.status = AddPartJobStatus::loaded;
    // Each search replaces the previous results; a failed one leaves them in place.
    next.queryResults = std::move(page.items);
    emit(std::move(next));
  } catch (const std::exception& ex) {
    fail("Fehler beim Suchen von Teilen ", "Beim Suchen der Produkte ist ein Fehler aufgetreten (",
         ex);
  }
}

void AddPartJobBloc::addByEnteredId(const AddPartByEnteredId& e) {
  emitLoading();
  try {
    // Unlike the initial load, this passes true to ask for the availability check, as the piece is
    // new to the job.
    const PartMapping found = parts_->mapIndividualPartsToPartsById({e.text}, true);
    // The check for empty units protects the front() calls below. Throwing sends "not found"
    // through the same catch as a repository error.
    if (found.missing > 0 || found.units.empty())
      throw std::runtime_error("das Produkt mit der ID " + e.text +
                               " konnte nicht gefunden werden");
    addFound(found.units.front().first, found.units.front().second);
  } catch (const std::exception& ex) {
    fail("Fehler beim hinzufügen von Teilen ",
         "Beim Hinzufügen des Produktes ist ein Fehler aufgetreten (", ex);
  }
}

void AddPartJobBloc::addBySearchedPart(const AddPartBySearchedPart& e) {
  emitLoading();
  try {
    // Turns a product into a concrete piece and takes the first one returned. If that piece is
    // already listed, addFound keeps the existing entry.
    const PartMapping found = parts_->mapPartsToIndividualPartsByPart({e.part});
    if (found.missing > 0 || found.units.empty())
      throw std::runtime_error("Es konnte kein unbenutztes Produkt gefunden werden");
    addFound(found.units.front().first, found.units.front().second);
  } catch (const std::exception& ex) {
    fail("Fehler beim hinzufügen von gesuchten Teilen ",
         "Beim Hinzufügen des ausgewählten Produktes ist ein Fehler aufgetreten (", ex);
  }
}

// Called inside the try blocks of both adding handlers, so an exception here ends in their error
// message.
void AddPartJobBloc::addFound(const IndividualPart& piece, const Part& product) {
  // The list as it is now, after the lookup.
  AddPartJobState next = state();
  auto& list = next.individualPartsMap;
  const bool listed = std::any_of(list.begin(), list.end(),
                                  [&](const auto& entry) { return entry.first == piece; });
  if (!listed) list.emplace_back(piece, product);
  next.lastPart = piece;
  // False for a piece that was already listed, which stops removeLast from taking away an entry
  // this addition did not make.
  next.lastPartAdded = !listed;
  const auto& devices = product.devices;
  // A product without devices fits any job. One that names devices fits only if the job's device
  // is among them, so a job without a device gets deviceError.
  const bool fits = devices.empty() ||
                    (next.jobDeviceId &&
                     std::find(devices.begin(), devices.end(), *next.jobDeviceId) != devices.end());
  // The piece is on the list even with deviceError; taking it off again needs a separate remove
  // event.
  next.status = fits ? AddPartJobStatus::loaded : AddPartJobStatus::deviceError;
  emit(std::move(next));
}

void AddPartJobBloc::remove(const IndividualPart& piece) {
  AddPartJobState next = state();
  std::erase_if(next.individualPartsMap, [&](const auto& entry) { return entry.first == piece; });
  // Once the last piece is gone there is nothing left to take back, so a following removeLast does
  // nothing.
  if (next.lastPart && *next.lastPart == piece) next.lastPartAdded = false;
  next.status = AddPartJobStatus::loaded;
  emit(std::move(next));
}

void AddPartJobBloc::removeLast() {
  // Only a piece the last addition put on the list goes: one that was listed before
  // stays where it was.
  const AddPartJobState current = state();
  // Undoes one step only: after adding A and then B, the first call removes B and a second leaves
  // A. The reference passed on points into the local copy, so it stays valid while remove emits a
  // new state.
  if (current.lastPart && current.lastPartAdded) remove(*current.lastPart);
}

}  // namespace korvanto
