#include <QApplication>
#include <QLocale>

#include "app/main_window.h"
#include "core/logger.h"
#include "core/version.h"
#include "functions/server_functions.h"
#include "mail_senders/job_mail_senders.h"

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
  korvanto::JobMailSenders::setStandard(korvanto::programJobMailSenders());
  korvanto::MainWindow window;
  window.show();
  return QApplication::exec();
}
