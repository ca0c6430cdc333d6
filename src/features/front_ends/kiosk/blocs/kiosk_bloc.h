#pragma once
// The self check-in kiosk: the shop's device catalogue and faults, the customer's
// choices step by step, the form texts, and the filing of customer and job through the
// shop's server function. Serves any number of customers in a row; KioskReset starts
// the next check-in.
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "features/front_ends/kiosk/blocs/kiosk_text.h"
#include "packages/branch_repository/models/branch.h"
#include "packages/customer_repository/customer_repo.h"
#include "packages/device_repository/device_repo.h"
#include "packages/error_repository/error_repo.h"
#include "packages/job_repository/job_repo.h"
#include "packages/store_repository/models/store.h"
#include "platform/bloc/bloc.h"

namespace korvanto {

// In this order: going back compares positions.
enum class KioskStatus {
  selectGroup,
  selectManufacturer,
  selectTag,
  selectModell,
  selectErrors,
  enterDetails,
  enterCustomerData,
  summary,
  submitted,
  error,
};

// The fifteen form texts, made once with the container and shared by every state.
struct KioskTexts {
  std::shared_ptr<KioskText> errorNotes, imeiSn, repairCost, code, additions, reference, notes;
  std::shared_ptr<KioskText> anrede, firstName, lastName, street, plz, city, telephone, email;

  static KioskTexts make();
  std::vector<KioskText*> all() const;
  bool operator==(const KioskTexts&) const = default;
};

// The shop the kiosk serves, as the program hands it over (local kiosk: the signed-in
// shop; online: loaded by id).
struct KioskShop {
  std::optional<Store> store;
  std::string logo;  // image bytes, empty when none
  std::optional<Branch> branch;
  bool operator==(const KioskShop&) const = default;
};

// A list shared by every state that holds it and never changed in place: copying a
// state copies no devices, and two states compare the list by identity.
template <class T>
class KioskShared {
 public:
  KioskShared() = default;
  KioskShared(std::vector<T> items)  // NOLINT: a list converts as it is
      : items_(std::make_shared<const std::vector<T>>(std::move(items))) {}
  const std::vector<T>& list() const {
    static const std::vector<T> none;
    return items_ ? *items_ : none;
  }
  operator const std::vector<T>&() const { return list(); }  // NOLINT
  auto begin() const { return list().begin(); }
  auto end() const { return list().end(); }
  std::size_t size() const { return list().size(); }
  bool empty() const { return list().empty(); }
  const T& operator[](std::size_t i) const { return list()[i]; }
  const T& at(std::size_t i) const { return list().at(i); }
  bool operator==(const KioskShared& other) const {
    return items_ == other.items_ || (empty() && other.empty());
  }

 private:
  std::shared_ptr<const std::vector<T>> items_;
};

// A text the store refused at submission: its field says why until the text changes.
struct KioskRefusal {
  std::string field;    // the stored attribute ("lastName", "imei")
  std::string message;  // German, naming the field by its label
  std::string text;     // the text refused
  bool operator==(const KioskRefusal&) const = default;
};

// A signature given for a submission that did not go through, and what it signed (the
// consent text beside the pad): it serves the next try while that text stays the same.
struct KioskSignature {
  std::string png;
  std::string signedText;
  bool operator==(const KioskSignature&) const = default;
};

struct KioskState {
  KioskStatus status = KioskStatus::selectGroup;
  std::string storeId;  // online kiosk: the shop of the address; never changes
  std::optional<Job> job;
  std::optional<Customer> customer;
  std::optional<Status> statusElement;
  std::vector<std::string> groups{"Smartphone", "Computer", "Smartwatch", "Tablet"};
  std::vector<Manufacturer> manufacturers;
  std::vector<Manufacturer> validManufacturers;
  KioskShared<Device> devices;       // the whole catalogue, sorted by group, maker, model
  KioskShared<Device> validDevices;  // those of the chosen maker and sub-groups
  std::vector<std::string> validTags;
  std::optional<std::string> group;
  std::optional<std::string> manufacturer;
  std::vector<std::string> tags;
  std::optional<Device> device;
  std::vector<Error> errors;
  std::vector<Error> validErrors;
  std::vector<Error> selectedErrors;
  std::string password;
  KioskTexts texts;
  bool isOnline = false;
  bool loading = false;
  bool error = false;  // lives for one emitted state
  std::optional<std::string> message;

  KioskShop shop;
  bool shopFailed = false;        // online: the shop could not be loaded
  std::string catalogueShop;      // the shop whose catalogue is loaded; "" none yet
  std::string receiptPath;        // online: where the job receipt was saved
  std::optional<std::string> receiptMessage;  // the receipt could not be saved
  std::optional<KioskRefusal> refusal;
  std::optional<KioskSignature> keptSignature;

  bool operator==(const KioskState&) const = default;

