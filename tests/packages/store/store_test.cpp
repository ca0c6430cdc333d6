/*
 * Checks how a store record is read from its backend document, written in full and as a backup,
 * and restored. Most tests begin with either a full document or one with the required keys only,
 * and change single keys from there. The full form must read back to the same record, while the
 * backup form holds the settings without the mail password, which a restore takes from the stored
 * record. The last test covers the copy into the model and its copyWith.
 */
#include <gtest/gtest.h>

#include "packages/store_repository/entities/store_entity.h"
#include "packages/store_repository/models/store.h"

using namespace korvanto;

namespace {

// A full store document as the backend delivers it (keys in stored order).
const char* kStoreDoc = R"json({
  "storeName": "Handy Klinik", "street": "Hauptstr. 1", "plz": "12345", "city": "Musterstadt",
  "telephoneNumber": "0301234", "email": "info@example.de",
  "storeNotices": ["{\"groups\":\"d1;;d2\",\"message\":\"Hinweis\",\"errorBased\":false}"],
  "customSMTP": "{\"userName\":\"mail@example.de\",\"password\":\"geheim\",\"host\":\"smtp.example.de\",\"port\":465,\"ssl\":true}",
  "appColor": "Color.fromARGB(255, 64, 66, 226)", "secondaryColor": "Color.fromARGB(255, 0, 0, 0)",
  "addCustomerPin": "1234", "jobEmail": "Job {auftragsnummer}", "kvaEmail": "KVA", "invoiceEmail": "RE",
  "invoiceText": "Danke", "kvaFooter": null,
  "checklist": ["{\"startValue\":0,\"endValue\":1,\"name\":\"Display\",\"notes\":\"\"}"],
  "showRepeatTime": false, "enableExternalKiosk": true, "showPrices": true, "kvaCost": 19.5,
  "coffeeMode": true, "showIMEI": false, "reducedColor": true, "etikettStyle": 2, "kvaStyle": 3,
  "url": "https://example.de", "forcePin": true, "jobOffset": 7, "useStoragePlaces": false,
  "email_signature": "Gruß", "lastActiveVersion": "2.0.10", "taxNumber": "DE123456789",
  "customerCount": 12, "supplierCount": 3, "2Ready": true, "lexOrganizationId": "org",
  "FirstTime": false, "logo": "logo1", "pdfLetter": "letter1", "teamID": "team1",
  "storeSpecificDatabase": "db1", "storeNumber": 42, "userProfilePics": ["w1;;;p1"],
  "vatFree": true, "bccEmail": "bcc@example.de",
  "$id": "store1", "$createdAt": "2024-01-02T03:04:05.000+00:00",
  "$updatedAt": "2024-02-03T04:05:06.000+00:00", "jobNumber": 100
})json";

// Only the required keys.
Json minimalStoreDoc() {
  return Json::parse(R"json({
    "storeName": "S", "street": "Str", "plz": "1", "city": "C", "telephoneNumber": "T",
    "email": "E", "appColor": "Color.fromARGB(255, 1, 2, 3)",
    "secondaryColor": "Color.fromARGB(255, 4, 5, 6)", "teamID": "t",
    "storeSpecificDatabase": "d", "storeNumber": 1, "addCustomerPin": "p",
    "userProfilePics": [], "$id": "s", "$createdAt": "2024-01-02T03:04:05.000+00:00",
    "$updatedAt": "2024-01-02T03:04:05.000+00:00"})json");
}

// toJson does not write the system keys, but fromJson needs them, so a written record gets them
// back from its source document before it is read again.
Json withStoreSystemKeys(Json j, const Json& doc) {
  for (const char* k : {"$id", "$createdAt", "$updatedAt"}) j[k] = doc[k];
  return j;
}

}  // namespace

