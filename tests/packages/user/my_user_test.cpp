/*
 * Checks how a signed-in user is built from the account JSON and turned into a worker. The entity
 * works out first and last name and the profile picture, the model adds admin and branch through
 * copyWith, and toWorker combines the model with the current store and time.
 */
#include <gtest/gtest.h>

#include "core/clock.h"
#include "core/store_context.h"
#include "packages/user_repository/models/my_user.h"

using namespace korvanto;

namespace {

Json account(const std::string& name) {
  return {{"$id", "u1"},
          {"name", name},
          {"email", "u@example.de"},
          {"prefs", {{"data", Json::object()}}}};
}

}  // namespace

// The parts as typed where the account keeps them beside its name; an account without them
// (or renamed elsewhere since) has its name split: the surname from a particle in lower case
// on, else the last word.
TEST(MyUserEntity, NamePartsAsTypedElseTheNameSplit) {
  // Stored parts count only if both are text and together give the account's name: Anna and Schulz
  // do not make Anna Berg, so the name is split. An empty last name is fine when the first name
  // alone is the full name, as with Cher. Splitting ignores extra blanks, and a single word
  // becomes the first name.
  struct Case {
    const char* name;
    Json prefs;
    const char* first;
    const char* last;
  } cases[] = {
      {"Mehmet Ali Yılmaz-Schneider",
       {{"firstName", "Mehmet Ali"}, {"lastName", "Yılmaz-Schneider"}},
       "Mehmet Ali",
       "Yılmaz-Schneider"},
      {"Anna Lena Müller Lüdenscheidt",
       {{"firstName", "Anna Lena"}, {"lastName", "Müller Lüdenscheidt"}},
       "Anna Lena",
       "Müller Lüdenscheidt"},
      {"Anna Lena Müller Lüdenscheidt", Json(), "Anna Lena Müller", "Lüdenscheidt"},
      {"Cher", {{"firstName", "Cher"}, {"lastName", ""}}, "Cher", ""},
      // parts beside a name changed elsewhere are stale
      {"Anna Berg", {{"firstName", "Anna"}, {"lastName", "Schulz"}}, "Anna", "Berg"},
      {"Anna Berg", {{"firstName", 7}, {"lastName", "Berg"}}, "Anna", "Berg"},
      {"Mehmet Ali Yılmaz-Schneider", {{"data", Json::object()}}, "Mehmet Ali", "Yılmaz-Schneider"},
      {"Anna von der Heide", Json(), "Anna", "von der Heide"},
      {"Anna Maria Berg", Json(), "Anna Maria", "Berg"},
      {"Anna", Json(), "Anna", ""},
      {"Anna  Berg", Json(), "Anna", "Berg"},
      {" Anna ", Json(), "Anna", ""},
      {"", Json(), "", ""},
  };
  for (const auto& c : cases) {
    Json a = account(c.name);
    // Json() puts a null in place of the prefs, which must read like an account without stored
    // parts.
    a["prefs"] = c.prefs;
    const MyUserEntity u = MyUserEntity::fromJson(a);
    EXPECT_EQ(u.firstName, c.first) << c.name;
    EXPECT_EQ(u.lastName, c.last) << c.name;
  }
}

TEST(MyUserEntity, ProfilePictureAndTexts) {
  Json a = account("Anna Berg");
  // Prefs without a picture give the text "null", while an account without prefs leaves the field
  // unset. Code that looks for a picture has to handle both.
  EXPECT_EQ(MyUserEntity::fromJson(a).profilePicture, "null");
  a["prefs"] = {{"profilePicture", "pic1"}};
  EXPECT_EQ(MyUserEntity::fromJson(a).profilePicture, "pic1");
  a.erase("prefs");
  const MyUserEntity u = MyUserEntity::fromJson(a);
  EXPECT_FALSE(u.profilePicture.has_value());
  EXPECT_FALSE(u.admin);
  EXPECT_EQ(
      u.toJson().dump(),
      R"({"id":"u1","email":"u@example.de","firstName":"Anna","lastName":"Berg","profilePicture":null,"admin":false})");
  EXPECT_EQ(u.toString(),
            "UserEntity: {\n      id: u1,\n      email: u@example.de,\n      name: Anna Berg\n"
            "      profilePicture: null\n      admin: false\n    }");
  EXPECT_THROW(MyUserEntity::fromJson(Json{{"$id", "u1"}, {"email", "e"}}), TypeError);
}

TEST(MyUser, EmptinessCopyWithAndWorker) {
  MyUserEntity blank = MyUserEntity::fromJson({{"$id", ""}, {"name", ""}, {"email", ""}});
  EXPECT_TRUE(MyUser::fromEntity(blank).isEmpty());
  // The text "null" counts as content, so a user who is otherwise blank is no longer empty.
  blank.profilePicture = "null";
  EXPECT_TRUE(MyUser::fromEntity(blank).isNotEmpty());

  const MyUser u = MyUser::fromEntity(MyUserEntity::fromJson(account("Anna Berg")));
  Branch b;
  b.name = "Mitte";
  const MyUser withBranch = u.copyWith({.admin = true, .branch = b});
  EXPECT_TRUE(withBranch.admin);
  EXPECT_EQ(withBranch.branch, b);
  // A field left out of copyWith keeps its value, so changing admin does not lose the branch.
  EXPECT_EQ(withBranch.copyWith({.admin = false}).branch, b);
  EXPECT_FALSE(withBranch.copyWith({.admin = false}).admin);

  // toWorker takes the store id from the context and updatedAt from the clock, so both are set
  // before the call. The context is shared state and is cleared right after it.
  StoreContext::set("db1", "store1");
  ManualClock clock(1'700'000'000'000'000);
  const Worker w = withBranch.toWorker();
  StoreContext::clear();
  EXPECT_EQ(w.storeID, "store1");
  EXPECT_EQ(w.id, "u1");
  EXPECT_EQ(w.firstName + " " + w.lastName, "Anna Berg");
  EXPECT_TRUE(w.admin);
  EXPECT_EQ(w.updatedAt, DateTime::fromMicrosecondsSinceEpoch(1'700'000'000'000'000));
  // The user holds the text "null" as picture here; it must not reach the worker as picture data.
  EXPECT_FALSE(w.profilePicture.has_value());
}
