#include <QApplication>
#include <QDesktopServices>
#include <QLibraryInfo>
#include <QLocale>
#include <QPixmap>
#include <QSplashScreen>
#include <QTranslator>
#include <algorithm>
#include <atomic>
#include <iostream>
#include <memory>
#include <thread>

#include "app/lexoffice_return_receiver.h"
#include "app/main_window.h"
#include "packages/partner_repository/partner_repo.h"
#include "app/repositories.h"
#include "app/server_refusal.h"
#include "app/startup_probe.h"
#include "components/camera_capture.h"
#include "components/theme.h"
#include "components/wheel_guard.h"
#include "core/config.h"
#include "core/logger.h"
#include "core/version.h"
#include "features/authentication/blocs/store/store_bloc.h"
#include "features/home/screens/home_page.h"
#include "functions/server_functions.h"
#include "functions/shop_defaults.h"
#include "functions/shop_provisioning.h"
#include "functions/shop_templates.h"
#include "mail_senders/job_mail_senders.h"
#include "platform/backend/backend.h"
#include "platform/backend/embedded/embedded_backend.h"
#include "platform/camera/camera_service.h"

namespace {

// korvanto [--route ADDRESS]: the page of an address in place of the application.
QString startAddress(const QStringList& args) {
  const qsizetype at = args.indexOf(QStringLiteral("--route"));
  if (at < 0) return QStringLiteral("/");
  if (at + 1 >= args.size()) return QString();
  return args.at(at + 1);
}

// A plain window with a line of what the start is doing, shown from the first report on
// (a large shop of an older version takes a while once, and should not look stuck).
void showStartupStep(std::unique_ptr<QSplashScreen>& window, const QString& text, long long done,
                     long long total) {
  if (total <= 0) return;
  const QPalette palette = QApplication::palette();
  if (!window) {
    QPixmap plain(460, 96);
    plain.fill(palette.color(QPalette::Window));
    window = std::make_unique<QSplashScreen>(plain);
    window->show();
  }
  window->showMessage(text.arg(std::min(done, total) * 100 / total), Qt::AlignCenter,
                      palette.color(QPalette::WindowText));
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace korvanto;
  // The toolkit's file dialog writes its dates in the system's locale, not the default
  // one: the program speaks German whatever the computer is set to.
  if (qEnvironmentVariableIsEmpty("LC_ALL")) qputenv("LC_TIME", "de_DE.UTF-8");
  QApplication app(argc, argv);
  QApplication::setApplicationName("Korvanto");
  QApplication::setApplicationVersion(kAppVersion);
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  // The toolkit's own texts in German, where the installation has them.
  QTranslator qtTexts;
  if (qtTexts.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                   QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(&qtTexts);
  applyTheme(app, Theme::make(ThemeMode::light));
  installWheelGuard(app);
  // "Bilder aufnehmen" of the image dialog: the attached cameras (asked only when pressed).
  setCameraCapture(cameraCaptureOn(multimediaCameraService()));

  const QString address = startAddress(QApplication::arguments());
  if (address.isEmpty()) {
    std::cerr << "Aufruf: korvanto [--route ADRESSE]\n";
    return 2;
  }
  logger().i(std::string("Korvanto ") + kAppVersion + " gestartet");

  // The embedded backend answers server-function calls in-process.
  registerServerFunctions();
  std::shared_ptr<backend::BackendClient> client;
  // A folder of an older version moves its search index once when it opens (a large shop
  // takes a while): the start says so instead of looking stuck.
  std::unique_ptr<QSplashScreen> indexMove;
  backend::EmbeddedBackend::setSearchMigrationProgress(
      [&indexMove](long long done, long long total) {
        showStartupStep(indexMove,
                        QStringLiteral("Der Suchindex wird für diese Version umgestellt … %1 %"),
                        done, total);
      });
  try {
    client = backend::client();
  } catch (const std::exception& e) {
    backend::EmbeddedBackend::setSearchMigrationProgress({});
    logger().e("Fehler beim Öffnen des Backends ", e);
    std::cerr << "Fehler: " << e.what() << "\n";
    return 1;
  }
  backend::EmbeddedBackend::setSearchMigrationProgress({});
  // A shop of an older version gets the ranks and totals its lists read (far pages, counts
  // of several filters) now, once, rather than in the middle of a screen; a start that is
  // stopped meanwhile goes on from there the next time.
  if (auto embedded = std::dynamic_pointer_cast<backend::EmbeddedBackend>(client)) {
    try {
      if (const long long n = provisioning::prepareKeptLists(
              *embedded->elevated(), [&indexMove](long long done, long long total) {
                showStartupStep(indexMove,
                                QStringLiteral("Die Listen werden für diese Version vorbereitet "
                                               "… %1 %"),
                                done, total);
              }))
        logger().i("Listen vorbereitet: " + std::to_string(n) + " Dokumente gelesen");
    } catch (const std::exception& e) {
      logger().e("Listen nicht vorbereitet: ", e);
    }
  }
  indexMove.reset();
  // A shop server older than the routes the program uses would fail save after save:
  // the window says so, and nothing is read or written.
  if (const auto refusal = refusedServer(client)) {
    std::cerr << "Fehler: " << refusal->toStdString() << "\n";
    const auto window = makeStartRefusalWindow(*refusal);
    window->show();
    QApplication::exec();
    return 1;
  }
  AppDeps deps;
  // A sign-in whose return address is this computer is answered by the program itself.
  LexofficeReturnReceiver lexofficeReturn;
  // The one backend client; every repository is made from it here and handed on.
  deps.repositories =
      makeRepositories(client, lexofficeReturnOpener(systemBrowserOpener(), &lexofficeReturn));
  lexofficeReturn.setExchange([partners = deps.repositories.partners](const std::string& code,
                                                                      const std::string& state) {
    return partners->completeLoginFlow(code, state);
  });
  deps.client = client;
  deps.guestRepositories = [] { return makeRepositories(backend::guestClient()); };
  if (auto embedded = std::dynamic_pointer_cast<backend::EmbeddedBackend>(client))
    deps.localServer = embedded->elevated();
  // A strict shop gets the attributes this version writes before anything is written.
  try {
    if (deps.localServer && deps.localServer->strictSchema())
      provisioning::describeCollections(*deps.localServer);
  } catch (const std::exception& e) {
    logger().e("Felder der Sammlungen nicht aktualisiert: ", e);
  }
  // A shop made before new shops got their statuses, handling types and tax rates gets
  // them now, once.
  if (deps.localServer) {
    try {
      if (const int n = provisioning::seedExistingShop(*deps.localServer))
        logger().i("Standardeinträge des Shops ergänzt: " + std::to_string(n));
    } catch (const std::exception& e) {
      logger().e("Fehler beim Ergänzen der Standardeinträge des Shops ", e);
    }
    // Template packages a newer version ships reach shops made before it.
    try {
      if (const int n = provisioning::installTemplates(*deps.localServer))
        logger().i("Vorlagen ergänzt: " + std::to_string(n));
    } catch (const std::exception& e) {
      logger().e("Fehler beim Ergänzen der Vorlagen ", e);
    }
  }
  // Job saves send their customer mails through the program's senders.
  JobMailSenders::setStandard(programJobMailSenders(deps.repositories.store));
  deps.store = std::make_shared<StoreBloc>(deps.repositories.statistics, deps.repositories.store);
  deps.makeHome = [](const HomeDeps& home, QWidget* parent) { return makeHomePage(home, parent); };
  deps.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  deps.customerFrontend = QString::fromStdString(config::valueOr("CUSTOMER_FRONTEND_URL", ""));

  // Records of an older version get their numeric number copy beside the window, in short
  // steps, so the start does not wait for a large shop.
  std::atomic<bool> leaving = false;
  std::thread numberFill;
  if (deps.localServer && deps.localServer->strictSchema())
    numberFill = std::thread([server = deps.localServer, &leaving] {
      try {
        if (const long long n = provisioning::fillAllNumberValues(
                *server, [&leaving] { return leaving.load(); }))
          logger().i("Nummernkopien ergänzt: " + std::to_string(n));
      } catch (const std::exception& e) {
        logger().e("Nummernkopien nicht ergänzt: ", e);
      }
    });
  int result = 0;
  {
    MainWindow window(deps, address);
    window.showOnScreen();
    installStartupProbe();
    result = QApplication::exec();
  }
  leaving = true;
  if (numberFill.joinable()) numberFill.join();
  deps.store->close();
  return result;
}
