#include <QApplication>
#include <QLocale>

#include "app/main_window.h"
#include "app/repositories.h"
#include "core/logger.h"
#include "core/version.h"
#include "functions/server_functions.h"
#include "mail_senders/job_mail_senders.h"
#include "platform/backend/backend.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Korvanto");
  QApplication::setApplicationVersion(korvanto::kAppVersion);
  QApplication::setStyle("Fusion");
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  korvanto::logger().i(std::string("Korvanto ") + korvanto::kAppVersion + " gestartet");
  // The embedded backend answers server-function calls in-process.
  korvanto::registerServerFunctions();
  // Job saves send their customer mails through the program's senders.
  // The one backend client; every repository is made from it here and handed on.
  auto repositories = korvanto::makeRepositories(korvanto::backend::client());
  korvanto::JobMailSenders::setStandard(korvanto::programJobMailSenders(repositories.store));
  korvanto::MainWindow window(std::move(repositories));
  window.show();
  return QApplication::exec();
}
