#pragma once
// A loopback SMTP server that the built-in sender and the shop's own server both
// point at, a shop read from its stored document, and a customer with umlauts.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <functional>

#include "core/json.h"
#include "mail_senders/mail_senders.h"
#include "platform/documents/smtp_test_server.h"
#include "support/test_env.h"

namespace korvanto::test {

inline constexpr const char* kBuiltInAddress = "versand@korvanto.example";
inline constexpr const char* kShopLogin = "werkstatt@handy-klinik.de";
inline constexpr const char* kStatusBase = "https://status.korvanto.example/auftrag";

inline std::string fromBase64(const std::string& b64) {
  return QByteArray::fromBase64(QByteArray::fromStdString(b64)).toStdString();
}

inline bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The body as sent: a message without attachments ends in the line break that
// closes it on the wire, which the parser keeps as text.
inline std::string text(const Json& message) {
  std::string body = message["body"];
  if (message["attachments"].empty() && body.ends_with("\n")) body.pop_back();
  return body;
}

// The error text of the call; "" when it did not throw.
inline std::string errorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// The stored shop document; `changes` are merged over it (null removes a key).
inline Store shop(const Json& changes = Json::object()) {
  Json doc = Json::parse(R"json({
    "storeName": "Handy-Klinik Süd", "street": "Bahnhofstraße 3", "plz": "80331", "city": "München",
    "telephoneNumber": "089 123456", "email": "info@handy-klinik.de",
    "appColor": "Color.fromARGB(255, 64, 66, 226)", "secondaryColor": "Color.fromARGB(255, 0, 0, 0)",
    "teamID": "team1", "storeSpecificDatabase": "db1", "storeNumber": 4711, "addCustomerPin": "1234",
    "bccEmail": "kopie@handy-klinik.de", "userProfilePics": [],
    "$id": "store1", "$createdAt": "2024-01-02T03:04:05.000+00:00", "$updatedAt": "2024-02-03T04:05:06.000+00:00"
  })json");
  doc.merge_patch(changes);
  return Store::fromEntity(StoreEntity::fromJson(doc));
}

inline Customer kunde() {
  Customer c = Customer::empty();
  c.number = "100042";
  c.anrede = "Frau";
  c.firstName = "Jürgen";
  c.lastName = "Größmann";
  c.plz = "80331";
  c.email = "kunde@example.de";
  return c;
}

inline Job auftrag() {
  Job j;
  j.id = "65f1a2b3c4d5e6f7a8b9";
  j.number = "23017";
  j.imei = "351234567890123";
  j.manufacturer = "Apfel";
  j.modell = "Telefon 15";
  j.createdAt = DateTime::local(2024, 3, 5, 14, 30);
  return j;
}

class SenderTest : public testing::Test {
 protected:
  ScopedEnv ca_{"KORVANTO_MAIL_CA_FILE", SmtpTestServer::caFile()};
  SmtpTestServer server{SmtpTestServer::Mode::ImplicitTls};
  ScopedEnv host_{"KORVANTO_UPDATE_SMTP_HOST", "localhost"};
  ScopedEnv port_{"KORVANTO_UPDATE_SMTP_PORT", std::to_string(server.port())};
  ScopedEnv address_{"KORVANTO_UPDATE_SENDER_ADDRESS", kBuiltInAddress};
  ScopedEnv password_{"KORVANTO_UPDATE_PASSWORD", "eingebaut-geheim"};
  ScopedEnv status_{"KORVANTO_STATUS_PAGE_URL", std::string(kStatusBase) + "/"};

  // The shop's own server: the same loopback server under the shop's login.
  CustomSMTP shopSmtp() const {
    return CustomSMTP{kShopLogin, "shop-geheim", "localhost", server.port(), true};
  }

  // Sends a marker mail last: the server stores a message before it confirms it, so
  // what arrived before the marker is all that arrived.
  std::vector<Json> messagesAfterMarker() {
    sendTestEmail("Marker", "marker@example.de", shopSmtp());
    auto all = server.messages(1);
    EXPECT_FALSE(all.empty());
    if (all.empty()) return all;
    EXPECT_EQ(all.back()["rcpt_tos"], Json::array({"marker@example.de"}));
    all.pop_back();
    return all;
  }
};

}  // namespace korvanto::test
