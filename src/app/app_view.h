#pragma once
// The application frame's look, following the shop state: the shop's two colours (or the
// defaults), light or dark as the state says, the dark primary white while the shop
// loads. Screens shown before the shop is loaded stay light, because the state's dark
// flag is set only by loading the shop.
#include <QObject>
#include <memory>
#include <optional>
#include <tuple>

#include "components/theme.h"
#include "features/authentication/blocs/store/store_bloc.h"

namespace korvanto {

Theme themeForStoreState(const StoreState& state);

class AppView : public QObject {
 public:
  // Applies the theme of the current state at once and of every later one.
  AppView(std::shared_ptr<StoreBloc> store, QObject* parent = nullptr);

 private:
  void apply(const StoreState& state);

  std::shared_ptr<StoreBloc> store_;
  std::optional<std::tuple<ThemeMode, QRgb, QRgb>> applied_;
};

}  // namespace korvanto
