#include "features/customers/screens/add_customer_screen.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <utility>

#include "components/app_bar.h"
#include "components/buttons.h"
#include "components/delete_dialog.h"
#include "components/historie_row.h"
#include "components/loading_overlay.h"
#include "components/changed_elsewhere_dialog.h"
#include "components/message_bar.h"
#include "components/page_host.h"
#include "components/pager.h"
#include "components/text_field.h"
#include "components/theme.h"
#include "components/unsaved_changes.h"
#include "core/date_time.h"
#include "core/utils/created_record.h"
#include "core/utils/messages.h"
#include "features/customers/screens/customer_sync_dialog.h"

namespace korvanto {
namespace {

constexpr const char* kCustomerFieldNames[] = {
    "number", "anrede", "titel", "firstName", "lastName", "firm",  "street",
    "plz",    "city",   "email", "mobile",    "telephone", "notice"};

QString customerFieldText(const std::optional<std::string>& value) {
  return QString::fromStdString(value.value_or(""));
}

}  // namespace

AddCustomerScreen::AddCustomerScreen(std::shared_ptr<AddCustomerBloc> bloc, PageHost& pages,
                                     CustomerEditorOptions options, QWidget* parent)
    : QWidget(parent), bloc_(std::move(bloc)), pages_(pages), options_(std::move(options)) {
  setObjectName(QStringLiteral("addCustomerScreen"));
  setKind(this, "page");
  setAttribute(Qt::WA_StyledBackground);
  const AddCustomerState first = bloc_->state();
  kiosk_ = first.kiosk;
  language_ = first.language;

  bar_ = new CustomAppBar(QStringLiteral("addCustomer"), [this] { leave(); }, this);
  // At the kiosk the customer's own entry needs no question.
  if (!kiosk_)
    new LeaveGuard(this, {.what = QStringLiteral("diesem Kunden"),
                          .save = [this] { save(false); },
                          .stored = [this] { return storedRecord(draft()); }});
  delete_ = bar_->addAction(
      QStringLiteral("addCustomer.delete"), Icon::remove, QStringLiteral("Kunde löschen"),
      [this] { askDelete(); }, "dangerIcon");

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* body = new QWidget(scroll);
  body->setObjectName(QStringLiteral("addCustomer.body"));
  scroll->setWidget(body);
  auto* card = new QFrame(body);
  card->setObjectName(QStringLiteral("addCustomer.form"));
  setKind(card, "card");
  card->setMaximumWidth(760);

  struct FieldSpec {
    const char* label;
    FieldKind kind;
    bool translated;
  };
  const FieldSpec specs[fieldCount] = {{"Kundennummer", FieldKind::text, false},
                                       {"Anrede", FieldKind::text, true},
                                       {"Titel", FieldKind::text, true},
                                       {"Vorname", FieldKind::text, true},
                                       {"Nachname", FieldKind::text, true},
                                       {"Firma", FieldKind::text, true},
                                       {"Straße und Hausnummer", FieldKind::text, true},
                                       {"Postleitzahl", FieldKind::text, true},
                                       {"Stadt", FieldKind::text, true},
                                       {"E-Mail-Adresse", FieldKind::email, true},
                                       {"Mobilnummer", FieldKind::phone, true},
                                       {"Telefonnummer", FieldKind::phone, true},
                                       {"Hinweise", FieldKind::multiline, false}};
  for (int i = 0; i < fieldCount; ++i) {
    TextFieldOptions o;
    o.label = specs[i].translated ? label(specs[i].label) : QString::fromUtf8(specs[i].label);
    conflictLabels_[kCustomerFieldNames[i]] = o.label;
    o.kind = specs[i].kind;
    o.required = i == number;
    if (i == notice) {
      o.maxLength = 1000;
      o.minHeight = 90;
      o.description = QStringLiteral(
          "Vermerken Sie hier kundenspezifische Informationen, auf die Sie beim Anlegen eines "
          "Auftrags hingewiesen werden möchten");
    }
    fields_[i] = new CustomTextField(
        QStringLiteral("addCustomer.") + QString::fromLatin1(kCustomerFieldNames[i]), o, card);
    if (fields_[i]->input())
      connect(fields_[i]->input(), &QLineEdit::returnPressed, this, [this] { save(false); });
  }

  categoryRow_ = new QWidget(card);
  auto* categoryLine = new QHBoxLayout(categoryRow_);
  categoryLine->setContentsMargins(0, 0, 0, 0);
  conflictLabels_["category"] = QStringLiteral("Kategorie");
  auto* categoryLabel = new QLabel(QStringLiteral("Kategorie:"), categoryRow_);
  setKind(categoryLabel, "fieldLabel");
  category_ = new QComboBox(categoryRow_);
  category_->setObjectName(QStringLiteral("addCustomer.category"));
  category_->setPlaceholderText(QStringLiteral("Kategorie auswählen"));
  category_->addItems({QStringLiteral("Kunde"), QStringLiteral("Lieferant")});
  category_->setMinimumWidth(220);
  connect(category_, &QComboBox::activated, this, [this](int index) {
    bloc_->add(ChangeCategory{index == 1 ? "Lieferant" : "Kunde"});
  });
  categoryLine->addWidget(categoryLabel);
  categoryLine->addWidget(category_);
  categoryLine->addStretch(1);

  // Both stretch across the card; a narrower padding lets the pair fit a 480 px window.
  save_ = makeActionButton(
      QStringLiteral("addCustomer.save"),
      {.text = label("Kunde speichern"), .horizontalPadding = 12}, [this] { save(false); }, card);
  saveWithJob_ = makeActionButton(
      QStringLiteral("addCustomer.saveWithJob"),
      {.text = QStringLiteral("Mit Auftrag speichern"), .horizontalPadding = 12},
      [this] { save(true); }, card);
  sync_ = makeActionButton(
      QStringLiteral("addCustomer.sync"),
      {.text = QString(),
       .saveIcon = false,
       .icon = Icon::repeat,
       .tooltip = QStringLiteral(
           "Synchronisationsfehler beheben /\nmit Lexware Office synchronisieren"),
       .expanded = false},
      [this] { showCustomerSyncDialog(this, bloc_); }, card);
  openLexoffice_ = makeActionButton(
      QStringLiteral("addCustomer.openLexoffice"),
      {.text = QStringLiteral("mit Lexware Office öffnen"), .saveIcon = false, .icon = Icon::link},
      [this] { bloc_->add(OpenCustomerInLexoffice{}); }, card);
  for (QPushButton* b : {static_cast<QPushButton*>(save_), static_cast<QPushButton*>(saveWithJob_),
                         static_cast<QPushButton*>(sync_),
                         static_cast<QPushButton*>(openLexoffice_)})
    b->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(12);
  buttons->addWidget(save_, 1);
  buttons->addWidget(saveWithJob_, 1);
  buttons->addWidget(sync_);

  // The customer's jobs, folded until asked for.
  history_ = new QWidget(card);
  auto* historyColumn = new QVBoxLayout(history_);
  historyColumn->setContentsMargins(0, 8, 0, 0);
  auto* historyHead = new QHBoxLayout;
  auto* historyTitle = new QLabel(QStringLiteral("Historie:"), history_);
  setKind(historyTitle, "subheading");
  historyToggle_ = makeIconButton(
      QStringLiteral("addCustomer.historyToggle"), Icon::chevronDown, QStringLiteral("Historie"),
      [this] { bloc_->add(ToggleCustomerJobHistorie{}); }, "flat", history_);
  historyPager_ = new Pager(
      QStringLiteral("addCustomer.history"),
      [this](long long offset) { bloc_->add(LoadCustomerJobHistorie{offset}); }, history_);
  historyHead->addWidget(historyTitle);
  historyHead->addWidget(historyToggle_);
  historyHead->addStretch(1);
  historyHead->addWidget(historyPager_);
  historyColumn->addLayout(historyHead);
  historyRows_ = new QVBoxLayout;
  historyColumn->addLayout(historyRows_);

  auto* form = new QVBoxLayout(card);
  form->setContentsMargins(24, 24, 24, 24);
  form->setSpacing(14);
  // Two columns of short fields outside the number and the notes.
  form->addWidget(fields_[number]);
  auto pair = [&](int left, int right) {
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    row->addWidget(fields_[left], 1);
    row->addWidget(fields_[right], 1);
    form->addLayout(row);
  };
  pair(anrede, titel);
  pair(firstName, lastName);
  form->addWidget(fields_[firm]);
  form->addWidget(fields_[street]);
  pair(plz, city);
  form->addWidget(fields_[email]);
  pair(mobile, telephone);
  form->addWidget(categoryRow_);
  form->addWidget(fields_[notice]);
  form->addSpacing(6);
  form->addLayout(buttons);
  form->addWidget(openLexoffice_);
  form->addWidget(history_);

  auto* centred = new QHBoxLayout;
  centred->addStretch(1);
  centred->addWidget(card, 100);
  centred->addStretch(1);
  auto* bodyColumn = new QVBoxLayout(body);
  bodyColumn->setContentsMargins(16, 24, 16, 24);
  bodyColumn->addLayout(centred);
  bodyColumn->addStretch(1);
  loading_ = new LoadingOverlay(QStringLiteral("addCustomer.loading"), this);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(bar_);
  column->addWidget(scroll, 1);

  bloc_->bind(this, [this](const AddCustomerState& state) { render(state); });
  // The salutation takes the focus once the page is up.
  QMetaObject::invokeMethod(
      this, [self = QPointer<AddCustomerScreen>(this)] {
        if (self) self->fields_[anrede]->editor()->setFocus(Qt::OtherFocusReason);
      },
      Qt::QueuedConnection);
}

AddCustomerScreen::~AddCustomerScreen() {
  bloc_->close();
}

QString AddCustomerScreen::label(const char* german) const {
  return CustomerTranslator::getTranslation(QString::fromUtf8(german), language_);
}

void AddCustomerScreen::fill(const Customer& c) {
  fields_[number]->setText(QString::fromStdString(c.number));
  fields_[anrede]->setText(customerFieldText(c.anrede));
  fields_[titel]->setText(customerFieldText(c.titel));
  fields_[firstName]->setText(QString::fromStdString(c.firstName));
  fields_[lastName]->setText(QString::fromStdString(c.lastName));
  fields_[firm]->setText(customerFieldText(c.firm));
  fields_[street]->setText(QString::fromStdString(c.street));
  fields_[plz]->setText(QString::fromStdString(c.plz));
  fields_[city]->setText(QString::fromStdString(c.city));
  fields_[email]->setText(customerFieldText(c.email));
  fields_[mobile]->setText(customerFieldText(c.mobile));
  fields_[telephone]->setText(customerFieldText(c.telephone));
  fields_[notice]->setText(customerFieldText(c.notice));
}

void AddCustomerScreen::render(const AddCustomerState& state) {
  // The fields show the record when the page opens and after each stored edit; other
  // states never overwrite what the user typed.
  const bool refill = state.status == AddCustomerStatus::initial &&
                      (!shown_ || shown_->status != AddCustomerStatus::initial ||
                       shown_->customer != state.customer);
  // After a save, what was typed since it was sent stays.
  if (refill && state.customer) {
    const std::optional<Customer> shown =
        sent_ ? frame::shownAfterSave(*sent_, draft(), *state.customer) : state.customer;
    if (shown) fill(*shown);  // nothing when the form shows that already
  }
  if (refill) sent_.reset();

  const bool stored = state.customer.has_value() && !state.customer->id.empty();
  const bool linked = state.customer && customerLinked(*state.customer);
  bar_->setTitle(QStringLiteral("Kunde ") +
                 (state.customer ? QStringLiteral("bearbeiten") : QStringLiteral("anlegen")));
  delete_->setVisible(stored && !linked && !kiosk_);
  // The number's row is there from the start, so the form does not move when a new
  // customer is saved and gets one: until then it is greyed and says so.
  fields_[number]->setVisible(!kiosk_ && !options_.accountingConnected);
  fields_[number]->setFieldEnabled(stored);
  if (QLineEdit* input = fields_[number]->input())
    input->setPlaceholderText(stored ? QString() : QStringLiteral("wird beim Speichern vergeben"));
  categoryRow_->setVisible(!kiosk_ && (!state.customer || !linked));
  category_->setCurrentIndex(state.category == "Lieferant" ? 1 : 0);
  fields_[notice]->setVisible(!kiosk_);
  saveWithJob_->setVisible(!kiosk_);
  sync_->setVisible(stored && !kiosk_ && options_.accountingConnected);
  openLexoffice_->setVisible(linked && !kiosk_);
  history_->setVisible(stored && !kiosk_);
  renderHistory(state);
  loading_->setActive(state.status == AddCustomerStatus::loading);

  const AddCustomerState previous = shown_.value_or(AddCustomerState{});
  shown_ = state;
  react(previous, state);
}

void AddCustomerScreen::renderHistory(const AddCustomerState& state) {
  historyToggle_->setIcon(
      makeIcon(state.showHistory ? Icon::chevronUp : Icon::chevronDown, currentTheme().accent));
  historyPager_->setVisible(state.showHistory);
  historyPager_->setPage(state.offset, state.documentCount);
  if (shown_ && shown_->customerJobHistorie == state.customerJobHistorie &&
      shown_->showHistory == state.showHistory)
    return;
  while (QLayoutItem* item = historyRows_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  if (!state.showHistory || !state.customerJobHistorie) return;
  int i = 0;
  for (const auto& job : *state.customerJobHistorie)
    historyRows_->addWidget(new JobOverviewRow(
        QStringLiteral("addCustomer.history%1").arg(i++), job,
        [this](const std::string& jobId) {
          if (options_.openJob) options_.openJob(this, jobId);
        },
        history_));
}

void AddCustomerScreen::react(const AddCustomerState& previous, const AddCustomerState& next) {
  if (previous.status == next.status) return;
  if (next.status == AddCustomerStatus::error) {
    saving_ = false;
    LeaveGuard::failedIn(this);
    if (next.conflict) {
      askConflict(*next.conflict);
      return;
    }
    MessageBar::show(this, label("Fehler"),
                     QString::fromStdString(generateErrorMessage(
                         "Kunden", next.message, next.messageOverride)),
                     MessageKind::error);
    return;
  }
  if (next.status != AddCustomerStatus::saved && next.status != AddCustomerStatus::savedCreate)
    return;
  saving_ = false;
  *stored_ = next.customer;
  if (kiosk_ || options_.closeOnSave) {
    leave();
    return;
  }
  if (next.customer) fields_[number]->setText(QString::fromStdString(next.customer->number));
  LeaveGuard::savedIn(this);
  if (next.status == AddCustomerStatus::saved) {
    MessageBar::show(this, label("Gespeichert"),
                     QStringLiteral("Der Kunde wurde erfolgreich gespeichert"));
  } else if (next.customer && options_.createJob) {
    QPointer<AddCustomerScreen> self(this);
    options_.createJob(this, *next.customer, [self] {
      if (self) self->leave();
    });
  }
}

void AddCustomerScreen::save(bool createJob) {
  if (saving_) return;  // one save at a time: a second click must not create twice
  // Every field is checked, so the last failing one ends up with the focus.
  const AddCustomerState current = bloc_->state();
  const bool stored = current.customer && !current.customer->id.empty();
  bool ok = true;
  for (int i = 0; i < fieldCount; ++i) {
    // A new customer's number is given when it is saved.
    if (i == number && !stored) continue;
    if (fields_[i]->isVisibleTo(this) && !fields_[i]->validate()) ok = false;
  }
  if (!ok) return;
  Customer c = draft();
  c.createdAt = c.updatedAt = DateTime::now();
  saving_ = true;
  LeaveGuard::sentIn(this);
  sent_ = draft();
  if (current.customer)
    bloc_->add(EditCustomer{c, createJob});
  else
    bloc_->add(AddCustomer{c, createJob});
}

Customer AddCustomerScreen::draft() const {
  const AddCustomerState current = bloc_->state();
  auto text = [this](int i) { return fields_[i]->text().toStdString(); };
  Customer c = Customer::empty();
  c.number = text(number);
  if (c.number.empty() && current.customer) c.number = current.customer->number;
  c.anrede = text(anrede);
  c.titel = text(titel);
  c.firstName = text(firstName);
  c.lastName = text(lastName);
  c.firm = text(firm);
  c.street = text(street);
  c.plz = text(plz);
  c.city = text(city);
  c.email = text(email);
  c.mobile = text(mobile);
  c.telephone = text(telephone);
  if (!kiosk_) c.notice = text(notice);
  else if (current.customer) c.notice = current.customer->notice;
  c.category = current.category == "Lieferant" ? "Lieferant" : c.firm->empty() ? "Person"
                                                                              : "Company";
  if (kiosk_) c.category = c.firm->empty() ? "Person" : "Company";
  if (current.customer) {
    c.id = current.customer->id;
    c.lexContactId = current.customer->lexContactId;
    c.version = current.customer->version;
    c.worker = current.customer->worker;
  }
  return c;
}

void AddCustomerScreen::askConflict(const frame::SaveConflict<Customer>& conflict) {
  QPointer<AddCustomerScreen> self(this);
  showChangedElsewhereDialog(this,
                             conflictFields(conflict.attributes, {.labels = conflictLabels_},
                                            conflict.mine.toEntity().toJson(),
                                            conflict.theirs.toEntity().toJson()),
                             [self](ConflictChoice choice) {
                               // Closed without a choice: nothing is saved, the page keeps
                               // what was typed.
                               if (!self || choice == ConflictChoice::undecided) return;
                               self->saving_ = true;
                               LeaveGuard::sentIn(self);
                               self->sent_ = self->draft();
                               self->bloc_->add(ResolveCustomerConflict{
                                   .keepMine = choice == ConflictChoice::mine});
                             });
}

void AddCustomerScreen::askDelete() {
  QPointer<AddCustomerScreen> self(this);
  showDeleteDialog(this, QStringLiteral("Kunde"), QStringLiteral("der"), [self](bool confirmed) {
    if (!confirmed || !self) return;
    const auto record = self->bloc_->state().customer;
    // An empty contact id counts as no link: the customer is deleted like any other.
    if (record && !customerLinked(*record))
      self->bloc_->add(DeleteCustomer{*record});
    else if (record)
      self->bloc_->add(OpenCustomerInLexoffice{});
    self->leave();
  });
}

void AddCustomerScreen::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Save)) {
    save(false);
    return;
  }
  QWidget::keyPressEvent(event);
}

void AddCustomerScreen::leave() {
  if (leaving_) return;
  leaving_ = true;
  pages_.closePage(this);
}

AddCustomerScreen* routeToCustomer(QWidget* from, const CustomerRoute& route,
                                   std::optional<Customer> customer,
                                   std::function<void(std::optional<Customer>)> closed) {
  std::optional<Customer> draft;
  if (customer && customer->id.empty()) draft = std::exchange(customer, std::nullopt);
  auto bloc = std::make_shared<AddCustomerBloc>(route.customers, route.jobs,
                                                AddCustomerArgs{.customer = std::move(customer)});
  bloc->add(InitializeCustomer{});
  PageHost& pages = pageHostFor(from);
  auto* page = new AddCustomerScreen(bloc, pages, route.options);
  if (draft) page->prefill(*draft);
  // Opened by another editor, the new customer is that editor's alone; from the list it
  // stays in the cache for the next new job.
  if (route.options.closeOnSave)
    closed = takenByOpener<Customer>("createdCustomer", std::move(closed));
  pages.openPage(page, [result = page->storedResult(), closed = std::move(closed)] {
    if (closed) closed(*result);
  });
  return page;
}

}  // namespace korvanto
