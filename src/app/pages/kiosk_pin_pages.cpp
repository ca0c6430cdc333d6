/*
 * Makes sure that a front end locked by the shop's PIN can be left again. withTypableKioskPin
 * opens it at once when the stored PIN can be typed, or else lets askKioskPin collect and store a
 * new one and opens it afterwards with that PIN. As the store's state may still show the old PIN
 * then, exitPin decides which of the two counts.
 */
#include "app/pages/kiosk_pin_pages.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "components/buttons.h"
#include "components/custom_dialog.h"
#include "components/message_bar.h"
#include "components/pin_card.h"
#include "components/text_field.h"
#include "core/logger.h"
#include "features/authentication/blocs/store/store_bloc.h"
#include "packages/store_repository/models/kiosk_pin.h"
#include "packages/store_repository/store_repo.h"

namespace korvanto {

// Returns as soon as the dialog is shown. saved runs only after the PIN was stored and while from
// still exists; a dialog closed without saving calls nothing.
void askKioskPin(QWidget* from, const std::shared_ptr<StoreBloc>& store,
                 const std::shared_ptr<StoreRepository>& repository, const QString& reason,
                 std::function<void(const std::string& pin)> saved) {
  auto* dialog = new CustomDialog(QStringLiteral("kioskPin"), from);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setHeading(QStringLiteral("Kiosk PIN festlegen"));
  dialog->guardInputs();
  auto* hint = new QLabel(reason, dialog);
  hint->setObjectName(QStringLiteral("kioskPin.reason"));
  hint->setWordWrap(true);
  auto* field = makeKioskPinField(QStringLiteral("kioskPin.pin"), QStringLiteral("Pin"),
                                  QStringLiteral("Nur Ziffern, mindestens 4."), dialog);
  QPointer<CustomDialog> guard(dialog);
  QPointer<QWidget> origin(from);
  auto confirm = [guard, origin, field, store, repository, saved] {
    if (!guard || !field->validate()) return;
    const std::string pin = field->text().toStdString();
    // Read when the user saves, not when the dialog opens, so the write compares with the newest
    // known shop. A null store ends here too, which is why store can be used unchecked below.
    const auto current = store ? store->state().store : std::nullopt;
    if (!current) return;
    Store updated = *current;
    updated.addCustomerPin = pin;
    try {
      // The PIN alone: the kiosk's other switches may have changed elsewhere meanwhile.
      repository->updateKioskMode(updated, *current);
    } catch (const std::exception& e) {
      logger().e("Fehler beim Speichern der Kiosk PIN ", e);
      MessageBar::show(guard, QStringLiteral("Fehler"),
                       QStringLiteral("Die PIN konnte nicht gespeichert werden (") +
                           QString::fromUtf8(e.what()) + QStringLiteral(")"),
                       MessageKind::error);
      // The dialog stays open for another try, and neither the state nor the caller has seen the
      // PIN.
      return;
    }
    guard->accept();
    // Reached only after the repository accepted the PIN, so the app's state does not show one
    // that was not stored. The callback gets the PIN directly and need not wait for this event.
    store->add(UpdatedStore{updated});
    if (origin) saved(pin);
  };
  dialog->content()->addWidget(hint);
  dialog->content()->addWidget(field);
  dialog->content()->addWidget(makeActionButton(
      QStringLiteral("kioskPin.save"), {.text = QStringLiteral("PIN"), .saveSuffix = true},
      confirm, dialog));
  dialog->open();
}

bool withTypableKioskPin(QWidget* from, const std::shared_ptr<StoreBloc>& store,
                         const std::shared_ptr<StoreRepository>& repository,
                         std::function<void(const std::string& newPin)> open) {
  const auto shop = store ? store->state().store : std::nullopt;
  const std::string stored = shop ? shop->addCustomerPin : std::string();
  // A missing PIN passes as well, so callers must refuse it beforehand, as openLocalKiosk and
  // openSignaturePad do.
  if (stored.empty() || kioskPinTypable(stored)) {
    // The empty string tells the opener that no new PIN was set and the stored one counts.
    open(std::string());
    return true;
  }
  askKioskPin(from, store, repository,
              QStringLiteral("Die gespeicherte Kiosk-PIN lässt sich beim Verlassen nicht eingeben: "
                             "dort sind nur Ziffern möglich. Bitte legen Sie eine neue PIN aus "
                             "mindestens 4 Ziffern fest."),
              std::move(open));
  return false;
}

std::string exitPin(const std::string& stored, const std::string& newPin) {
  // Stored "ab12" with new "4711" gives "4711", but stored "9900" with new "4711" gives "9900",
  // since a typable stored PIN wins. An empty newPin gives the stored one whatever it is.
  return newPin.empty() || kioskPinTypable(stored) ? stored : newPin;
}

}  // namespace korvanto
