/*
 * Runs the kiosk from its start page through each step to the submitted job and saves a picture of
 * each, in places with a dialog on top. The repositories are replaced by subclasses that return
 * fixed data, so nothing is read from or written to the backend for the calls they override. For
 * each picture, a new bloc and entry are built, shown, brought to the wanted step and closed,
 * which keeps the pictures independent of each other. The bloc handles events inline, so the code
 * can add an event and read its result on the next line.
 */
#include "kiosk_screens.h"

#include <QTest>
#include <stdexcept>

#include "components/custom_dialog.h"
#include "features/front_ends/kiosk/blocs/kiosk_bloc.h"
#include "features/front_ends/kiosk/dialogs/kiosk_dialogs.h"
#include "features/front_ends/kiosk/screens/kiosk_entry.h"
#include "features/front_ends/kiosk/screens/kiosk_host.h"
#include "features/front_ends/widgets/pattern_lock.h"
#include "features/front_ends/widgets/signature_capture.h"
#include "packages/customer_repository/appwrite_customer_repository.h"
#include "packages/device_repository/appwrite_device_repository.h"
#include "packages/error_repository/appwrite_error_repository.h"
#include "packages/job_repository/appwrite_job_repository.h"
#include "settle.h"

namespace korvanto::screens {
namespace {

// The shop data service needs a shop the screens tool does not provision: the
// catalogue, the match and the filing are made up here.
class KioskDemoDevices : public AppwriteDeviceRepository {
 public:
  using AppwriteDeviceRepository::AppwriteDeviceRepository;
  // Returns 21 devices: three phones for each of six makers, plus a tablet, a computer and a
  // watch, so that the group step has more than one choice. It also supplies the status for kiosk
  // jobs.
  DeviceCatalogue listAllDevicesAndManufacturers() override {
    DeviceCatalogue c;
    auto add = [&](const char* group, const char* maker, const char* model,
                   std::vector<std::string> tags) {
      Device d;
      d.group = group;
      d.manufacturer = maker;
      d.modell = model;
      d.id = std::string("dev-") + model;
      d.tags = std::move(tags);
      // The ids belong to the faults KioskDemoErrors returns, so both classes must be changed
      // together. Here f4 is priced 0.0, and f3, f5 and f6 have no price.
      d.errorPrices = std::vector<ErrorPrice>{{"f1", 129.0, true}, {"f2", 79.9, true}, {"f4", 0.0, true}};
      c.devices.push_back(d);
    };
    for (const char* maker : {"Acme", "Birne", "Galaxis", "Nordlicht", "Pixelwerk", "Zeta"}) {
      // The temporary string lives until the call returns, and add copies the text, so passing
      // c_str() is fine. Of a maker's three phones, this is the only one with both tags, and the
      // Lite has none.
      add("Smartphone", maker, (std::string(maker) + " One").c_str(), {"S-Serie", "Plus"});
      add("Smartphone", maker, (std::string(maker) + " One Mini").c_str(), {"S-Serie"});
      add("Smartphone", maker, (std::string(maker) + " Lite").c_str(), {});
      c.manufacturers.push_back({maker, std::nullopt, 0, std::string("m-") + maker});
    }
    add("Tablet", "Acme", "Acme Tab 10", {});
    add("Computer", "Birne", "Birne Book 14", {});
    add("Smartwatch", "Zeta", "Zeta Watch 3", {});
    Status status;
    status.id = "s1";
    status.name = "Angenommen";
    c.kioskStatus = status;
    return c;
  }
};

class KioskDemoErrors : public AppwriteErrorRepository {
 public:
  using AppwriteErrorRepository::AppwriteErrorRepository;
  // Ignores its arguments and gives the same six faults, f1 to f6, whatever the device. The
  // fourth, "Wasserschaden", is the f4 used by the prices and the shop notice.
  ErrorsAndDevice listAllErrors(const std::string&, bool) override {
    std::vector<Error> faults;
    const char* names[] = {"Display gebrochen", "Akku schwach", "Ladebuchse defekt",
                           "Wasserschaden", "Kamera unscharf", "Lautsprecher ohne Ton"};
    for (int i = 0; i < 6; ++i) {
      Error e;
      e.index = i + 1;
      e.name = names[i];
      e.id = "f" + std::to_string(i + 1);
      faults.push_back(e);
    }
    return {faults, std::nullopt};
  }
};

// The catalogue that cannot be loaded: the kiosk's error step.
class KioskFailingDevices : public AppwriteDeviceRepository {
 public:
  using AppwriteDeviceRepository::AppwriteDeviceRepository;
  DeviceCatalogue listAllDevicesAndManufacturers() override {
    throw std::runtime_error("Die Geräteliste konnte nicht geladen werden.");
  }
};

class KioskDemoJobs : public AppwriteJobRepository {
 public:
  using AppwriteJobRepository::AppwriteJobRepository;
  // Stores nothing. The names come back from the form, while the numbers and the creation time are
  // fixed, so the submitted page looks the same on each run.
  ExternalJobResult createExternalJob(const Store&, const std::optional<Branch>&, const Status&,
                                      const Device&, const std::vector<Error>&,
                                      const std::optional<Customer>&, const std::string&,
                                      const ExternalJobForm& form) override {
    Customer c = Customer::empty();
    c.firstName = form.firstName;
    c.lastName = form.lastName;
    c.number = std::to_string(demo::kNextCustomer);
    Job job;
    job.number = std::to_string(demo::kNextJob);
    job.createdAt = DateTime::local(2026, 3, 5, 10, 30);
    return {c, job};
  }
};

class KioskDemoCustomers : public AppwriteCustomerRepository {
 public:
  using AppwriteCustomerRepository::AppwriteCustomerRepository;
  // No match for any input, so the kiosk treats the visitor as a customer it does not know.
  std::optional<Customer> matchCustomer(const std::string&, const std::string&, const std::string&,
                                        const std::string&, const std::string&) override {
    return std::nullopt;
  }
};

KioskShop kioskDemoShop() {
  Store s;
  s.id = "demo";
  demo::fillShop(s);
  s.storeNumber = demo::kStoreNumber;
  s.addCustomerPin = "4711";
  s.forcePin = true;
  s.showPrices = true;
  s.enableExternalKiosk = true;
  // The first notice names no fault. The second is tied to f4, which kioskGoTo expects to select
  // on its way past the fault step.
  s.storeNotices = std::vector<StoreNotice>{
      {{}, "Für Datenverlust übernehmen wir keine Haftung. Bitte sichern Sie Ihre Daten.", false},
      {{"f4"}, "Bei Wasserschäden kann die Reparatur länger dauern.", true}};
  return {s, "", std::nullopt};
}

// An online kiosk loads its shop by id through the options. An offline one gets none here; its
// shop arrives through the entry's watchShop callback.
std::shared_ptr<KioskBloc> kioskDemoBloc(DemoShop& shop, bool online, bool failing = false) {
  KioskOptions options;
  if (online) {
    options.storeId = "demo";
    options.loadShop = [](const std::string&) { return kioskDemoShop(); };
  }
  std::shared_ptr<DeviceRepository> devices;
  if (failing)
    devices = std::make_shared<KioskFailingDevices>(shop.owner);
  else
    devices = std::make_shared<KioskDemoDevices>(shop.owner);
  // Inline mode is required by kioskGoTo, which reads the state straight after adding an event.
  return std::make_shared<KioskBloc>(std::make_shared<KioskDemoCustomers>(shop.owner), devices,
                                     std::make_shared<KioskDemoErrors>(shop.owner),
                                     std::make_shared<KioskDemoJobs>(shop.owner), online,
                                     std::move(options), BlocOptions{.inlineMode = true});
}

void kioskSettle(int ms = 250) { settleScreens({}, ms); }

// The texts are objects reached through the state, so they can be set directly, without an event.
// Long values and letters such as ı and Ł show how the pages cope with them.
void kioskFill(KioskBloc& bloc) {
  const auto& t = bloc.state().texts;
  t.errorNotes->setText(std::string("Fällt seit gestern aus, vorher heruntergefallen."));
  t.imeiSn->setText(std::string("352099001761481"));
  t.additions->setText(std::string("Hülle, Ladekabel"));
  t.reference->setText(std::string("Versicherung 2026-118"));
  t.anrede->setText(std::string("Frau"));
  t.firstName->setText(std::string("Erika"));
  t.lastName->setText(std::string("Yıldız-Łukasik"));
  t.street->setText(std::string("Industriestraße 45a, Hinterhaus 2. OG"));
  t.plz->setText(std::string("10117"));
  t.city->setText(std::string("Berlin"));
  t.telephone->setText(std::string("030 1234567"));
  t.email->setText(std::string("verwaltung.praxis-am-marktplatz@schulz-bln.de"));
}

// Drives the bloc to the status, as a customer would have.
void kioskGoTo(KioskBloc& bloc, KioskStatus target) {
  const KioskState s = bloc.state();
  // Each return leaves the bloc resting on the target step, before the events that would move it
  // on. The order is fixed, because each choice narrows what the next step offers. It expects a
  // bloc that is still at the group step.
  if (target == KioskStatus::selectGroup) return;
  bloc.add(KioskChangeGroup{"Smartphone"});
  if (target == KioskStatus::selectManufacturer) return;
  bloc.add(KioskChangeManufacturer{"Acme"});
  if (target == KioskStatus::selectTag) return;
  // Both tags are chosen, which leaves "Acme One" as the only Acme phone carrying them all.
  bloc.add(KioskChangeTag{"S-Serie"});
  bloc.add(KioskChangeTag{"Plus"});
  if (target == KioskStatus::selectModell) return;
  for (const auto& d : bloc.state().devices)
    if (d.modell == "Acme One") bloc.add(KioskChangeDevice{d});
  bloc.add(KioskSelectError{bloc.state().validErrors.at(0)});
  // Needs at least four valid faults; at() throws if there are fewer.
  bloc.add(KioskSelectError{bloc.state().validErrors.at(3)});
  if (target == KioskStatus::selectErrors) return;
  bloc.add(KioskNextStep{});
  if (target == KioskStatus::enterDetails) return;
  // The text object and the bloc are told separately, so the code is given to both.
  bloc.state().texts.code->setText(std::string("1234"));
  bloc.add(KioskEnteredCode{"1234"});
  bloc.add(KioskNextStep{});
  if (target == KioskStatus::enterCustomerData) return;
  bloc.add(KioskNextStep{});
  if (target == KioskStatus::summary) return;
  // Reached only by targets beyond the summary, such as submitted.
  bloc.add(KioskCreateJob{"png"});
}

}  // namespace

// The mobile flag has no effect here: the layout follows from the size alone.
void renderKioskScreens(DemoShop& shop, const QSize& size, bool mobile,
                        const std::function<void(QWidget*, const QString&)>& save) {
  (void)mobile;
  // Makes one picture, or two with a dialog. The prepare callback runs on an entry that is already
  // shown and settled, so it may click and open pages. The dialog callback runs after the page has
  // been saved, so the first picture stays free of it.
  auto page = [&](bool online, const std::function<void(KioskEntry&)>& prepare, const QString& name,
                  const std::function<void(KioskEntry&)>& dialog = {}, bool failing = false) {
    auto bloc = kioskDemoBloc(shop, online, failing);
    KioskEntryOptions options;
    // Reports the shop once and at once, so it is known without waiting. An online entry already
    // has loadShop and needs no watcher.
    if (!online)
      options.watchShop = [](QObject*, std::function<void(const KioskShop&)> changed) {
        changed(kioskDemoShop());
      };
    KioskEntry entry(bloc, std::move(options));
    entry.resize(size);
    entry.show();
    kioskSettle();
    prepare(entry);
    kioskSettle(400);
    save(&entry, name);
    if (dialog) {
      dialog(entry);
      kioskSettle(300);
      // If the callback opened nothing, the second picture is left out. With several dialogs open,
      // the last one opened is taken.
      if (!CustomDialog::openDialogs().isEmpty())
        save(CustomDialog::openDialogs().last(), name + "-dialog");
      // Dialogs are tracked globally, so any left open here would turn up in the next page's list.
      for (auto* d : CustomDialog::openDialogs()) d->reject();
      kioskSettle(50);
    }
    bloc->close();
  };
  const auto nothing = [](KioskEntry&) {};
  page(false, nothing, "kiosk-start");
  page(false, [](KioskEntry& e) { e.showPinCard(); }, "kiosk-start-pin");
  page(true, nothing, "kiosk-start-online",
       [](KioskEntry& e) { showRegularCustomerDialog(&e, e.bloc(), {}); });
  struct Step {
    KioskStatus status;
    const char* name;
  };
  // Each step starts again from the group step with its own bloc, so a step can be added or
  // removed without touching the others.
  for (const Step& step : {Step{KioskStatus::selectGroup, "kiosk-step-group"},
                           Step{KioskStatus::selectManufacturer, "kiosk-step-manufacturer"},
                           Step{KioskStatus::selectTag, "kiosk-step-subgroup"},
                           Step{KioskStatus::selectModell, "kiosk-step-model"},
                           Step{KioskStatus::selectErrors, "kiosk-step-faults"},
                           Step{KioskStatus::enterDetails, "kiosk-step-details"},
                           Step{KioskStatus::enterCustomerData, "kiosk-step-customer"},
                           Step{KioskStatus::summary, "kiosk-step-summary"},
                           Step{KioskStatus::submitted, "kiosk-step-submitted"}}) {
    // Stays empty for steps without a dialog, and page then saves a single picture.
    std::function<void(KioskEntry&)> dialog;
    if (step.status == KioskStatus::enterDetails)
      dialog = [](KioskEntry& e) { showPasswordTypeDialog(&e, e.bloc()); };
    if (step.status == KioskStatus::summary)
      dialog = [](KioskEntry& e) {
        showSignatureDialog(&e, e.bloc(), {});
        auto* pad = CustomDialog::openDialogs().last()->findChild<SignatureCapture*>();
        // Without a pad the dialog is still saved, only with no signature in it.
        if (!pad) return;
        QTest::mousePress(pad, Qt::LeftButton, {}, QPoint(30, 200));
        // Draws a wave around y = 200 that stays within 40 pixels of it. At x = 30 the sine is
        // about 0.995, so the offset is 39 and the point lies at y = 161.
        for (int x = 30; x < 260; x += 3)
          QTest::mouseMove(pad, QPoint(x, 200 - static_cast<int>(40 * std::sin(x / 18.0))));
        QTest::mouseRelease(pad, Qt::LeftButton, {}, QPoint(260, 190));
      };
    page(false,
         [&](KioskEntry& e) {
           // The texts are set before the host opens, so its pages find them already filled in.
           kioskFill(*e.bloc());
           e.openHost();
           kioskGoTo(*e.bloc(), step.status);
         },
         step.name, dialog);
  }
  page(true,
       [&](KioskEntry& e) {
         kioskFill(*e.bloc());
         e.openHost();
         kioskGoTo(*e.bloc(), KioskStatus::submitted);
       },
       "kiosk-step-submitted-online");
  // Texts past what the store keeps are stopped at "Weiter", before the signature.
  page(false,
       [&](KioskEntry& e) {
         kioskFill(*e.bloc());
         e.openHost();
         kioskGoTo(*e.bloc(), KioskStatus::enterCustomerData);
         const auto& t = e.bloc()->state().texts;
         // 15 characters repeated 20 times make 300; the street below has 20 times 14, which is
         // 280.
         t.lastName->setText(QStringLiteral("Yıldız-Łukasik ").repeated(20));
         t.street->setText(QStringLiteral("Industriestraße 45a ").repeated(14));
         kioskSettle();
         // Several pages may hold a button of this name, so only the visible one is clicked. A
         // mouse click is used instead of a KioskNextStep event, so that the button's own handling
         // runs.
         for (auto* next : e.findChildren<QWidget*>("kioskStep.next"))
           if (next->isVisible()) QTest::mouseClick(next, Qt::LeftButton);
       },
       "kiosk-step-customer-too-long");
  page(false,
       [&](KioskEntry& e) {
         kioskFill(*e.bloc());
         e.openHost();
         kioskGoTo(*e.bloc(), KioskStatus::selectErrors);
         // The host can be null, so it is checked before the panel is toggled.
         if (e.host()) e.host()->togglePanel();
       },
       "kiosk-step-panel", [](KioskEntry& e) { showTextPinPasswordDialog(&e, e.bloc(), true, {}); });
  // The catalogue failed to load: the error step with "Erneut versuchen".
  page(false, [](KioskEntry& e) { e.openHost(); }, "kiosk-step-error", {}, true);
  page(false,
       [&](KioskEntry& e) {
         // The texts are not filled in for this picture, so the details page behind the dialog is
         // empty.
         e.openHost();
         kioskGoTo(*e.bloc(), KioskStatus::enterDetails);
       },
       "kiosk-step-pattern", [](KioskEntry& e) {
         showGesturePasswordDialog(&e, e.bloc(), {});
         auto* grid = CustomDialog::openDialogs().last()->findChild<PatternLock*>();
         if (!grid) return;
         // The positions are asked from the grid, so the stroke hits its points at any dialog
         // size. It is pressed at point 1, led through 5 and 6, and released at 8.
         QTest::mousePress(grid, Qt::LeftButton, {}, grid->pointCentre(1).toPoint());
         QTest::mouseMove(grid, grid->pointCentre(5).toPoint());
         QTest::mouseMove(grid, grid->pointCentre(6).toPoint());
         QTest::mouseRelease(grid, Qt::LeftButton, {}, grid->pointCentre(8).toPoint());
       });
}

}  // namespace korvanto::screens
