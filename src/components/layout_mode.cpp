#include "components/layout_mode.h"

#include <QObject>
#include <QPointer>
#include <vector>

namespace korvanto {
namespace {

struct LayoutFollower {
  QPointer<QObject> owner;
  std::function<void(bool)> fn;
};

bool g_mobileMode = false;
std::vector<LayoutFollower>& layoutFollowers() {
  static std::vector<LayoutFollower> followers;
  return followers;
}

}  // namespace

bool mobileMode() {
  return g_mobileMode;
}

void setMobileMode(bool mobile) {
  if (g_mobileMode == mobile) return;
  g_mobileMode = mobile;
  // A follower may register or drop others while it runs: work on a copy.
  auto& followers = layoutFollowers();
  std::erase_if(followers, [](const LayoutFollower& f) { return f.owner.isNull(); });
  const std::vector<LayoutFollower> now = followers;
  for (const LayoutFollower& f : now)
    if (f.owner && f.fn) f.fn(mobile);
}

void followMobileMode(QObject* owner, std::function<void(bool mobile)> fn) {
  if (!owner) return;
  auto& followers = layoutFollowers();
  std::erase_if(followers, [](const LayoutFollower& f) { return f.owner.isNull(); });
  followers.push_back({owner, std::move(fn)});
}

}  // namespace korvanto
