#pragma once
// What the signature view says about a request: who signs, and for what.
#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

#include "packages/signature_repository/models/job_to_sign.h"
#include "packages/store_repository/models/store_notice.h"

namespace korvanto {

// The shop's values the pad uses; set from the shop record in app.
struct PadShop {
  std::string addCustomerPin;  // "" never unlocks
  bool showIMEI = true;
  std::vector<StoreNotice> storeNotices;
  bool operator==(const PadShop&) const = default;
};

// "Sie (Mira Sonnberg) unterschreiben für:" / "Sie unterschreiben für:".
QString padIntroduction(const JobToSign& request);
// The points the customer signs for, each a paragraph.
QStringList padSigningPoints(const JobToSign& request, bool showIMEI);
// A repair limit typed as "120 €", "120 EUR", "120euro" as an amount; none otherwise.
std::optional<double> padRepairAmount(const std::string& repairCost);
// The notices of the shop that apply to the request's job.
QStringList padNotices(const JobToSign& request, const std::vector<StoreNotice>& notices);

}  // namespace korvanto