TEST(StoreEntity, ReadsEveryFieldAndWritesTheStoredKeysInOrder) {
  const Json doc = Json::parse(kStoreDoc);
  const StoreEntity s = StoreEntity::fromJson(doc);
  // The four numbers are alpha, red, green and blue: 255, 64, 66 and 226 are ff, 40, 42 and e2 in
  // hex.
  EXPECT_EQ(s.appColor, 0xff4042e2u);
  // The document has no key of this name, so the field is stored under a different one; keep that
  // in mind when searching stored data for it.
  EXPECT_EQ(s.enableMaintenance, true);
  EXPECT_EQ(s.storeNotices->at(0).groups, (std::vector<std::string>{"d1", "d2"}));
  EXPECT_EQ(s.customSMTP->password, "geheim");
  EXPECT_EQ(s.checklist->at(0).name, "Display");
  EXPECT_EQ(s.updatedAt.toIso8601String(), "2024-02-03T04:05:06.000Z");

  const Json out = s.toJson();
  // The document has 50 keys; without the three system keys and jobNumber, 46 remain.
  ASSERT_EQ(out.size(), 46u);
  // Same keys and values as the document, except the mail server, which the full
  // form writes as a map, and the counters and system keys it never writes.
  Json expected = doc;
  for (const char* k : {"$id", "$createdAt", "$updatedAt", "jobNumber"}) expected.erase(k);
  expected["customSMTP"] = Json::parse(doc["customSMTP"].get<std::string>());
  Json sorted = Json::object();  // compare order: full form lists the settings keys first
  // at() throws for a written key that the document lacks, so together with the size check this
  // proves that no key is missing or added.
  for (const auto& [k, v] : out.items()) sorted[k] = expected.at(k);
  EXPECT_EQ(out.dump(), sorted.dump());
  std::vector<std::string> keys;
  for (const auto& [k, v] : out.items()) keys.push_back(k);
  // The comparison above follows the order of the output itself and cannot notice a changed order,
  // so a few positions are pinned here. The settings take positions 0 to 32, and customerCount at
  // 33 is the first key after them.
  EXPECT_EQ(keys[6], "storeNotices");
  EXPECT_EQ(keys[31], "lastActiveVersion");
  EXPECT_EQ(keys[32], "taxNumber");
  EXPECT_EQ(keys[33], "customerCount");
  EXPECT_EQ(keys[45], "bccEmail");

  // Written and read back (the map form of customSMTP accepted): the same record.
  EXPECT_EQ(StoreEntity::fromJson(withStoreSystemKeys(out, doc)), s);
}

TEST(StoreEntity, DefaultsForMissingKeys) {
  const StoreEntity s = StoreEntity::fromJson(minimalStoreDoc());
  EXPECT_FALSE(s.storeNotices.has_value());
  EXPECT_FALSE(s.checklist.has_value());
  EXPECT_FALSE(s.customSMTP.has_value());
  EXPECT_FALSE(s.taxNumber.has_value());  // a shop from before the field
  EXPECT_EQ(s.jobEmail, kDefaultJobEmail);
  EXPECT_EQ(s.kvaEmail, kDefaultKvaEmail);
  EXPECT_EQ(s.invoiceEmail, kDefaultInvoiceEmail);
  // Without a stored signature one is put together from the shop's name, address, telephone and
  // email. The address here is street Str, postcode 1 and city C.
  EXPECT_EQ(s.emailSignature,
            "Mit freundlichen Grüßen\nIhr S Team\n\nS\nAdresse: Str 1 C\nTelefon: T\nEmail: E");
  EXPECT_DOUBLE_EQ(s.kvaCost, 29.95);
  EXPECT_EQ(s.etikettStyle, 1);
  EXPECT_EQ(s.kvaStyle, 1);
  EXPECT_EQ(s.jobOffset, 0);
  // These four are on when their key is missing, unlike the flags in the next check, so an older
  // document turns them on.
  EXPECT_TRUE(s.showRepeatTime && s.firstTime && s.showIMEI && s.useStoragePlaces);
  EXPECT_FALSE(s.enableExternalKiosk || s.showPrices || s.enableMaintenance || s.reducedColor ||
               s.forcePin || s.twoReady || s.vatFree);
}

TEST(StoreEntity, TemplatesSignatureKvaCostAndMailServerReadingRules) {
  // Reads the minimal document with one key set, so each check depends on that key alone.
  auto read = [](const char* key, Json value) {
    Json d = minimalStoreDoc();
    d[key] = std::move(value);
    return StoreEntity::fromJson(d);
  };
  EXPECT_EQ(read("jobEmail", "").jobEmail, kDefaultJobEmail);
  EXPECT_EQ(read("jobEmail", nullptr).jobEmail, kDefaultJobEmail);
  EXPECT_EQ(read("jobEmail", "Eigen").jobEmail, "Eigen");
  // An empty signature is kept as the shop's choice, whereas an empty mail template falls back to
  // the default.
  EXPECT_EQ(read("email_signature", "").emailSignature, "");
  EXPECT_DOUBLE_EQ(read("kvaCost", 30).kvaCost, 30.0);
  // An empty text, the text "null" and a JSON null all mean that no mail server is set up.
  for (Json none : {Json(""), Json("null"), Json(nullptr)})
    EXPECT_FALSE(read("customSMTP", none).customSMTP.has_value()) << none.dump();
  // The backup form: a map, without password.
  auto smtp =
      read("customSMTP", Json::parse(R"({"userName":"u","host":"h","port":25})")).customSMTP;
  ASSERT_TRUE(smtp.has_value());
  EXPECT_EQ(*smtp, (CustomSMTP{"u", "", "h", 25, false}));
}

