#pragma once
// The kiosk's dialogs, each in the program's dialog frame under the caller's kiosk
// container, opened with open(); answers arrive through the callbacks once the dialog
// has closed (never when the caller is gone).
//
// objectNames: kioskPasswordType (.pin, .text, .pattern), kioskCode (.field, .save),
// kioskPattern (.grid, .save), kioskSignature (.pad, .cancel, .clear, .confirm,
// .consent), kioskRegular (.name, .serial, .start); each frame's close icon is
// name + ".close".
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "features/front_ends/kiosk/blocs/kiosk_bloc.h"

namespace korvanto {

// How the device is locked: PIN, text or pattern; a confirmed code is sent as
// KioskEnteredCode and closes the dialog, a cancelled one empties the code.
void showPasswordTypeDialog(QWidget* from, std::shared_ptr<KioskBloc> bloc);
// true after "speichern"; the field writes the kiosk's code text directly.
void showTextPinPasswordDialog(QWidget* from, std::shared_ptr<KioskBloc> bloc, bool isPin,
                               std::function<void(bool)> done);
// true after "speichern", the pattern's digits then stand in the code text.
void showGesturePasswordDialog(QWidget* from, std::shared_ptr<KioskBloc> bloc,
                               std::function<void(bool)> done);
// The signature as PNG, or nothing (cancelled, or confirmed on an empty field).
void showSignatureDialog(QWidget* from, std::shared_ptr<KioskBloc> bloc,
                         std::function<void(std::optional<QByteArray>)> done);
// true after "Starten" (MatchRegularCustomer sent), false otherwise.
void showRegularCustomerDialog(QWidget* from, std::shared_ptr<KioskBloc> bloc,
                               std::function<void(bool)> done);

// What the customer signs for, one entry per line or paragraph.
QStringList kioskConsentLines(const KioskState& state);

}  // namespace korvanto
