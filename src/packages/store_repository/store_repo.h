#pragma once
// The shop's store document in the global database and the files that belong to it:
// logo, letter paper and the workers' profile pictures.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "packages/repository_frame/repository_frame.h"
#include "packages/store_repository/models/available_version.h"
#include "packages/store_repository/models/numbers_error.h"
#include "packages/store_repository/models/store.h"
#include "packages/worker_repository/models/worker.h"

namespace korvanto {

namespace ids {
// The guest-allowed read of a store without its secrets (kiosk, partner and customer
// pages opened without a session).
inline constexpr const char* publicStoreFunction = "66f0a1b2c3d4e5f60718";
// Wanted next numbers checked against the numbers in use, by value.
inline constexpr const char* numberRangesFunction = "676a5c0e91d34b7f2a06";
}  // namespace ids

// Cache entries written here (see cache()):
//   "logoID" std::string (empty: no logo), "logoBytes" std::string (absent: no logo),
//   "letterId" std::string, "letterBytes" std::string,
//   "profilePictures" ProfilePictures (worker id -> picture bytes).
using ProfilePictures = std::map<std::string, std::string>;

// The four next numbers, keyed "customerNumber", "vendorNumber", "jobNumber", "invoiceNumber".
using NextNumbers = std::map<std::string, long long>;

class StoreRepository {
 public:
  virtual ~StoreRepository() = default;

  // The signed-in user's shop (and sets the store context); none on any failure.
  virtual std::optional<Store> getCurrentStore() = 0;
  // The store by id; without a session (or for a non-member) the public view without
  // secrets. Sets the store context.
  virtual Store getStoreById(const std::string& id) = 0;
  virtual std::optional<std::string> getStoreLogo(const std::optional<std::string>& fileId) = 0;
  virtual std::optional<std::string> getLetterPaper(const std::optional<std::string>& fileId) = 0;
  virtual AvailableVersion getMostCurrentVersion() = 0;
  virtual void loadProfilePics(const Store& store) = 0;
  virtual std::vector<Worker> listWorkers(const std::string& teamId) = 0;
  // Called once for each change of the team's memberships (a worker made, edited or
  // removed anywhere). The listener runs on the backend's dispatcher thread.
  [[nodiscard]] virtual frame::StreamSubscription teamMembers(const std::string& teamId,
                                                              std::function<void()> listener) = 0;
  // Each change of the current store document; an empty element when it cannot be read.
  // The listener runs on the backend's dispatcher thread.
  [[nodiscard]] virtual frame::StreamSubscription store(
      std::function<void(std::optional<Store>)> listener) = 0;
  virtual NextNumbers getNumbers() = 0;
  // Throws NumbersError when a wanted number is not above the highest one in use, or,
  // given the numbers getNumbers answered before, above a counter that moved since.
  // Checked and written in one server step.
  virtual void updateNumbers(long long customerNumber, long long vendorNumber, long long jobNumber,
                             long long invoiceNumber, bool force,
                             const std::optional<NextNumbers>& loaded = std::nullopt) = 0;
  virtual std::optional<std::string> allowDisableStoragePlaces() = 0;
  virtual void updateLetterAndLogo(const Store& store,
                                   const std::optional<std::string>& letterPaper,
                                   const std::optional<std::string>& logo, bool removeOldLogo,
                                   bool removeOldPdf) = 0;

  // Each writes its section of the store document. With base (the store as the page
  // opened it) only the keys that differ from it are written; frame::ChangedElsewhere
  // when a key changed meanwhile was changed here too (nothing written).
  virtual void updateStoreData(const Store& store,
                              const std::optional<Store>& base = std::nullopt) = 0;
  virtual void updateKioskMode(const Store& store,
                              const std::optional<Store>& base = std::nullopt) = 0;
  virtual void updateChecklist(const Store& store,
                              const std::optional<Store>& base = std::nullopt) = 0;
  virtual void updateFooter(const Store& store,
                           const std::optional<Store>& base = std::nullopt) = 0;
  virtual void updateMaintenances(const Store& store,
                                 const std::optional<Store>& base = std::nullopt) = 0;
  virtual void updateKvaInfo(const Store& store,
                            const std::optional<Store>& base = std::nullopt) = 0;
  // Writes only "invoiceText", the note at the foot of every invoice.
  virtual void updateInvoiceText(const Store& store,
                                const std::optional<Store>& base = std::nullopt) = 0;
  virtual void updateEmailTemplates(const Store& store,
                                   const std::optional<Store>& base = std::nullopt) = 0;
  virtual void updateStyles(const Store& store,
                           const std::optional<Store>& base = std::nullopt) = 0;
  virtual void updateSMTPData(const std::optional<CustomSMTP>& smtp) = 0;
  // Changes the shop's list of profile pictures ("<worker id>;;;<file id>") as stored now:
  // read, changed, and written only while the list is still as read (read and changed
  // again when another write came between), so pictures saved at two places both stay.
  // Gives the list as written.
  virtual std::vector<std::string> updateProfilePictures(
      const std::function<void(std::vector<std::string>&)>& change) = 0;
  virtual void checkoutVersion(const std::string& version) = 0;
};

}  // namespace korvanto
