#include <QWidget>
#include <memory>

#include "app/pages/home_pages.h"
#include "app/pages/route_to_delivery_note.h"
#include "features/authentication/blocs/store/store_bloc.h"
#include "features/home/screens/home_content.h"
#include "features/parts/screens/parts_screen.h"

namespace korvanto {
namespace {

HomeContent partsPage(const HomeContentContext& c, QWidget* parent) {
  const auto& r = c.deps.repositories;
  auto bloc = startPartBloc(r.devices, r.parts);
  PartsContext context = partsContext(c);
  context.openMenu = homeBackToSettings(c);
  auto* screen = new PartsScreen(bloc, std::move(context), nullptr, parent);
  // A delivery note or unit named by the home screen (a scanned "pt-" code) opens once:
  // the home screen forgets it first, so a later state does not open it again.
  if (c.home)
    c.home->bind(screen, [screen, home = c.home, pending = std::make_shared<bool>(false)](
                             const HomeState& s) {
      const bool named = (s.individualPartId && !s.individualPartId->empty()) ||
                         (s.deliveryNoteNumber && !s.deliveryNoteNumber->empty());
      if (!named) {
        *pending = false;
        return;
      }
      if (*pending) return;
      *pending = true;
      home->add(OpenedTarget{});
      screen->openTarget(s.deliveryNoteNumber, s.individualPartId);
    });
  if (c.store)
    c.store->listenOn(screen, [screen](const StoreState& s) {
      if (s.store) screen->setReducedColor(s.store->reducedColor);
    });
  HomeContent out;
  out.screen = screen;
  out.own(std::move(bloc));
  return out;
}

}  // namespace

void addPartPages(HomeDeps& deps) {
  deps.pages[HomeStatus::inventory] = partsPage;
}

}  // namespace korvanto
