#pragma once
// The screen a signed-in user works in: side bar, header with the code field, the
// content area with the screen of the chosen menu entry, and the bottom bar in the
// mobile layout. The root shows it once the shop is loaded and deletes it at sign-out;
// the page owns the home-branch containers (user, partner connections, menu) and
// closes them with itself.
#include <QUrl>
#include <QWidget>
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "components/icons.h"
#include "features/home/blocs/home_bloc.h"
#include "packages/repositories.h"

namespace korvanto {

namespace backend {
class BackendClient;
}

class HomeBloc;
class MyUserBloc;
class PartnerBloc;
class PartnerRepository;
class StoreBloc;
struct OwnProfile;
struct HomeContentContext;

// One menu entry's content: the screen and the containers made for it.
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

// Makes an entry's containers (with their first events) and its screen.
using HomeContentFactory = std::function<HomeContent(const HomeContentContext&, QWidget* parent)>;

// A page of another feature that the settings home's feature tiles open (kiosk, pad, TV):
// a tile whose title is one of the four modes opens its page, others follow them.
struct HomeSettingsTile {
  QString title;
  QString description;
  Icon icon = Icon::edit;
  std::function<void(QWidget* from)> open;
  // The same with the home page's containers, for a tile that may lead on to another
  // page (the kiosk without a PIN leads to its settings); used instead of open when set.
  std::function<void(QWidget* from, const HomeContentContext& home)> openFromHome;
};

struct HomeDeps {
  Repositories repositories;
  std::shared_ptr<StoreBloc> store;  // required; lives above the page
  // The one backend client (the migration runs server functions); absent:
  // backend::client().
  std::shared_ptr<backend::BackendClient> client;
  // The partner connections' repository; absent: repositories.partners, else one made
  // from the client.
  std::shared_ptr<PartnerRepository> partners;

  // "Abmelden" in the account menu: the root sends AuthenticationLogout.
  std::function<void()> logout;
  // The system browser (download page); absent: QDesktopServices.
  std::function<void(const QUrl&)> openUrl;
  // Editors of scanned invoice and maintenance codes; absent: a page saying the
  // editor is not available yet. `closed` runs once the editor is gone.
  std::function<void(QWidget* from, const std::string& invoiceId, std::function<void()> closed)>
      openInvoice;
  std::function<void(QWidget* from, const std::string& maintenanceId, std::function<void()> closed)>
      openMaintenance;
  // Pages not built yet elsewhere; absent: a page saying so. `closed` runs once the
  // page is gone.
  std::function<void(QWidget* from, std::function<void()> closed)> openOnboarding;
  std::function<void(QWidget* from, const OwnProfile& profile, std::function<void()> closed)>
      openOwnProfile;
  std::function<void(QWidget* from, std::function<void()> closed)> openPartners;

  // The pages of the menu entries that other features build, filled in app; an entry
  // found neither here nor among home's own shows a stand-in saying it is not built.
  std::map<HomeStatus, HomeContentFactory> pages;
  // The customer-facing modes' pages for the settings home.
  std::vector<HomeSettingsTile> settingsTiles;

  // Given containers are used as they are (tests); absent ones are made by the page
  // with their first events and closed with it.
  std::shared_ptr<MyUserBloc> myUser;
  std::shared_ptr<PartnerBloc> partner;
  std::shared_ptr<HomeBloc> home;
};

// The home page; the caller owns the widget (parent or deletion).
QWidget* makeHomePage(const HomeDeps& deps, QWidget* parent = nullptr);

}  // namespace korvanto
