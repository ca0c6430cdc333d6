#pragma once
// "Neuen Shop auf diesem Computer einrichten": shop name, the owner's first and last name,
// owner e-mail and the password
// twice. Mistakes are shown in the dialog and it stays open; a shop is made all or not
// at all. Once it is made the dialog closes and hands the owner's address and password
// on to be signed in with.
#include <functional>
#include <memory>
#include <optional>

#include "components/custom_dialog.h"
#include "features/authentication/blocs/sign_in/first_shop_bloc.h"

class QLabel;

namespace korvanto {

class CustomTextField;
class ContainerIconButton;
class LoadingOverlay;

class FirstShopDialog : public CustomDialog {
 public:
  using Created = std::function<void(const QString& email, const QString& password)>;

  // objectNames: firstShop, firstShop.shopName, firstShop.firstName, firstShop.lastName,
  // firstShop.email, firstShop.password,
  // firstShop.repeat, firstShop.error, firstShop.create, firstShop.loading
  FirstShopDialog(std::shared_ptr<FirstShopBloc> bloc, Created onCreated, QWidget* parent);

  void render(const FirstShopState& state);
  void reject() override;

 private:
  void submit();

  std::shared_ptr<FirstShopBloc> bloc_;
  Created onCreated_;
  CustomTextField* shopName_;
  CustomTextField* firstName_;
  CustomTextField* lastName_;
  CustomTextField* email_;
  CustomTextField* password_;
  CustomTextField* repeat_;
  QLabel* error_;
  ContainerIconButton* create_;
  LoadingOverlay* loading_;
  std::optional<FirstShopState> shown_;
  bool sent_ = false;  // a request of this dialog is under way
};

// Opens the dialog with open(); it deletes itself when closed.
FirstShopDialog* showFirstShopDialog(QWidget* parent, std::shared_ptr<FirstShopBloc> bloc,
                                     FirstShopDialog::Created onCreated);

}  // namespace korvanto
