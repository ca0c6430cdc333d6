#include "job_dialog_screens.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "components/custom_dialog.h"
#include "components/text_field.h"
#include "features/jobs/blocs/job_add_bloc/add_job_repositories.h"
#include "features/jobs/dialogs/external_kva_dialog.h"
#include "features/jobs/dialogs/job_dialogs.h"
#include "packages/job_repository/appwrite_job_repository.h"
#include "packages/loaner_repository/appwrite_loaner_repository.h"
#include "settle.h"

namespace korvanto::screens {
namespace {

void jobDialogScreensSettle(const std::function<bool()>& done = {}, int settleMs = 200) {
  settleScreens(done, settleMs, 300);
}

// Loaners and partner addresses, written once per demo shop.
void seedJobDialogs(DemoShop& shop) {
  static bool seeded = false;
  if (seeded) return;
  seeded = true;
  AppwriteLoanerRepository loaners(shop.owner);
  const char* names[][2] = {
      {"Leihgerät 1", "Galaxy A14"}, {"Leihgerät 2", "iPhone SE"}, {"Leihgerät 3", "Pixel 6a"}};
  for (const auto& n : names) {
    Loaner l;
    l.name = n[0];
    l.modell = n[1];
    l.imei = "35698712039" + std::to_string(5028 + 1117 * (&n - names));
    loaners.createLoaner(l);
  }
  const char* targets[][4] = {
      {"Reparatur Nord GmbH", "Frau Sandra Kühn", "Hafenweg 3", "20457 Hamburg"},
      {"Mikrolöt-Service Süd", "", "Lindwurmstraße 88", "80337 München"}};
  for (const auto& t : targets) {
    DeliveryTarget d;
    d.firm = t[0];
    if (*t[1]) d.partner = t[1];
    d.street = t[2];
    d.plzCity = t[3];
    shop.create(ids::deliveryTargets, d.toJson(true));
  }
}

std::shared_ptr<AddJobBloc> jobDialogEditor(DemoShop& shop, const Job& job, const MyUser& user) {
  Store store;
  store.id = shop.storeId;
  demo::fillShop(store);
  return std::make_shared<AddJobBloc>(AddJobArgs{.user = user, .job = job, .store = store},
                                      makeAddJobRepositories(shop.owner));
}

CustomDialog* jobDialogTop() {
  const auto open = CustomDialog::openDialogs();
  return open.isEmpty() ? nullptr : open.last();
}

}  // namespace

void renderJobDialogScreens(DemoShop& shop, const QSize& size, bool,
                            const std::function<void(QWidget*, const QString&)>& save) {
  seedJobDialogs(shop);
  MyUser user;
  user.id = "worker0";
  user.firstName = "Erika";
  user.lastName = "Muster";
  Job job;
  job.id = "demojob";
  job.number = demo::kDialogJob;
  job.modell = "Galaxy S22 Ultra";
  job.trackingNumber = "00340434161094042557";
  job.deliveryService = "DHL";
  job.loanerID = "lent";
  job.jobSum = 189.9;
  auto bloc = jobDialogEditor(shop, job, user);
  const Loaner lent = AppwriteLoanerRepository(shop.owner).queryLoaners("Leihgerät 1").items.at(0);
  bloc->add(ChangeData{.loaner = lent});
  bloc->waitUntilIdle();
  JobEditorContext context{.bloc = bloc, .user = user, .openUrl = [](const QUrl&) {}};

  QWidget host;
  host.resize(size);
  host.show();
  jobDialogScreensSettle();
  auto shot = [&](const QString& name, const std::function<void(CustomDialog*)>& before = {}) {
    CustomDialog* dialog = jobDialogTop();
    if (!dialog) return;
    jobDialogScreensSettle();
    if (before) {
      before(dialog);
      jobDialogScreensSettle({}, 300);
    }
    save(dialog, name);
    dialog->reject();
    jobDialogScreensSettle({}, 50);
  };

  showTrackingDialog(&host, context, {});
  shot("jobDialog-tracking");
  showLoanerDialog(&host, context, {});
  shot("jobDialog-loaner", [](CustomDialog* d) {
    if (auto* input = d->findChild<QLineEdit*>("loanerDialog.loaner")) {
      input->setFocus(Qt::MouseFocusReason);
      jobDialogScreensSettle({}, 100);
      CustomTextField::waitForSuggestions();
    }
  });
  showLoanerNotReturnedDialog(&host, context, {});
  shot("jobDialog-loanerReturned");

  ExternalKVA kva;
  kva.price = 249.9;
  kva.description =
      "Display und Rahmen müssen getauscht werden, der Akku ist auf 71 % gefallen und sollte "
      "mit ersetzt werden. Ein Wasserschaden ist nicht erkennbar.";
  kva.email = "werkstatt@reparatur-nord.de";
  kva.phonenNumber = "+49 40 3344556";
  auto* external = new ExternalKVADialog(context, kva, &host);
  external->setAttribute(Qt::WA_DeleteOnClose);
  external->open();
  shot("jobDialog-externalKva");

  showThirdPartyDialog(&host, context, {});
  shot("jobDialog-thirdParty-new", [](CustomDialog* d) {
    if (auto* create = d->findChild<QPushButton*>("thirdPartyDialog.create")) create->click();
  });
  DeliveryTarget target =
      AppwriteJobRepository(shop.owner).queryDeliveryTargets("Nord").items.at(0);
  bloc->add(ChangeData{.deliveryNote = DeliveryNote{.target = target,
                                                    .goal = "Diagnose / Kostenschätzung",
                                                    .deliveryNoteFreetext = "Bitte Rückruf vor "
                                                                            "der Reparatur."},
                       .pin = 482157});
  bloc->waitUntilIdle();
  showThirdPartyDialog(&host, context, {});
  shot("jobDialog-thirdParty-stored", [](CustomDialog* d) {
    if (auto* input = d->findChild<QLineEdit*>("thirdPartyDialog.workshop")) {
      input->setFocus(Qt::MouseFocusReason);
      jobDialogScreensSettle({}, 100);
      CustomTextField::waitForSuggestions();
    }
  });

  showJobSumDialog(&host, context, {});
  shot("jobDialog-jobSum");
  showJobSumDialog(&host, context, {});
  shot("jobDialog-jobSum-refused", [](CustomDialog* d) {
    if (auto* input = d->findChild<QLineEdit*>("jobSumDialog.jobSum")) {
      input->clear();
      QTest::keyClicks(input, "12,5,0");
    }
    if (auto* adjust = d->findChild<QPushButton*>("jobSumDialog.adjust")) adjust->click();
  });
  bloc->close();
  jobDialogScreensSettle();
}

}  // namespace korvanto::screens
