/*
 * Checks the small value types of the store settings: notices, mail server, checklist items and
 * the error for numbers that are too low. Most tests read JSON, write it back and compare, then
 * remove or spoil one key to show which input is refused with a TypeError.
 */
#include <gtest/gtest.h>

#include "packages/store_repository/models/checklist_item.h"
#include "packages/store_repository/models/custom_smtp.h"
#include "packages/store_repository/models/numbers_error.h"
#include "packages/store_repository/models/store_notice.h"

using namespace korvanto;

TEST(StoreNotice, GroupsAreSplitAtDoubleSemicolons) {
  // Blanks are trimmed at the ends of the whole text only, so " a;;b " gives a and b, but "a ;; b"
  // keeps the inner blanks. An empty text gives no group at all, while an empty piece between two
  // separators is kept as a group.
  struct Case {
    const char* stored;
    std::vector<std::string> groups;
  } cases[] = {
      {"", {}},
      {" a;;b ", {"a", "b"}},
      {"a", {"a"}},
      {"a ;; b", {"a ", " b"}},
      {"a;;;;b", {"a", "", "b"}},
  };
  for (const auto& c : cases) {
    Json j = {{"groups", c.stored}, {"message", "m"}, {"errorBased", true}};
    EXPECT_EQ(StoreNotice::fromJson(j).groups, c.groups) << c.stored;
  }
  EXPECT_EQ(StoreNotice{}.toJson().dump(), R"({"groups":"","message":"","errorBased":false})");
  // A target holding the separator comes back as two targets.
  StoreNotice n{{"x;;y", "z"}, "m", false};
  EXPECT_EQ(StoreNotice::fromJson(n.toJson()).groups, (std::vector<std::string>{"x", "y", "z"}));
  EXPECT_THROW(StoreNotice::fromJson(Json{{"message", "m"}, {"errorBased", true}}), TypeError);
  EXPECT_THROW(StoreNotice::fromJson(Json{{"groups", ""}, {"message", "m"}}), TypeError);
}

TEST(StoreNotice, CopyWithKeepsAbsentFields) {
  const StoreNotice n{{"a"}, "m", false};
  EXPECT_EQ(n.copyWith({}), n);
  EXPECT_EQ(n.copyWith({.errorBased = true, .message = "x"}), (StoreNotice{{"a"}, "x", true}));
}

TEST(CustomSMTP, ReadsAndWrites) {
  const Json j = Json::parse(R"({"userName":"u","password":"p","host":"h","port":587,"ssl":true})");
  EXPECT_EQ(CustomSMTP::fromJson(j).toJson().dump(), j.dump());
  // ssl is the one key that may be absent; it then reads as false.
  Json noSsl = j;
  noSsl.erase("ssl");
  EXPECT_FALSE(CustomSMTP::fromJson(noSsl).ssl);
  for (const char* key : {"port", "password", "host", "userName"}) {
    Json missing = j;
    missing.erase(key);
    EXPECT_THROW(CustomSMTP::fromJson(missing), TypeError) << key;
  }
  // The backup form carries no password, so its reader accepts the gap that fromJson refuses and
  // leaves the password empty.
  Json noPassword = j;
  noPassword.erase("password");
  EXPECT_EQ(CustomSMTP::fromBackupJson(noPassword).password, "");

  const mail::SmtpSettings server = CustomSMTP::fromJson(j).toSMTP();
  EXPECT_EQ(server.host, "h");
  EXPECT_EQ(server.port, 587);
  EXPECT_TRUE(server.ssl);
  EXPECT_EQ(server.userName + ":" + server.password, "u:p");
}

TEST(ChecklistItem, ReadsWritesAndOnlyTheNameChanges) {
  const Json j = Json::parse(R"({"startValue":1,"endValue":2,"name":"Akku","notes":"ok"})");
  const ChecklistItem c = ChecklistItem::fromJson(j);
  EXPECT_EQ(c.toJson().dump(), j.dump());
  EXPECT_EQ(c.copyWith("Display"), (ChecklistItem{1, 2, "Display", "ok"}));
  EXPECT_EQ(c.copyWith(std::nullopt), c);
  Json bad = j;
  // 1.0 is a floating-point value in JSON, and an integer field refuses it although nothing would
  // be lost.
  bad["startValue"] = 1.0;
  EXPECT_THROW(ChecklistItem::fromJson(bad), TypeError);
}

TEST(NumbersError, TextDependsOnTheCount) {
  const NumberError e{"Auftragsnummer", 11, 5};
  // An empty list gives the singular text too; the plural starts at two entries.
  EXPECT_EQ(NumbersError({}).toString(), "Eine Nummer ist zu klein");
  EXPECT_EQ(NumbersError({e}).toString(), "Eine Nummer ist zu klein");
  EXPECT_EQ(NumbersError({e, e}).toString(), "Mehrere Nummern sind zu klein");
  EXPECT_STREQ(NumbersError({e, e, e, e}).what(), "Mehrere Nummern sind zu klein");
}
