// History entries and their pictures, the customer notification and tracking details.
// History changes stay in the state until the job is saved.
#include <algorithm>
#include <set>

#include "core/logger.h"
#include "core/number_text.h"
#include "core/utils/save_local_image.h"
#include "features/jobs/blocs/job_add_bloc/add_job_bloc.h"
#include "mail_senders/mail_senders.h"

namespace korvanto {

namespace add_job_history {

// Keys with this prefix end in a position in imageAdder, while a stored picture's key is its id.
// The prefix lets putUnsaved replace the one kind and leave the other alone.
constexpr const char* kUnsavedPrefix = "unsaved_";

// For three entries 0 to 2 pass, while -1 and 3 fail; an empty list has no valid index. Callers
// test here before they use the index as an iterator offset.
bool validIndex(long long index, std::size_t size) {
  return index >= 0 && static_cast<std::size_t>(index) < size;
}

// An id already listed keeps its place, so a picture trashed twice is still listed once.
void appendOnce(std::vector<std::string>& list, const std::string& id) {
  if (std::find(list.begin(), list.end(), id) == list.end()) list.push_back(id);
}

// The unsaved pictures of an entry under the keys the image viewer uses.
void putUnsaved(std::map<std::string, std::string>& images, const JobHistorie& entry) {
  // All old unsaved keys go before the new ones are written. If three pictures became two,
  // "unsaved_2" would otherwise stay and show a removed picture. erase returns the next valid
  // iterator, so the loop advances only when it keeps an element.
  for (auto it = images.begin(); it != images.end();)
    it = it->first.starts_with(kUnsavedPrefix) ? images.erase(it) : std::next(it);
  const auto added = entry.imageAdder.value_or(std::vector<std::string>{});
  for (std::size_t i = 0; i < added.size(); ++i)
    images[kUnsavedPrefix + std::to_string(i)] = added[i];
}

}  // namespace add_job_history

void AddJobBloc::addHistorie(const AddHistorie& e) {
  std::vector<JobHistorie> history = state().jobHistorie;
  history.push_back(e.historie);
  // Keeps the history newest first. The sort is stable, so a new entry, pushed to the back, lands
  // behind existing entries with the same datum.
  std::stable_sort(history.begin(), history.end(),
                   [](const JobHistorie& a, const JobHistorie& b) { return a.datum > b.datum; });
  emit(state().copyWith(
      {.status = AddJobStatus::loaded, .jobHistorie = history, .showHistory = true}));
}

// The entry is replaced as a whole and nothing is merged, so the event must carry its picture
// lists too.
void AddJobBloc::editHistorie(const EditHistorie& e) {
  std::vector<JobHistorie> history = state().jobHistorie;
  if (!add_job_history::validIndex(e.index, history.size())) {
    emitError("Der Historieneintrag wurde nicht gefunden", true);
    return;
  }
  history[static_cast<std::size_t>(e.index)] = e.historie;
  emit(state().copyWith({.status = AddJobStatus::loaded, .jobHistorie = history}));
}

// The stored pictures of the removed entry go into imageTrash, which a later save hands to the
// repository. Pictures in imageAdder have no id yet and simply vanish with the entry.
void AddJobBloc::removeHistorie(const RemoveHistorie& e) {
  std::vector<JobHistorie> history = state().jobHistorie;
  if (!add_job_history::validIndex(e.index, history.size())) {
    emitError("Der Historieneintrag wurde nicht gefunden", true);
    return;
  }
  // Starts from the ids trashed earlier, because the emitted list replaces the one in the state.
  std::vector<std::string> trash = state().imageTrash.value_or(std::vector<std::string>{});
  // Must run before the erase below, which destroys the entry that holds these ids.
  for (const auto& id : history[static_cast<std::size_t>(e.index)].imageIDs)
    add_job_history::appendOnce(trash, id);
  history.erase(history.begin() + e.index);
  emit(state().copyWith(
      {.status = AddJobStatus::loaded, .jobHistorie = history, .imageTrash = trash}));
}

// Takes pictures out of one entry: stored ones by id, unsaved ones by viewer key. It works on
// copies and emits them together at the end, so a bad key leaves the history, the trash and the
// viewer's pictures unchanged.
void AddJobBloc::addImagesToTrash(const AddImagesToTrash& e) {
  emit(state().copyWith({.status = AddJobStatus::loading}));
  const AddJobState s = state();
  if (!add_job_history::validIndex(e.index, s.jobHistorie.size())) {
    emitError("Der Historieneintrag wurde nicht gefunden", true);
    return;
  }
  std::vector<JobHistorie> history = s.jobHistorie;
  const JobHistorie before = history[static_cast<std::size_t>(e.index)];
  JobHistorie entry = before;
  std::vector<std::string> trash = s.imageTrash.value_or(std::vector<std::string>{});
  // The viewer's pictures follow the entry they show, keys included.
  const bool shown = s.jobHistorieToShow && s.jobHistorieImages &&
                     (*s.jobHistorieToShow == before || s.jobHistorieToShow->datum == before.datum);
  std::map<std::string, std::string> images =
      s.jobHistorieImages.value_or(std::map<std::string, std::string>{});

  if (!e.imageIds.empty()) {
    std::vector<std::string> ids = entry.imageIDs;
    std::vector<std::string> entryTrash = entry.trashIDs.value_or(std::vector<std::string>{});
    for (const auto& id : e.imageIds) {
      auto it = std::find(ids.begin(), ids.end(), id);
      if (it == ids.end()) continue;  // not this entry's: never deleted from here
      ids.erase(it);
      // The id goes into two lists: trash belongs to the whole editor and is used by the save,
      // entryTrash stays with the entry as its trashIDs.
      add_job_history::appendOnce(trash, id);
      add_job_history::appendOnce(entryTrash, id);
      images.erase(id);
    }
    entry = entry.copyWith({.imageIDs = ids, .trashIDs = entryTrash});
  }

  if (!e.unsavedImages.empty()) {
    std::vector<std::string> added = entry.imageAdder.value_or(std::vector<std::string>{});
    // Highest position first, each once, because every erase shifts the pictures behind it.
    // Removing 0 and 2 from a, b, c erases c, then a, and leaves b; in rising order position 2
    // would lie past the end of the shortened list.
    std::set<std::size_t, std::greater<>> positions;
    for (const auto& key : e.unsavedImages) {
      // The number after the last underscore is the position: "unsaved_2" gives 2. A key without
      // an underscore gives none and is refused below.
      const auto cut = key.rfind('_');
      const auto position =
          cut == std::string::npos ? std::nullopt : num::parseInteger(key.substr(cut + 1));
      // One bad key ends the whole event, including the removal of stored pictures prepared above,
      // since nothing of it has been emitted yet.
      if (!position || !add_job_history::validIndex(*position, added.size())) {
        emitError("Das Bild wurde nicht gefunden", true);
        return;
      }
      positions.insert(static_cast<std::size_t>(*position));
    }
    for (std::size_t p : positions) added.erase(added.begin() + static_cast<std::ptrdiff_t>(p));
    entry = entry.copyWith({.imageAdder = added});
    // Renumbers the keys to match the shortened list. When "unsaved_0" of two is removed, the
    // former "unsaved_1" becomes "unsaved_0", so the next removal hits the right picture.
    add_job_history::putUnsaved(images, entry);
  }

  history[static_cast<std::size_t>(e.index)] = entry;
  AddJobStateChanges changes{
      .status = AddJobStatus::loaded, .jobHistorie = history, .imageTrash = trash};
  // When the viewer shows another entry, both fields stay absent and copyWith keeps what it has.
  if (shown) {
    changes.jobHistorieToShow = entry;
    changes.jobHistorieImages = images;
  }
  emit(state().copyWith(changes));
}

// Builds one map from the downloaded pictures and the entry's unsaved ones. An entry without
// stored pictures needs no repository call.
void AddJobBloc::showHistorieImages(const ShowHistorieImages& e) {
  emit(state().copyWith({.status = AddJobStatus::loading}));
  try {
    std::map<std::string, std::string> images =
        e.historie.imageIDs.empty() ? std::map<std::string, std::string>{}
                                    : repos_.job->downloadHistorieImages(e.historie.imageIDs);
    add_job_history::putUnsaved(images, e.historie);
    // Entry and pictures are emitted together, because addImagesToTrash relies on the map
    // belonging to jobHistorieToShow.
    emit(state().copyWith({.status = AddJobStatus::loadedHistorieImages,
                           .jobHistorieToShow = e.historie,
                           .jobHistorieImages = images}));
  } catch (const std::exception& ex) {
    logger().e("Fehler beim Laden der Historienbilder ", ex);
    emitError(ex.what(), false);
  }
}

void AddJobBloc::downloadImages(const DownloadImages& e) {
  emit(state().copyWith({.status = AddJobStatus::loading}));
  try {
    const auto& ids = e.historie.imageIDs;
    const std::map<std::string, std::string> downloaded =
        ids.empty() ? std::map<std::string, std::string>{}
                    : repos_.job->downloadHistorieImages(ids);
    // Unsaved pictures come first, then the stored ones in the order of the entry's ids.
    std::vector<std::string> images = e.historie.imageAdder.value_or(std::vector<std::string>{});
    // A picture that did not arrive does not stop the others. With three ids and one missing, two
    // are still written, and the error afterwards says 1 of 3.
    std::size_t missing = 0;
    for (const auto& id : ids) {
      auto it = downloaded.find(id);
      if (it == downloaded.end())
        ++missing;
      else
        images.push_back(it->second);
    }
    const std::optional<Job>& job = state().job;
    saveLocalImage(job ? std::optional(job->number) : std::nullopt,
                   job ? std::optional(job->imei) : std::nullopt, images);
    if (missing > 0) {
      emitError("Es konnten " + std::to_string(missing) + " von " + std::to_string(ids.size()) +
                    " Bildern nicht heruntergeladen werden",
                true);
      return;
    }
    emit(state().copyWith({.status = AddJobStatus::downloadedImages}));
  } catch (const std::exception& ex) {
    logger().e("Fehler beim Herunterladen der Historienbilder ", ex);
    emitError(
        std::string("Beim Herunterladen der Bilder ist ein Fehler aufgetreten (") + ex.what() + ")",
        true);
  }
}

// Works in three steps: send the mail, add a history entry, save the job. A failure in the first
// block returns before the save; a failure in the second comes after the mail has gone.
void AddJobBloc::notifyCustomer(const NotifyCustomer& e) {
  emit(state().copyWith({.status = AddJobStatus::loading}));
  const AddJobState s = state();
  // Confirmed empty, the details are no details: the mail and the history go without them.
  const std::optional<std::string> tracking =
      s.trackingNumber && !s.trackingNumber->empty() ? s.trackingNumber : std::nullopt;
  // Tests s.trackingNumber and not tracking: an absent number means the form must still ask, an
  // empty one was confirmed and passes. Testing tracking would ask again after every empty answer.
  if (s.statusElement && s.statusElement->type == StatusType::deviceSend && !s.trackingNumber) {
    emit(state().copyWith({.status = AddJobStatus::awaitingTrackingDetails}));
    return;
  }
  Job toSave;
  try {
    // These checks throw so that the catch below reports them like a failed mail, before anything
    // is sent or saved.
    if (!s.job) throw std::runtime_error("Es ist kein gespeicherter Auftrag geladen");
    if (!s.customer) throw std::runtime_error("Es ist kein Kunde ausgewählt");
    if (!s.statusElement) throw std::runtime_error("Es ist kein Status ausgewählt");
    const Status& status = *s.statusElement;
    const std::optional<CustomSMTP>& smtp = e.store.customSMTP;
    if (status.type == StatusType::kvaAsked) {
      std::optional<Kva> estimate;
      if (s.job->kvaData && !s.job->kvaData->empty()) {
        // The highest version wins: of versions 1, 3 and 2 the mail carries 3. The list is not
        // empty here, so max_element has a result to dereference.
        estimate =
            *std::max_element(s.job->kvaData->begin(), s.job->kvaData->end(),
                              [](const Kva& a, const Kva& b) { return a.version < b.version; });
      } else {
        estimate = repos_.kva->getMostRecentKva(s.job->id);
      }
      sendKVAEmail(e.store.kvaEmail, estimate, s.job, s.customer, e.store, smtp,
                   {.storeRepository = repos_.store});
    } else {
      sendStatusNotificationEmail(*s.job, s.customer, status, e.store, smtp, s.deliveryService,
                                  tracking);
    }
    std::string line = "Der Kunde wurde über den Status \"" + status.name + "\" benachrichtigt";
    if (s.trackingNumber && !s.trackingNumber->empty())
      line += "\nTrackingnummer: " + *s.trackingNumber;
    if (s.deliveryService && !s.deliveryService->empty())
      line += "\nDienstleister: " + *s.deliveryService;
    std::vector<JobHistorie> history = s.jobHistorie;
    // Goes to the front without sorting, as the history is newest first.
    history.insert(
        history.begin(),
        JobHistorie::empty().copyWith(
            {.autogenerated = true, .message = line, .isPublic = true, .worker = e.userName}));
    // The mail is out by now, so its entry enters the state before the save, which can still fail.
    emit(state().copyWith({.jobHistorie = history}));
    // Starts from the job as last loaded or saved and changes only history and status; other
    // unsaved edits in the editor are not taken along.
    toSave = s.job->copyWith({.historie = history, .status = status, .statusId = status.id});
    toSave.statusName = status.name;
  } catch (const std::exception& ex) {
    logger().e("Fehler beim Versenden einer Benachrichtigung ", ex);
    emitError(std::string("Fehler beim Versenden der Benachrichtigung ") + ex.what(), true);
    return;
  }
  try {
    Job saved =
        repos_.job->updateJob(toSave, e.userName, *s.job, *s.customer, e.store, s.deliveryService,
                              s.imageTrash.value_or(std::vector<std::string>{}), tracking);
    // The next save compares with what is stored now.
    saved.kvaData = s.job->kvaData;
    // The trash is emptied only after the update succeeded, so a failed save keeps the ids. It
    // takes an empty list to do so, since an absent one would keep the old.
    emit(state().copyWith({.status = AddJobStatus::emailSuccess,
                           .job = saved,
                           .jobHistorie = saved.historie.value_or(std::vector<JobHistorie>{}),
                           .imageTrash = std::vector<std::string>{}}));
  } catch (const JobChangedMeanwhile& ex) {
    reloadAfterRefusedSave(ex);
  } catch (const std::exception& ex) {
    logger().e("Fehler beim Bearbeiten eines Auftrags nach der Benachrichtigung ", ex);
    emitError(ex.what(), false);
  }
}

// Puts the details into the state first, because both ways on read them there: the form's repeated
// save, or notifyCustomer.
void AddJobBloc::gotTrackingData(const GotTrackingData& e) {
  emit(state().copyWith({.status = AddJobStatus::loaded,
                         .trackingNumber = e.trackingNumber,
                         .deliveryService = e.deliveryService}));
  if (e.save) {
    emitSignal({.status = AddJobStatus::gotTrackingDetails});
    return;
  }
  // Queues the notification again; with a number now in the state, even an empty one, it gets past
  // the question for tracking details.
  add(NotifyCustomer{.store = store_, .userName = state().user.lastName});
}

}  // namespace korvanto
