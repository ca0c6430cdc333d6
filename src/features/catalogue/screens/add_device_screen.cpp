/*
 * Runs the device editor page, from opening it to reading out the device to save. The constructor
 * builds the fields, the copy search for new devices and the price area; fill and renderExtra
 * write records and state into them. A price change does not alter its card directly: it goes to
 * the bloc as ChangeErrorPrice, and renderPrices then keeps or rebuilds cards, by fault id, from
 * the state it is given. checkForm holds a save back until the faults are loaded, draft joins the
 * field texts with the state's prices, and conflictTexts narrows two conflicting price lists to
 * what differs.
 */
#include "features/catalogue/screens/add_device_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QStringList>
#include <QVBoxLayout>
#include <map>

#include "components/buttons.h"
#include "components/catalogue/catalogue_route.h"
#include "components/catalogue/switch_row.h"
#include "components/flow_layout.h"
#include "components/message_bar.h"
#include "components/price_box.h"
#include "components/theme.h"
#include "components/widget_text.h"
#include "core/json.h"
#include "core/number_text.h"
#include "core/utils/created_record.h"
#include "core/utils/store_limits.h"

namespace korvanto {

// One fault's price for the device: the switch that offers it, its name, and the price
// (a box, or a field while the prices are edited).
class DevicePriceCard : public QFrame {
 public:
  // The card keeps its own copy of the entry and never changes it. A new price or mode therefore
  // needs a new card, which renderPrices makes when shows() says this one no longer fits.
  DevicePriceCard(const DevicePriceEntry& entry, bool editing, AddDeviceBloc* bloc,
                  QWidget* parent)
      : QFrame(parent), entry_(entry), editing_(editing) {
    const QString id = QString::fromStdString(entry.error.id);
    setObjectName(QStringLiteral("device.price.") + id);
    setKind(this, "container");
    setFixedWidth(300);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    auto* enabled = new SwitchButton(this);
    enabled->setObjectName(QStringLiteral("device.price.") + id + QStringLiteral(".enabled"));
    enabled->setChecked(entry.price.enabled);
    enabled->setAccessibleName(QStringLiteral("angeboten"));
    // clicked comes from the user's action and not from setChecked, so setting the initial state
    // above sends nothing. The event carries the whole price with one member changed, which keeps
    // the repair price as it was.
    connect(enabled, &QAbstractButton::clicked, this, [this, bloc](bool on) {
      ErrorPrice p = entry_.price;
      p.enabled = on;
      bloc->add(ChangeErrorPrice{entry_.error.id, p});
    });
    row->addWidget(enabled, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    auto* name = new QLabel(QString::fromStdString(entry.error.name), this);
    setKind(name, "subheading");
    name->setWordWrap(true);
    column->addWidget(name);
    const double price = entry.price.repairPrice.value_or(0);
    if (editing) {
      field_ = new CustomTextField(
          QStringLiteral("device.price.") + id + QStringLiteral(".value"),
          {.label = QStringLiteral("Preis"), .kind = FieldKind::decimal, .dense = true}, this);
      field_->setText(priceText(price, false));
      QPointer<CustomTextField> field(field_);
      // Text that is no number, or that equals the stored price, sends nothing: with 89 stored,
      // finishing on 89 is silent and finishing on 95 sends a change. The QPointer makes a call
      // after the field's deletion do nothing.
      field_->setOnFinished([this, bloc, field] {
        if (!field) return;
        const auto value = field->decimalValue();
        if (!value || (entry_.price.repairPrice && *entry_.price.repairPrice == *value)) return;
        ErrorPrice p = entry_.price;
        p.repairPrice = *value;
        bloc->add(ChangeErrorPrice{entry_.error.id, p});
      });
      column->addWidget(field_);
    } else {
      column->addWidget(new PriceBox(QStringLiteral("device.price.") + id + QStringLiteral(".box"),
                                     price, {.enabled = entry.price.enabled}, this),
                        0, Qt::AlignLeft);
    }
    row->addLayout(column, 1);
  }

  // Both parts count: an unchanged price still needs another card when the mode switches, because
  // the box and the field are different widgets.
  bool shows(const DevicePriceEntry& entry, bool editing) const {
    return entry == entry_ && editing == editing_;
  }
  CustomTextField* field() const { return field_; }
  const DevicePriceEntry& entry() const { return entry_; }

 private:
  DevicePriceEntry entry_;
  bool editing_;
  // Stays null outside the edit mode, so checkForm and draft test it before reading a typed price.
  CustomTextField* field_ = nullptr;
};

namespace {

// Splits at commas, trims each piece and drops empty ones: "S-Serie, , Plus" gives "S-Serie" and
// "Plus". Order and duplicates are kept. The validator and draft share it, so the tags that are
// checked are the ones that are saved.
std::vector<std::string> deviceTagsFromText(const QString& text) {
  std::vector<std::string> tags;
  for (const QString& piece : text.split(QLatin1Char(','))) {
    const QString t = piece.trimmed();
    if (!t.isEmpty()) tags.push_back(t.toStdString());
  }
  return tags;
}

}  // namespace

AddDeviceScreen::AddDeviceScreen(std::shared_ptr<AddDeviceBloc> bloc, PageHost& pages,
                                 CatalogueEditorOptions options, QWidget* parent)
    : CatalogueEditorPage(bloc, pages, options, parent), devices_(bloc) {
  auto* card = this->card();
  // Decided once, while the page is built. When a new device gets its record later, renderExtra
  // hides the copy field instead.
  const bool existing = bloc->state().record.has_value();
  std::shared_ptr<DeviceRepository> repository = bloc->repository();
  // The callbacks below test this pointer first, so one that runs after the page is gone returns
  // without touching its members.
  QPointer<AddDeviceScreen> self(this);
  if (!existing) {
    TextFieldOptions copy{
        .label = QStringLiteral("Kopie von"),
        .hint = QStringLiteral("Gerät suchen"),
        .description = QStringLiteral("Starten Sie bei Bedarf von einem bereits vorhandenen "
                                      "Gerät und übernehmen Sie mögliche Fehler und deren "
                                      "Preise"),
        .allowNone = true,
        .noneText = QStringLiteral("Keine Kopie")};
    // A search for a text typed over before it started is not run: its answer would be
    // dropped, and it would hold up the search for the text now in the field.
    copy.suggestions = [repository, typed = copyText_](const QString& text) {
      {
        // The lock covers the comparison alone and is released before the query, so noteCopyText
        // does not wait for the repository. If the field has moved on from "Gal" to "Galaxy", a
        // search for "Gal" that starts late returns empty at this point; a search for empty text
        // runs in either case. The shared pointer keeps the text alive for a search that outlasts
        // the page.
        std::lock_guard lock(typed->mutex);
        if (!text.isEmpty() && text != typed->text) return SuggestionResult{};
      }
      auto page = repository->queryDevices(text.toStdString(), 0);
      SuggestionResult out{.total = page.total, .entries = {}};
      // Each entry carries its Device along, so choosing a row needs no second read. The any_casts
      // in onSelect and onFocusLost rely on exactly this type and throw on another.
      for (auto& d : page.items) out.entries.push_back({QString::fromStdString(d.toString()), d});
      return out;
    };
    // The new text is noted before the source is forgotten, so that searches for the former text
    // can drop out.
    copy.onChanged = [self] {
      if (!self) return;
      self->noteCopyText();
      self->forgetSource(false);  // typing forgets the chosen source
    };
    // No entry stands for the none row: the source is forgotten and the focus goes on to the
    // group.
    copy.onSelect = [self](const std::optional<SuggestionEntry>& entry) {
      if (!self) return;
      if (entry) {
        self->copyFrom(std::any_cast<Device>(entry->value));
      } else {
        self->forgetSource(false);
        self->group_->editor()->setFocus(Qt::OtherFocusReason);
      }
    };
    // Leaving the field takes the highlighted row: a device is copied, the none row
    // empties the field. An empty field copies nothing.
    copy.onFocusLost = [self](const std::optional<SuggestionResult>& shown, int row) {
      if (!self || !shown || self->copy_->text().trimmed().isEmpty()) return;
      // The none row sits one past the last device: with three entries, rows 0 to 2 are devices
      // and row 3 is "Keine Kopie". Other row values change nothing.
      const int entries = static_cast<int>(shown->entries.size());
      if (row >= 0 && row < entries) {
        const auto device = std::any_cast<Device>(shown->entries[row].value);
        // A device that is already the source is not copied again, since that would overwrite
        // fields and prices edited after the first copy.
        if (!self->source_ || self->source_->id != device.id) self->copyFrom(device);
      } else if (row == entries) {
        self->forgetSource(true);
      }
    };
    copy_ = new CustomTextField(QStringLiteral("addDevice.copy"), std::move(copy), card);
    copyMark_ = new QLabel;
    copyMark_->setObjectName(QStringLiteral("addDevice.copy.chosen"));
    copyMark_->setPixmap(makeIcon(Icon::phone, currentTheme().accent).pixmap(20, 20));
    copyMark_->setToolTip(QStringLiteral("Es ist ein\nGerät ausgewählt"));
    copy_->addMark(copyMark_);
    copyMark_->hide();
    form()->addWidget(copy_);
  }

  TextFieldOptions group{.label = QStringLiteral("Gruppe"),
                         .required = true,
                         .hint = QStringLiteral("z. B. Smartphone"),
                         .pickRequired = false};
  group.suggestions = [repository](const QString& text) {
    SuggestionResult out;
    const std::string q = text.trimmed().toStdString();
    // Blank text is passed as no filter at all, not as an empty string.
    for (auto& g : repository->listDeviceGroups(q.empty() ? std::nullopt : std::optional(q)))
      out.entries.push_back({QString::fromStdString(g), g});
    out.total = static_cast<long long>(out.entries.size());
    return out;
  };
  // A chosen group goes in and the focus on to Marke; leaving the field takes the
  // highlighted one. A group not offered may be typed freely.
  group.onSelect = [self](const std::optional<SuggestionEntry>& entry) {
    if (!self || !entry) return;
    self->group_->setText(entry->text);
    self->manufacturer_->editor()->setFocus(Qt::OtherFocusReason);
  };
  group.onFocusLost = [self](const std::optional<SuggestionResult>& shown, int row) {
    // The row is checked against both ends because the field may be left with no row highlighted;
    // the typed group then stays.
    if (!self || !shown || row < 0 || row >= static_cast<int>(shown->entries.size())) return;
    self->group_->setText(shown->entries[row].text);
  };
  group_ = new CustomTextField(QStringLiteral("addDevice.group"), std::move(group), card);
  manufacturer_ = new CustomTextField(
      QStringLiteral("addDevice.manufacturer"),
      {.label = QStringLiteral("Marke"), .required = true, .hint = QStringLiteral("z. B. Acme")},
      card);
  // Each sub-group is stored on its own: the store's limit is one sub-group's, not the
  // whole line's.
  tags_ = new CustomTextField(
      QStringLiteral("addDevice.tags"),
      {.label = QStringLiteral("Untergruppen"),
       .hint = QStringLiteral("z. B. S-Serie, Plus"),
       .description = QStringLiteral(
           "Sortieren Sie Geräte weiter mit Komma getrennten Unterkategorien (Beispiel: "
           "„S-Serie, Plus“)\nErklärung: Legen Sie z.B. drei Samsung Smartphones an und geben "
           "zwei davon die Untergruppe „S-Serie“, hat der Kunde im Kiosk-Modus nach der Auswahl "
           "von „Samsung“ die Möglichkeit, zwischen „S-Serie“ und „Sonstige“ zu wählen "
           "(Die Untergruppe „Sonstige“ wird dabei automatisch generiert und muss hier nicht "
           "eingegeben werden)."),
       .storeLimit = 0,
       .extraValidator = [self]() -> std::optional<QString> {
         // tags_ is read through self when the validator runs, as the member has no value yet
         // while these options are put together. The first sub-group over the limit ends the check
         // and gives the message.
         if (!self) return std::nullopt;
         for (const std::string& tag : deviceTagsFromText(self->tags_->text()))
           if (auto problem = storeLimitProblem(QStringLiteral("Untergruppe"),
                                                QString::fromStdString(tag),
                                                store_limit::shortText))
             return problem;
         return std::nullopt;
       }},
      card);
  modell_ = new CustomTextField(
      QStringLiteral("addDevice.modell"),
      {.label = QStringLiteral("Modell"), .required = true, .hint = QStringLiteral("z. B. X 20")},
      card);
  form()->addWidget(group_);
  form()->addWidget(manufacturer_);
  form()->addWidget(tags_);
  form()->addWidget(modell_);
  for (auto* f : {manufacturer_, tags_, modell_}) saveOnEnter(f);

  // The prices, under the save button.
  auto* heading = new QHBoxLayout;
  auto* title = new QLabel(QStringLiteral("Reparaturpreise"), card);
  title->setObjectName(QStringLiteral("addDevice.pricesTitle"));
  QFont big = title->font();
  big.setBold(true);
  big.setPointSizeF(big.pointSizeF() * 1.4);
  title->setFont(big);
  // The button holds a plain pointer, so it does not extend the bloc's life; the page's own shared
  // pointer in devices_ does that.
  auto* blocPtr = bloc.get();
  auto* editPrices = makeIconButton(
      QStringLiteral("addDevice.editPrices"), Icon::edit, QStringLiteral("Preise bearbeiten"),
      [blocPtr] { blocPtr->add(EditMode{}); }, "flat", card);
  heading->addWidget(title);
  heading->addWidget(editPrices);
  heading->addStretch(1);
  belowSave()->addSpacing(12);
  belowSave()->addLayout(heading);
  pricesNote_ = new QLabel(card);
  pricesNote_->setObjectName(QStringLiteral("addDevice.pricesNote"));
  setKind(pricesNote_, "fieldError");
  pricesNote_->setWordWrap(true);
  pricesNote_->hide();
  belowSave()->addWidget(pricesNote_);
  prices_ = new QWidget(card);
  prices_->setObjectName(QStringLiteral("addDevice.prices"));
  pricesFlow_ = new FlowLayout(prices_);
  pricesFlow_->setSpacings(7, 7);
  belowSave()->addWidget(prices_);

  // Stands after the fields, the note and the price container are made, because fill and
  // renderExtra use them without a null check. Only copy_ and its mark may be null.
  start();
  if (copy_) {
    QPointer<CustomTextField> copyField(copy_);
    // A zero timer runs once control is back in the event loop, so the focus is set after the code
    // that is still building and opening the page.
    QTimer::singleShot(0, this, [copyField] {
      if (copyField) copyField->editor()->setFocus(Qt::OtherFocusReason);
    });
  }
}

void AddDeviceScreen::fill(const Device& d) {
  group_->setTextUnlessEditing(QString::fromStdString(d.group));
  manufacturer_->setTextUnlessEditing(QString::fromStdString(d.manufacturer));
  modell_->setTextUnlessEditing(QString::fromStdString(d.modell));
  tags_->setTextUnlessEditing(QString::fromStdString(d.tagsAsCommaList()));
}

void AddDeviceScreen::noteCopyText() {
  // The same mutex is taken by the searches, which read this text from another thread.
  std::lock_guard lock(copyText_->mutex);
  copyText_->text = copy_ ? copy_->text() : QString();
}

// Takes over everything but the model name, which tells the new device from its source, and puts
// the focus there. The fields are overwritten outright, whatever was typed in them before.
void AddDeviceScreen::copyFrom(const Device& source) {
  source_ = source;
  if (copy_) {
    copy_->setText(QString::fromStdString(source.toString()));
    noteCopyText();
    copyMark_->show();
  }
  group_->setText(QString::fromStdString(source.group));
  manufacturer_->setText(QString::fromStdString(source.manufacturer));
  tags_->setText(QString::fromStdString(source.tagsAsCommaList()));
  for (const auto& entry : devices_->state().extra.errorPrices) {
    // The loop goes over the faults in the state, not over the source's prices. A fault the source
    // has no price for is sent as offered without a price, and a source price for a fault that is
    // not in the state is left behind.
    ErrorPrice price{.error = entry.error.id, .repairPrice = std::nullopt, .enabled = true};
    if (source.errorPrices)
      for (const auto& p : *source.errorPrices)
        if (p.error == entry.error.id) {
          price = p;
          break;
        }
    devices_->add(ChangeErrorPrice{entry.error.id, price});
  }
  modell_->editor()->setFocus(Qt::OtherFocusReason);
}

// Typing passes false, so the text the user is entering survives; the none row taken on leaving
// the field passes true and empties it.
void AddDeviceScreen::forgetSource(bool clearField) {
  source_.reset();
  if (copyMark_) copyMark_->hide();
  if (clearField && copy_) {
    copy_->setText({});
    noteCopyText();
  }
}

void AddDeviceScreen::renderExtra(const AddDeviceState& state) {
  // "Kopie von" is for new devices only; a saved one is edited from then on.
  if (copy_ && state.record) copy_->hide();
  // Acts on a change of the failure alone, so repeated renders with the same text do not raise the
  // message again. A load that clears the failure hides the note, and a later failure is then
  // reported anew.
  if (state.extra.loadFailure != shownFailure_) {
    shownFailure_ = state.extra.loadFailure;
    if (shownFailure_) {
      const QString text =
          QStringLiteral("Die Fehler konnten nicht geladen werden (%1). Ohne sie würden die "
                         "Reparaturpreise beim Speichern verloren gehen: das Gerät kann erst "
                         "gespeichert werden, wenn sie geladen sind.")
              .arg(QString::fromStdString(*shownFailure_));
      pricesNote_->setText(text);
      MessageBar::show(this, QStringLiteral("Fehler"), text, MessageKind::error);
    }
    pricesNote_->setVisible(shownFailure_.has_value());
  }
  renderPrices(state.extra);
}

void AddDeviceScreen::renderPrices(const DeviceEditorExtra& extra) {
  // Only these two parts affect the cards, so a state that differs elsewhere returns here and
  // leaves a field being typed in alone.
  if (shownPrices_ && shownPrices_->errorPrices == extra.errorPrices &&
      shownPrices_->editing == extra.editing)
    return;
  // A card is rebuilt only when its entry or the mode changed; the order is the map's.
  // Hundreds of new cards are made in the hidden container: shown with it at the end,
  // they are laid out and polished once instead of once per card.
  const bool many = extra.errorPrices.size() > cards_.size() + 20;
  // The mark is 20 entries above the present cards: a first render of 200 faults hides the
  // container, while going from 10 cards to 25 does not.
  if (many) prices_->hide();
  std::map<std::string, DevicePriceCard*> keep;
  std::vector<DevicePriceCard*> order;
  order.reserve(extra.errorPrices.size());
  for (const auto& entry : extra.errorPrices) {
    DevicePriceCard* card = nullptr;
    if (auto it = cards_.find(entry.error.id); it != cards_.end()) {
      card = it->second;
      // Every card that is looked up leaves cards_, so what remains after the loop belongs to
      // faults that are gone and is deleted below.
      cards_.erase(it);
      if (!card->shows(entry, extra.editing)) {
        // Deletion waits for the event loop, so a card whose own click led to this render is not
        // destroyed inside its handler.
        card->deleteLater();
        card = nullptr;
      }
    }
    if (!card) card = new DevicePriceCard(entry, extra.editing, devices_.get(), prices_);
    keep[entry.error.id] = card;
    order.push_back(card);
  }
  for (auto& [id, card] : cards_) card->deleteLater();
  cards_ = std::move(keep);
  while (QLayoutItem* item = pricesFlow_->takeAt(0)) delete item;
  // Emptying the layout removed its items but not the widgets, so kept cards are added again
  // beside the new ones, in the state's order. Children made under a visible parent stay hidden
  // until show is called.
  for (auto* card : order) {
    pricesFlow_->addWidget(card);
    card->show();
  }
  if (many) prices_->show();
  shownPrices_ = extra;
}

bool AddDeviceScreen::checkForm() {
  const AddDeviceState state = devices_->state();
  if (!state.extra.loaded) {
    // Saving now would write the device without its prices.
    const QString text =
        state.extra.loadFailure
            ? QStringLiteral("Die Fehler konnten nicht geladen werden: das Gerät wird nicht "
                             "gespeichert, damit keine Reparaturpreise verloren gehen. Es wird "
                             "erneut versucht.")
            : QStringLiteral("Die Fehler werden noch geladen.");
    MessageBar::show(this, QStringLiteral("Fehler"), text, MessageKind::error);
    // The retry does not resume the save: this call returns false either way, and the user saves
    // again once the faults are there.
    if (state.extra.loadFailure) devices_->add(LoadErrors{});
    return false;
  }
  // Price fields join the list only where a card has one and it is not blank, so outside the edit
  // mode just the four text fields are validated.
  std::vector<CustomTextField*> fields{group_, manufacturer_, tags_, modell_};
  // A price typed but not yet taken counts too; it must read as a number.
  for (const auto& [id, card] : cards_)
    if (card->field() && !card->field()->text().trimmed().isEmpty())
      fields.push_back(card->field());
  return validateFields(fields);
}

Device AddDeviceScreen::draft() {
  const AddDeviceState state = devices_->state();
  Device d;
  d.group = group_->text().toStdString();
  d.manufacturer = manufacturer_->text().toStdString();
  d.modell = modell_->text().toStdString();
  d.tags = deviceTagsFromText(tags_->text());
  std::vector<ErrorPrice> prices;
  prices.reserve(state.extra.errorPrices.size());
  // The state's price is the base, and a number still standing in a field wins over it: 89 stored
  // and 95 typed saves 95. Where no price is stored the field shows 0, and comparing against 0
  // keeps "no price" from turning into a price of 0.
  for (const auto& entry : state.extra.errorPrices) {
    ErrorPrice p = entry.price;
    if (auto it = cards_.find(entry.error.id); it != cards_.end() && it->second->field())
      if (auto typed = it->second->field()->decimalValue();
          typed && *typed != p.repairPrice.value_or(0))
        p.repairPrice = *typed;
    prices.push_back(p);
  }
  d.errorPrices = std::move(prices);
  return d;
}

void routeToDevice(QWidget* from, std::shared_ptr<DeviceRepository> devices,
                   std::shared_ptr<ErrorRepository> errors, bool closeOnSave,
                   std::optional<Device> device, std::function<void(std::optional<Device>)> done) {
  auto bloc = std::make_shared<AddDeviceBloc>(std::move(device), std::move(devices),
                                              std::move(errors));
  // Asked for before the page exists, because checkForm refuses to save until the state says the
  // faults are loaded.
  bloc->add(LoadErrors{});
  auto* page =
      new AddDeviceScreen(std::move(bloc), pageHostFor(from), {.closeOnSave = closeOnSave});
  if (closeOnSave) done = takenByOpener<Device>("createdDevice", std::move(done));
  openCatalogueEditor<DeviceRow>(from, page, std::move(done));
}

ConflictTexts AddDeviceScreen::conflictTexts(const AddDeviceState& state) const {
  ConflictTexts texts = CatalogueEditorPage::conflictTexts(state);
  if (!state.conflict) return texts;
  // The prices of the faults whose entry differs between the two versions, each by
  // the fault's name: a device may carry hundreds.
  std::map<std::string, std::string> names;
  // Names come from the loaded faults; an id without one is shown as the id itself.
  for (const Error& e : state.extra.errors) names[e.id] = e.name;
  // Each array item is a string that holds one encoded price. Keying them by fault id lets the two
  // versions be compared whatever their order; anything but an array gives an empty map.
  auto entries = [](const Json& value) {
    std::map<std::string, ErrorPrice> out;
    if (value.is_array())
      for (const Json& item : value)
        if (item.is_string()) try {
            const ErrorPrice p = ErrorPrice::fromJson(json::decodeText(item.get<std::string>()));
            out[p.error] = p;
          } catch (const std::exception&) {
            // an unreadable entry is left out of the question
          }
    return out;
  };
  const Json mine = state.conflict->mine.toEntity().toJson().value("errorPrices", Json());
  const Json theirs = state.conflict->theirs.toEntity().toJson().value("errorPrices", Json());
  // Everything is captured by value because the formatter is called after this function has
  // returned, when its locals are gone.
  texts.formats["errorPrices"] = [names, entries, mine, theirs](const Json& value) {
    auto nameOf = [&](const std::string& id) {
      const auto it = names.find(id);
      return it != names.end() ? oneLine(QString::fromStdString(it->second))
                               : QString::fromStdString(id);
    };
    // The formatter is given one side's value and not told which, so it finds the opposite side by
    // comparing with mine.
    const auto own = entries(value), other = entries(value == mine ? theirs : mine);
    QStringList lines;
    for (const auto& [id, price] : own) {
      // With A at 89 and B at 50 on this side, and A at 99 and B at 50 on the other, only A is
      // listed, with its 89.
      if (auto it = other.find(id); it != other.end() && it->second == price) continue;
      lines << nameOf(id) + QStringLiteral(": ") +
                   (!price.enabled ? QStringLiteral("nicht angeboten")
                    : price.repairPrice
                        ? QString::fromStdString(num::money(*price.repairPrice))
                        : QStringLiteral("ohne Preis"));
    }
    // A fault priced on the other side alone is named here too, so that its absence from this
    // version is visible in the question.
    for (const auto& [id, price] : other)
      if (!own.contains(id)) lines << nameOf(id) + QStringLiteral(": ohne Preis");
    // When no entry differs, the general text for the value is used, so the answer is not left
    // blank.
    return lines.isEmpty() ? conflictValueText(value) : lines.join(QStringLiteral("; "));
  };
  return texts;
}

}  // namespace korvanto
