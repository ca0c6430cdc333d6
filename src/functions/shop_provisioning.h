#pragma once
// Provisioning of a shop in the embedded backend: the shared databases, the shop's team,
// its owner (roles owner and admin), its database with every collection, the buckets and
// the store document. The administration tool and the program's "first shop" dialog use
// the same steps, so a shop made either way is the same.
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/json.h"

namespace korvanto::backend {
class EmbeddedBackend;
}

namespace korvanto::provisioning {

enum class SetupProblem { shopExists, missingShopName, invalidEmail, accountExists, shortPassword };

// A setup that cannot be made; nothing was written. what() is a German sentence.
class SetupError : public std::runtime_error {
 public:
  SetupError(SetupProblem problem, const std::string& text)
      : std::runtime_error(text), problem_(problem) {}
  SetupProblem problem() const { return problem_; }

 private:
  SetupProblem problem_;
};

struct ShopSetup {
  std::string shopName;
  std::string ownerEmail;
  std::string ownerName = "Inhaber";
  std::string password;
};

inline constexpr std::size_t kMinPasswordLength = 8;

// The store document of the folder's shop, if there is one.
std::optional<Json> existingShop(backend::EmbeddedBackend& server);

bool plausibleEmail(const std::string& email);
// Throws SetupError (shortPassword) for fewer than kMinPasswordLength characters.
void checkPassword(const std::string& password);
// Names and address trimmed, an empty owner name as "Inhaber".
ShopSetup normalisedSetup(const ShopSetup& setup);

// What every way of provisioning writes alike: the new shop's store document and who may
// reach it, and the template database's version document.
Json storeDocument(const ShopSetup& setup, const std::string& teamId,
                   const std::string& databaseId);
std::vector<std::string> storePermissions(const std::string& teamId);
Json appVersionDocument();

// Everything but the password: no shop yet, a name, a usable and unused e-mail address.
// Throws SetupError.
void checkShopSetup(backend::EmbeddedBackend& server, const ShopSetup& setup);

// Strict mode for every shop made from now on (the one switch): the embedded backend
// checks each written document against the collection's attributes as a server does.
inline constexpr bool kStrictSchema = true;

// Gives every collection of the folder that the schema describes its attributes (the
// shared databases' and each shop database's), replacing what it had.
void describeCollections(backend::EmbeddedBackend& server);
// Gives the customers, jobs and invoices of a shop database written before they carried
// "numberValue" their numeric copy, in short steps of their own transaction, until all
// have one or `stop` says so between steps. Gives the number of documents looked at.
long long fillNumberValues(backend::EmbeddedBackend& server, const std::string& db,
                           const std::function<bool()>& stop = {});
// fillNumberValues for every shop database of the folder; the program runs it beside its
// window after the start.
long long fillAllNumberValues(backend::EmbeddedBackend& server,
                              const std::function<bool()>& stop = {});
// The ranks and totals the lists of each shop database read (schema::shopKeptLists), made
// where missing: for a shop of an older version, once, at the program's start. progress
// is told of the documents read and all there are to read (throwing stops; the next call
// goes on from there). Gives the number of documents read.
long long prepareKeptLists(
    backend::EmbeddedBackend& server,
    const std::function<void(long long done, long long total)>& progress = {});
// describeCollections, then strict mode as kStrictSchema says: what provisioning does for
// a new shop, and what tests do for the shops they make by hand.
void makeStrict(backend::EmbeddedBackend& server);

// Checks the whole setup, then writes it in one transaction of the folder: a failure
// leaves nothing behind. server needs the server's rights. Throws SetupError for a
// setup that cannot be made, the backend's error for anything else.
void provisionShop(backend::EmbeddedBackend& server, const ShopSetup& setup);

}  // namespace korvanto::provisioning
