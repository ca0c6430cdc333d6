/*
 * Shows and edits a shop's master data: name, address, contact details, tax data, app colours and
 * the small-business switch. The data lives in two places until it is saved: text stays in the
 * input fields, while the two colours and the switch live in the bloc as ShopDataFields. A press
 * on the switch, the colour picker or a reset button goes through change() to the bloc, and show()
 * paints the resulting state back. On saving, draft() joins both halves into one Store.
 * makeShopDataPage supplies the starting values and the function that writes the section.
 */
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include "components/buttons.h"
#include "components/color_picker.h"
#include "components/page_host.h"
#include "components/text_field.h"
#include "components/theme.h"
#include "core/utils/store_limits.h"
#include "features/general_settings/screens/general_settings_pages.h"
#include "features/general_settings/screens/store_settings_page.h"

namespace korvanto {
namespace {

// The part of the page that is edited in the bloc's state rather than in text fields. Colours are
// packed as 0xAARRGGBB, the layout QColor::rgba() returns, so opaque red is 0xFFFF0000.
struct ShopDataFields {
  std::uint32_t primary = 0;
  std::uint32_t secondary = 0;
  bool vatFree = false;
  bool operator==(const ShopDataFields&) const = default;
};

// A filled circle in a colour.
class ShopColorDot : public QWidget {
 public:
  explicit ShopColorDot(QWidget* parent) : QWidget(parent) { setFixedSize(40, 40); }
  // Repaints through update(), so setting the colour is enough to change the dot on screen. Until
  // the first call color_ is an invalid QColor, and show() sets it for each state.
  void setColor(QColor c) {
    color_ = c;
    update();
  }
  QColor color() const { return color_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(currentTheme().outline, 1));
    p.setBrush(color_);
    // The inset of one pixel per side leaves room for the outline: the 40 by 40 widget gets a 38
    // by 38 circle box starting at (1, 1), so the pen is not cut off at the edge.
    p.drawEllipse(rect().adjusted(1, 1, -1, -1));
  }

