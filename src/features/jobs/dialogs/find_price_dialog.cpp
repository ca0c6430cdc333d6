/*
 * Lets the user choose a device and then one of its faults, and shows the price found for the
 * pair. The fields report choices to pickDevice and pickFault, which add events to the bloc;
 * render, bound to the bloc's state, then shows or hides the fault field, the marks and the price.
 * A choice therefore reaches the price only by way of the bloc. showFindPriceDialog creates the
 * bloc, which is closed when the dialog finishes and again in the destructor.
 */
#include "features/jobs/dialogs/find_price_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

#include "components/icons.h"
#include "components/price_box.h"
#include "components/text_field.h"
#include "components/theme.h"
#include "features/jobs/dialogs/part_dialog.h"

namespace korvanto {
namespace {

// The mark inside a field while its record is chosen.
QLabel* findPriceChosenMark(const QString& name, const QIcon& icon, const QString& tooltip) {
  auto* mark = new QLabel;
  mark->setObjectName(name);
  mark->setPixmap(icon.pixmap(20, 20));
  mark->setToolTip(tooltip);
  mark->setContentsMargins(0, 0, 6, 0);
  // Hidden explicitly, so that it does not appear together with its field; render decides when it
  // shows.
  mark->hide();
  return mark;
}

}  // namespace

FindPriceDialog::FindPriceDialog(std::shared_ptr<FindPriceBloc> bloc, QWidget* parent)
    : CustomDialog(QStringLiteral("findPrice"), parent), bloc_(std::move(bloc)) {
  setWindowTitle(QStringLiteral("Preis finden"));
  setHeading(QStringLiteral("Preis finden"));

  auto* body = new QWidget(this);
  body->setMinimumWidth(PartCard::bodyWidth(parent, 420));
  body->setMaximumWidth(500);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);

  auto* intro = new QLabel(QStringLiteral("Schlagen Sie schnell und einfach nach, welchen Preis "
                                          "Sie für einen Fehler bei einem bestimmten Gerät "
                                          "verlangen."),
                           body);
  intro->setObjectName(QStringLiteral("findPrice.intro"));
  setKind(intro, "muted");
  intro->setWordWrap(true);
  column->addWidget(intro);

  // The field callbacks hold this guarded pointer instead of a bare this: it turns null with the
  // dialog, and a call that comes later does nothing.
  QPointer<FindPriceDialog> self(this);
  std::shared_ptr<DeviceRepository> devices = bloc_->deviceRepository();
  device_ = new CustomTextField(
      QStringLiteral("findPrice.device"),
      {.label = QStringLiteral("Gerät"),
       .required = true,
       .fillOnSelect = true,
       .allowNone = true,
       .suggestions =
           [devices](const QString& text) {
             // The total goes along separately from the entries, as the page may hold fewer items
             // than there are hits. Each entry carries its whole Device, which pickDevice takes
             // back out with any_cast.
             auto page = devices->queryDevices(text.toStdString());
             SuggestionResult out{page.total, {}};
             for (auto& d : page.items)
               out.entries.push_back({QString::fromStdString(d.toString()), d});
             return out;
           },
       // Typing drops the chosen device and with it the fault.
       .onChanged =
           [self] {
             if (self) self->bloc_->add(SelectDevice{});
           },
       .onFocusLost =
           [self](const std::optional<SuggestionResult>& result, int row) {
             if (!self) return;
             // Only a row inside the list counts as a choice: with three entries, rows 0 to 2 pick
             // one, while -1, 3 or no result at all clear the field and the device.
             if (result && row >= 0 && row < static_cast<int>(result->entries.size()))
               self->pickDevice(result->entries[static_cast<std::size_t>(row)]);
             else
               self->pickDevice(std::nullopt);
           },
       .onSelect =
           [self](const std::optional<SuggestionEntry>& entry) {
             if (self) self->pickDevice(entry);
           }},
      body);
  deviceChosen_ = findPriceChosenMark(QStringLiteral("findPrice.device.chosen"),
                                      makeIcon(Icon::phone, currentTheme().accent),
                                      QStringLiteral("Es ist ein\nGerät ausgewählt"));
  device_->setSuffix(deviceChosen_);
  column->addWidget(device_);

  // Only faults offered for the chosen device: its switched-off entries are left out.
  std::shared_ptr<ErrorRepository> errors = bloc_->errorRepository();
  // Weak, so that the callback stored in the field does not keep the bloc alive.
  std::weak_ptr<FindPriceBloc> weak = bloc_;
  fault_ = new CustomTextField(
      QStringLiteral("findPrice.fault"),
      {.label = QStringLiteral("Fehler"),
       .required = true,
       .fillOnSelect = true,
       .allowNone = true,
       .suggestions =
           [errors, weak](const QString& text) {
             // Stays nullopt without a device. A device that has no price list gives an empty list
             // instead, so that the query can tell "no device" from "a device without faults".
             std::optional<std::vector<ErrorPrice>> prices;
             if (auto bloc = weak.lock())
               if (auto device = bloc->state().device)
                 prices = device->errorPrices.value_or(std::vector<ErrorPrice>{});
             auto page = errors->queryErrors(text.toStdString(), prices);
             SuggestionResult out{page.total, {}};
             for (auto& e : page.items) out.entries.push_back({QString::fromStdString(e.name), e});
             return out;
           },
       .onChanged =
           [self] {
             if (self) self->bloc_->add(SelectError{});
           },
       .onFocusLost =
           [self](const std::optional<SuggestionResult>& result, int row) {
             if (!self) return;
             if (result && row >= 0 && row < static_cast<int>(result->entries.size()))
               self->pickFault(result->entries[static_cast<std::size_t>(row)]);
             else
               self->pickFault(std::nullopt);
           },
       .onSelect =
           [self](const std::optional<SuggestionEntry>& entry) {
             if (self) self->pickFault(entry);
           }},
      body);
  faultChosen_ = findPriceChosenMark(QStringLiteral("findPrice.fault.chosen"),
                                     makeIcon(Icon::check, currentTheme().accent),
                                     QStringLiteral("Es ist ein\nFehler ausgewählt"));
  fault_->setSuffix(faultChosen_);
  fault_->hide();
  column->addWidget(fault_);

