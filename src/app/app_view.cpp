#include "app/app_view.h"

#include <QApplication>

#include "components/theme_fade.h"

namespace korvanto {

Theme themeForStoreState(const StoreState& state) {
  std::uint32_t primary = Theme::kShopPrimary;
  std::uint32_t secondary = Theme::kShopSecondary;
  // A shop without a colour of its own (0: nothing readable stored) has the defaults.
  if (state.store) {
    if (state.store->appColor != 0) primary = state.store->appColor;
    if (state.store->secondaryColor != 0) secondary = state.store->secondaryColor;
  }
  if (!state.darkMode) return Theme::make(ThemeMode::light, primary, secondary);
  // The shop's colour is not known yet while it loads.
  if (state.status == StoreStatus::loading) primary = 0xFFFFFFFF;
  return Theme::make(ThemeMode::dark, primary, secondary);
}

AppView::AppView(std::shared_ptr<StoreBloc> store, QObject* parent)
    : QObject(parent), store_(std::move(store)) {
  store_->bind(this, [this](const StoreState& state) { apply(state); });
}

void AppView::apply(const StoreState& state) {
  const Theme theme = themeForStoreState(state);
  const auto key = std::make_tuple(theme.mode, theme.primary.rgba(), theme.secondary.rgba());
  // Re-styling every widget is costly: only a different look is applied.
  if (applied_ == key) return;
  applied_ = key;
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
    fadeThemeChange([app, &theme] { applyTheme(*app, theme); });
}

}  // namespace korvanto
