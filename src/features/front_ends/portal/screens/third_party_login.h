#pragma once
// The partner portal's sign-in: job number and PIN from the delivery note. It checks
// nothing itself; the job page judges both. It shows only a message the job page
// handed over, never a text taken from the address.
#include <QWidget>
#include <functional>
#include <optional>

namespace korvanto {

class CustomTextField;

struct ThirdPartyLoginOptions {
  QString store;
  std::optional<QString> message;  // from a failed load of the job page
  // Opens the job page for the typed number and PIN.
  std::function<void(const QString& jobNumber, const QString& pin)> show;
};

class ThirdPartyLogin : public QWidget {
 public:
  explicit ThirdPartyLogin(ThirdPartyLoginOptions options, QWidget* parent = nullptr);
  void submit();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  ThirdPartyLoginOptions options_;
  CustomTextField* number_;
  CustomTextField* pin_;
  bool shownOnce_ = false;
};

}  // namespace korvanto
