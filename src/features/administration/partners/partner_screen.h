#pragma once
// The partner connections page: one card per connectable service with its status,
// connect or disconnect, its website and the first synchronisation. It shows what app
// pushes from the shop's partner container and hands the taps back.
#include <QPixmap>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "packages/partner_repository/models/partner_configuration.h"

class QVBoxLayout;

namespace korvanto {

class LoadingOverlay;
class MasonryLayout;

// What the page shows, pushed on every state of the partner container.
struct PartnerView {
  bool loading = false;
  std::vector<PartnerConfiguration> configurations;
  std::vector<bool> connected;  // per configuration
  std::optional<std::string> failure;  // set only in the state reporting it
  // The accounting service is connected now and was not in the state before.
  bool accountingArrived = false;
};

struct PartnerScreenOptions {
  std::function<void()> onBack;
  std::function<void(const PartnerConfiguration&)> toggle;  // connect or disconnect
  std::function<void(const PartnerConfiguration&)> reload;   // other services' "Synchronisieren"
  std::function<void(QWidget* from)> openFirstSync;           // the accounting service's
  std::function<void(const QUrl&)> openUrl;
};

// The service's mark, 240 × 120: its name on a tinted plate.
QPixmap partnerLogo(const QString& name);

class PartnerScreen : public QWidget {
 public:
  // objectName partners; cards partners.card<i> with partners.card<i>.status, .website,
  // .toggle, .sync.
  explicit PartnerScreen(PartnerScreenOptions options, QWidget* parent = nullptr);

  void setView(const PartnerView& view);
  int columns() const;

 private:
  QWidget* card(int index, const PartnerConfiguration& configuration, bool connected);

  PartnerScreenOptions options_;
  QWidget* grid_;
  MasonryLayout* masonry_;
  LoadingOverlay* loading_;
  std::optional<PartnerView> shown_;
};

}  // namespace korvanto
