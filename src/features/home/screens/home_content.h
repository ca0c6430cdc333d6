#pragma once
// The content area of the home screen: the screen of the current menu entry. For each
// entry a factory (home_page.h) makes the feature's containers (with their first
// events) and its screen; switching to another entry closes those containers (their subscriptions
// end) and deletes the screen, choosing the same entry again keeps both. An entry
// whose screen is not built yet shows a stand-in saying so.
#include <QWidget>
#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "features/home/blocs/home_bloc.h"
#include "features/home/screens/home_page.h"

namespace korvanto {

// What the factories get: the page's dependencies and the app-wide containers.
struct HomeContentContext {
  HomeDeps deps;
  std::shared_ptr<HomeBloc> home;
  std::shared_ptr<MyUserBloc> myUser;
  std::shared_ptr<PartnerBloc> partner;
  std::shared_ptr<StoreBloc> store;
};

// The label of an entry's control ("Kunden", "Zustandsdatenbank"); "" for `partners`.
QString homeEntryLabel(HomeStatus status);
// The factory of an entry: the page table's, else home's own (dashboard, partners);
// empty when its screen is not built yet.
HomeContentFactory homeContentFactory(const HomeDeps& deps, HomeStatus status);

// What the factories read of the app-wide containers.
bool homeMobile(const HomeContentContext& c);
bool homeAdmin(const HomeContentContext& c);
// "Back" of a settings entry's page: to the settings home.
std::function<void()> homeBackToSettings(const HomeContentContext& c);

class HomeContentArea : public QWidget {
 public:
  explicit HomeContentArea(HomeContentContext context, QWidget* parent = nullptr);
  ~HomeContentArea() override;

  // Shows the entry's content; the same entry again changes nothing.
  void showEntry(HomeStatus status);
  std::optional<HomeStatus> current() const { return current_; }
  QWidget* screen() const { return content_.screen; }

  // A container of the current content, or null.
  template <class B>
  std::shared_ptr<B> container() const {
    for (const auto& c : content_.containers)
      if (const auto* p = std::any_cast<std::shared_ptr<B>>(&c)) return *p;
    return nullptr;
  }

 private:
  void dropContent();

  HomeContentContext context_;
  std::optional<HomeStatus> current_;
  HomeContent content_;
};

}  // namespace korvanto
