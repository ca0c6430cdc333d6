#pragma once
#include "packages/kva_repository/kva_repo.h"
#include "platform/backend/backend.h"

namespace korvanto {

// Cost estimates in the shop's database. The realtime handle is only handed to the
// statistics repository each write builds for itself.
class AppwriteKvaRepository : public KvaRepository {
 public:
  explicit AppwriteKvaRepository(const std::shared_ptr<backend::BackendClient>& client)
      : AppwriteKvaRepository(backend::Databases(client), backend::Realtime(client)) {}
  AppwriteKvaRepository(backend::Databases databases, backend::Realtime realtime)
      : databases_(std::move(databases)), realtime_(std::move(realtime)) {}

  PagedResult<Kva> listJobKvas(const std::string& jobId, long long count = 25) override;
  std::optional<Kva> getMostRecentKva(const std::string& jobId) override;
  Kva getKvaById(const std::string& id) override;
  std::vector<Kva> listAllPotentialKvas() override;
  Kva createKva(const Kva& kva) override;
  Kva updateKva(const Kva& kva, const std::string& id) override;
  Kva changeKvaStatus(const Kva& kva, const Status& status) override;
  // Takes back an estimate createKva just stored for a save that was then refused: the
  // document and what it added to the projected sales.
  void withdrawKva(const Kva& created);

 private:
  void changeProjectedSales(double amount);

  backend::Databases databases_;
  backend::Realtime realtime_;
};

}  // namespace korvanto