 private:
  QColor color_;
};

// The base class drives this page: it calls fill() for the initial state and again after a save
// when the inputs need it, and show() for each state. The build function from draft() serves the
// save, the leave guard and the refill after a save.
class ShopDataPage : public StoreSettingsPage<ShopDataFields> {
 public:
  ShopDataPage(std::shared_ptr<Container> bloc, PageHost& pages)
      : StoreSettingsPage("shopData", QStringLiteral("Shop-Daten"), pages, std::move(bloc),
                          {.saved = QStringLiteral("die Shop-Daten wurden erfolgreich gespeichert"),
                           .subject = "Shop-Daten"}) {
    // Builds one input, appends it to the column and records it in fields_, the list the save
    // button checks. A field created without this helper would be left out of that check. The id
    // completes the object name, so "plz" becomes "shopData.plz", and the call order is the order
    // on screen.
    auto field = [this](const char* id, const QString& label, FieldKind kind, bool required,
                        const QString& description = {},
                        std::optional<int> storeLimit = std::nullopt) {
      auto* f = new CustomTextField(name() + "." + id,
                                    {.label = label,
                                     .kind = kind,
                                     .required = required,
                                     .description = description,
                                     .storeLimit = storeLimit},
                                    this);
      column()->addWidget(f);
      fields_.push_back(f);
      return f;
    };
    storeName_ = field("storeName", QStringLiteral("Shop-Name"), FieldKind::text, true);
    street_ = field("street", QStringLiteral("Straße und Hausnummer"), FieldKind::text, true);
    plz_ = field("plz", QStringLiteral("Postleitzahl"), FieldKind::integer, true);
    city_ = field("city", QStringLiteral("Ort"), FieldKind::text, true);
    phone_ = field("telephone", QStringLiteral("Telefonnummer"), FieldKind::text, true);
    email_ = field("email", QStringLiteral("E-Mail"), FieldKind::email, true);
    url_ = field("url", QStringLiteral("Website"), FieldKind::text, false, {}, store_limit::url);
    taxNumber_ = field("taxNumber", QStringLiteral("Steuernummer / USt-IdNr."), FieldKind::text,
                       false,
                       QStringLiteral("steht im Kopf Ihrer Rechnungen, wenn kein Briefpapier "
                                      "hinterlegt ist"));
    jobOffset_ = field(
        "jobOffset", QStringLiteral("Anzahl externer Aufträge"), FieldKind::integer, false,
        QStringLiteral("Geben Sie hier die Anzahl an Aufträgen an, die Sie ca. durchgeführt "
                       "haben, bevor Sie zu Korvanto gewechselt haben.\nMit dieser Information "
                       "kann im TV-Modus die korrekte Zahl an Gesamtaufträgen "
                       "angezeigt werden."));

    column()->addWidget(makeSettingsCaption(QStringLiteral("Kleinunternehmer:"), this));
    vatFree_ = new QCheckBox(QStringLiteral("Kleinunternehmer"), this);
    vatFree_->setObjectName(name() + ".vatFree");
    // The switch reports to the bloc, and show() writes the bloc's value back with signals
    // blocked. Without that block each rendered state could send another change.
    connect(vatFree_, &QCheckBox::toggled, this,
            [this](bool on) { change([on](ShopDataFields& f) { f.vatFree = on; }); });
    column()->addWidget(vatFree_);

    // The last argument picks the member the row edits. It captures nothing, so it converts to the
    // plain function pointer Slot and can be copied into the handlers of both buttons.
    primary_ = colorRow("primary", QStringLiteral("Appfarbe:"),
                        QStringLiteral("Hauptfarbe auswählen"), Theme::kShopPrimary,
                        [](ShopDataFields& f) -> std::uint32_t& { return f.primary; });
    secondary_ = colorRow("secondary", QStringLiteral("Sekundärfarbe:"),
                          QStringLiteral("Sekundärfarbe auswählen"), Theme::kShopSecondary,
                          [](ShopDataFields& f) -> std::uint32_t& { return f.secondary; });
    // Has to stand before start(), because the base class keeps the draft function here and uses
    // it when it renders the state after a save. It also belongs after the other rows, since the
    // button closes the column.
    addStoreSaveButton([this] { return validateFields(fields_); }, [this] { return draft(); });
    // Rendering begins here and calls fill() and show(), which use the inputs, the switch and both
    // dots. Each of these pointers is unset until its line above has run, so new widgets must be
    // created before this call.
    start();
  }

 protected:
  // Overwrites what stands in the inputs, so the base class passes a store that already contains
  // text typed while a save was running. A missing url or tax number is shown as an empty field.
  void fill(const State& s) override {
    storeName_->setText(QString::fromStdString(s.store.storeName));
    street_->setText(QString::fromStdString(s.store.street));
    plz_->setText(QString::fromStdString(s.store.plz));
    city_->setText(QString::fromStdString(s.store.city));
    phone_->setText(QString::fromStdString(s.store.telephoneNumber));
    email_->setText(QString::fromStdString(s.store.email));
    url_->setText(QString::fromStdString(s.store.url.value_or("")));
    taxNumber_->setText(QString::fromStdString(s.store.taxNumber.value_or("")));
    jobOffset_->setText(QString::number(s.store.jobOffset));
  }
  // Runs for later states too, which is harmless to typed text because it touches just the values
  // held in the bloc. A new member of ShopDataFields needs its line here, or the page would not
  // follow it.
  void show(const State& s) override {
    showSwitch(vatFree_, s.fields.vatFree);
    primary_->setColor(QColor::fromRgba(s.fields.primary));
    secondary_->setColor(QColor::fromRgba(s.fields.secondary));
  }

 private:
  using Slot = std::uint32_t& (*)(ShopDataFields&);

