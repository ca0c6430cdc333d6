#pragma once
// The menu of the home screen: which entry the content area shows, the record a
// screen is to open by itself (from a scanned or typed code), the loading veil over
// the whole screen and the release-notes overlay, shown once per program version.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "components/menu_pages.h"
#include "core/patch.h"
#include "packages/job_repository/job_repo.h"
#include "platform/bloc/bloc.h"

namespace korvanto {

// The order counts: `settings` and every entry after it are settings pages, and the
// bottom bar's tab i selects the entry at position i.
enum class HomeStatus {
  dashboard,
  customers,
  jobs,
  invoices,
  inventory,
  maintenance,
  settings,
  KORVANTO_SETTINGS_PAGES(KORVANTO_MENU_ENUMERATOR)  // general … offers
  partners,
  support,
};
inline constexpr int kHomeStatusCount = static_cast<int>(HomeStatus::support) + 1;

// "HomeStatus.<name>".
std::string toString(HomeStatus status);
HomeStatus homeStatusAt(int position);
inline bool isSettingsEntry(HomeStatus s) {
  return static_cast<int>(s) >= static_cast<int>(HomeStatus::settings);
}

// What is drawn above the home content: the release notes of this version.
struct HomeOverlay {
  bool reducedColor = false;
  bool operator==(const HomeOverlay&) const = default;
};

// copyWith arguments. Ids: absent and "" keep, `clear` clears, a text sets.
// `loading` not given means false: every new state drops the veil unless asked.
struct HomeChanges {
  std::optional<HomeStatus> status;
  std::optional<bool> settings;
  Patch<std::string> jobId;
  Patch<std::string> individualPartId;
  Patch<std::string> invoiceId;
  Patch<std::string> maintenanceId;
  Patch<std::string> deliveryNoteNumber;
  Patch<std::string> generalPage;
  bool loading = false;
  Patch<HomeOverlay> overlay;
};

struct HomeState {
  HomeStatus status = HomeStatus::dashboard;
  bool settings = false;  // status is `settings` or a later entry
  std::optional<std::string> jobId;
  std::optional<std::string> individualPartId;
  std::optional<std::string> invoiceId;
  std::optional<std::string> maintenanceId;
  std::optional<std::string> deliveryNoteNumber;
  // A page of the general settings to open by itself (its tile's name, "kiosk").
  std::optional<std::string> generalPage;
  bool loading = false;
  std::optional<HomeOverlay> overlay;

  HomeState copyWith(const HomeChanges& changes) const;
  bool operator==(const HomeState&) const = default;
};

struct HomeChangeMenu {
  HomeStatus status = HomeStatus::dashboard;
  std::optional<std::string> jobId;
  std::optional<std::string> individualPartId;
  std::optional<std::string> invoiceId;
  std::optional<std::string> maintenanceId;
  std::optional<std::string> generalPage;  // with `general`: the page to open there
  bool operator==(const HomeChangeMenu&) const = default;
};
struct ResetIds {};
struct OpenedTarget {};
struct HomeShowOverlay {
  HomeOverlay overlay;
};
struct HomeRemoveOverlay {};
struct HomeLoadVersionComparison {
  bool reducedColor = false;
};
struct HomeOpenJob {
  std::string code;
};

using HomeEvent = std::variant<HomeLoadVersionComparison, HomeChangeMenu, ResetIds, OpenedTarget,
                               HomeShowOverlay, HomeRemoveOverlay, HomeOpenJob>;

class HomeBloc : public Bloc<HomeEvent, HomeState> {
 public:
  // The job repository serves the return-card lookup only.
  explicit HomeBloc(std::shared_ptr<JobRepository> jobs, BlocOptions options = {});
  ~HomeBloc() override;

 protected:
  void onEvent(const HomeEvent& event) override;

 private:
  void changeMenu(const HomeChangeMenu& event);
  void loadVersionComparison(bool reducedColor);
  void openJob(const std::string& code);

  std::shared_ptr<JobRepository> jobs_;
};

}  // namespace korvanto
