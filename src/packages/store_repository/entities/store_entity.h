#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/date_time.h"
#include "core/json.h"
#include "packages/store_repository/models/checklist_item.h"
#include "packages/store_repository/models/custom_smtp.h"
#include "packages/store_repository/models/store_notice.h"

namespace korvanto {

// The shop's store document: identity, binding to its team and database, and every
// general setting. Shared by the stored and the screen form.
struct StoreFields {
  std::string storeName;
  std::optional<std::string> pdfLetter;  // letter-paper file id
  std::string street;
  std::string plz;
  std::string city;
  std::string telephoneNumber;
  std::string email;
  std::optional<std::vector<StoreNotice>> storeNotices;
  std::optional<CustomSMTP> customSMTP;
  std::uint32_t appColor = 0;
  std::uint32_t secondaryColor = 0;
  std::optional<std::string> logo;  // logo file id
  std::string teamID;
  std::string storeSpecificDatabase;
  long long storeNumber = 0;
  std::string addCustomerPin;
  std::string jobEmail;
  std::string kvaEmail;
  std::string invoiceEmail;
  std::optional<std::string> invoiceText;
  std::optional<std::string> kvaFooter;
  std::optional<std::vector<ChecklistItem>> checklist;  // template for new jobs
  std::vector<std::string> userProfilePics;             // "<worker id>;;;<picture file id>"
  bool showRepeatTime = true;
  bool enableExternalKiosk = false;
  bool showPrices = false;
  double kvaCost = 29.95;
  bool enableMaintenance = false;  // stored as "coffeeMode"
  bool firstTime = true;           // stored as "FirstTime"
  bool showIMEI = true;
  bool reducedColor = false;
  long long etikettStyle = 1;
  long long kvaStyle = 1;
  std::optional<std::string> url;
  std::optional<std::string> lexOrganizationId;
  bool forcePin = false;
  bool twoReady = false;  // stored as "2Ready"
  long long jobOffset = 0;
  bool useStoragePlaces = true;
  std::string emailSignature;  // stored as "email_signature"
  std::optional<std::string> lastActiveVersion;
  long long customerCount = 0;
  long long supplierCount = 0;
  bool vatFree = false;
  std::optional<std::string> bccEmail;
  // Steuernummer or USt-IdNr., printed on invoices without letter paper; none in older shops.
  std::optional<std::string> taxNumber;
  std::string id;
  DateTime updatedAt;
  DateTime createdAt;

  bool operator==(const StoreFields&) const = default;
};

struct StoreEntity : StoreFields {
  // Reads a store document; the e-mail templates and the signature get their
  // defaults here. "customSMTP" may be the stored JSON text or, as in backup
  // files, the map itself (possibly without password).
  static StoreEntity fromJson(const Json& map);
  // obfuscate: only the 33 settings keys, as written into backups, and the mail
  // server without its password.
  Json toJson(bool obfuscate = false) const;

  bool operator==(const StoreEntity&) const = default;
};

extern const char* const kDefaultJobEmail;
extern const char* const kDefaultKvaEmail;
extern const char* const kDefaultInvoiceEmail;

// Settings read back from a backup carry no mail-server password. Keeps the
// password of the stored settings when the restored server is the same one
// (same host and user name) and has none.
StoreEntity keepStoredSmtpPassword(const StoreEntity& stored, StoreEntity restored);

}  // namespace korvanto
