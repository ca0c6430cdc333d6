/*
 * Finds out whether a first shop can be made in the embedded backend, and makes it. The check ends
 * in offered or notOffered; creation goes through creating to created or failure. When creation
 * fails because a shop already exists, a new check is queued, which withdraws the offer.
 */
#include "features/authentication/blocs/sign_in/first_shop_bloc.h"

#include "core/logger.h"
#include "platform/backend/embedded/embedded_backend.h"

namespace korvanto {

FirstShopBloc::FirstShopBloc(std::shared_ptr<backend::EmbeddedBackend> server, BlocOptions options)
    : Bloc(FirstShopState{}, options), server_(std::move(server)) {}

FirstShopBloc::~FirstShopBloc() {
  close();
}

void FirstShopBloc::onEvent(const FirstShopEvent& event) {
  std::visit(overloaded{[this](const CheckLocalShop&) { check(); },
                        [this](const CreateLocalShop& e) { create(e.setup); }},
             event);
}

void FirstShopBloc::check() {
  FirstShopState next = state();
  // Preset, so a null server, an existing shop and a failed check all end as notOffered.
  next.status = FirstShopStatus::notOffered;
  try {
    if (server_ && !provisioning::existingShop(*server_)) next.status = FirstShopStatus::offered;
  } catch (const std::exception& e) {
    // Without a readable data folder there is nothing to offer; sign-in says the rest.
    logger().e("Fehler beim Prüfen des Datenordners ", e);
  }
  emit(next);
}

void FirstShopBloc::create(const provisioning::ShopSetup& setup) {
  FirstShopState next = state();
  // A second request queued behind a successful one ends here and does not provision again.
  if (!server_ || next.status == FirstShopStatus::created) return;
  next.status = FirstShopStatus::creating;
  next.message.reset();
  emit(next);
  // Raised after creating went out, so only the answer carries the new number: two equal failures
  // differ as attempts 1 and 2.
  ++next.attempt;
  try {
    provisioning::provisionShop(*server_, setup);
    logger().i("Erster Shop auf diesem Computer angelegt");
    next.status = FirstShopStatus::created;
  } catch (const provisioning::SetupError& e) {
    next.status = FirstShopStatus::failure;
    next.message = e.what();
    // Made meanwhile by another program: nothing left to offer once this is read.
    if (e.problem() == provisioning::SetupProblem::shopExists) add(CheckLocalShop{});
  } catch (const std::exception& e) {
    logger().e("Fehler beim Anlegen des Shops ", e);
    next.status = FirstShopStatus::failure;
    next.message = std::string("Der Shop konnte nicht angelegt werden: ") + e.what();
  }
  emit(next);
}

}  // namespace korvanto