TEST(StoreEntity, MalformedDocumentsFailTheRead) {
  // A wrong type fails the read for optional keys as well: kvaCost may be missing, but the text
  // "29,95" is refused. The colour text must have a blank after each comma, and broken JSON inside
  // a text value surfaces as the same TypeError.
  struct Case {
    const char* key;
    Json value;  // null: remove the key
  } cases[] = {
      {"storeName", nullptr},
      {"storeNumber", 1.5},
      {"storeNumber", "1"},
      {"userProfilePics", nullptr},
      {"appColor", "Color.fromARGB(255,1,2,3)"},
      {"secondaryColor", nullptr},
      {"customSMTP", "{kaputt"},
      {"customSMTP", R"({"userName":"u","password":"p","host":"h"})"},  // no port
      {"customSMTP", 5},
      {"storeNotices", Json::array({"kein json"})},
      {"checklist", Json::array({R"({"startValue":0,"endValue":0,"name":"n"})"})},
      {"$updatedAt", nullptr},
      {"$id", nullptr},
      {"kvaCost", "29,95"},
      {"etikettStyle", 1.0},
  };
  for (const auto& c : cases) {
    Json d = minimalStoreDoc();
    if (c.value.is_null())
      d.erase(c.key);
    else
      d[c.key] = c.value;
    EXPECT_THROW(StoreEntity::fromJson(d), TypeError) << c.key << " " << c.value.dump();
  }
}

TEST(StoreEntity, BackupFormHasTheSettingsKeysAndNoMailPassword) {
  const StoreEntity s = StoreEntity::fromJson(Json::parse(kStoreDoc));
  const Json backup = s.toJson(/*obfuscate=*/true);
  // These are the 33 settings keys that the full form lists first; counters, ids and team data
  // stay out of a backup.
  EXPECT_EQ(backup.size(), 33u);
  EXPECT_EQ(backup["taxNumber"], "DE123456789");  // a setting: restored with the rest
  EXPECT_EQ(backup.dump().find("geheim"), std::string::npos);
  EXPECT_EQ(backup["customSMTP"].dump(),
            R"({"userName":"mail@example.de","host":"smtp.example.de","port":465,"ssl":true})");
  // Without a mail server the key is still written, as null.
  EXPECT_EQ(StoreEntity::fromJson(minimalStoreDoc()).toJson(true)["customSMTP"], nullptr);

  // A restore merges the backup's settings into the stored document: they read, and
  // the stored password is kept for the same server only.
  Json merged = Json::parse(kStoreDoc);
  // The backup's map replaces the text form of customSMTP, so the merged document no longer holds
  // the password.
  for (const auto& [k, v] : backup.items()) merged[k] = v;
  StoreEntity restored = StoreEntity::fromJson(merged);
  EXPECT_EQ(restored.customSMTP->password, "");
  EXPECT_EQ(keepStoredSmtpPassword(s, restored).customSMTP->password, "geheim");
  StoreEntity otherServer = restored;
  // Only the host differs here, and that is enough to keep the stored password from going to
  // another server.
  otherServer.customSMTP->host = "smtp.anders.de";
  EXPECT_EQ(keepStoredSmtpPassword(s, otherServer).customSMTP->password, "");
  StoreEntity newPassword = restored;
  // A password that is already set wins over the stored one, even for the same server.
  newPassword.customSMTP->password = "neu";
  EXPECT_EQ(keepStoredSmtpPassword(s, newPassword).customSMTP->password, "neu");
}

TEST(Store, EntityCopiesAndCopyWithKeepsOrSets) {
  const StoreEntity e = StoreEntity::fromJson(Json::parse(kStoreDoc));
  const Store s = Store::fromEntity(e);
  EXPECT_EQ(s.toEntity(), e);

  EXPECT_EQ(s.copyWith({}), s);
  // An explicit nullopt counts as not given, so copyWith cannot be used this way to remove a logo.
  EXPECT_EQ(s.copyWith({.logo = std::nullopt}).logo, "logo1");
  const Store c = s.copyWith({.kvaCost = 5.0, .logo = "logo2", .vatFree = false});
  EXPECT_EQ(c.logo, "logo2");
  EXPECT_DOUBLE_EQ(c.kvaCost, 5.0);
  EXPECT_FALSE(c.vatFree);
  EXPECT_NE(c, s);
  // Setting the three fields back gives a store equal to the first, so the earlier copy changed
  // nothing else.
  EXPECT_EQ(c.copyWith({.kvaCost = 19.5, .logo = "logo1", .vatFree = true}), s);
}
