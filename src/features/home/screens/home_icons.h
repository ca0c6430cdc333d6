#pragma once
// The line icons of the home frame (menu entries, header), drawn like the shared ones.
#include <QColor>
#include <QIcon>

namespace korvanto {

enum class HomeIcon {
  dashboard,
  person,
  sheets,
  receipt,
  dataSet,
  repeat,
  gear,
  bell,
  qrCode,
  code,
  logout,
  expand,
  support,
  storage,
  branch,
  tag,
};

QIcon makeHomeIcon(HomeIcon icon, const QColor& colour);

}  // namespace korvanto
