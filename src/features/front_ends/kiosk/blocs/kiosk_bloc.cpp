/*
 * Drives one self check-in after another as a step machine: an event enters at onEvent, the code
 * that answers it copies the current state with next(), changes the copy and emits it. Work that
 * waits on a repository emits a loading state first, then takes a fresh copy for the result or the
 * failure. The free functions above the class narrow the catalogue, read and write amounts and
 * judge form texts; the handlers lean on them to choose the next step or to hold the customer
 * back. The form texts are the exception to copying: all copies of a state point to the same text
 * objects, so a setText shows in earlier copies too. The catalogue has to be loaded before a
 * group, maker or device choice yields anything, and a job is filed from the summary step.
 */
#include "features/front_ends/kiosk/blocs/kiosk_bloc.h"

#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>

#include "core/logger.h"
#include "core/number_text.h"
#include "components/failure_text.h"
#include "core/utils/job_text_limits.h"
#include "core/utils/store_limits.h"

namespace korvanto {

namespace {

// deleteLater leaves the deletion to the event loop of the thread the object lives in; a plain
// delete here could run on a different thread while the object is still in use by its own.
void kioskTextDeleter(KioskText* text) {
  // Made on the GUI thread; the last share may go on the worker.
  text->deleteLater();
}

// make_shared takes no deleter, hence the explicit new handed straight to the shared_ptr.
std::shared_ptr<KioskText> kioskNewText() {
  return std::shared_ptr<KioskText>(new KioskText, kioskTextDeleter);
}

// Goes through QString so that Unicode spaces such as a no-break space count as blank too. The
// caller's text is untouched: nextStep uses the result just to see whether a required field is
// empty.
std::string kioskTrimmed(const std::string& text) {
  return QString::fromStdString(text).trimmed().toStdString();
}

// A device's sub-group on a level, "" when it has none there.
std::string kioskTagAt(const Device& device, std::size_t level) {
  return level < device.tags.size() ? device.tags[level] : std::string();
}

// A value the store refused, as the shop's function hands on the store's report: the
// attribute and, for a text, the length it takes.
struct KioskRefusedValue {
  std::string field;
  // Empty when the report gives no length; createJob then words the message without a number.
  std::optional<int> limit;
};

// Picks the report apart in two stages: the part between the error code and "(400)", and the
// bracketed tail if there is one, then the attribute and length within them. A report holding
// `document_invalid_structure, Attribute "city" must be no longer than 50 chars (400)` gives
// {"city", 50}. Without the error code or without an attribute name the result is nothing, and
// createJob keeps the general failure text.
std::optional<KioskRefusedValue> kioskRefusedValue(const std::string& report) {
  // The patterns are static so they are compiled once. The dot matches line breaks as well, since
  // a report may run over several lines, and the lazy group ends at the first " (400)".
  static const QRegularExpression refused(
      QStringLiteral("document_invalid_structure, (.*?) \\(400\\)(?: \\[([^\\]]*)\\])?"),
      QRegularExpression::DotMatchesEverythingOption);
  // The name ends at a quote or an opening bracket, so an indexed attribute like "tags[0]" reads
  // as "tags".
  static const QRegularExpression attribute(QStringLiteral("[Aa]ttribute \"([^\"\\[]+)"));
  static const QRegularExpression longest(QStringLiteral("no longer than (\\d+) chars"));
  const auto m = refused.match(QString::fromStdString(report));
  if (!m.hasMatch()) return std::nullopt;
  auto key = attribute.match(m.captured(1));
  // The message itself has precedence; the bracketed tail is searched just when the message names
  // no attribute.
  if (!key.hasMatch()) key = attribute.match(m.captured(2));
  if (!key.hasMatch()) return std::nullopt;
  KioskRefusedValue value{key.captured(1).toStdString(), std::nullopt};
  if (const auto limit = longest.match(m.captured(1)); limit.hasMatch())
    value.limit = limit.captured(1).toInt();
  return value;
}

}  // namespace

// The field names are keys, not decoration: createJob compares them with the attribute in a store
// report, and kioskTextProblem singles out "repairCost" by name. The order matters as well,
// because kioskStepProblem reports the first hit. The text pointers are borrowed from the state's
// shared texts, so an entry must not outlive them.
std::vector<KioskStoredText> kioskStoredTexts(const KioskState& s) {
  const auto& t = s.texts;
  // Until a shop is known the longer label with IMEI is used.
  const bool showImei = !s.shop.store || s.shop.store->showIMEI;
  constexpr auto details = KioskStatus::enterDetails;
  constexpr auto person = KioskStatus::enterCustomerData;
  return {
      {"errorNotes", details, QStringLiteral("Fehlerergänzung"), t.errorNotes.get(), store_limit::text},
      {"imei", details,
       showImei ? QStringLiteral("IMEI / Seriennummer") : QStringLiteral("Seriennummer"),
       t.imeiSn.get(), store_limit::shortText},
      {"repairCost", details, QStringLiteral("Freigabe bis (in €)"), t.repairCost.get(),
       store_limit::shortText},
      {"code", details, QStringLiteral("Passwort"), t.code.get(), store_limit::shortText},
      {"additions", details, QStringLiteral("Zubehör"), t.additions.get(), store_limit::text},
      {"reference", details, QStringLiteral("Referenz"), t.reference.get(), store_limit::shortText},
      {"notes", details, QStringLiteral("Sonstige Bemerkungen"), t.notes.get(), store_limit::text},
      {"anrede", person, QStringLiteral("Anrede"), t.anrede.get(), store_limit::shortText},
      {"firstName", person, QStringLiteral("Vorname"), t.firstName.get(), store_limit::shortText},
      {"lastName", person, QStringLiteral("Nachname"), t.lastName.get(), store_limit::shortText},
      {"street", person, QStringLiteral("Straße und Hausnummer"), t.street.get(),
       store_limit::shortText},
      {"plz", person, QStringLiteral("PLZ"), t.plz.get(), store_limit::shortText},
      {"city", person, QStringLiteral("Ort"), t.city.get(), store_limit::shortText},
      {"telephone", person, QStringLiteral("Telefon"), t.telephone.get(), store_limit::shortText},
      {"email", person, QStringLiteral("E-Mail"), t.email.get(), store_limit::shortText},
  };
}

// An earlier refusal is looked at before the length, because the store may have turned down a text
// that passes the length check here. It is tied to the exact text: any edit lifts it, and typing
// the same text again brings it back.
std::optional<QString> kioskTextProblem(const KioskStoredText& stored,
                                        const std::optional<KioskRefusal>& refusal) {
  // Read once, so the refusal check and the length check judge the same text.
  const std::string typed = stored.text->text();
  if (refusal && refusal->field == stored.field && refusal->text == typed)
    return QString::fromStdString(refusal->message);
  // The approval is kept as the amount it reads as, not as typed.
  const std::string kept = stored.field == "repairCost" ? kioskApprovalStored(typed) : typed;
  // For the approval the length counted is that of the converted amount: "79" is measured as
  // "79.00", and an empty field as an empty text.
  return storeLimitProblem(stored.label, QString::fromStdString(kept), stored.limit);
}

// Goes through the table in its order and stops at the first problem. Steps other than
// enterDetails and enterCustomerData have no entries there, so for them the answer is nothing.
std::optional<std::pair<KioskStoredText, QString>> kioskStepProblem(const KioskState& s,
                                                                    KioskStatus step) {
  for (const auto& stored : kioskStoredTexts(s))
    if (stored.step == step)
      if (auto problem = kioskTextProblem(stored, s.refusal))
        return std::make_pair(stored, *problem);
  return std::nullopt;
}

// Fills each member through a list of their addresses. A text added to the struct has to be added
// here too, or it stays null and the handlers that read it would dereference a null pointer.
KioskTexts KioskTexts::make() {
  KioskTexts t;
  for (auto* field : {&t.errorNotes, &t.imeiSn, &t.repairCost, &t.code, &t.additions,
                      &t.reference, &t.notes, &t.anrede, &t.firstName, &t.lastName, &t.street,
                      &t.plz, &t.city, &t.telephone, &t.email})
    *field = kioskNewText();
  return t;
}

// Hands out borrowed pointers; the shared_ptr members keep ownership. reset() clears the form
// through this list, so a text left out of it would carry one customer's entry into the next
// check-in.
std::vector<KioskText*> KioskTexts::all() const {
  return {errorNotes.get(), imeiSn.get(), repairCost.get(), code.get(),      additions.get(),
          reference.get(),  notes.get(),  anrede.get(),     firstName.get(), lastName.get(),
          street.get(),     plz.get(),    city.get(),       telephone.get(), email.get()};
}

// A default-constructed state has null texts; this is the place that supplies them, and later
// states get the same objects by being copied from this one.
KioskState KioskState::initial(bool isOnline, std::string storeId) {
  KioskState s;
  s.isOnline = isOnline;
  s.storeId = std::move(storeId);
  s.texts = KioskTexts::make();
  return s;
}

// The enum's order is the order of the steps: lastStep subtracts one from this number and jumpStep
// compares two of them, so inserting or moving a status changes both.
int kioskPosition(KioskStatus status) { return static_cast<int>(status); }

// Filters by group and maker first, then by one chosen sub-group per level. With {"A", "*"}
// chosen, a device tagged {"A"} stays, while {"A", "B"} goes on the second level and {"C"} on the
// first. An empty choice returns all devices of the maker in the group.
std::vector<Device> validateDevicesByTags(const std::vector<Device>& devices,
                                          const std::string& group,
                                          const std::string& manufacturer,
                                          const std::vector<std::string>& chosen) {
  std::vector<Device> left;
  for (const auto& d : devices)
    if (d.group == group && d.manufacturer == manufacturer) left.push_back(d);
  for (std::size_t level = 0; level < chosen.size(); ++level) {
    // Matching a level leaves devices with at least that many tags, so this fails just when no
    // device is left, and the remaining levels need no look.
    const bool deepEnough = std::any_of(left.begin(), left.end(),
                                        [&](const Device& d) { return d.tags.size() >= level; });
    if (!deepEnough) break;
    // "*" ends the path: it keeps the devices with no sub-group on this level, and entries after
    // it are not read.
    if (chosen[level] == "*") {
      std::erase_if(left, [&](const Device& d) { return !kioskTagAt(d, level).empty(); });
      break;
    }
    // The size test comes first because it guards the index; a device too short for this level
    // cannot match a named sub-group.
    std::erase_if(left, [&](const Device& d) {
      return d.tags.size() <= level || d.tags[level] != chosen[level];
    });
  }
  return left;
}

// Collects the distinct tags found one level below the chosen path; an empty result tells the
// caller that the models come next. Devices tagged {"B"}, {"A"} and {} with nothing chosen give
// "A", "B", "*", where "*" stands for the devices that stop at this level.
std::vector<std::string> validateTags(const std::vector<Device>& devices, const std::string& group,
                                      const std::string& manufacturer,
                                      const std::vector<std::string>& chosen) {
  // A "*" already picked the devices without a further sub-group, so there is nothing left to
  // offer.
  if (std::find(chosen.begin(), chosen.end(), "*") != chosen.end()) return {};
  // The number of choices made is also the index of the next level.
  const std::size_t level = chosen.size();
  std::vector<std::string> offered;
  for (const auto& d : validateDevicesByTags(devices, group, manufacturer, chosen)) {
    std::string tag = d.tags.size() > level ? d.tags[level] : std::string("*");
    if (std::find(offered.begin(), offered.end(), tag) == offered.end())
      offered.push_back(std::move(tag));
  }
  // If no device goes deeper, "*" would be the sole tile; returning nothing skips a choice with
  // one answer.
  if (offered.size() == 1 && offered.front() == "*") return {};
  // Puts "*" behind the named sub-groups; by plain character order it would come before the
  // letters. Two "*" compare as not less, which std::sort requires of equal elements.
  std::sort(offered.begin(), offered.end(), [](const std::string& a, const std::string& b) {
    if (a == "*" || b == "*") return b == "*" && a != "*";
    return a < b;
  });
  return offered;
}

std::optional<double> kioskFaultPrice(const std::optional<Device>& device, const Error& fault) {
  if (!device || !device->errorPrices) return std::nullopt;
  // The first entry with the fault's id decides, just as in loadErrors, so a duplicate entry
  // cannot make the offer and the price disagree.
  for (const auto& price : *device->errorPrices)
    if (price.error == fault.id) return price.repairPrice;
  return std::nullopt;
}

// QString::number ignores the system's locale, so 1234.5 becomes "1234,50" on any machine and
// kioskReadAmount can read it back.
std::string kioskAmountText(double amount) {
  return QString::number(amount, 'f', 2).replace('.', ',').toStdString();
}

double kioskReadAmount(const std::string& text) {
  bool ok = false;
  const double value = QString::fromStdString(text).trimmed().replace(',', '.').toDouble(&ok);
  return ok && std::isfinite(value) ? value : 0.0;
}

// Keeps "nothing typed" apart from zero: blanks give no value, while "0" gives 0.0, as does a text
// that is not a number.
std::optional<double> kioskApproval(const std::string& text) {
  if (QString::fromStdString(text).trimmed().isEmpty()) return std::nullopt;
  return kioskReadAmount(text);
}

// Both createJob and the length check in kioskTextProblem convert through here, so the text that
// is measured is the text that is sent.
std::string kioskApprovalStored(const std::string& text) {
  const auto approval = kioskApproval(text);
  return approval ? num::fixed(*approval, 2) : std::string();
}

// The base class is initialised before the members, so options.storeId is read while options is
// still whole; the move into options_ happens last.
KioskBloc::KioskBloc(std::shared_ptr<CustomerRepository> customers,
                     std::shared_ptr<DeviceRepository> devices,
                     std::shared_ptr<ErrorRepository> errors, std::shared_ptr<JobRepository> jobs,
                     bool isOnline, KioskOptions options, BlocOptions blocOptions)
    : Bloc(KioskState::initial(isOnline, options.storeId), blocOptions),
      customers_(std::move(customers)),
      devices_(std::move(devices)),
      errors_(std::move(errors)),
      jobs_(std::move(jobs)),
      options_(std::move(options)) {}

// Closing has to happen here: by the time the base destructor runs, the repositories and options
// the handlers use are already destroyed.
KioskBloc::~KioskBloc() { close(); }

// Just the error flag is lowered; message, refusal and keptSignature travel along until a handler
// changes them. Handlers call this again after a repository answers, so the result builds on the
// state as it is then, not on the copy made before the call.
KioskState KioskBloc::next() const {
  KioskState s = state();
  s.error = false;
  return s;
}

// The visit needs a matching lambda for each alternative of KioskEvent, so a new event type
// without one does not compile.
void KioskBloc::onEvent(const KioskEvent& event) {
  std::visit(
      overloaded{
          [this](const KioskLoadShop&) { loadShop(); },
          [this](const KioskShopChanged& e) { shopChanged(e.shop); },
          [this](const KioskLoadDevices&) { loadDevices(); },
          [this](const KioskRetry&) { retry(); },
          [this](const KioskChangeGroup& e) { changeGroup(e.group); },
          [this](const KioskChangeManufacturer& e) { changeManufacturer(e.manufacturer); },
          [this](const KioskChangeTag& e) { changeTag(e.tag); },
          [this](const KioskChangeDevice& e) { changeDevice(e.device); },
          [this](const KioskLoadErrors&) { loadErrors(); },
          [this](const KioskSelectError& e) { selectError(e.fault); },
          [this](const KioskNextStep&) { nextStep(); },
          [this](const KioskLastStep&) { lastStep(); },
          [this](const KioskJumpStep& e) { jumpStep(e.target); },
          [this](const KioskEnteredCode& e) {
            // The code lives in the state and not in a form text: nextStep tests it when the shop
            // forces a lock code, and reset() clears it.
            KioskState s = next();
            s.password = e.code;
            emit(std::move(s));
          },
          [this](const KioskMatchRegularCustomer& e) {
            matchRegularCustomer(e.nameOrNumber, e.serial);
          },
          [this](const KioskCreateJob& e) { createJob(e); },
          [this](const KioskReset&) { reset(); },
      },
      event);
}

// A missing loader and a missing shop are thrown so that they end in the same catch as a failed
// load: logged, with shopFailed raised, which makes retry() come back here.
void KioskBloc::loadShop() {
  KioskState s = next();
  s.loading = true;
  s.shopFailed = false;
  emit(s);
  try {
    if (!options_.loadShop) throw std::runtime_error("Der Shop kann hier nicht geladen werden");
    KioskShop shop = options_.loadShop(state().storeId);
    if (!shop.store) throw std::runtime_error("Shop nicht gefunden");
    // A shop with the online kiosk switched off is stored without going through shopChanged, as
    // that would start loading the catalogue.
    if (!shop.store->enableExternalKiosk) {
      // The page leaves for the not-found page; no catalogue is asked for.
      KioskState off = next();
      off.loading = false;
      off.shop = std::move(shop);
      emit(std::move(off));
      return;
    }
    // loadDevices catches its own failures, so a catalogue that does not load leads to the error
    // step and not to shopFailed.
    shopChanged(shop);
  } catch (const std::exception& e) {
    logger().e("Fehler beim Laden des Stores ", e);
    KioskState failed = next();
    failed.loading = false;
    failed.shopFailed = true;
    emit(std::move(failed));
  }
}

// The catalogue is loaded once per shop: a changed shop record (statistics, settings)
// keeps the customer where he is.
void KioskBloc::shopChanged(const KioskShop& shop) {
  // Has to be read before the emit below replaces the state. It is empty for the first shop, which
  // therefore causes no reset.
  const std::string before = state().shop.store ? state().shop.store->id : std::string();
  KioskState s = next();
  s.shop = shop;
  emit(s);
  if (!shop.store) return;
  if (!before.empty() && before != shop.store->id) reset();  // another shop: a fresh start
  // catalogueShop is set after a successful load alone, so after a failed one the next record of
  // the same shop tries again. reset() leaves it untouched, and the next customer starts without a
  // reload.
  if (state().catalogueShop != shop.store->id) loadDevices();
}

void KioskBloc::loadDevices() {
  KioskState s = next();
  s.loading = true;
  emit(s);
  try {
    DeviceCatalogue catalogue = devices_->listAllDevicesAndManufacturers();
    KioskState done = next();
    std::vector<std::string> groups;
    // Keeps each group once, in the order of its first device in the catalogue.
    for (const auto& d : catalogue.devices)
      if (std::find(groups.begin(), groups.end(), d.group) == groups.end()) groups.push_back(d.group);
    // Just the failure step is left for the start; a reload during a check-in keeps the customer's
    // step.
    if (done.status == KioskStatus::error) done.status = KioskStatus::selectGroup;
    done.loading = false;
    done.statusElement = catalogue.kioskStatus;
    done.groups = std::move(groups);
    done.manufacturers = std::move(catalogue.manufacturers);
    done.devices = std::move(catalogue.devices);
    // "-" marks a catalogue loaded without a shop. An empty text would tell retry() that none was
    // loaded.
    done.catalogueShop = done.shop.store ? done.shop.store->id : std::string("-");
    emit(std::move(done));
  } catch (const std::exception& e) {
    logger().e("Fehler beim Laden der Geräte im Kioskmode: ", e);
    KioskState failed = next();
    failed.status = KioskStatus::error;
    failed.loading = false;
    failed.error = true;
    failed.message = "Fehler beim Laden der Geräte";
    emit(std::move(failed));
  }
}

// Repeats the earliest stage that is missing: the shop (online only), then the catalogue, then the
// faults of the chosen device. After a failed loadErrors the catalogue and the device are there,
// so changeDevice runs again and returns to the fault step.
void KioskBloc::retry() {
  // A real copy, since changeDevice receives a reference into it and emits new states while still
  // using that reference.
  const KioskState s = state();
  if (s.isOnline && (!s.shop.store || s.shopFailed)) {
    loadShop();
  } else if (s.catalogueShop.empty()) {
    loadDevices();
  } else if (s.device) {
    changeDevice(*s.device);
  } else {
    loadDevices();
  }
}

// Also serves nextStep and matchRegularCustomer, which replay a group already known. The sub-group
// path is cleared because it belonged to the earlier choice of maker.
void KioskBloc::changeGroup(const std::string& group) {
  KioskState s = next();
  // One pass over the catalogue: the makers that have devices in the group.
  std::set<std::string> makers;
  for (const auto& d : s.devices)
    if (d.group == group) makers.insert(d.manufacturer);
  // Every maker with a device in the group gets a tile: the shop's record of the maker
  // (its picture) where there is one. Devices put in by a template or an import come
  // without such a record and must not be left out for it.
  s.validManufacturers.clear();
  // erase returns 1 the first time a name is met and 0 afterwards, so a second record of the same
  // maker is skipped, and what remains in the set are the makers without a record.
  for (const auto& m : s.manufacturers)
    if (makers.erase(m.manufacturer) > 0) s.validManufacturers.push_back(m);
  for (const auto& name : makers) s.validManufacturers.push_back(Manufacturer{.manufacturer = name});
  // Needed because the makers without a record were appended at the end. Names differing just in
  // case compare equal and keep their relative order.
  std::stable_sort(s.validManufacturers.begin(), s.validManufacturers.end(),
                   [](const Manufacturer& a, const Manufacturer& b) {
                     return QString::fromStdString(a.manufacturer)
                                .compare(QString::fromStdString(b.manufacturer),
                                         Qt::CaseInsensitive) < 0;
                   });
  s.status = KioskStatus::selectManufacturer;
  s.tags.clear();
  s.group = group;
  emit(std::move(s));
}

// Both lists are computed with an empty path. When the maker has no sub-groups validTags is empty,
// and the customer goes straight to the models. The group must have been set before, or the filter
// finds nothing.
void KioskBloc::changeManufacturer(const std::string& name) {
  KioskState s = next();
  const std::string group = s.group.value_or("");
  s.validDevices = validateDevicesByTags(s.devices, group, name, {});
  s.validTags = validateTags(s.devices, group, name, {});
  s.status = s.validTags.empty() ? KioskStatus::selectModell : KioskStatus::selectTag;
  s.tags.clear();
  s.manufacturer = name;
  emit(std::move(s));
}

void KioskBloc::changeTag(const std::string& tag) {
  KioskState s = next();
  // A tag already on the path is not added again, so a repeated event does not lengthen it.
  if (std::find(s.tags.begin(), s.tags.end(), tag) == s.tags.end()) s.tags.push_back(tag);
  const std::string group = s.group.value_or(""), manufacturer = s.manufacturer.value_or("");
  s.validDevices = validateDevicesByTags(s.devices, group, manufacturer, s.tags);
  s.validTags = validateTags(s.devices, group, manufacturer, s.tags);
  // Once nothing is offered below the path, for instance after "*", the models are shown.
  s.status = s.validTags.empty() ? KioskStatus::selectModell : KioskStatus::selectTag;
  emit(std::move(s));
}

// Faults ticked for an earlier device are dropped, since offers and prices depend on the device.
// The step changes before the load starts, so the loading state already belongs to the fault step.
void KioskBloc::changeDevice(const Device& device) {
  KioskState s = next();
  s.status = KioskStatus::selectErrors;
  s.device = device;
  s.selectedErrors.clear();
  emit(std::move(s));
  loadErrors();
}

void KioskBloc::loadErrors() {
  KioskState s = next();
  s.loading = true;
  emit(s);
  try {
    const std::string deviceId = s.device ? s.device->id : std::string();
    // The second argument is true while the state holds no faults yet. An answer without a fault
    // list means the list already held is used again.
    ErrorsAndDevice answer = errors_->listAllErrors(deviceId, s.errors.empty());
    KioskState done = next();
    std::vector<Error> faults = answer.errors ? std::move(*answer.errors) : done.errors;
    // Must come before the filter below, which reads the enabled flags from this device's prices.
    if (answer.device) done.device = std::move(answer.device);  // its prices are the current ones
    done.validErrors.clear();
    for (const auto& fault : faults) {
      // A fault without a price entry is offered; one with an entry follows the enabled flag of
      // its first entry.
      bool offered = true;
      if (done.device && done.device->errorPrices) {
        for (const auto& price : *done.device->errorPrices)
          if (price.error == fault.id) {
            offered = price.enabled;
            break;
          }
      }
      if (offered) done.validErrors.push_back(fault);
    }
    // Also leads back out of the failure step when this load was a retry.
    done.status = KioskStatus::selectErrors;
    done.loading = false;
    done.errors = std::move(faults);
    emit(std::move(done));
  } catch (const std::exception& e) {
    logger().e("Fehler beim Laden der Fehlermeldungen im Kioskmode: ", e);
    KioskState failed = next();
    failed.status = KioskStatus::error;
    failed.loading = false;
    failed.error = true;
    failed.message = "Fehler beim Laden der Fehler";
    emit(std::move(failed));
  }
}

// Works as a switch: a fault already selected is taken out, otherwise it is added at the end, so
// sending the same fault twice restores the selection.
void KioskBloc::selectError(const Error& fault) {
  KioskState s = next();
  auto it = std::find(s.selectedErrors.begin(), s.selectedErrors.end(), fault);
  if (it != s.selectedErrors.end())
    s.selectedErrors.erase(it);
  else
    s.selectedErrors.push_back(fault);
  s.status = KioskStatus::selectErrors;
  emit(std::move(s));
}

void KioskBloc::nextStep() {
  // Copied because the handlers called below take references into it and replace the current state
  // as they run.
  const KioskState s = state();
  switch (s.status) {
    case KioskStatus::selectGroup:
      // Going forward over a choice made earlier replays its handler, so the lists of the next
      // step are computed afresh. Without a choice nothing happens; the same holds for the maker
      // and the model.
      if (s.group && !s.group->empty()) changeGroup(*s.group);
      return;
    case KioskStatus::selectManufacturer:
      if (s.manufacturer && !s.manufacturer->empty()) changeManufacturer(*s.manufacturer);
      return;
    case KioskStatus::selectTag: return;  // the customer advances by choosing a sub-group
    case KioskStatus::selectModell:
      if (s.device) changeDevice(*s.device);
      return;
    case KioskStatus::selectErrors: {
      // While the faults are loading the device's prices may still change, so the sum waits for
      // the answer.
      if (s.selectedErrors.empty() || s.loading) return;
      // Faults without a price add nothing: 89.50 and 40.00 plus an unpriced one suggest "129,50".
      double sum = 0;
      for (const auto& fault : s.selectedErrors) {
        const auto price = kioskFaultPrice(s.device, fault);
        if (price && *price != 0) sum += *price;
      }
      // The catalogue's price suggests an approval; without one the field stays empty,
      // so nobody signs an approval of 0,00 €.
      if (sum != 0) s.texts.repairCost->setText(kioskAmountText(sum));
      KioskState n = next();
      n.status = KioskStatus::enterDetails;
      emit(std::move(n));
      return;
    }
    case KioskStatus::enterDetails: {
      // A shop that forces a lock code gets one before the customer goes on.
      if (s.shop.store && s.shop.store->forcePin && s.password.empty()) return;
      // Nor with a text the shop's job editor would refuse (the step names the field).
      if (textTooLong(s.texts.errorNotes->text(), job_text_limit::errorNotes) ||
          textTooLong(s.texts.reference->text(), job_text_limit::reference) ||
          textTooLong(s.texts.notes->text(), job_text_limit::notes) ||
          kioskStepProblem(s, KioskStatus::enterDetails))
        return;
      KioskState n = next();
      n.status = KioskStatus::enterCustomerData;
      emit(std::move(n));
      return;
    }
    case KioskStatus::enterCustomerData: {
      const auto& t = s.texts;
      // Trimmed for the test alone, so a field of blanks counts as missing; the text itself is
      // matched and sent as typed. Form of address, telephone and e-mail may stay empty.
      for (const auto* required : {&t.firstName, &t.lastName, &t.street, &t.plz, &t.city})
        if (kioskTrimmed((*required)->text()).empty()) return;
      if (kioskStepProblem(s, KioskStatus::enterCustomerData)) return;
      KioskState loading = next();
      loading.loading = true;
      emit(loading);
      try {
        // The match only links the stored record; what the customer typed stays.
        auto found = customers_->matchCustomer(t.firstName->text(), t.lastName->text(),
                                               t.street->text(), t.plz->text(), t.city->text());
        KioskState n = next();
        n.status = KioskStatus::summary;
        n.loading = false;
        n.customer = std::move(found);
        emit(std::move(n));
      } catch (const std::exception& e) {
        logger().e("Fehler beim Kundenmatching ", e);
        // A failed match raises no error: the step stays, loading is lowered, and the customer can
        // press on again.
        KioskState n = next();
        n.loading = false;
        emit(std::move(n));
      }
      return;
    }
    // These steps are left by other events: the summary by createJob, the confirmation by reset,
    // the failure by retry.
    case KioskStatus::summary:
    case KioskStatus::submitted:
    case KioskStatus::error: return;
  }
}

void KioskBloc::lastStep() {
  KioskState s = next();
  // Nothing leads back from the confirmation (the job is filed) or from the failure.
  if (s.status == KioskStatus::selectGroup || s.status == KioskStatus::submitted ||
      s.status == KioskStatus::error)
    return;
  const std::string group = s.group.value_or(""), manufacturer = s.manufacturer.value_or("");
  // Takes back one sub-group at a time: a path of {"A", "B"} becomes {"A"}, and the sub-groups
  // below "A" are offered again.
  if ((s.status == KioskStatus::selectModell || s.status == KioskStatus::selectTag) &&
      !s.tags.empty()) {
    s.tags.pop_back();
    s.validTags = validateTags(s.devices, group, manufacturer, s.tags);
    emit(s);
    s.status = KioskStatus::selectTag;
  } else if (s.status == KioskStatus::selectModell || s.status == KioskStatus::selectTag) {
    // With no sub-group chosen, one position back from selectModell would be selectTag, where
    // there is no choice to take back, so both steps lead to the makers.
    s.status = KioskStatus::selectManufacturer;
  } else {
    // One position back in the enum, for example from summary to enterCustomerData. The first step
    // has returned above, so the number cannot fall below zero.
    s.status = static_cast<KioskStatus>(kioskPosition(s.status) - 1);
  }
  emit(std::move(s));
}

// Moves strictly backwards; the current step or a later one is ignored, so the checks in nextStep
// cannot be skipped from an ordinary step. Choices and texts stay as they are.
void KioskBloc::jumpStep(KioskStatus target) {
  KioskState s = next();
  if (s.status == KioskStatus::submitted || target == KioskStatus::error) return;
  if (kioskPosition(target) >= kioskPosition(s.status)) return;
  s.status = target;
  emit(std::move(s));
}

// Links the customer of an earlier job and, if its device is in the catalogue, replays group,
// maker and device to land on the fault step. The link is provisional: when nextStep leaves the
// customer data it stores the result of its own match instead.
void KioskBloc::matchRegularCustomer(const std::string& nameOrNumber, const std::string& serial) {
  KioskState s = next();
  s.loading = true;
  emit(s);
  try {
    RegularCustomerMatch match = jobs_->matchRegularCustomerJob(nameOrNumber, serial);
    const auto& t = s.texts;
    const Customer& c = match.customer;
    // The match hands back only what the guest typed: the serial number, and the name
    // when the name was given. The rest of the data the guest types in step 4.
    t.imeiSn->setText(serial);
    if (!c.lastName.empty()) t.lastName->setText(c.lastName);
    KioskState n = next();
    n.loading = false;
    n.customer = c;
    emit(n);
    // An absent id becomes empty, and the search below refuses an empty id, so a device without an
    // id is not taken for a match.
    const std::string deviceId = match.deviceId.value_or("");
    auto device = std::find_if(n.devices.begin(), n.devices.end(),
                               [&](const Device& d) { return !deviceId.empty() && d.id == deviceId; });
    if (device != n.devices.end()) {
      const Device chosen = *device;
      // The order is fixed: changeManufacturer reads the group that changeGroup has just stored,
      // and changeDevice comes last because it sets the step that should remain.
      changeGroup(chosen.group);
      changeManufacturer(chosen.manufacturer);
      changeDevice(chosen);
    }
  } catch (const std::exception& e) {
    logger().e("Fehler beim Kunden Matching ", e);
    KioskState failed = next();
    failed.loading = false;
    failed.error = true;
    failed.message = e.what();
    emit(std::move(failed));
  }
}

void KioskBloc::createJob(const KioskCreateJob& request) {
  const std::string& signaturePng = request.signaturePng;
  // One job per check-in: only from the summary, never while a submission runs.
  if (state().status != KioskStatus::summary || state().loading || signaturePng.empty()) return;
  KioskState s = next();
  // A try that does not go through keeps the signature for the next one.
  const KioskSignature signature{signaturePng, request.signedText};
  // Nothing is sent with a text the store would refuse: back to the step that asks for it.
  for (const auto step : {KioskStatus::enterDetails, KioskStatus::enterCustomerData})
    if (const auto problem = kioskStepProblem(s, step)) {
      // The customer lands on the step of the first problem, with its message and the signature
      // kept for the next try.
      s.status = step;
      s.error = true;
      s.message = problem->second.toStdString();
      s.keptSignature = signature;
      emit(std::move(s));
      return;
    }
  s.loading = true;
  emit(s);
  try {
    // These preconditions are thrown so that they share the failure path below, which lowers
    // loading and keeps the signature.
    if (!s.shop.store) throw std::runtime_error("Der Shop ist nicht geladen");
    if (!s.statusElement) throw std::runtime_error("Für Kioskaufträge ist kein Status festgelegt");
    if (!s.device) throw std::runtime_error("Es ist kein Gerät ausgewählt");
    const auto& t = s.texts;
    ExternalJobForm form;
    form.anrede = t.anrede->text();
    form.firstName = t.firstName->text();
    form.lastName = t.lastName->text();
    form.street = t.street->text();
    form.plz = t.plz->text();
    form.city = t.city->text();
    form.telephone = t.telephone->text();
    form.email = t.email->text();
    form.imei = t.imeiSn->text();
    form.notes = t.notes->text();
    form.additions = t.additions->text();
    form.code = t.code->text();
    form.reference = t.reference->text();
    // The one text that is converted: typed "79" is sent as "79.00", an empty field stays empty.
    // The others go out as typed.
    form.repairCost = kioskApprovalStored(t.repairCost->text());
    form.errorNotes = t.errorNotes->text();
    ExternalJobResult result =
        jobs_->createExternalJob(*s.shop.store, s.shop.branch, *s.statusElement, *s.device,
                                 s.selectedErrors, s.customer, signaturePng, form);
    KioskState done = next();
    done.status = KioskStatus::submitted;
    done.loading = false;
    // The job is filed, so an earlier refusal and the signature kept for another try have served
    // their purpose.
    done.refusal.reset();
    done.keptSignature.reset();
    done.customer = result.customer;
    done.job = result.job;
    if (done.isOnline && options_.saveReceipt) {
      // The receipt has its own try because the job already exists here. In the outer catch a
      // failed save would look like a failed submission and invite the customer to file the job
      // twice.
      try {
        // The receipt names the customer as he typed himself, with the stored number.
        Customer onReceipt = Customer::empty();
        onReceipt.anrede = form.anrede;
        onReceipt.firstName = form.firstName;
        onReceipt.lastName = form.lastName;
        onReceipt.street = form.street;
        onReceipt.plz = form.plz;
        onReceipt.city = form.city;
        onReceipt.email = form.email;
        onReceipt.telephone = form.telephone;
        onReceipt.number = result.customer.number;
        done.receiptPath = options_.saveReceipt(result.job, onReceipt, *s.device, *s.shop.store,
                                                signaturePng);
      } catch (const std::exception& e) {
        logger().e("Auftragsbestätigung des Kioskauftrags konnte nicht gespeichert werden: ", e);
        // The cause names the shop's folders: it stays in the log, off the customer's screen.
        done.receiptMessage = std::string("Die Auftragsbestätigung konnte nicht gespeichert werden.");
      }
    }
    emit(std::move(done));
  } catch (const std::exception& e) {
    logger().e("Fehler beim Anlegen im Kiosk: ", e);
    // The step is still the summary unless a refused field moves it below, so the customer can
    // submit again from there.
    KioskState failed = next();
    failed.loading = false;
    failed.error = true;
    failed.keptSignature = signature;
    // The store's report stays in the log; the customer reads the cause in German.
    std::string cause = userFacingFailure(QString::fromStdString(e.what())).shown.toStdString();
    // A value the store refused: its field says why, on its step.
    if (const auto refused = kioskRefusedValue(e.what())) {
      // An attribute that is not in the table leaves the step and the general cause as they are.
      for (const auto& stored : kioskStoredTexts(failed)) {
        if (stored.field != refused->field) continue;
        const std::string typed = stored.text->text();
        // The limit from the report is used, not the table's. If the length check finds nothing
        // wrong by that limit, a fixed sentence steps in: label "Ort" and limit 50 give "Ort:
        // höchstens 50 Zeichen".
        const QString message =
            refused->limit
                ? storeLimitProblem(stored.label, QString::fromStdString(typed), *refused->limit)
                      .value_or(QStringLiteral("%1: höchstens %2 Zeichen")
                                    .arg(stored.label)
                                    .arg(*refused->limit))
                : QStringLiteral("Der Wert im Feld „%1“ wurde nicht angenommen.").arg(stored.label);
        cause = message.toStdString();
        // Holds the text as typed, even for the approval, because kioskTextProblem compares it
        // with the typed text and not with the converted amount.
        failed.refusal = KioskRefusal{stored.field, cause, typed};
        failed.status = stored.step;
        break;
      }
    }
    failed.message = "Fehler beim Übermitteln des Auftrags (" + cause + ")";
    emit(std::move(failed));
  }
}

// Clears what belongs to one customer and keeps what belongs to the shop: its record, the
// catalogue and the loaded faults. A new per-customer field in the state needs a line here, or it
// reaches the next customer.
void KioskBloc::reset() {
  KioskState s = next();
  // Emptied in place and not replaced, because the text objects are shared by the states and
  // whoever holds a pointer to one must see it go blank.
  for (auto* text : s.texts.all()) text->setText(std::string());
  s.status = KioskStatus::selectGroup;
  s.job.reset();
  s.customer.reset();
  s.group.reset();
  s.manufacturer.reset();
  s.device.reset();
  s.tags.clear();
  s.selectedErrors.clear();
  s.password.clear();
  s.loading = false;
  s.receiptPath.clear();
  s.receiptMessage.reset();
  s.refusal.reset();
  s.keptSignature.reset();
  emit(std::move(s));
}

}  // namespace korvanto