  priceLabel_ =
      new QLabel(QStringLiteral("Für den ausgewählten Fehler\nveranschlagter Preis:"), body);
  priceLabel_->setObjectName(QStringLiteral("findPrice.priceLabel"));
  priceLabel_->hide();
  price_ = new PriceBox(QStringLiteral("findPrice.price"), 0, {.center = false}, body);
  price_->hide();
  column->addSpacing(4);
  column->addWidget(priceLabel_);
  column->addWidget(price_, 0, Qt::AlignLeft);
  column->addStretch(1);
  content()->addWidget(body);

  // Comes last because render uses the fields, marks and price widgets made above.
  bloc_->bind(this, [this](const FindPriceState& state) { render(state); });
}

FindPriceDialog::~FindPriceDialog() {
  // A field that loses the focus calls back into this dialog: let it happen while the
  // dialog is whole, not while its children are torn down.
  if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
    focused->clearFocus();
  // Also covers a dialog destroyed without finishing, for instance together with its parent.
  if (bloc_) bloc_->close();
}

// Brings the field in line with the choice and passes it to the bloc; nullopt empties both. An
// entry must hold a Device, otherwise any_cast throws.
void FindPriceDialog::pickDevice(const std::optional<SuggestionEntry>& entry) {
  if (entry) {
    device_->setText(entry->text);
    device_->setSelected(entry);
    // Raised before the event is added, so that render finds it set when the state with the device
    // arrives.
    focusFaultOnDevice_ = true;
    bloc_->add(SelectDevice{std::any_cast<Device>(entry->value)});
  } else {
    device_->setText(QString());
    device_->setSelected(std::nullopt);
    bloc_->add(SelectDevice{});
  }
}

void FindPriceDialog::pickFault(const std::optional<SuggestionEntry>& entry) {
  if (entry) {
    fault_->setText(entry->text);
    fault_->setSelected(entry);
    bloc_->add(SelectError{std::any_cast<Error>(entry->value)});
    // Moves on only if the user is still in the fault field. When the choice came from leaving it,
    // the focus stays where the user put it.
    if (fault_->editor()->hasFocus()) closeButton()->setFocus(Qt::TabFocusReason);
  } else {
    fault_->setText(QString());
    fault_->setSelected(std::nullopt);
    bloc_->add(SelectError{});
  }
}

// Brings the widgets in line with one state. What was shown before is compared first and
// overwritten afterwards, so the order of the steps matters.
void FindPriceDialog::render(const FindPriceState& state) {
  const std::optional<std::string> deviceId =
      state.device ? std::optional<std::string>(state.device->id) : std::nullopt;
  deviceChosen_->setVisible(state.device.has_value());
  faultChosen_->setVisible(state.device && state.error);
  // A state with the same device id keeps the fault text, while a change from one id to another,
  // or to none, clears it. The first call has nothing earlier to compare with and clears nothing.
  if (rendered_ && deviceId != shownDeviceId_) {
    // Another device (or none): its faults are not this one's.
    fault_->setText(QString());
    fault_->setSelected(std::nullopt);
  }
  shownDeviceId_ = deviceId;
  rendered_ = true;

  // Must be read before setVisible. isVisibleTo tells whether the field would show along with the
  // dialog, so the answer is also right before the dialog is opened.
  const bool grows = fault_->isVisibleTo(this) != state.device.has_value();
  fault_->setVisible(state.device.has_value());
  // Follows setVisible because a hidden field cannot take the focus. The flag is used up here, so
  // later states do not pull the focus back.
  if (state.device && focusFaultOnDevice_) {
    focusFaultOnDevice_ = false;
    fault_->editor()->setFocus(Qt::TabFocusReason);
  } else if (!state.device) {
    focusFaultOnDevice_ = false;
  }

  // The status is checked as well as the values, so a price is hidden in a state that is not
  // gotPrice. The test for state.price also covers the dereference below.
  const bool showPrice =
      state.device && state.error && state.price && state.status == FindPriceStatus::gotPrice;
  const bool priceChanges = price_->isVisibleTo(this) != showPrice;
  priceLabel_->setVisible(showPrice);
  price_->setVisible(showPrice);
  if (showPrice) price_->setPrice(*state.price);
  // Refits only when a widget appeared or vanished; a new amount in a price box already shown does
  // not resize the dialog.
  if (grows || priceChanges) PartCard::refit(this);
}

void showFindPriceDialog(QWidget* parent, std::shared_ptr<DeviceRepository> devices,
                         std::shared_ptr<ErrorRepository> errors, DialogDone done) {
  auto bloc = std::make_shared<FindPriceBloc>(std::move(devices), std::move(errors));
  auto* dialog = new FindPriceDialog(bloc, parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // The dialog is also the connection's context, so the captured pointer is not used after its
  // deletion. The result code is ignored and the caller gets false.
  QObject::connect(dialog, &QDialog::finished, dialog, [dialog, fn = std::move(done)](int) {
    dialog->bloc()->close();
    if (fn) fn(false);
  });
  dialog->open();
}

}  // namespace korvanto