  // Adds a caption and a row with dot, pick button and reset button, and returns the dot so that
  // show() can colour it. Neither button paints the dot itself: both change the bloc's value, and
  // the dot follows with the next state.
  ShopColorDot* colorRow(const char* id, const QString& caption, const QString& tooltip,
                         std::uint32_t reset, Slot slot) {
    column()->addWidget(makeSettingsCaption(caption, this));
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* dot = new ShopColorDot(this);
    dot->setObjectName(name() + "." + id + "Color");
    row->addWidget(dot);
    row->addWidget(makeIconButton(
        name() + "." + id + "Pick", Icon::image, tooltip,
        [this, caption, dot, slot] {
          // The picker can answer after the page has been destroyed, so the callback holds a
          // QPointer and checks it before use. An answer without a colour leaves the value as it
          // was.
          QPointer<ShopDataPage> self(this);
          showColorPickerDialog(this, caption, dot->color(),
                                [self, slot](std::optional<QColor> picked) {
                                  if (!self || !picked) return;
                                  const auto rgba = picked->rgba();
                                  self->change([slot, rgba](ShopDataFields& f) { slot(f) = rgba; });
                                });
        },
        "tool", this));
    // Puts the default colour into the fields like any picked colour, so it reaches the stored
    // shop with the next save and not at once.
    row->addWidget(makeActionButton(
        name() + "." + id + "Reset",
        {.text = QStringLiteral("Zurücksetzen"), .saveIcon = false, .expanded = false},
        [this, slot, reset] { change([slot, reset](ShopDataFields& f) { slot(f) = reset; }); },
        this));
    row->addStretch(1);
    column()->addLayout(row);
    return dot;
  }

  // Reads the inputs now and returns a function that applies them later to whichever store and
  // fields it is given. The texts are captured by value, so typing after the press does not alter
  // a save already sent, and the function needs no widget when it runs.
  Build draft() const {
    StoreChanges c;
    c.storeName = storeName_->text().toStdString();
    c.street = street_->text().toStdString();
    c.plz = plz_->text().toStdString();
    c.city = city_->text().toStdString();
    c.telephoneNumber = phone_->text().toStdString();
    c.email = email_->text().toStdString();
    c.url = url_->text().toStdString();
    // Blanks around the tax number are dropped here, so " 12/345 " is saved as "12/345" and a
    // field holding nothing but blanks as empty text.
    c.taxNumber = taxNumber_->text().trimmed().toStdString();
    // An empty count of earlier jobs is none.
    c.jobOffset = jobOffset_->integerValue().value_or(0);
    return [c](const Store& store, const ShopDataFields& f) {
      // The captured changes are constant inside the function, and the same result may be applied
      // to more than one store, so each call completes its own copy.
      StoreChanges all = c;
      all.appColor = f.primary;
      all.secondaryColor = f.secondary;
      all.vatFree = f.vatFree;
      return store.copyWith(all);
    };
  }

  // Does not own the inputs; they are children of the page and are deleted with it.
  std::vector<CustomTextField*> fields_;
  CustomTextField *storeName_, *street_, *plz_, *city_, *phone_, *email_, *url_, *taxNumber_,
      *jobOffset_;
  QCheckBox* vatFree_;
  ShopColorDot* primary_;
  ShopColorDot* secondary_;
};

}  // namespace

// The store is read once, when the page is opened; later states come from the bloc. The page is
// created without a parent, so the caller has to take it over.
QWidget* makeShopDataPage(const GeneralSettingsContext& c, PageHost& pages) {
  const Store store = c.currentStore();
  auto bloc = std::make_shared<StorePageBloc<ShopDataFields>>(
      store,
      [](const Store& s) {
        // A stored colour of 0 means none was chosen and is replaced by the default. The default
        // then counts as the page's value, so a save writes that colour in place of the 0.
        return ShopDataFields{
            .primary = s.appColor ? s.appColor : Theme::kShopPrimary,
            .secondary = s.secondaryColor ? s.secondaryColor : Theme::kShopSecondary,
            .vatFree = s.vatFree};
      },
      saveSection(c.store, &StoreRepository::updateStoreData));
  return new ShopDataPage(std::move(bloc), pages);
}

}  // namespace korvanto
