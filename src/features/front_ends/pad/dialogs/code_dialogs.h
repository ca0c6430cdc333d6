#pragma once
// The lock-code dialogs of the pad: PIN or text password, and the pattern. Each is
// bound to the request it was opened for: it answers only that one, and closes with
// "Diese Anfrage wurde zurückgezogen" when the request leaves the queue meanwhile.
#include <memory>
#include <string>

class QWidget;

namespace korvanto {

class CustomDialog;
class SignatureBloc;

CustomDialog* showPasswordDialog(QWidget* parent, std::shared_ptr<SignatureBloc> bloc,
                                 const std::string& requestId, bool pin);
CustomDialog* showGestureDialog(QWidget* parent, std::shared_ptr<SignatureBloc> bloc,
                                const std::string& requestId);

}  // namespace korvanto
