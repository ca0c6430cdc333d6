/*
 * Connects the form's search fields with the job bloc. A field's callbacks turn typing, picking
 * and leaving into bloc events, and the changed state comes back through render, which writes it
 * into fields, icons, chips and the price cell. Between an event and its render the typed_ flags
 * mark text that belongs to the user, so a state from before the event does not overwrite it.
 * state_ holds the last rendered state for the user interface; suggestion providers run on a
 * worker thread and ask the bloc instead. Field callbacks and dialog results test the shared
 * alive_ flag before they touch this object.
 */
#include "features/jobs/screens/job_editor/job_search_fields.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <any>
#include <memory>

#include "components/buttons.h"
#include "components/data_cell.h"
#include "components/icons.h"
#include "components/price_box.h"
#include "components/text_field.h"
#include "components/theme.h"
#include "core/logger.h"
#include "core/number_text.h"
#include "features/jobs/dialogs/dialog_unavailable.h"
#include "packages/device_repository/utils/calculate_job_sum.h"

namespace korvanto {
namespace {

// The number is that of all faults on the job, not of those without a price: the hint is shown
// only while the whole sum is 0.
QString missingPriceHint(std::size_t faults) {
  return (faults == 1 ? QStringLiteral("Für diesen Fehler") : QStringLiteral("Für diese Fehler")) +
         QStringLiteral(
             " ist beim Gerät kein Reparaturpreis hinterlegt. Preise tragen Sie unter "
             "Gerätedatenbank → Gerät → Reparaturpreise ein; für diesen Auftrag legen "
             "Sie ihn mit einem Klick auf den Preis fest.");
}

// Typed text that is no record of a choice made in the settings: why it is not taken
// and the settings tile, in its own words, that leads to where such records are made.
// Short enough for two lines of a phone-wide form: a long text is echoed by its start.
std::function<QString(const QString&)> unmatchedChoice(const QString& notFound,
                                                       const QString& settingsTile) {
  // Captured by value, since the returned function is called long after the arguments are gone.
  return [=](const QString& typed) {
    QString shown = typed.simplified();
    if (shown.size() > 24) {
      // Cut after a whole word where one ends late enough, without its comma.
      QString start = shown.left(24);
      // "Regal hinten links, Fach 12 oben" is first cut to "Regal hinten links, Fach"; its last
      // blank is at index 19, so "Regal hinten links," remains and the loop below drops the comma.
      // With no blank at 12 or later, 23 characters are kept, which leaves room for the ellipsis
      // within 24.
      const qsizetype blank = start.lastIndexOf(QLatin1Char(' '));
      start.truncate(blank >= 12 ? blank : 23);
      while (!start.isEmpty() && !start.back().isLetterOrNumber()) start.chop(1);
      shown = start + QChar(0x2026);
    }
    return notFound.arg(shown) + QStringLiteral(" Anlegen unter Einstellungen → ") +
           settingsTile + QLatin1Char('.');
  };
}

// The small icon inside a field while it holds a choice.
QLabel* jobSearchStateIcon(const QIcon& icon, const QString& tooltip, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setPixmap(icon.pixmap(20, 20));
  label->setToolTip(tooltip);
  // Starts hidden: render shows the icon of a choice field when there is a choice, and the fault
  // list shows its check mark itself.
  label->hide();
  return label;
}

// Gives the record inside an entry. No entry and an entry holding another type both give nullopt,
// because any_cast on a pointer returns null instead of throwing; callers treat the two alike as
// no choice.
template <class T>
std::optional<T> jobSearchValue(const std::optional<SuggestionEntry>& entry) {
  if (!entry) return std::nullopt;
  if (const T* v = std::any_cast<T>(&entry->value)) return *v;
  return std::nullopt;
}

// Each record travels whole inside its entry, so a pick needs no second query, but jobSearchValue
// has to ask for exactly this type. total is taken over from the page and not counted from the
// entries.
template <class T>
SuggestionResult jobSearchResult(const PagedResult<T>& page,
                                 const std::function<std::string(const T&)>& text) {
  SuggestionResult r;
  r.total = page.total;
  for (const T& item : page.items)
    r.entries.push_back({QString::fromStdString(text(item)), std::any(item)});
  return r;
}

// Used for a picked, a newly created and a rendered customer alike, so the field's text does not
// jump when the state comes back.
QString jobSearchCustomerText(const Customer& c) {
  return QString::fromStdString(c.toString());
}
QString jobSearchDeviceText(const Device& d) {
  return QString::fromStdString(d.toString());
}

// The price a fault has on the chosen device: the first entry for it, when not 0.
std::optional<double> jobSearchFaultPrice(const std::optional<Device>& device, const Error& fault) {
  if (!device || !device->errorPrices) return std::nullopt;
  for (const ErrorPrice& p : *device->errorPrices)
    if (p.error == fault.id) {
      // The search ends at the first entry for the fault, even one without a usable price: with
      // the entries 0 and 49 for the same fault the result is no price, not 49.
      if (p.repairPrice && *p.repairPrice != 0) return *p.repairPrice;
      return std::nullopt;
    }
  return std::nullopt;
}

// "Kunde erstellen" takes the name typed into the field, read in words as the search
// reads it: the last word is the last name, the words before it the first name.
std::optional<Customer> jobSearchCustomerDraft(const QString& typed) {
  // "Max Moritz Muster" gives the last name "Muster" and the first name "Max Moritz"; a single
  // word becomes the last name and leaves the first name empty. Quotation marks are dropped, and
  // input of only blanks or quotation marks gives no draft.
  QString text = typed;
  text.remove(QLatin1Char('"'));
  const QStringList words = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
  if (words.isEmpty()) return std::nullopt;
  Customer draft = Customer::empty();
  draft.lastName = words.last().toStdString();
  draft.firstName = words.mid(0, words.size() - 1).join(QLatin1Char(' ')).toStdString();
  return draft;
}

}  // namespace

// Builds the widgets first and fills them last. The field makers use context_, page_ and the
// bloc's repositories, so these are set before the first of them is called.
JobSearchFields::JobSearchFields(JobEditorContext context, QWidget* parent)
    : context_(std::move(context)), page_(parent) {
  if (context_.bloc) state_ = context_.bloc->state();
  customer_ = makeChoiceField(Choice::customer);
  status_ = makeChoiceField(Choice::status);
  storagePlace_ = makeChoiceField(Choice::storagePlace);
  device_ = makeChoiceField(Choice::device);
  condition_ = makeChoiceField(Choice::condition);
  // The faults field and its price hint share one container, so they stay together wherever that
  // row is placed.
  errorsRow_ = new QWidget(parent);
  auto* row = new QVBoxLayout(errorsRow_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  errors_ = makeErrorsField();
  row->addWidget(errors_);
  // The device templates bring no prices: the owner learns it where the price stays 0.
  priceHint_ = new QLabel(errorsRow_);
  priceHint_->setObjectName(QStringLiteral("job.reparaturpreis.hinweis"));
  priceHint_->setTextFormat(Qt::PlainText);
  priceHint_->setWordWrap(true);
  setKind(priceHint_, "muted");
  priceHint_->hide();
  row->addWidget(priceHint_);
  process_ = makeChoiceField(Choice::process);

  const Theme& t = currentTheme();
  const bool mobile = context_.mobile;

  // Customer: the notice before the person icon, "Bearbeiten" right of the box.
  noticeIcon_ = new QLabel(customer_);
  noticeIcon_->setObjectName(QStringLiteral("job.kunde.notice"));
  noticeIcon_->setPixmap(makeIcon(Icon::warning, QColor(0xFF, 0xA0, 0x00)).pixmap(20, 20));
  noticeIcon_->hide();
  customer_->addMark(noticeIcon_, CustomTextField::Side::leading);
  // On mobile this button and the notify button drop their words for an icon and take less
  // padding, so the tooltip has to say what they do.
  editCustomer_ =
      new ContainerIconButton(QStringLiteral("job.kunde.edit"),
                              {.text = mobile ? QString() : QStringLiteral("Bearbeiten"),
                               .saveIcon = false,
                               .icon = mobile ? std::optional<Icon>(Icon::edit) : std::nullopt,
                               .tooltip = QStringLiteral("Bearbeiten Sie den\nausgewählten Kunde"),
                               .lightText = true,
                               .verticalPadding = 7,
                               .horizontalPadding = mobile ? 10 : 16,
                               .expanded = false},
                              [this] { editCustomer(); });
  customer_->addBesideBox(editCustomer_, CustomTextField::Side::trailing);
  editCustomer_->hide();

  // No tooltip is given here: renderNotify sets it, because it depends on whether the chosen
  // status is already the stored one.
  notify_ = new ContainerIconButton(QStringLiteral("job.status.notify"),
                                    {.text = mobile ? QString() : QStringLiteral("Benachrichtigen"),
                                     .saveIcon = false,
                                     .lightText = true,
                                     .verticalPadding = 7,
                                     .horizontalPadding = mobile ? 10 : 16,
                                     .expanded = false},
                                    [this] { notifyCustomer(); });
  if (mobile) notify_->setIcon(makeIcon(Icon::send, t.onPrimary));
  status_->addBesideBox(notify_, CustomTextField::Side::trailing);
  notify_->hide();
  // One width for both buttons: the boxes beside them end at the same line.
  const int buttonWidth = std::max(editCustomer_->sizeHint().width(), notify_->sizeHint().width());
  // Measured after the mobile icon was set, so the icon counts towards the width. A size hint is
  // available although both buttons are still hidden.
  editCustomer_->setMinimumWidth(buttonWidth);
  notify_->setMinimumWidth(buttonWidth);

  // Faults: the repair-price cell at the left of the box, the used parts at its right.
  priceSlot_ = new QWidget;
  // The slot keeps the place beside the box, while the cell inside it is replaced whenever its
  // colour changes. It stays empty until refreshRepairPrice runs for the first time.
  auto* slot = new QHBoxLayout(priceSlot_);
  slot->setContentsMargins(0, 0, 0, 0);
  errors_->addBesideBox(priceSlot_, CustomTextField::Side::leading);
  parts_ = new ContainerIconButton(QStringLiteral("job.verwendeteTeile"),
                                   {.saveIcon = false,
                                    .tooltip = QStringLiteral("Verwendete Teile"),
                                    .verticalPadding = 5,
                                    .horizontalPadding = 5,
                                    .expanded = false},
                                   [this] { openParts(); });
  parts_->setIcon(makeIcon(Icon::dataSet, t.onPrimary));
  parts_->setIconSize(QSize(30, 30));
  errors_->addBesideBox(parts_, CustomTextField::Side::trailing);
  parts_->hide();

  // Has to come last: render touches every field, icon, button and the price slot made above, and
  // decides which of the hidden ones are shown.
  render(state_);
}

// The fields outlive this object while their page is torn down; their callbacks go quiet.
JobSearchFields::~JobSearchFields() {
  *alive_ = false;
}

// Without a default label a compiler can warn when a new Choice is missing here. The null at the
// end is reached only by a value outside the enum, and callers use the result without testing it.
CustomTextField* JobSearchFields::fieldOf(Choice choice) const {
  switch (choice) {
    case Choice::customer:
      return customer_;
    case Choice::status:
      return status_;
    case Choice::storagePlace:
      return storagePlace_;
    case Choice::device:
      return device_;
    case Choice::condition:
      return condition_;
    case Choice::process:
      return process_;
  }
  return nullptr;
}

// Builds one search field. The switch sets what differs per choice, such as names, icon and
// provider; the callbacks after it are shared and carry the choice along. The repositories are
// captured by value, so a running query does not need this object.
CustomTextField* JobSearchFields::makeChoiceField(Choice choice) {
  const AddJobRepositories repos =
      context_.bloc ? context_.bloc->repositories() : AddJobRepositories{};
  // The providers run on a worker thread: they read the editor's state there, never
  // this object.
  const std::weak_ptr<AddJobBloc> weakBloc = context_.bloc;
  TextFieldOptions o;
  QString name;
  QString tooltip;
  Icon icon = Icon::person;
  switch (choice) {
    case Choice::customer:
      name = QStringLiteral("job.kunde");
      o.label = QStringLiteral("Kunde");
      o.allowNone = true;
      // The lambda holds its own handle to the flag the destructor clears, so it can be tested
      // before this is touched.
      o.onCreate = [this, alive = alive_] {
        if (*alive) createCustomer();
      };
      icon = Icon::person;
      tooltip = QStringLiteral("Es ist ein\nKunde ausgewählt");
      // A missing repository and a failed query end the same way: an entry in the log and an empty
      // result, which the field shows like a search without hits.
      o.suggestions = [repo = repos.customer](const QString& text) {
        try {
          if (!repo) throw std::runtime_error("kein Kundenverzeichnis");
          return jobSearchResult<Customer>(
              repo->queryCustomers(text.toStdString(), {.searchBySummary = true}),
              [](const Customer& c) { return c.toString(); });
        } catch (const std::exception& ex) {
          logger().e("Fehler beim laden der Kunden im Textfeld ", ex);
        } catch (...) {
          logger().e("Fehler beim laden der Kunden im Textfeld unbekannter Fehler");
        }
        return SuggestionResult{};
      };
      break;
    case Choice::status:
      name = QStringLiteral("job.status");
      o.label = QStringLiteral("Status");
      icon = Icon::listCheck;
      tooltip = QStringLiteral("Es ist ein\nStatus ausgewählt");
      // The choices without onCreate get such a message. Customer and device need none, because
      // choiceFocusLost empties their text when nothing was taken.
      o.unmatched = unmatchedChoice(QStringLiteral("Kein Status „%1“ gefunden."),
                                    QStringLiteral("Statusverwaltung"));
      o.suggestions = [repo = repos.status](const QString& text) {
        return jobSearchResult<Status>(repo->queryStatus(text.toStdString()),
                                       [](const Status& s) { return s.name; });
      };
      break;
    case Choice::storagePlace: {
      name = QStringLiteral("job.lagerfach");
      o.label = QStringLiteral("Lagerfach");
      o.allowNone = true;
      icon = Icon::storage;
      tooltip = QStringLiteral("Es ist ein\nLagerfach ausgewählt");
      // Offered are only free places that fit the device: "frei" says why one is missing.
      o.unmatched = unmatchedChoice(QStringLiteral("Kein freies Lagerfach „%1“ gefunden."),
                                    QStringLiteral("Lagerfachverwaltung"));
      // The user's branch is read once when the field is made, while device and job are read anew
      // for each query because they change during editing. For a user without a branch the id
      // stays empty and the flag passed after it becomes true.
      std::optional<std::string> branchId;
      if (context_.user.branch) branchId = context_.user.branch->id;
      o.suggestions = [repo = repos.storagePlace, weakBloc, branchId](const QString& text) {
        StoragePlaceQuery query{.showOnlyFree = true};
        // If the editor is gone by the time the worker gets here, the query simply runs without a
        // device group and a job.
        if (auto bloc = weakBloc.lock()) {
          // One copy of the state, so the device's group and the job's id come from the same
          // moment.
          const AddJobState s = bloc->state();
          if (s.device) query.specificGroup = s.device->group;
          if (s.job) query.currentJobId = s.job->id;
        }
        return jobSearchResult<StoragePlace>(
            repo->queryStoragePlaces(text.toStdString(), branchId, !branchId.has_value(), query),
            [](const StoragePlace& p) { return p.name; });
      };
      break;
    }
    case Choice::device:
      name = QStringLiteral("job.geraet");
      o.label = QStringLiteral("Gerät");
      o.allowNone = true;
      o.onCreate = [this, alive = alive_] {
        if (*alive) createDevice();
      };
      icon = Icon::phone;
      tooltip = QStringLiteral("Es ist ein\nGerät ausgewählt");
      o.suggestions = [repo = repos.device](const QString& text) {
        return jobSearchResult<Device>(repo->queryDevices(text.toStdString()),
                                       [](const Device& d) { return d.toString(); });
      };
      // "iphone 13 p" means the model "iPhone 13 Pro", not the "p" of "Apple" or "Smartphone".
      o.matchName = [](const SuggestionEntry& e) {
        // An entry that holds no device falls back to its whole text.
        const Device* d = std::any_cast<Device>(&e.value);
        return d ? QString::fromStdString(d->modell) : e.text;
      };
      break;
    case Choice::condition:
      name = QStringLiteral("job.zustand");
      o.label = QStringLiteral("Zustand");
      o.allowNone = true;
      icon = Icon::brokenImage;
      tooltip = QStringLiteral("Es ist ein\nZustand ausgewählt");
      o.unmatched = unmatchedChoice(QStringLiteral("Kein Zustand „%1“ gefunden."),
                                    QStringLiteral("Zustandsdatenbank"));
      o.suggestions = [repo = repos.condition](const QString& text) {
        return jobSearchResult<Condition>(repo->queryConditions(text.toStdString()),
                                          [](const Condition& c) { return c.name; });
      };
      break;
    case Choice::process:
      name = QStringLiteral("job.auftragsabwicklung");
      o.label = QStringLiteral("Auftragsabwicklung");
      icon = Icon::inbox;
      tooltip = QStringLiteral("Es ist eine\nAuftragsabwicklung ausgewählt");
      o.unmatched = unmatchedChoice(QStringLiteral("Keine Auftragsabwicklung „%1“ gefunden."),
                                    QStringLiteral("Auftragsabwicklung"));
      o.suggestions = [repo = repos.process](const QString& text) {
        return jobSearchResult<Process>(repo->queryProcesses(text.toStdString()),
                                        [](const Process& p) { return p.name; });
      };
      break;
  }
  // Storage place and condition are the two choices that may stay empty.
  o.required = choice != Choice::storagePlace && choice != Choice::condition;
  o.onChanged = [this, alive = alive_, choice] {
    if (!*alive) return;
    const int i = static_cast<int>(choice);
    // Only the first keystroke after a choice remembers the place's id. At that moment state_
    // still holds the place, and render needs the id to tell this old place from one chosen later.
    if (!typed_[i] && choice == Choice::storagePlace && state_.storagePlace)
      typedOverPlace_ = state_.storagePlace->id;
    typed_[i] = true;
    // The text stands for no record any more, at once: a save now checks it as typed.
    fieldOf(choice)->setSelected(std::nullopt);
    // A field left alone in ChangeData means no change, so the choice is removed by setting clear
    // explicitly. The event goes out with every keystroke, not only the first.
    ChangeData e;
    switch (choice) {
      case Choice::customer:
        e.createdCustomer = clear;
        break;
      case Choice::status:
        e.statusElement = clear;
        break;
      case Choice::storagePlace:
        e.storagePlace = clear;
        break;
      case Choice::device:
        e.createdDevice = clear;
        break;
      case Choice::condition:
        e.condition = clear;
        break;
      case Choice::process:
        e.process = clear;
        break;
    }
    context_.bloc->add(std::move(e));
    if (onEdited) onEdited();
  };
  o.onSelect = [this, alive = alive_, choice](const std::optional<SuggestionEntry>& entry) {
    if (*alive) choose(choice, entry);
  };
  o.onFocusLost = [this, alive = alive_, choice](const std::optional<SuggestionResult>& result,
                                                 int row) {
    if (*alive) choiceFocusLost(choice, result, row);
  };
  o.onListHover = [this, alive = alive_](bool over) {
    if (*alive) listHover(over);
  };

  auto* field = new CustomTextField(name, std::move(o), page_);
  // Kept in an array indexed by the choice, so render can reach the icon without knowing which
  // field it sits in.
  QLabel*& mark = choiceIcon_[static_cast<int>(choice)];
  mark = jobSearchStateIcon(makeIcon(icon, currentTheme().accent), tooltip, field);
  // The icon's name follows the field's, for example "job.kunde.selected".
  mark->setObjectName(name + QStringLiteral(".selected"));
  field->addMark(mark);
  return field;
}

// Faults differ from the other choices: there can be several, shown as chips, and the input only
// serves to find the next one. Its text never stands for a record, so there is no typed_ flag and
// it is emptied after each pick.
CustomTextField* JobSearchFields::makeErrorsField() {
  const AddJobRepositories repos =
      context_.bloc ? context_.bloc->repositories() : AddJobRepositories{};
  const std::weak_ptr<AddJobBloc> weakBloc = context_.bloc;
  TextFieldOptions o;
  o.label = QStringLiteral("Fehler");
  o.required = true;
  o.requireChip = true;
  o.onCreate = [this, alive = alive_] {
    if (*alive) createError();
  };
  o.suggestions = [repo = repos.error, weakBloc](const QString& text) {
    std::optional<std::vector<ErrorPrice>> prices;
    // The price list of the device chosen at search time goes into the query, so a changed device
    // takes effect with the next search. Without a device the query gets no prices.
    if (auto bloc = weakBloc.lock())
      if (const auto device = bloc->state().device) prices = device->errorPrices;
    return jobSearchResult<Error>(repo->queryErrors(text.toStdString(), prices),
                                  [](const Error& e) { return e.name; });
  };
  o.onSelect = [this, alive = alive_](const std::optional<SuggestionEntry>& entry) {
    if (!*alive) return;
    const auto fault = jobSearchValue<Error>(entry);
    if (!fault) return;
    // The same event adds and removes: for a fault already on the job it takes the fault off
    // again.
    context_.bloc->add(AddErrorToList{*fault});
    if (onEdited) onEdited();
    errors_->setText(QString());
  };
  o.onFocusLost = [this, alive = alive_](const std::optional<SuggestionResult>&, int) {
    // Leftover text is dropped because only chips count. While a signature is awaited the focus
    // moves without the user having left the field, so the text stays.
    if (!*alive || awaitingSignature()) return;
    errors_->setText(QString());
  };
  o.onListHover = [this, alive = alive_](bool over) {
    if (*alive) listHover(over);
  };
  o.entryTrailing = [this, alive = alive_](const SuggestionEntry& entry) -> QWidget* {
    if (!*alive) return nullptr;
    const auto fault = jobSearchValue<Error>(entry);
    if (!fault) return nullptr;
    // Unlike the provider above, this builds widgets and so runs on the interface thread, where
    // reading state_ is allowed.
    const auto price = jobSearchFaultPrice(state_.device, *fault);
    // A fault already on the job is marked: choosing it again takes it off.
    const bool chosen = std::any_of(state_.errors.begin(), state_.errors.end(), [&](const Error& e) {
      // Compared by trimmed name and not by id, so "Display " and "Display" count as the same
      // fault.
      return QString::fromStdString(e.name).trimmed() == QString::fromStdString(fault->name).trimmed();
    });
    // Null means the row gets nothing at its end; a widget is made only when there is a price or a
    // mark to show.
    if (!price && !chosen) return nullptr;
    auto* trailing = new QWidget;
    auto* row = new QHBoxLayout(trailing);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(space::s);
    if (chosen) {
      auto* mark = jobSearchStateIcon(makeIcon(Icon::check, currentTheme().accent),
                                      QStringLiteral("Bereits gewählt – erneut wählen entfernt ihn"),
                                      trailing);
      mark->setObjectName(QStringLiteral("job.fehler.chosen"));
      // The helper returns its label hidden, so it has to be shown here explicitly.
      mark->show();
      row->addWidget(mark);
    }
    if (price)
      row->addWidget(new PriceBox(QStringLiteral("job.fehler.price"), *price,
                                  {.horizontalPadding = 5, .minWidth = 0, .verticalPadding = 1},
                                  trailing));
    return trailing;
  };
  return new CustomTextField(QStringLiteral("job.fehler"), std::move(o), page_);
}

// Takes a pick, or no choice when entry is empty, and brings bloc and field into line at once.
// Besides picks from the list, choiceFocusLost uses it both to accept the marked row and to empty
// a field.
void JobSearchFields::choose(Choice choice, const std::optional<SuggestionEntry>& entry) {
  CustomTextField* field = fieldOf(choice);
  ChangeData e;
  // Stays empty when there is no entry or it holds another type; setting it at the end then
  // empties the input.
  QString text;
  switch (choice) {
    case Choice::customer: {
      const auto v = jobSearchValue<Customer>(entry);
      e.createdCustomer = Patch<Customer>(v);
      if (v) text = jobSearchCustomerText(*v);
      break;
    }
    case Choice::status: {
      const auto v = jobSearchValue<Status>(entry);
      e.statusElement = Patch<Status>(v);
      if (v) text = QString::fromStdString(v->name);
      break;
    }
    case Choice::storagePlace: {
      const auto v = jobSearchValue<StoragePlace>(entry);
      e.storagePlace = Patch<StoragePlace>(v);
      if (v) text = QString::fromStdString(v->name);
      break;
    }
    case Choice::device: {
      const auto v = jobSearchValue<Device>(entry);
      e.createdDevice = Patch<Device>(v);
      if (v) text = jobSearchDeviceText(*v);
      break;
    }
    case Choice::condition: {
      const auto v = jobSearchValue<Condition>(entry);
      e.condition = Patch<Condition>(v);
      if (v) text = QString::fromStdString(v->name);
      break;
    }
    case Choice::process: {
      const auto v = jobSearchValue<Process>(entry);
      e.process = Patch<Process>(v);
      if (v) text = QString::fromStdString(v->name);
      break;
    }
  }
  // Reset before the event goes out: the text now stands for a record again, so the render that
  // follows may write it.
  typed_[static_cast<int>(choice)] = false;
  context_.bloc->add(std::move(e));
  if (onEdited) onEdited();
  // Chosen at once, before the state comes back: a save right after it sees the choice.
  field->setSelected(entry ? std::optional<SuggestionEntry>(SuggestionEntry{text, entry->value})
                           : std::nullopt);
  // The none row empties the input, as a click on it does.
  // A pick moves the focus on by itself (the field's rule).
  field->setText(text);
}

// Decides what happens to a field when the focus leaves it. A marked row counts as a pick, so
// typing and moving on is enough to choose it.
void JobSearchFields::choiceFocusLost(Choice choice, const std::optional<SuggestionResult>& result,
                                      int row) {
  // Without a result there is nothing to decide on, and while a signature is awaited a lost focus
  // must not change a choice.
  if (awaitingSignature() || !result) return;
  // row is an index into the result's entries; a negative one or one past the end means that no
  // row was taken.
  if (row >= 0 && row < static_cast<int>(result->entries.size())) {
    choose(choice, result->entries[row]);
    return;
  }
  // Nothing taken: typing has already cleared the choice. Text that names no record of
  // a choice made in the settings stays in view with the field's message; the customer
  // and the device, which the field can create, are emptied.
  if (choice != Choice::customer && choice != Choice::device &&
      !fieldOf(choice)->text().trimmed().isEmpty())
    return;
  // Reached by customer and device with any text, and by the other choices only when their text is
  // blank.
  choose(choice, std::nullopt);
}

// state_ is the last rendered state and can lag behind the bloc, so either of them saying so is
// enough. Otherwise a focus lost between the change and its render would still alter a field.
bool JobSearchFields::awaitingSignature() const {
  if (state_.status == AddJobStatus::awaitingSignature) return true;
  return context_.bloc && context_.bloc->state().status == AddJobStatus::awaitingSignature;
}

void JobSearchFields::listHover(bool over) {
  if (onListHover) onListHover(over);
}

void JobSearchFields::createCustomer() {
  if (!context_.routeToCustomer) {
    showDialogUnavailable(page_, QStringLiteral("Kunde erstellen"));
    return;
  }
  // The customer editor can stay open longer than this page, so the callback tests both the field
  // and the flag before it uses either.
  QPointer<CustomTextField> field(customer_);
  // With no customer chosen the field's text is what the user typed.
  const std::optional<Customer> draft =
      state_.customer ? std::nullopt : jobSearchCustomerDraft(customer_->text());
  context_.routeToCustomer(page_, draft,
                           [this, field, alive = alive_](std::optional<Customer> created) {
                             if (!field || !*alive) return;
                             if (created) {
                               // As in choose, the flag falls before the event is sent, so the
                               // next render may replace what the user had typed.
                               typed_[static_cast<int>(Choice::customer)] = false;
                               context_.bloc->add(ChangeData{.createdCustomer = *created});
                               if (onEdited) onEdited();
                               field->setText(jobSearchCustomerText(*created));
                             }
                             // The focus returns to the field whether a customer was created or
                             // the editor was left without one.
                             field->editor()->setFocus(Qt::OtherFocusReason);
                           });
}

// Works like createCustomer, but the typed text is not handed over: the device editor starts
// without a draft.
void JobSearchFields::createDevice() {
  if (!context_.routeToDevice) {
    showDialogUnavailable(page_, QStringLiteral("Gerät erstellen"));
    return;
  }
  QPointer<CustomTextField> field(device_);
  context_.routeToDevice(page_, [this, field, alive = alive_](std::optional<Device> created) {
    if (!field || !*alive) return;
    if (created) {
      typed_[static_cast<int>(Choice::device)] = false;
      context_.bloc->add(ChangeData{.createdDevice = *created});
      if (onEdited) onEdited();
      field->setText(jobSearchDeviceText(*created));
    }
    field->editor()->setFocus(Qt::OtherFocusReason);
  });
}

void JobSearchFields::createError() {
  if (!context_.routeToError) {
    showDialogUnavailable(page_, QStringLiteral("Fehler erstellen"));
    return;
  }
  QPointer<CustomTextField> field(errors_);
  context_.routeToError(page_, [this, field, alive = alive_](std::optional<Error> created) {
    if (!field || !*alive) return;
    if (created) {
      // The new fault shows up as a chip once the state comes back, so the search text is emptied
      // instead of being set to its name.
      context_.bloc->add(AddErrorToList{*created});
      if (onEdited) onEdited();
      field->setText(QString());
    }
    field->editor()->setFocus(Qt::OtherFocusReason);
  });
}

void JobSearchFields::editCustomer() {
  if (!state_.customer) return;
  // A copy, because a render while the editor is open replaces state_. The callback needs only the
  // id, which it keeps for itself.
  const Customer chosen = *state_.customer;
  if (!context_.routeToCustomer) {
    showDialogUnavailable(page_, QStringLiteral("Kunde bearbeiten"));
    return;
  }
  QPointer<QWidget> page(page_);
  context_.routeToCustomer(page_, chosen,
                           [this, page, alive = alive_, id = chosen.id](std::optional<Customer>) {
                             if (!page || !*alive) return;
                             // The returned customer is ignored and the record is reloaded by its
                             // id, even when the editor reports nothing.
                             context_.bloc->add(ReloadCustomer{id});
                           });
}

// Tests the stored status itself and does not rely on how renderNotify left the button. If the job
// is stored as open and another status is merely chosen, the ids differ and nothing is sent.
void JobSearchFields::notifyCustomer() {
  // The stored status only: a changed one is told after the save.
  if (!state_.job || !state_.statusElement || state_.job->statusId != state_.statusElement->id)
    return;
  context_.bloc->add(NotifyCustomer{.store = context_.store, .userName = context_.user.lastName});
}

// The dialog's callback carries no sign of a change, so each call requests a save. state_.job is
// read at that time and not when the dialog opens; for a job never stored nothing is requested.
void JobSearchFields::openJobSum() {
  QPointer<QWidget> page(page_);
  showJobSumDialog(page_, context_, [this, page, alive = alive_] {
    if (page && *alive && state_.job) context_.bloc->add(RequestSave{});
  });
}

void JobSearchFields::openParts() {
  QPointer<QWidget> page(page_);
  // This dialog does report whether something changed, so closing it without a change causes no
  // save.
  showPartDialog(page_, context_, [this, page, alive = alive_](bool changed) {
    if (page && *alive && changed && state_.job) context_.bloc->add(RequestSave{});
  });
}

// Writes a state into all widgets; it can be called any number of times with the same state. The
// constructor passes state_ itself, so the assignment must come first and state_ must not be
// emptied before it.
void JobSearchFields::render(const AddJobState& state) {
  state_ = state;
  auto mirror = [this](Choice choice, std::optional<SuggestionEntry> entry) {
    CustomTextField* field = fieldOf(choice);
    const int i = static_cast<int>(choice);
    choiceIcon_[i]->setVisible(entry.has_value());
    if (entry) {
      // Until the clearing of a typed-over choice lands, the text is the user's.
      if (!typed_[i]) field->setText(entry->text);
    } else {
      // The clearing has arrived, so the flag has done its work. The text is left alone on
      // purpose: what the user typed stays in view although no record belongs to it.
      typed_[i] = false;
    }
    field->setSelected(std::move(entry));
  };
  // Makes the same kind of entry as a search does, with the plain record type inside, so
  // jobSearchValue can read it back.
  auto entryOf = [](auto&& v, auto&& text) -> std::optional<SuggestionEntry> {
    if (!v) return std::nullopt;
    return SuggestionEntry{text(*v), std::any(*v)};
  };
  const auto named = [](const auto& v) { return QString::fromStdString(v.name); };
  mirror(Choice::customer, entryOf(state.customer, jobSearchCustomerText));
  mirror(Choice::status, entryOf(state.statusElement, named));
  mirror(Choice::device, entryOf(state.device, jobSearchDeviceText));
  mirror(Choice::condition, entryOf(state.condition, named));
  mirror(Choice::process, entryOf(state.process, named));
  // The storage place follows the state, the empty text when there is none, except for
  // what the user typed over the place: that stays until a place is chosen.
  const auto place = entryOf(state.storagePlace, named);
  bool& placeTyped = typed_[static_cast<int>(Choice::storagePlace)];
  // Suppose the user types over place A. A render that still carries A leaves the text alone,
  // because its id equals typedOverPlace_; one that carries B shows that a new choice was made,
  // and B's name replaces the text.
  if (place && placeTyped && state.storagePlace->id != typedOverPlace_) placeTyped = false;
  // Once the place is gone, the remembered id is emptied. If A itself is chosen again later, its
  // id differs from the empty one and its name is shown.
  if (!place) typedOverPlace_.clear();
  choiceIcon_[static_cast<int>(Choice::storagePlace)]->setVisible(place.has_value());
  // Unlike the fields handled by mirror, this one is also emptied when the state has no place, so
  // a place removed elsewhere does not leave its name behind.
  if (!placeTyped) storagePlace_->setText(place ? place->text : QString());
  storagePlace_->setSelected(place);

  std::vector<SuggestionEntry> chips;
  QString prices;
  for (const Error& e : state.errors) {
    chips.push_back({QString::fromStdString(e.name), std::any(e)});
    const auto price = jobSearchFaultPrice(state.device, e);
    // The separator is added even without a price, so each fault keeps its position: 49.9 for the
    // first fault and none for the second gives "49.9;;".
    prices += (price ? QString::number(*price) : QString()) + QLatin1Char(';');
  }
  // Chips compare by their text: a new device with other prices builds them anew.
  if (prices != chipPrices_) errors_->setChips({});
  // Remembered for the next render: as long as the prices are equal, the existing chips are not
  // emptied first.
  chipPrices_ = prices;
  errors_->setChips(std::move(chips));

  renderCustomerExtras();
  renderNotify();
  refreshRepairPrice();
  // Parts can be opened only for a stored job.
  parts_->setVisible(state.job.has_value());
}

void JobSearchFields::renderCustomerExtras() {
  const auto& c = state_.customer;
  const bool notice = c && c->notice && !c->notice->empty();
  // The notice is escaped, so a "<" in it shows as text and not as markup; pre-wrap keeps its line
  // breaks.
  if (notice) {
    // Left aligned: the tooltip is rich text in a block of its own.
    noticeIcon_->setToolTip(QStringLiteral("<p style='white-space:pre-wrap' align='left'>%1</p>")
                                .arg(QString::fromStdString(*c->notice).toHtmlEscaped()));
  }
  noticeIcon_->setVisible(notice);
  editCustomer_->setVisible(c.has_value());
}

void JobSearchFields::renderNotify() {
  const auto& c = state_.customer;
  // Needs a stored job and a customer with an e-mail address.
  const bool shown = state_.job && c && c->email && !c->email->empty();
  notify_->setVisible(shown);
  if (!shown) return;
  const bool same = state_.statusElement && state_.job->statusId == state_.statusElement->id;
  // With an unsaved status the button stays visible but inactive, so its tooltip can say that the
  // job has to be saved first.
  notify_->setActive(same);
  notify_->setToolTip(
      same ? QStringLiteral("Benachrichtigen Sie den\nKunden über den aktuellen Status")
           : QStringLiteral("Speichern Sie den Auftrag,\ndamit Sie den Kunden\n"
                            "benachrichtigen können"));
}

// Works out the price and shows it beside the faults, coloured by its relation to the approval
// limit. The limit is read through approvalLimit at each call, so a changed limit shows only after
// another call.
void JobSearchFields::refreshRepairPrice() {
  double price = 0;
  // A sum set on the job wins over the calculated one, even when it is 0. With neither a sum nor a
  // device the price is 0.
  if (state_.jobSum)
    price = *state_.jobSum;
  else if (state_.device)
    price = calculateJobSum(*state_.device, state_.errors);
  // Without an approval limit there is nothing the price could exceed.
  std::optional<double> limit;
  if (approvalLimit) limit = num::parseDecimal(approvalLimit().trimmed().toStdString());
  // 1 means above the limit, 0 within it, -1 no comparison. With a limit of 100 a price of 120
  // gives 1 and a price of 100 gives 0; a price of 0 or a missing limit gives -1.
  const int tone = price > 0 && limit ? (price > *limit ? 1 : 0) : -1;
  QString tooltip = QStringLiteral(
      "Preis der Reparatur. (Klicken um zu bearbeiten)\nPreis wird auf dem Auftrag und online "
      "angezeigt\n\n");
  if (tone == 1) tooltip += QStringLiteral("Der aktuelle Preis ist höher als die Freigabe");
  if (tone == 0) tooltip += QStringLiteral("Der aktuelle Preis ist unter der Freigabe");

  if (tone != priceTone_ || !priceCell_) {
    // The cell's fill is fixed when it is made: a new colour is a new cell.
    if (priceCell_) {
      // The old cell lives until the event loop deletes it. Until then it is hidden and nameless,
      // so a lookup by object name finds only the new cell.
      priceCell_->hide();
      priceCell_->setObjectName(QString());
      priceSlot_->layout()->removeWidget(priceCell_);
      // Deleting it directly could destroy the cell while its own tap is still being handled.
      priceCell_->deleteLater();
    }
    priceText_ = new QLabel;
    priceText_->setObjectName(QStringLiteral("job.reparaturpreis.text"));
    priceText_->setFixedWidth(75);
    priceText_->setAlignment(Qt::AlignCenter);
    // Stays empty for tone -1, which leaves the cell in its ordinary look and the text in its
    // ordinary colour.
    std::optional<QColor> fill;
    if (tone == 1) fill = currentTheme().danger;
    if (tone == 0) fill = QColor(0x4C, 0xAF, 0x50);
    if (fill) priceText_->setStyleSheet(QStringLiteral("color: #FFFFFF; font-weight: 600;"));
    priceCell_ = new CustomDataCell(
        priceText_, {.flex = 0, .color = fill, .inset = 8, .onTap = [this, alive = alive_] {
                       if (*alive) openJobSum();
                     }});
    priceCell_->setObjectName(QStringLiteral("job.reparaturpreis"));
    // Makes the chosen colour readable from outside; without a fill the value is invalid.
    priceCell_->setProperty("fill", fill ? QVariant(*fill) : QVariant());
    // A click on the price takes no focus from a field, so it does not trigger that field's
    // handling of a lost focus.
    priceCell_->setFocusPolicy(Qt::NoFocus);
    priceSlot_->layout()->addWidget(priceCell_);
    priceTone_ = tone;
  }
  // Done on every call, because the amount can change while the tone and with it the cell stay the
  // same.
  priceText_->setText(QString::fromStdString(num::money(price)));
  priceCell_->setToolTip(tooltip);
  // A sum set on the job, even 0, is a decision and needs no hint. With two faults of which one
  // has a price, the sum is above 0 and the hint stays hidden as well.
  const bool noPrice = !state_.jobSum && state_.device && !state_.errors.empty() && price == 0;
  if (noPrice) priceHint_->setText(missingPriceHint(state_.errors.size()));
  priceHint_->setVisible(noPrice);
}

}  // namespace korvanto
