#pragma once
// The first content of the home screen: a greeting by the time of day, the shop's
// most used brand, fault and postcode, the workers ranked by this month's repairs
// (administrators who switched it on) and the new customers and jobs per month.
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>

#include "features/home/dashboard/dashboard_bloc.h"

namespace korvanto {

class HomeBloc;
class MyUserBloc;
class StoreBloc;

struct DashboardDeps {
  std::shared_ptr<StoreBloc> store;    // required
  std::shared_ptr<MyUserBloc> myUser;  // required
  // The menu icon of the mobile layout sends HomeChangeMenu(settings); absent: no icon.
  std::shared_ptr<HomeBloc> home;
  // The dashboard's container. Absent: made from the two repositories with its first
  // event and closed with the widget.
  std::shared_ptr<DashboardBloc> bloc;
  std::shared_ptr<DeviceRepository> devices;
  std::shared_ptr<ErrorRepository> errors;
};

// The dashboard widget; the caller owns it (parent or deletion). Time comes from
// core/clock.h, so tests fix it with a ManualClock.
QWidget* makeDashboard(const DashboardDeps& deps, QWidget* parent = nullptr);

// The greeting for the local hour of `micros` (microseconds since the epoch):
// 5-11 morning, 12-17 day, else evening; without the emoji when reducedColor.
std::string getGreeting(std::int64_t micros, const std::string& firstName, bool reducedColor);
// Whether the system has an emoji font; without one the page greets without emoji.
bool emojiFontInstalled();

// The scales of a monthly chart for a series whose largest value is `max`.
struct MonthlyScale {
  double maxY = 10;     // max(max * 1.1, 10)
  long long step = 20;  // max(max / 5 (whole), 20): grid lines and y labels
};
MonthlyScale monthlyScale(long long max);
// The distance of the y labels and grid lines: the scale's step, or a finer round one
// (1, 2 or 5 times a power of ten) where that step would leave only the "0" on the axis.
long long monthlyLabelStep(const MonthlyScale& scale);

}  // namespace korvanto