  static KioskState initial(bool isOnline, std::string storeId);
};

int kioskPosition(KioskStatus status);

// Sub-group narrowing: devices of the group and manufacturer that fit the chosen
// sub-groups ("*": none on that level), and the sub-groups offered on the next level.
std::vector<Device> validateDevicesByTags(const std::vector<Device>& devices,
                                          const std::string& group,
                                          const std::string& manufacturer,
                                          const std::vector<std::string>& chosen);
std::vector<std::string> validateTags(const std::vector<Device>& devices, const std::string& group,
                                      const std::string& manufacturer,
                                      const std::vector<std::string>& chosen);
// The price of the fault on the device (first entry with its id), if any.
std::optional<double> kioskFaultPrice(const std::optional<Device>& device, const Error& fault);
// "129,50": two decimals, decimal comma, no thousands separator.
std::string kioskAmountText(double amount);
// A typed amount read with "," as ".", 0 when it does not read as a number.
double kioskReadAmount(const std::string& text);
// The repair approval the customer typed; nothing when the field was left empty.
std::optional<double> kioskApproval(const std::string& text);
// The approval as the job keeps it, as the job editor writes it ("79.00"); "" for none.
std::string kioskApprovalStored(const std::string& text);

// A form text as the store keeps it: the attribute, the step that asks for it, the label
// of its field and what the store takes.
struct KioskStoredText {
  std::string field;
  KioskStatus step;
  QString label;
  KioskText* text;
  int limit;
};
// The texts of steps 3 and 4 and the lock code, in the order of their steps.
std::vector<KioskStoredText> kioskStoredTexts(const KioskState& state);
// Why the text would not reach the store as typed (too long as the store counts, or the
// one the store refused and still unchanged); nothing when it goes.
std::optional<QString> kioskTextProblem(const KioskStoredText& stored,
                                        const std::optional<KioskRefusal>& refusal);
// The first text of the step with a problem, with it.
std::optional<std::pair<KioskStoredText, QString>> kioskStepProblem(const KioskState& state,
                                                                    KioskStatus step);

struct KioskLoadShop {};  // online: the shop of storeId, then its catalogue
struct KioskShopChanged {
  KioskShop shop;
};
struct KioskLoadDevices {};
struct KioskRetry {};
struct KioskChangeGroup {
  std::string group;
};
struct KioskChangeManufacturer {
  std::string manufacturer;
};
struct KioskChangeTag {
  std::string tag;
};
struct KioskChangeDevice {
  Device device;
};
struct KioskLoadErrors {};
struct KioskSelectError {
  Error fault;
};
struct KioskNextStep {};
struct KioskLastStep {};
struct KioskJumpStep {
  KioskStatus target;
};
struct KioskEnteredCode {
  std::string code;
};
struct KioskMatchRegularCustomer {
  std::string nameOrNumber;
  std::string serial;
};
struct KioskCreateJob {
  std::string signaturePng;
  std::string signedText;  // the consent text shown beside the pad
};
struct KioskReset {};

using KioskEvent =
    std::variant<KioskLoadShop, KioskShopChanged, KioskLoadDevices, KioskRetry, KioskChangeGroup,
                 KioskChangeManufacturer, KioskChangeTag, KioskChangeDevice, KioskLoadErrors,
                 KioskSelectError, KioskNextStep, KioskLastStep, KioskJumpStep, KioskEnteredCode,
                 KioskMatchRegularCustomer, KioskCreateJob, KioskReset>;

struct KioskOptions {
  std::string storeId;  // online kiosk
  // Online: loads the shop by id (runs on the container's worker).
  std::function<KioskShop(const std::string& storeId)> loadShop;
  // Online: writes the job receipt with the signature to the Downloads folder and
  // returns its path (runs on the worker).
  std::function<std::string(const Job& job, const Customer& customer, const Device& device,
                            const Store& store, const std::string& signaturePng)>
      saveReceipt;
};

class KioskBloc : public Bloc<KioskEvent, KioskState> {
 public:
  KioskBloc(std::shared_ptr<CustomerRepository> customers,
            std::shared_ptr<DeviceRepository> devices, std::shared_ptr<ErrorRepository> errors,
            std::shared_ptr<JobRepository> jobs, bool isOnline, KioskOptions options = {},
            BlocOptions blocOptions = {});
  ~KioskBloc() override;

 protected:
  void onEvent(const KioskEvent& event) override;

 private:
  void loadShop();
  void shopChanged(const KioskShop& shop);
  void loadDevices();
  void retry();
  void changeGroup(const std::string& group);
  void changeManufacturer(const std::string& name);
  void changeTag(const std::string& tag);
  void changeDevice(const Device& device);
  void loadErrors();
  void selectError(const Error& fault);
  void nextStep();
  void lastStep();
  void jumpStep(KioskStatus target);
  void matchRegularCustomer(const std::string& nameOrNumber, const std::string& serial);
  void createJob(const KioskCreateJob& request);
  void reset();
  KioskState next() const;  // a copy of the current state whose error flag is down

  std::shared_ptr<CustomerRepository> customers_;
  std::shared_ptr<DeviceRepository> devices_;
  std::shared_ptr<ErrorRepository> errors_;
  std::shared_ptr<JobRepository> jobs_;
  KioskOptions options_;
};

}  // namespace korvanto
