/*
 * Runs the customer repository against a fake accounting service and a test server, and compares
 * the two records of a customer after each step. The fixture builds the repository with the fake's
 * connection and a callback that collects the web addresses it is asked to open. The tests follow
 * a save out to the contact and into the shop's document, check what a refusal on either side
 * leaves behind, and read contacts straight from the service.
 */
#include <gtest/gtest.h>

#include "functions/customer/customer_fixture.h"
#include "functions/partner/lexoffice_fake.h"
#include "packages/customer_repository/appwrite_customer_repository.h"
#include "packages/repository_frame/record_merge.h"

namespace korvanto::test {
namespace {

// The linked shop: the accounting service gives the numbers and keeps the contacts.
class CustomerLexoffice : public CustomerShopTest {
 protected:
  LexofficeFake lex;
  std::vector<std::string> opened;
  // Declared last, so it is destroyed first, while the list its callback appends to still exists.
  std::unique_ptr<AppwriteCustomerRepository> repo;

  void SetUp() override {
    CustomerShopTest::SetUp();
    repo = std::make_unique<AppwriteCustomerRepository>(
        user, lex.connection(), [this](const std::string& url) { opened.push_back(url); });
  }
};

TEST_F(CustomerLexoffice, CreateAndUpdateGoThroughTheServiceFirst) {
  auto created = repo->createCustomer(person("Vuzu", "Zade"));
  ASSERT_TRUE(created.lexContactId);
  // The service holds the number as a JSON number and Customer holds it as text, so dump() gives
  // digits that can be compared.
  EXPECT_EQ(created.number,
            lex.contact(*created.lexContactId)["roles"]["customer"]["number"].dump());
  EXPECT_EQ(created.version, 0);
  EXPECT_EQ(storeDocument()["customerNumber"], 23000);  // the local counter is not used
  EXPECT_EQ(server->getDocument(shopDb, ids::customers, created.id, {})["lecContactId"],
            *created.lexContactId);

  auto changed = created;
  changed.city = "Neustadt";
  auto stored = repo->updateCustomer(changed);
  EXPECT_EQ(stored.version, 1);
  EXPECT_EQ(lex.contact(*created.lexContactId)["addresses"]["billing"][0]["city"], "Neustadt");
  EXPECT_EQ(server->getDocument(shopDb, ids::customers, created.id, {})["version"], 1);

  // A refused contact stops the create before anything is stored locally.
  lex.override = [](const RecordedRequest& r) -> std::optional<FakeResponse> {
    if (r.method == "POST") return FakeResponse{400, "Bad Request", "{}"};
    return std::nullopt;
  };
  try {
    repo->createCustomer(person("Max", "Muster"));
    ADD_FAILURE();
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Fehlercode 400");
  }
  EXPECT_EQ(server->listDocuments(shopDb, ids::customers, {}).total, 1);
}

// Two counters edit one linked customer: the contact gets each save's whole merged record,
// so both changes reach it; a save the shop refuses sends nothing to the service.
TEST_F(CustomerLexoffice, TwoPlacesKeepBothChangesInTheContactAndARefusalSendsNothing) {
  AppwriteCustomerRepository second(member(teamId, "theke2@example.de"), lex.connection(),
                                    [](const std::string&) {});
  const Customer created = repo->createCustomer(person("Vuzu", "Zade"));
  ASSERT_TRUE(created.lexContactId);
  Customer moved = created, renumbered = created, movedToo = created;
  moved.city = "Neustadt";
  renumbered.plz = "01067";
  movedToo.city = "Altstadt";
  second.updateCustomer(moved, created);
  // renumbered still says Musterstadt, but so does created, so the city counts as unchanged and
  // the stored Neustadt stays; only plz differs, 12345 to 01067.
  const Customer both = repo->updateCustomer(renumbered, created);
  EXPECT_EQ(both.city, "Neustadt");
  EXPECT_EQ(both.plz, "01067");
  const Json billing = lex.contact(*created.lexContactId)["addresses"]["billing"][0];
  EXPECT_EQ(billing["city"], "Neustadt");
  EXPECT_EQ(billing["zip"], "01067");
  EXPECT_EQ(server->getDocument(shopDb, ids::customers, created.id, {})["version"],
            lex.contact(*created.lexContactId)["version"]);

  const Json contact = lex.contact(*created.lexContactId);
  // Here one field was changed twice: created says Musterstadt, the store Neustadt and movedToo
  // Altstadt, so nothing can be merged and the save throws.
  EXPECT_THROW(second.updateCustomer(movedToo, created), frame::ChangedElsewhere);
  EXPECT_EQ(lex.contact(*created.lexContactId), contact);
  EXPECT_EQ(server->getDocument(shopDb, ids::customers, created.id, {})["city"], "Neustadt");
}

TEST_F(CustomerLexoffice, ContactsSortedAsTextsAndOpenedInTheWebApplication) {
  for (long long number : {10002, 9001, 10010})
    lex.addContact(Json{{"roles", {{"customer", {{"number", number}}}}},
                        {"person", {{"firstName", "A"}, {"lastName", "B"}}}});
  std::vector<std::string> numbers;
  for (const auto& c : repo->listAllLexofficeCustomers()) numbers.push_back(c.number);
  // Descending by text, not by value: "9001" leads because 9 sorts after 1, and "10010" beats
  // "10002" at the fourth character.
  EXPECT_EQ(numbers, (std::vector<std::string>{"9001", "10010", "10002"}));

  EXPECT_EQ(repo->getLexofficeCustomer("c-2").number, "9001");
  // The slashes must come out as %2F, so that the id stays one path segment and cannot lead to
  // another page.
  repo->openCustomerInLexoffice("c-2/../x");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], http::serviceOrigin("localhost") + "/contacts/c-2%2F..%2Fx");
}

}  // namespace
}  // namespace korvanto::test
