#pragma once
// The shop's kiosk PIN where a kiosk, the self-registration or the signature pad opens:
// those windows are left only by typing it at a digits-only prompt, so none opens
// over a PIN that cannot be typed there.
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

namespace korvanto {

class StoreBloc;
class StoreRepository;

// Asks for a new kiosk PIN (reason above the field), stores it with the shop and then
// calls saved with it; nothing happens when the dialog is closed.
void askKioskPin(QWidget* from, const std::shared_ptr<StoreBloc>& store,
                 const std::shared_ptr<StoreRepository>& repository, const QString& reason,
                 std::function<void(const std::string& pin)> saved);

// Opens at once (with "") when the stored PIN can be typed at the exits or is empty (the
// callers say what an empty one means); a stored PIN of letters or fewer than four
// digits is asked anew first and open gets the new one. False when it asks.
bool withTypableKioskPin(QWidget* from, const std::shared_ptr<StoreBloc>& store,
                         const std::shared_ptr<StoreRepository>& repository,
                         std::function<void(const std::string& newPin)> open);

// The PIN the exits compare with: the stored one, or the one just set while the shop's
// state has not caught up with it.
std::string exitPin(const std::string& stored, const std::string& newPin);

}  // namespace korvanto
