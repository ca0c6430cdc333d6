/*
 * Keeps the state of the home menu and turns scanned or typed codes into menu changes. Events
 * arrive in onEvent, which emits a new state directly or hands over to a helper. openJob and
 * loadVersionComparison end by adding a further event, so the menu change and the overlay take the
 * same path as those sent by the screens. Each new state comes from copyWith, which drops the
 * loading veil unless it is asked for.
 */
#include "features/home/blocs/home_bloc.h"

#include <array>

#include "core/cache.h"
#include "core/logger.h"
#include "core/store_context.h"
#include "core/utils/tracking_address.h"
#include "core/version.h"

namespace korvanto {
namespace {

// Indexed by the value of HomeStatus, so the order must match the enum; both take the settings
// pages from the same macro. A surplus name does not compile, but a missing one would leave a null
// pointer at the end for toString.
constexpr std::array<const char*, kHomeStatusCount> kHomeStatusNames = {
    "dashboard", "customers",   "jobs",     "invoices",
    "inventory", "maintenance", "settings", KORVANTO_SETTINGS_PAGES(KORVANTO_MENU_NAME) "partners",
    "support"};

// An empty text keeps the old id as well: a code that is only a prefix leaves the
// pending target alone.
std::optional<std::string> homeApplyId(const Patch<std::string>& patch,
                                       const std::optional<std::string>& old) {
  // A patch without a text either keeps or clears, and apply handles both. Only a given text needs
  // the check for emptiness below.
  if (!patch.sets()) return patch.apply(old);
  auto value = patch.apply(old);
  return value->empty() ? old : value;
}

// The pending id of an entry survives only a change to that same entry.
Patch<std::string> homeTargetId(HomeStatus entry, HomeStatus owner,
                                const std::optional<std::string>& given) {
  // Choosing inventory, for example, clears a pending jobId, so that job does not open by itself
  // on a later visit to the jobs.
  if (entry != owner) return clear;
  if (given) return *given;
  // The empty patch means keep: choosing the same entry again without an id leaves its pending
  // target in place.
  return {};
}

}  // namespace

std::string toString(HomeStatus status) {
  return std::string("HomeStatus.") + kHomeStatusNames.at(static_cast<std::size_t>(status));
}

HomeStatus homeStatusAt(int position) {
  // Positions outside the enum fall back to the dashboard, such as -1 for no selection.
  if (position < 0 || position >= kHomeStatusCount) return HomeStatus::dashboard;
  return static_cast<HomeStatus>(position);
}

HomeState HomeState::copyWith(const HomeChanges& c) const {
  HomeState next = *this;
  next.status = keepOr(c.status, status);
  next.settings = keepOr(c.settings, settings);
  next.jobId = homeApplyId(c.jobId, jobId);
  next.individualPartId = homeApplyId(c.individualPartId, individualPartId);
  next.invoiceId = homeApplyId(c.invoiceId, invoiceId);
  next.maintenanceId = homeApplyId(c.maintenanceId, maintenanceId);
  next.deliveryNoteNumber = homeApplyId(c.deliveryNoteNumber, deliveryNoteNumber);
  next.generalPage = homeApplyId(c.generalPage, generalPage);
  next.loading = c.loading;
  next.overlay = c.overlay.apply(overlay);
  return next;
}

HomeBloc::HomeBloc(std::shared_ptr<JobRepository> jobs, BlocOptions options)
    : Bloc(HomeState{}, options), jobs_(std::move(jobs)) {}

HomeBloc::~HomeBloc() {
  // Closes while jobs_ and this class's onEvent still exist; in the base destructor both would
  // already be gone.
  close();
}

void HomeBloc::onEvent(const HomeEvent& event) {
  std::visit(
      overloaded{
          [this](const HomeLoadVersionComparison& e) { loadVersionComparison(e.reducedColor); },
          [this](const HomeChangeMenu& e) { changeMenu(e); },
          [this](const ResetIds&) {
            logger().t("resetting ids at HomeBloc");
            emit(state().copyWith({.jobId = clear,
                                   .individualPartId = clear,
                                   .invoiceId = clear,
                                   .maintenanceId = clear,
                                   .deliveryNoteNumber = clear,
                                   .generalPage = clear}));
          },
          [this](const OpenedTarget&) {
            // Unlike ResetIds, this leaves invoiceId and maintenanceId as they are.
            emit(state().copyWith({.jobId = clear,
                                   .individualPartId = clear,
                                   .deliveryNoteNumber = clear,
                                   .generalPage = clear}));
          },
          [this](const HomeShowOverlay& e) { emit(state().copyWith({.overlay = e.overlay})); },
          [this](const HomeRemoveOverlay&) { emit(state().copyWith({.overlay = clear})); },
          [this](const HomeOpenJob& e) { openJob(e.code); },
      },
      event);
}

void HomeBloc::changeMenu(const HomeChangeMenu& e) {
  // The settings flag is derived from the entry here, which keeps the two in step.
  // deliveryNoteNumber is not named and so survives a menu change.
  emit(state().copyWith({
      .status = e.status,
      .settings = isSettingsEntry(e.status),
      .jobId = homeTargetId(e.status, HomeStatus::jobs, e.jobId),
      .individualPartId = homeTargetId(e.status, HomeStatus::inventory, e.individualPartId),
      .invoiceId = homeTargetId(e.status, HomeStatus::invoices, e.invoiceId),
      .maintenanceId = homeTargetId(e.status, HomeStatus::maintenance, e.maintenanceId),
      .generalPage = homeTargetId(e.status, HomeStatus::general, e.generalPage),
  }));
}

void HomeBloc::loadVersionComparison(bool reducedColor) {
  try {
    loadCache();
    // On a first start there is no stored version, which differs from any text, so the notes
    // appear then too.
    if (cache().get<std::string>("lastVersionNumber") == std::string(kAppVersion)) return;
    // Stored before the overlay is requested: if saving fails, the handler below returns and no
    // notes are shown.
    cache().set("lastVersionNumber", std::string(kAppVersion));
    saveCache();
  } catch (const std::exception& e) {
    // Unreadable preferences: no release notes this time, nothing else changes.
    logger().e("Fehler beim Vergleich der Versionen ", e);
    return;
  }
  add(HomeShowOverlay{HomeOverlay{.reducedColor = reducedColor}});
}

void HomeBloc::openJob(const std::string& code) {
  if (code.empty()) return;
  // From here on every way out has to produce a new state, or the veil would stay. The empty code
  // returns before it goes up.
  emit(state().copyWith({.loading = true}));
  const auto hasPrefix = [&code](const char* prefix) { return code.rfind(prefix, 0) == 0; };
  try {
    // Exactly as scanned: no trimming, prefixes case-sensitive.
    std::optional<std::string> id;
    if (hasPrefix("jb-") || hasPrefix("iv-") || hasPrefix("wt-") || hasPrefix("pt-")) {
      // The rest is taken as the id without a lookup: "jb-42" gives "42". A bare "jb-" gives an
      // empty text, which still counts as found, so the menu changes and copyWith keeps the old
      // id.
      id = code.substr(3);
    } else if (const auto tracked = trackedJobOf(code)) {
      // A receipt whose QR code leads the customer to the job's status page.
      if (tracked->storeId == StoreContext::storeId())
        if (auto job = jobs_->getJobByNumber(tracked->jobNumber)) id = job->id;
    } else if (auto job = jobs_->getJobByReturnCard(code)) {
      id = job->id;
    }
    if (!id) {
      // An empty change keeps everything and only lowers the veil: an unknown code leaves the user
      // where they were.
      emit(state().copyWith({}));
      return;
    }
    if (hasPrefix("pt-")) {
      add(HomeChangeMenu{.status = HomeStatus::inventory, .individualPartId = id});
    } else if (hasPrefix("iv-")) {
      add(HomeChangeMenu{.status = HomeStatus::invoices, .invoiceId = id});
    } else if (hasPrefix("wt-")) {
      add(HomeChangeMenu{.status = HomeStatus::maintenance, .maintenanceId = id});
    } else {
      logger().t("routing to job and setting new ID");
      // Jobs found by tracking address or return card end here together with "jb-", since codes
      // with the other prefixes never reach those lookups.
      add(HomeChangeMenu{.status = HomeStatus::jobs, .jobId = id});
    }
  } catch (const std::exception& e) {
    logger().e("Fehler beim Laden eines Kunden durch Code ", e);
    emit(state().copyWith({}));
  }
}

}  // namespace korvanto
