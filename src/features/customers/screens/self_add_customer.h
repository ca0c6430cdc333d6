#pragma once
// The kiosk: walk-in customers register themselves in German, English, Spanish or
// Turkish. It covers the whole window; only the shop's kiosk PIN leaves it (back arrow
// and PIN panel, or Escape / Alt+Left / closing the window while the PIN field holds
// the PIN). An empty PIN never unlocks.
//
// objectNames: selfAddCustomer, selfAddCustomer.language<i> (0 german … 3 turkish),
// .back, .pinPanel, .pin, .cancel, .confirm
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "features/customers/blocs/add_customer_bloc.h"

class QBoxLayout;
class QPushButton;

namespace korvanto {

class PinCard;
class StackedPageHost;

struct SelfAddCustomerOptions {
  // The shop's kiosk PIN as it stands now.
  std::function<std::string()> pin;
  // A fresh editor container for each registration.
  std::function<std::shared_ptr<AddCustomerBloc>(Language)> makeEditor;
  // The screen was left with the PIN; the screen deletes itself after this.
  std::function<void()> left;
};

class SelfAddCustomer : public QWidget {
 public:
  SelfAddCustomer(SelfAddCustomerOptions options, QWidget* parent = nullptr);
  ~SelfAddCustomer() override;

  // Covers from's window until left with the PIN.
  static SelfAddCustomer* open(QWidget* from, SelfAddCustomerOptions options);

  void openLanguage(Language language);
  void showPinPanel();
  bool pinPanelShown() const;
  // The system's back action: leaves only when the PIN field holds the PIN.
  void systemBack();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void leave();

  SelfAddCustomerOptions options_;
  StackedPageHost* pages_;
  QWidget* tiles_;
  QBoxLayout* tileRow_;
  std::vector<QPushButton*> tileButtons_;
  PinCard* pinCard_;
  bool leaving_ = false;
};

}  // namespace korvanto
