/*
 * Runs the setup wizard as a chain of states: every event is handled on a copy of the current
 * state that is then emitted. Moving to a template step fetches its list if it is not there yet,
 * and moving to the uploading step adds the event that starts the import. The import records each
 * finished template in the state, which is how a later run knows what to skip. The last event
 * writes the shop data and colours to the store, and only a successful write leads to the status
 * close.
 */
#include "features/administration/onboarding/onboarding_bloc.h"

#include <algorithm>

#include "core/logger.h"

namespace korvanto {
namespace {

template <class C>
void onboardingToggle(std::vector<C>& list, const C& category) {
  // Applying the same category twice restores the selection. A new one goes to the end, so the
  // list is in the order of the taps, and upload() imports in that order.
  if (auto it = std::find(list.begin(), list.end(), category); it != list.end())
    list.erase(it);
  else
    list.push_back(category);
}

template <class C>
bool onboardingContains(const std::vector<C>& list, const C& category) {
  return std::find(list.begin(), list.end(), category) != list.end();
}

}  // namespace

OnboardingState OnboardingState::initial(const Store& store) {
  OnboardingState s;
  s.primaryColor = store.appColor;
  s.secondaryColor = store.secondaryColor;
  // The values are matched to OnboardingShopData by position. All its members are strings, so a
  // changed order there would still compile and put texts into the wrong fields. A missing url or
  // tax number becomes an empty text.
  s.shop = {store.storeName,
            store.street,
            store.plz,
            store.city,
            store.telephoneNumber,
            store.email,
            store.url.value_or(""),
            store.taxNumber.value_or("")};
  return s;
}

OnboardingBloc::OnboardingBloc(std::shared_ptr<FileHandlingRepository> files,
                               std::shared_ptr<StoreRepository> stores, Store store,
                               BlocOptions options)
    : Bloc(OnboardingState::initial(store), options),
      files_(std::move(files)),
      stores_(std::move(stores)),
      store_(std::move(store)) {}

OnboardingBloc::~OnboardingBloc() {
  // Closing happens here while files_ and stores_ still exist; by the time the base destructor
  // runs, the members of this class are already destroyed.
  close();
}

OnboardingState OnboardingBloc::next() const {
  OnboardingState s = state();
  // uploadFailure is left alone on purpose of its longer life: it stays on the uploading step
  // until move() or upload() resets it.
  s.error = false;
  s.message.reset();
  return s;
}

void OnboardingBloc::onEvent(const OnboardingEvent& event) {
  std::visit(overloaded{[this](const MoveToScreen& e) { move(e.target); },
                        [this](const ChangeColor& e) {
                          OnboardingState s = next();
                          // Only the colours present in the event are taken over, so picking one
                          // leaves the other unchanged.
                          if (e.primaryColor) s.primaryColor = *e.primaryColor;
                          if (e.secondaryColor) s.secondaryColor = *e.secondaryColor;
                          emit(std::move(s));
                        },
                        [this](const SelectDeviceCategory& e) {
                          OnboardingState s = next();
                          onboardingToggle(s.selectedDeviceCategories, e.category);
                          emit(std::move(s));
                        },
                        [this](const SelectErrorCategory& e) {
                          OnboardingState s = next();
                          onboardingToggle(s.selectedErrorCategories, e.category);
                          emit(std::move(s));
                        },
                        [this](const UploadSelectedDatabases&) { upload(); },
                        [this](const FinishedOnboarding&) { finish(); },
                        [this](const ChangeOnboardingShopData& e) {
                          OnboardingState s = next();
                          s.shop = e.shop;
                          emit(std::move(s));
                        }},
             event);
}

void OnboardingBloc::move(OnboardingStatus target) {
  OnboardingState s = next();
  // Each template list is fetched once per wizard; a failed fetch is tried again on the
  // next entry into its step.
  if (target == OnboardingStatus::selectDevicesToLoad && !s.deviceCategories) {
    // The loading state goes out before the fetch so the screen can show it. A failed fetch leaves
    // the list without a value but still moves on to the target step, now with the error set. An
    // empty list that was fetched has a value and is not fetched again.
    s.loading = true;
    emit(s);
    try {
      s.deviceCategories = files_->getAllDeviceCategories();
    } catch (const std::exception& e) {
      logger().e("Fehler beim Laden der Gerätedatenbanken ", e);
      s.error = true;
      s.message = std::string("Fehler beim Laden der Gerätedatenbanken (") + e.what() + ")";
    }
    s.loading = false;
  }
  if (target == OnboardingStatus::selectErrorsToLoad && !s.errorCategories) {
    s.loading = true;
    emit(s);
    try {
      s.errorCategories = files_->getAllErrorCategories();
    } catch (const std::exception& e) {
      logger().e("Fehler beim Laden der Fehlerdatenbank ", e);
      s.error = true;
      s.message = std::string("Fehler beim Laden der Fehlerdatenbank (") + e.what() + ")";
    }
    s.loading = false;
  }
  if (target == OnboardingStatus::uploading) {
    // The old failure is dropped first, so the step opens with the progress bar and not with the
    // retry and skip buttons of an earlier run.
    s.uploadFailure.reset();
    add(UploadSelectedDatabases{});
  }
  s.status = target;
  emit(std::move(s));
}

void OnboardingBloc::upload() {
  OnboardingState s = next();
  // The counters cover this run only. With five templates selected and two imported before the
  // third failed, a retry starts at 0 of 3.
  s.uploadFailure.reset();
  s.uploadDone = 0;
  s.uploadTotal = 0;
  for (const auto& c : s.selectedDeviceCategories)
    if (!onboardingContains(s.successfulDeviceCategories, c)) ++s.uploadTotal;
  for (const auto& c : s.selectedErrorCategories)
    if (!onboardingContains(s.successfulErrorCategories, c)) ++s.uploadTotal;

  // One template at a time, devices first; what was imported before is skipped.
  auto run = [&](const std::string& name, const std::string& kvxId, const char* failure) {
    s.loadingMessage = "„" + name + "“ werden geladen";
    emit(s);
    try {
      files_->uploadKvx(false, std::nullopt, kvxId);
      return true;
    } catch (const std::exception& e) {
      // On failure the working state is moved into emit(), so s must not be used afterwards; both
      // loops return as soon as run() gives false.
      const std::string text = std::string(failure) + name + " (" + e.what() + ")";
      logger().e(text);
      s.error = true;
      s.uploadFailure = text;
      s.message = text;
      emit(std::move(s));
      return false;
    }
  };
  // The loop walks a copy of the selection, so moving s away inside run() cannot touch the list
  // being walked.
  for (const auto& c : std::vector(s.selectedDeviceCategories)) {
    if (onboardingContains(s.successfulDeviceCategories, c)) continue;
    if (!run(c.categoryName, c.kvxId, "Fehler beim Hochladen der Gerätedatenbank für ")) return;
    // The success is emitted after each template. A later failure therefore keeps it in the bloc's
    // state, and the next run skips it.
    s.successfulDeviceCategories.push_back(c);
    ++s.uploadDone;
    emit(s);
  }
  for (const auto& c : std::vector(s.selectedErrorCategories)) {
    if (onboardingContains(s.successfulErrorCategories, c)) continue;
    if (!run(c.categoryName, c.kvxId, "Fehler beim Hochladen der Fehlerdatenbank für ")) return;
    s.successfulErrorCategories.push_back(c);
    ++s.uploadDone;
    emit(s);
  }
  // With nothing left to import both loops do nothing and the wizard goes straight on to finished.
  s.status = OnboardingStatus::finished;
  emit(std::move(s));
}

void OnboardingBloc::finish() {
  OnboardingState s = next();
  // Starting from the original store keeps every field the wizard does not show. store_ itself
  // stays unchanged, so a second try compares against the same base.
  Store updated = store_;
  updated.storeName = s.shop.storeName;
  updated.street = s.shop.street;
  updated.plz = s.shop.plz;
  updated.city = s.shop.city;
  updated.telephoneNumber = s.shop.telephoneNumber;
  updated.email = s.shop.email;
  updated.url = s.shop.url;
  updated.taxNumber = s.shop.taxNumber;
  updated.appColor = s.primaryColor;
  updated.secondaryColor = s.secondaryColor;
  updated.firstTime = false;
  s.loading = true;
  s.loadingMessage.clear();
  emit(s);
  // Reset right after the loading state went out, so both the failure and the success state below
  // end the loading display.
  s.loading = false;
  try {
    // Only what the wizard changed: a key saved meanwhile at another window stays.
    stores_->updateStoreData(updated, store_);
  } catch (const std::exception& e) {
    // The wizard stays with everything typed, so "Fertig" can try again.
    logger().e("Fehler beim Quittieren des Onboardings ", e);
    s.error = true;
    s.message =
        std::string("Die Daten des Shops konnten nicht gespeichert werden (") + e.what() + ")";
    emit(std::move(s));
    return;
  }
  s.status = OnboardingStatus::close;
  emit(std::move(s));
}

}  // namespace korvanto
