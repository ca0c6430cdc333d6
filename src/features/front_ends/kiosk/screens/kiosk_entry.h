#pragma once
// The kiosk's start page: the shop's logo and name, "Preisauskunft / Gerät zur
// Reparatur abgeben" and "Stammkunde". Each customer's check-in runs on the host page
// pushed above it; however that page is left, the kiosk is reset for the next one.
// The local kiosk is left only through the PIN card (back arrow, Escape, closing the
// window); an empty shop PIN never unlocks. The online kiosk loads its shop by id and
// gives way to the not-found page when the shop's online kiosk is off.
//
// objectNames: kioskStart, kioskStart.logo, kioskStart.welcome, kioskStart.storeName,
// kioskStart.newDevice, kioskStart.regular, kioskStart.back, kioskStart.loading,
// kioskStart.retry, kioskStart.pinCard, kioskStart.pin, kioskStart.pinCancel,
// kioskStart.pinConfirm
#include <QWidget>
#include <functional>
#include <memory>

#include "features/front_ends/kiosk/blocs/kiosk_bloc.h"

class QBoxLayout;
class QLabel;
class QStackedWidget;

namespace korvanto {

class KioskHost;
class LoadingOverlay;
class PinCard;

struct KioskEntryOptions {
  // Local kiosk: calls back with the signed-in shop now and on every change.
  std::function<void(QObject* receiver, std::function<void(const KioskShop&)> changed)> watchShop;
  // Local kiosk: the PIN card was confirmed with the shop's PIN.
  std::function<void()> leave;
  // Online kiosk: the shop's online kiosk is off.
  std::function<void()> notFound;
};

class KioskEntry : public QWidget {
 public:
  KioskEntry(std::shared_ptr<KioskBloc> bloc, KioskEntryOptions options, QWidget* parent = nullptr);
  ~KioskEntry() override;

  const std::shared_ptr<KioskBloc>& bloc() const { return bloc_; }
  void openHost();
  void closeHost();
  KioskHost* host() const { return host_; }
  void showPinCard();
  bool pinCardShown() const;
  // The system's back action (Escape, closing the window): leaves only when the PIN
  // field holds the shop's PIN; otherwise it opens the PIN card.
  bool systemBack();
  bool unlocked() const { return left_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void render(const KioskState& state);
  std::string shopPin() const;
  void leave();

  std::shared_ptr<KioskBloc> bloc_;
  KioskEntryOptions options_;
  QStackedWidget* stack_;
  QWidget* start_;
  QLabel* logo_;
  QLabel* storeName_;
  QBoxLayout* tileRow_;
  QWidget* back_;
  QWidget* failed_;
  LoadingOverlay* loading_;
  KioskHost* host_ = nullptr;
  PinCard* pinCard_;
  std::string shownLogo_;
  bool left_ = false;
  bool notFoundSent_ = false;
};

// The local kiosk in a front-end window of its own, full screen on the chosen screen;
// with one screen the program's window hides meanwhile. Closing (also Alt+F4, Escape)
// opens the PIN card; the shop's PIN closes the window, and `left` runs then.
void openKioskWindow(QWidget* from, std::shared_ptr<KioskBloc> bloc, KioskEntryOptions options,
                     std::function<void()> left);

}  // namespace korvanto
