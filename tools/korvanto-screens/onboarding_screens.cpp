#include "onboarding_screens.h"

#include "demo_shop.h"

#include <QWidget>
#include <stdexcept>

#include "features/administration/onboarding/onboarding_screen.h"
#include "features/administration/partners/partner_screen.h"
#include "functions/shop_templates.h"
#include "settle.h"

namespace korvanto::screens {
namespace {

// The shipped packages as the template database lists them; every import stops, so
// the picture of a failed one can be taken.
class ScreensTemplates : public FileHandlingRepository {
 public:
  Json generateKvxFile(const BackupSelection&, const Store&) override { return Json::object(); }
  std::vector<Json> downloadAllDocumentsFromCollection(const std::string&) override { return {}; }
  std::vector<ProductInUse> productsInUse() override { return {}; }
  void uploadKvx(bool, const std::optional<Json>&, const std::optional<std::string>&,
                 const KvxProgressFn&) override {
    throw std::runtime_error("Die Vorlage wurde nicht gefunden.");
  }
  void uploadCsvFile(const std::string&, const std::vector<CsvImportAttribute>&,
                     const std::vector<std::string>&, const std::vector<CsvDataRow>&, bool,
                     const KvxProgressFn&) override {}
  std::vector<ErrorCategory> getAllErrorCategories() override {
    std::vector<ErrorCategory> out;
    for (const auto& p : provisioning::shippedTemplates())
      if (!p.devices) out.push_back({p.categoryName, p.description, p.count, p.kvxId, {}});
    return out;
  }
  std::vector<DeviceCategory> getAllDeviceCategories() override {
    std::vector<DeviceCategory> out;
    for (const auto& p : provisioning::shippedTemplates())
      if (p.devices) out.push_back({p.categoryName, p.description, p.count, p.kvxId, {}});
    return out;
  }
};

}  // namespace

void renderOnboardingScreens(const QSize& size,
                             const std::function<void(QWidget*, const QString&)>& save) {
  Store store;
  demo::fillShop(store);
  store.appColor = 0xFF4042E2;
  store.secondaryColor = 0xFFE73A60;
  auto bloc = std::make_shared<OnboardingBloc>(std::make_shared<ScreensTemplates>(), nullptr,
                                               store);
  OnboardingScreen page(bloc, {});
  page.resize(size);
  page.show();
  const auto at = [&](OnboardingStatus status) {
    settleScreens([&] { return bloc->state().status == status && !bloc->state().loading; }, 150);
  };
  const struct {
    OnboardingStatus status;
    const char* name;
  } steps[] = {{OnboardingStatus::welcome, "onboarding-welcome"},
               {OnboardingStatus::generalLayout, "onboarding-layout"},
               {OnboardingStatus::store, "onboarding-store"},
               {OnboardingStatus::moreSettings, "onboarding-more"}};
  for (const auto& step : steps) {
    bloc->add(MoveToScreen{step.status});
    at(step.status);
    save(&page, QString::fromLatin1(step.name));
  }
  bloc->add(MoveToScreen{OnboardingStatus::selectDevicesToLoad});
  at(OnboardingStatus::selectDevicesToLoad);
  const auto devices = bloc->state().deviceCategories.value_or(std::vector<DeviceCategory>{});
  for (std::size_t i = 0; i < devices.size() && i < 3; i += 2)
    bloc->add(SelectDeviceCategory{devices[i]});
  settleScreens([&] { return bloc->state().selectedDeviceCategories.size() == 2; }, 150);
  save(&page, QStringLiteral("onboarding-devices"));
  bloc->add(MoveToScreen{OnboardingStatus::selectErrorsToLoad});
  at(OnboardingStatus::selectErrorsToLoad);
  save(&page, QStringLiteral("onboarding-errors"));
  bloc->add(MoveToScreen{OnboardingStatus::uploading});
  settleScreens([&] { return bloc->state().uploadFailure.has_value(); }, 400);
  save(&page, QStringLiteral("onboarding-upload-failed"));
  bloc->add(MoveToScreen{OnboardingStatus::finished});
  at(OnboardingStatus::finished);
  save(&page, QStringLiteral("onboarding-finished"));
  bloc->close();

  // The partner connections, without and with the accounting service.
  PartnerScreen partners({});
  partners.resize(size);
  partners.show();
  const PartnerView view{.configurations = PartnerConfiguration::all(), .connected = {false}};
  partners.setView(view);
  settleScreens({}, 150);
  save(&partners, QStringLiteral("partners"));
  PartnerView connected = view;
  connected.connected = {true};
  partners.setView(connected);
  settleScreens({}, 150);
  save(&partners, QStringLiteral("partners-connected"));
}

}  // namespace korvanto::screens
