#pragma once
// A demo shop in a data folder of its own: the shop's database with every collection,
// a signed-in owner, and catalogue records from a seeded generator, the same on every
// run.
#include <memory>
#include <string>

#include "core/json.h"
#include "packages/customer_repository/models/customer.h"
#include "packages/store_repository/models/store.h"
#include "platform/backend/embedded/embedded_backend.h"

namespace korvanto::screens {

// One shop in every picture: its name and address on the shop data, the branches, the
// kiosk and the letter paper; its counters; its staff; its customers, each with one number.
namespace demo {
inline constexpr const char* kShopName = "Handy-Klinik";
inline constexpr const char* kStreet = "Hauptstraße 12";
inline constexpr const char* kPlz = "10115";
inline constexpr const char* kCity = "Berlin";
inline constexpr const char* kTelephone = "030 1234567";
inline constexpr const char* kEmail = "service@handy-klinik.de";
inline constexpr const char* kUrl = "https://handy-klinik.de";
inline constexpr long long kStoreNumber = 4711;
// The next numbers the counters give: every number in the pictures lies below them.
inline constexpr long long kNextCustomer = 23412;
inline constexpr long long kNextVendor = 70031;
inline constexpr long long kNextJob = 124050;
inline constexpr long long kNextInvoice = 1200388;
// Job numbers: the job list has 124001 to 124042; the other pictures name their own.
inline constexpr const char* kEditorJob = "124043";
inline constexpr const char* kDialogJob = "124044";
inline constexpr const char* kKvaJob = "124045";
inline constexpr const char* kSearchJob = "124046";
inline constexpr long long kMaintenanceJobs = 124047;  // three

// The staff: the signed-in owner first.
struct Person {
  const char* first;
  const char* last;
};
inline constexpr Person kStaff[] = {{"Erika", "Muster"}, {"Jonas", "Becker"}, {"Lena", "Wolf"},
                                    {"Tim", "Krüger"}};

// The branches, all in the shop's town; the first is the shop's own address.
struct BranchAddress {
  const char* name;
  const char* street;
  const char* plz;
};
inline constexpr BranchAddress kBranches[] = {{"Filiale Mitte", kStreet, kPlz},
                                              {"Filiale Nord", "Schönhauser Allee 70", "10437"},
                                              {"Filiale Süd", "Bergmannstraße 5", "10961"}};

// The customers the pictures name, in the order of their numbers (23001 on).
enum class Who {
  erika,
  max,
  sophie,
  annemarie,
  paul,
  anna,
  jonas,
  lea,
  juergen,
  miriam,
  lukas,
  count
};
// The customer with number, name, address and e-mail, as a record of the shop would be.
Customer customer(Who who);
// Fills the shop's name and address into a store record.
void fillShop(Store& store);
}  // namespace demo

struct DemoShop {
  std::shared_ptr<backend::EmbeddedBackend> server;  // server rights
  std::shared_ptr<backend::EmbeddedBackend> owner;   // the signed-in owner
  std::shared_ptr<backend::EmbeddedBackend> guest;   // no session: every read fails
  std::string databaseId;
  std::string storeId;

  // Writes a record into the shop's database with server rights; returns its id.
  std::string create(const char* collection, const Json& data) const;
};

// Provisions the shop in folder and points the store context at it.
DemoShop makeDemoShop(const std::string& folder, unsigned seed = 20241214);

}  // namespace korvanto::screens
