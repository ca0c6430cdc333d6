#pragma once
// The content area of the home screen: the screen of the current menu entry. For each
// entry a factory makes the feature's containers (with their first events) and its
// screen; switching to another entry closes those containers (their subscriptions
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

// One entry's content: the screen and the containers made for it.
struct HomeContent {
  QWidget* screen = nullptr;
  std::vector<std::any> containers;  // std::shared_ptr<XBloc> each
  std::vector<std::function<void()>> closers;

  template <class B>
  void own(std::shared_ptr<B> bloc) {
    closers.push_back([bloc] { bloc->close(); });
    containers.emplace_back(std::move(bloc));
  }
};

using HomeContentFactory = std::function<HomeContent(const HomeContentContext&, QWidget* parent)>;

// The label of an entry's control ("Kunden", "Zustandsdatenbank"); "" for `partners`.
QString homeEntryLabel(HomeStatus status);
// The factory of an entry; empty when its screen is not built yet.
HomeContentFactory homeContentFactory(HomeStatus status);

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
