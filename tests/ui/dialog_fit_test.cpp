// Dialogs fit a phone-narrow and a wide window: the frame inside the window, the close
// cross and the action row inside the frame.
#include <gtest/gtest.h>

#include <QApplication>
#include <functional>

#include "components/custom_dialog.h"
#include "components/date_dialog.h"
#include "components/delete_dialog.h"
#include "components/layout_mode.h"
#include "features/front_ends/portal/blocs/third_party_bloc.h"
#include "features/front_ends/portal/dialogs/portal_dialogs.h"
#include "features/general_settings/dialogs/numbers_error_dialog.h"
#include "packages/job_repository/models/job.h"
#include "ui_fixture.h"
#include "../../tools/korvanto-screens/dialog_fit.h"

namespace korvanto::test {
namespace {

// Opens each dialog in a table on a freshly shown parent window, first at 480x800 and then at
// 1280x800, and expects the fit check to report nothing. All openers share one signature, parent
// in and dialog out, so one loop can open, measure and close them alike.
TEST(DialogFit, NarrowAndWideWindowsHoldTheWholeDialog) {
  ThirdPartyState portal;
  Job job;
  job.number = "24077";
  job.group = "Smartphone";
  job.manufacturer = "Samsung";
  job.modell = "Galaxy S23 Ultra Enterprise Edition mit sehr langem Namen";
  job.imei = "356938035643809";
  portal.job = job;
  // The portal opener captures the state by reference, so that state must outlive this table.
  const std::vector<std::pair<const char*, std::function<QDialog*(QWidget*)>>> dialogs = {
      {"numbers",
       [](QWidget* w) {
         return showNumbersErrorDialog(w, nullptr,
                                       {{"Auftragsnummer", 124020, 124001},
                                        {"Rechnungsnummer", 1200389, 1200300}});
       }},
      {"date", [](QWidget* w) { return showDateDialog(w, {}, [](std::optional<QDate>) {}); }},
      {"delete", [](QWidget* w) { return showDeleteDialog(w, "Zustand", "der", [](bool) {}); }},
      {"portal details", [&portal](QWidget* w) { return showJobDetailsDialog(w, portal); }},
  };
  for (const QSize size : {QSize(480, 800), QSize(1280, 800)}) {
    // Set before the window and its dialogs are built, so they are created under the mode that
    // matches the width.
    setMobileMode(size.width() < kMobileWidth);
    QWidget window;
    window.resize(size);
    window.show();
    QApplication::processEvents();
    for (const auto& [name, open] : dialogs) {
      SCOPED_TRACE(std::string(name) + " " + std::to_string(size.width()));
      QDialog* dialog = open(&window);
      // Runs the event loop for 30 ms so that pending show and layout events are delivered before
      // measuring.
      QTest::qWait(30);
      // Compared as text, so a failure prints the problems found.
      EXPECT_EQ(screens::dialogFitProblems(dialog, size).toStdString(), "");
      dialog->reject();
      QApplication::processEvents();
    }
  }
  // The mode outlives this test, so later ones in the same process start from the wide layout.
  setMobileMode(false);
}

}  // namespace
}  // namespace korvanto::test
