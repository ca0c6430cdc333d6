/*
 * Declares the store repository that talks to an Appwrite backend. One client is shared by the
 * database, realtime, storage, functions and user handles, and callers reach them through the
 * StoreRepository interface. Reads return values or optionals, two subscriptions report changes
 * through a listener, and settings are written in groups. Most group updates take the whole Store
 * plus an optional earlier state, base, which lets a write be limited to what differs.
 */
#pragma once
#include "packages/store_repository/store_repo.h"
#include "packages/user_repository/appwrite_user_repository.h"
#include "platform/backend/backend.h"

namespace korvanto {

class AppwriteStoreRepository : public StoreRepository {
 public:
  // Every handle over one client.
  explicit AppwriteStoreRepository(const std::shared_ptr<backend::BackendClient>& client)
      : databases_(client),
        realtime_(client),
        storage_(client),
        functions_(client),
        users_(client) {}

  // An empty optional can report that there is no store; getStoreById returns a plain Store and
  // has no such way out.
  std::optional<Store> getCurrentStore() override;
  Store getStoreById(const std::string& id) override;
  std::optional<std::string> getStoreLogo(const std::optional<std::string>& fileId) override;
  std::optional<std::string> getLetterPaper(const std::optional<std::string>& fileId) override;
  AvailableVersion getMostCurrentVersion() override;
  void loadProfilePics(const Store& store) override;
  std::vector<Worker> listWorkers(const std::string& teamId) override;
  // The listener gets no data, so a caller that wants the members has to fetch them itself, for
  // instance with listWorkers and the same team id.
  frame::StreamSubscription teamMembers(const std::string& teamId,
                                        std::function<void()> listener) override;
  frame::StreamSubscription store(std::function<void(std::optional<Store>)> listener) override;
  NextNumbers getNumbers() override;
  // Four counters of one type stand side by side, so swapped arguments compile: the order is
  // customer, vendor, job, invoice. loaded has the type that getNumbers returns.
  void updateNumbers(long long customerNumber, long long vendorNumber, long long jobNumber,
                     long long invoiceNumber, bool force,
                     const std::optional<NextNumbers>& loaded = std::nullopt) override;
  std::optional<std::string> allowDisableStoragePlaces() override;
  // The order crosses over: letter paper comes before logo, but the logo's remove flag comes
  // before the one for the PDF. The compiler notices neither swap.
  void updateLetterAndLogo(const Store& store, const std::optional<std::string>& letterPaper,
                           const std::optional<std::string>& logo, bool removeOldLogo,
                           bool removeOldPdf) override;

  // Default arguments follow the static type of the call, so the nullopt here counts only for
  // calls made through this class, not through StoreRepository.
  void updateStoreData(const Store& store,
                      const std::optional<Store>& base = std::nullopt) override;
  void updateKioskMode(const Store& store,
                      const std::optional<Store>& base = std::nullopt) override;
  void updateChecklist(const Store& store,
                      const std::optional<Store>& base = std::nullopt) override;
  void updateFooter(const Store& store,
                   const std::optional<Store>& base = std::nullopt) override;
  void updateMaintenances(const Store& store,
                         const std::optional<Store>& base = std::nullopt) override;
  void updateKvaInfo(const Store& store,
                    const std::optional<Store>& base = std::nullopt) override;
  void updateInvoiceText(const Store& store,
                        const std::optional<Store>& base = std::nullopt) override;
  void updateEmailTemplates(const Store& store,
                           const std::optional<Store>& base = std::nullopt) override;
  void updateStyles(const Store& store,
                   const std::optional<Store>& base = std::nullopt) override;
  void updateSMTPData(const std::optional<CustomSMTP>& smtp) override;
  // change edits the list it is handed in place, through the reference.
  std::vector<std::string> updateProfilePictures(
      const std::function<void(std::vector<std::string>&)>& change) override;
  void checkoutVersion(const std::string& version) override;

 private:
  // Members are initialised in this order, whatever the constructor lists; keep both in step when
  // adding a handle.
  backend::Databases databases_;
  backend::Realtime realtime_;
  backend::Storage storage_;
  backend::Functions functions_;
  AppwriteUserRepository users_;

  void writeStore(const Json& data);
  // Writes the given keys of the store's stored form.
  void writeKeys(const Store& store, std::initializer_list<const char*> keys,
                 const std::optional<Store>& base = std::nullopt);
  // Writes section; with base only what differs from it, onto the stored document.
  void writeSection(const Json& section, const std::optional<Json>& base);
  // A new file in its place first, the old one removed last: a failed upload leaves the
  // shop on its old, still existing file.
  std::string replaceFile(const char* bucket, const std::string& namePrefix,
                          const std::optional<std::string>& oldId,
                          const std::optional<std::string>& bytes, bool remove,
                          std::vector<std::string>& toDelete);
};

// Worker records of a user-management reply's "workers" entry (an object whose values,
// or an array whose elements, are JSON texts of worker documents).
std::vector<Worker> workersOfReply(const Json& reply);

}  // namespace korvanto
