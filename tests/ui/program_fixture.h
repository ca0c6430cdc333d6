#pragma once
// The whole program on a private data folder, built as main() builds it: the embedded
// backend opened from the folder (the session kept there), the repositories, the store
// container and the main window; and the shop in that folder as the first-shop dialog
// provisions it, its store document changed where a test needs it.
#include <QApplication>
#include <memory>
#include <string>
#include <utility>

#include "app/main_window.h"
#include "app/repositories.h"
#include "components/theme.h"
#include "core/cache.h"
#include "core/config.h"
#include "core/store_context.h"
#include "features/authentication/blocs/store/store_bloc.h"
#include "functions/server_functions.h"
#include "functions/shop_provisioning.h"
#include "packages/repository_frame/repository_frame.h"
#include "platform/backend/backend_fixture.h"
#include "support/test_env.h"

namespace korvanto::test {

class ProgramTest : public BackendTest {
 protected:
  ScopedEnv dataDir{"KORVANTO_DATA_DIR", dir.path()};
  ScopedEnv downloads{"KORVANTO_DOWNLOADS_DIR", dir.file("downloads")};
  std::shared_ptr<backend::EmbeddedBackend> app;
  std::shared_ptr<StoreBloc> store;
  std::unique_ptr<MainWindow> window;

  void SetUp() override {
    config::reload();
    registerServerFunctions();
    cache().removeAllExcept({});
    StoreContext::clear();
    applyTheme(*qApp, Theme::make(ThemeMode::light));
  }
  void TearDown() override {
    window.reset();
    if (store) store->close();
    store.reset();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    StoreContext::clear();
    cache().removeAllExcept({});
    config::reload();
  }

  // The shop as the first-shop dialog provisions it, its store document changed by
  // `fields`; gives the store document as it is then.
  Json provisionShop(const provisioning::ShopSetup& setup, const Json& fields = Json::object()) {
    provisioning::provisionShop(*server, setup);
    Json doc = provisioning::existingShop(*server).value();
    if (fields.empty()) return doc;
    return server->updateDocument(ids::globalDatabase, ids::stores,
                                  doc.at("$id").get<std::string>(), fields, std::nullopt);
  }

  // A session kept in the folder, as a sign-in at an earlier start left it.
  void keepSession(const std::string& email, const std::string& password) {
    backend::EmbeddedBackend::open(dir.path(), {true})
        ->createEmailPasswordSession(email, password);
  }

  // What main() hands the window: the folder's backend with its session, the repositories
  // over it and the store container; the local server unless the shop is a remote one.
  AppDeps programDeps(bool localServer = true) {
    app = backend::EmbeddedBackend::open(dir.path(), {true});
    AppDeps deps;
    deps.repositories = makeRepositories(app, [](const std::string&) {});
    deps.client = app;
    if (localServer) deps.localServer = server;
    store = std::make_shared<StoreBloc>(deps.repositories.statistics, deps.repositories.store);
    deps.store = store;
    return deps;
  }

  void showWindow(AppDeps deps, int width, int height) {
    window = std::make_unique<MainWindow>(std::move(deps));
    window->resize(width, height);
    window->show();
  }
};

}  // namespace korvanto::test
