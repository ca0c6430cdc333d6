#pragma once
// The first shop on this computer: with the embedded backend and no shop in its data
// folder the welcome screen offers to make one. The shop is made with the same steps as
// the administration tool's "init", all or nothing; the welcome screen then signs in.
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "functions/shop_provisioning.h"
#include "platform/bloc/bloc.h"

namespace korvanto {

namespace backend {
class EmbeddedBackend;
}

enum class FirstShopStatus {
  checking,    // looking for a shop in the data folder
  notOffered,  // a shop exists, or the backend is a remote server
  offered,
  creating,
  failure,  // message says why; nothing was written
  created,
};

struct FirstShopState {
  FirstShopStatus status = FirstShopStatus::checking;
  std::optional<std::string> message;  // with failure
  // Grows with every answer to CreateLocalShop, so a repeated failure is a new state.
  long long attempt = 0;

  bool operator==(const FirstShopState&) const = default;
};

struct CheckLocalShop {};
struct CreateLocalShop {
  provisioning::ShopSetup setup;
};
using FirstShopEvent = std::variant<CheckLocalShop, CreateLocalShop>;

class FirstShopBloc : public Bloc<FirstShopEvent, FirstShopState> {
 public:
  // server: the embedded backend with the server's rights; nullptr with a remote server.
  explicit FirstShopBloc(std::shared_ptr<backend::EmbeddedBackend> server,
                         BlocOptions options = {});
  ~FirstShopBloc() override;

 protected:
  void onEvent(const FirstShopEvent& event) override;

 private:
  void check();
  void create(const provisioning::ShopSetup& setup);

  std::shared_ptr<backend::EmbeddedBackend> server_;
};

}  // namespace korvanto
