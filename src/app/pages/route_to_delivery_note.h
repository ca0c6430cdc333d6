#pragma once
// The one way into the parts inventory's delivery-note view: from the product list (a
// scanned code), from a unit row of the part details, and from the job editor's
// used-parts dialog. The view's context is filled from the home page's containers, so
// the job and invoice editors it opens get the shop's accounting connection.
#include <QWidget>
#include <functional>

#include "features/home/screens/home_content.h"
#include "features/parts/parts_context.h"

namespace korvanto {

// The inventory's seams and display values, filled from the home page.
PartsContext partsContext(const HomeContentContext& context);

// Pushes the view above `from`; the unit id wins over the number. Repositories the
// request does not name are the home page's shared ones. `closed` runs once it is gone.
void routeToDeliveryNote(QWidget* from, const HomeContentContext& context,
                         DeliveryNoteRequest request, std::function<void()> closed = {});

}  // namespace korvanto
