/*
 * Checks the portal through which a repair partner, without an account, reads and updates a job
 * that a shop has handed over. Shop number, job number and PIN are sent along with each portal
 * call and stand in for a login. The tests act on both sides: a guest's repository plays the
 * partner, a member's repository plays the shop, and the stored documents show what was really
 * written. An estimate passes between the two, sent by the partner, answered by the shop and
 * reported back by mail. Wrong PINs are counted on the server and lock the job or the shop for a
 * while.
 */
#include <gtest/gtest.h>

#include "core/clock.h"
#include "functions/external/external_fixture.h"
#include "packages/job_repository/appwrite_job_repository.h"

namespace korvanto::test {
namespace {

// One text for all failed lookups, so that the answer does not reveal whether the shop, the job or
// the PIN was wrong.
const char* const kMismatch = "Der Auftrag wurde nicht gefunden oder die PIN ist falsch.";
const char* const kLocked =
    "Zu viele falsche Eingaben. Bitte versuchen Sie es in einer Stunde erneut.";

class PartnerPortalTest : public ExternalTest {
 protected:
  std::string jobId;
  Json shopEntry;  // the shop's own history entry as stored

  // The base fixture has to be set up first, since creating the job needs its database and status
  // ids. Each test then starts with job 42 and PIN 123456, handed over and holding one history
  // entry.
  void SetUp() override {
    ExternalTest::SetUp();
    jobId = handedOverJob("42", 123456, true);
    // Kept in its stored form, a JSON text, so that later comparisons notice a changed character
    // and not just changed values.
    shopEntry = stored(ids::jobs, jobId)["historie"][0];
  }

  // The delivery note is what marks a job as handed over, and the PIN opens it. Leaving out either
  // one gives a job the portal must not show.
  std::string handedOverJob(const std::string& number, std::optional<long long> pin,
                            bool deliveryNote) {
    Customer customer = Customer::empty();
    customer.id = "kunde1";
    customer.firstName = "Mira";
    customer.lastName = "Sonnberg";
    Job job;
    job.number = number;
    job.customerId = customer.id;
    job.statusId = statusNew;
    job.statusName = "Neu";
    job.group = "Smartphone";
    job.manufacturer = "Acme";
    job.modell = "One";
    job.imei = "352099001761481";
    job.notes = "Vom Shop";
    // Signatures, customer and picture are filled in so that the tests can tell whether they are
    // withheld from the partner or kept on a save.
    job.signatureIDCreated = "sig1";
    job.signatureIDFinished = "sig2";
    job.pin = pin;
    if (deliveryNote)
      job.deliveryNote = DeliveryNote{{"Partner GmbH", std::nullopt, "Weg 1", "10115 Berlin", "t1"},
                                      "Display tauschen",
                                      "Bitte bis Freitag"};
    JobHistorie line = JobHistorie::empty();
    line.datum = DateTime::local(2024, 5, 1, 10);
    line.worker = "Inhaber";
    line.message = "Gerät angenommen";
    line.imageIDs = {"bild1"};
    job.historie = std::vector<JobHistorie>{line};
    return add(ids::jobs, job.toEntity().toJson(customer));
  }

  // The day sets the place in the history, which is stored newest first. The shop's own entry
  // dates from 1 May, so lines from a later day in May come before it.
  static JobHistorie partnerLine(const std::string& message, int day) {
    JobHistorie line = JobHistorie::empty();
    line.datum = DateTime::local(2024, 5, day, 12);
    line.worker = "Partner";
    line.message = message;
    line.isPublic = false;
    line.external = true;
    return line;
  }

  // Gives a new guest client on each call. What holds across two calls, such as a lock, must
  // therefore be kept by the server.
  AppwriteJobRepository portal() { return AppwriteJobRepository(guest()); }

  // The repository's failure text for a call.
  template <class F>
  static std::string failure(F&& f) {
    // Returns an empty text if nothing was thrown. A call that succeeds by mistake then fails the
    // comparison with the expected message.
    try {
      f();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }
};

TEST_F(PartnerPortalTest, ThePartnerSeesTheJobWithoutItsCustomer) {
  add(ids::partnerEstimates, {{"price", 90},
                              {"description", "Akku"},
                              {"email", "p@example.de"},
                              {"accepted", false},
                              {"version", 0},
                              {"jobID", jobId}});
  add(ids::partnerEstimates, {{"price", 120},
                              {"description", "Display"},
                              {"email", "p@example.de"},
                              {"accepted", nullptr},
                              {"version", 1},
                              {"jobID", jobId}});

  // The partner gets a reduced copy: the device, the delivery note and the estimates are there,
  // customer and signatures are blank.
  auto data = portal().getThirdPartyJobByNumber("7", "42", "123456");
  EXPECT_EQ(data.job.id, jobId);
  EXPECT_EQ(data.job.customer, "");
  EXPECT_FALSE(data.job.customerId);
  EXPECT_EQ(data.job.signatureIDCreated, "");
  EXPECT_EQ(data.job.signatureIDFinished, "");
  ASSERT_TRUE(data.job.deliveryNote);
  EXPECT_EQ(data.job.deliveryNote->deliveryNoteFreetext, "Bitte bis Freitag");
  // the shop's last status archives the job at the counter: not a partner's to set
  ASSERT_EQ(data.statuses.size(), 2u);
  EXPECT_EQ(data.statuses[0].name, "Neu");
  EXPECT_EQ(data.statuses[1].name, "In Reparatur");
  ASSERT_EQ(data.kvaList.size(), 2u);
  EXPECT_EQ(data.kvaList[0].version, 1);  // newest first
  // `accepted` is optional here, and this checks that it holds no value, meaning no answer yet.
  // The next line differs: there the value exists and is false, meaning declined.
  EXPECT_FALSE(data.kvaList[0].accepted);
  EXPECT_EQ(data.kvaList[1].accepted, false);
}

TEST_F(PartnerPortalTest, EveryMismatchAnswersTheSameText) {
  handedOverJob("43", 123456, false);  // never handed over
  handedOverJob("44", std::nullopt, true);
  struct Case {
    std::string what, shop, job, pin;
  };
  // The PIN is compared as typed, so a trailing blank is wrong. "7x" must not be read as shop 7,
  // and an empty PIN must not open job 44, which has none. Three tries hit job 42 with a wrong
  // PIN, well below the ten that would lock it and change the text.
  for (const auto& c :
       {Case{"falsche PIN", "7", "42", "123457"}, Case{"PIN mit Leerzeichen", "7", "42", "123456 "},
        Case{"leere PIN", "7", "42", ""}, Case{"unbekannter Auftrag", "7", "99", "123456"},
        Case{"unbekannter Shop", "8", "42", "123456"},
        Case{"Shopnummer kein Wert", "7x", "42", "123456"},
        Case{"ohne Lieferschein", "7", "43", "123456"}, Case{"ohne PIN", "7", "44", ""}}) {
    EXPECT_EQ(failure([&] { portal().getThirdPartyJobByNumber(c.shop, c.job, c.pin); }), kMismatch)
        << c.what;
  }
  // Leaves out job number and PIN altogether. Absent fields get the same answer as wrong ones, not
  // an error that describes the request.
  auto raw = call(guest(), ids::partnerJobsFunction, {{"uploadJob", false}, {"storeNumber", 7}});
  EXPECT_EQ(raw["error"], kMismatch);
}

TEST_F(PartnerPortalTest, ASaveTakesOnlyAnOfferedStatusAndThePartnersOwnEntries) {
  auto repo = portal();
  const Json before = stored(ids::jobs, jobId);
  Job job = repo.getThirdPartyJobByNumber("7", "42", "123456").job;

  // everything a partner could change in the copy
  Job changed = job;
  changed.statusId = statusRepair;
  changed.statusName = "Irgendwas";
  changed.notes = "überschrieben";
  changed.imei = "0";
  changed.pin = 111111;
  changed.archived = true;
  // The sent line claims a picture that belongs to the shop's entry. The message is kept but its
  // picture list is emptied, so a partner cannot attach files of the shop to his own lines.
  JobHistorie withPicture = partnerLine("Display bestellt", 3);
  withPicture.imageIDs = {"bild1"};  // a picture of the shop's
  changed.historie = std::vector<JobHistorie>{partnerLine("Display getauscht", 4), withPicture};
  repo.updateThirdPartyJob("7", "42", "123456", changed);

  Json after = stored(ids::jobs, jobId);
  EXPECT_EQ(after["status"], "In Reparatur");
  EXPECT_EQ(after["statusID"], statusRepair);
  // Each of these must equal its value from before the save. Four were altered in the copy, and
  // the others reached the partner blank or are not his, so writing the copy back as a whole would
  // have damaged them.
  for (const char* key : {"notes", "imei", "pin", "archived", "customer", "customerID",
                          "signatureIDCreated", "deliveryNote"})
    EXPECT_EQ(after[key], before[key]) << key;
  // Three entries although two were sent: the partner's lines of 4 and 3 May, then the shop's line
  // of 1 May, which the service adds back from the stored job.
  ASSERT_EQ(after["historie"].size(), 3u);
  // newest first; the shop's entry kept as stored although the copy dropped it
  auto line = [&](int i) { return Json::parse(after["historie"][i].get<std::string>()); };
  EXPECT_EQ(line(0)["message"], "Display getauscht");
  EXPECT_EQ(line(0)["external"], true);
  EXPECT_EQ(line(1)["imageID"], Json::array());
  EXPECT_EQ(after["historie"][2], shopEntry);

  // the partner removes his entries; the shop's stays
  changed.historie = std::vector<JobHistorie>{};
  repo.updateThirdPartyJob("7", "42", "123456", changed);
  after = stored(ids::jobs, jobId);
  ASSERT_EQ(after["historie"].size(), 1u);
  EXPECT_EQ(after["historie"][0], shopEntry);

  // refused: a status the portal does not offer, another job's id; nothing written
  const Json kept = stored(ids::jobs, jobId);
  Job foreign = changed;
  foreign.statusId = "00000000000000000000";
  EXPECT_EQ(failure([&] { repo.updateThirdPartyJob("7", "42", "123456", foreign); }),
            "Der gewählte Status steht nicht zur Auswahl.");
  Job other = changed;
  // The id belongs to job 45 while number and PIN open job 42. Without comparing the two, one
  // valid PIN would give write access to other jobs.
  other.id = handedOverJob("45", 222222, true);
  EXPECT_EQ(failure([&] { repo.updateThirdPartyJob("7", "42", "123456", other); }), kMismatch);
  EXPECT_EQ(failure([&] { repo.updateThirdPartyJob("7", "42", "654321", changed); }), kMismatch);
  // An unchanged time stamp shows that no write took place at all, not even one with equal values.
  EXPECT_EQ(stored(ids::jobs, jobId)["$updatedAt"], kept["$updatedAt"]);
  EXPECT_EQ(stored(ids::jobs, other.id)["historie"].size(), 1u);
}

TEST_F(PartnerPortalTest, OnlyStatusesMarkedForPartnersAreOfferedAndTaken) {
  // Differs from the offered statuses by its `external` flag, which is off. It must be missing
  // from the list and also be refused when its id is sent anyway.
  const std::string internalOnly = add(
      ids::statuses, {{"name", "Intern geprüft"}, {"index", 2}, {"type", 0}, {"external", false}});
  auto repo = portal();
  auto data = repo.getThirdPartyJobByNumber("7", "42", "123456");
  std::vector<std::string> offered;
  for (const auto& s : data.statuses) offered.push_back(s.name);
  EXPECT_EQ(offered, (std::vector<std::string>{"Neu", "In Reparatur"}));

  const Json kept = stored(ids::jobs, jobId);
  // Neither id is in the offered list, yet both exist in the shop. The save must therefore check
  // against what is offered to partners, not just whether the status exists.
  for (const auto& [what, id] : {std::pair{"nur intern", internalOnly},
                                 std::pair{"der letzte, archivierende", statusDone}}) {
    Job job = data.job;
    job.statusId = id;
    EXPECT_EQ(failure([&] { repo.updateThirdPartyJob("7", "42", "123456", job); }),
              "Der gewählte Status steht nicht zur Auswahl.")
        << what;
  }
  EXPECT_EQ(stored(ids::jobs, jobId)["$updatedAt"], kept["$updatedAt"]);
}

TEST_F(PartnerPortalTest, WrongPinsLockTheJobAndTheShopForAnHour) {
  // Replaces the real time so that the lock can run out within the test. It starts at 10:15 and is
  // moved on by hand to 11:15, 12:15 and finally 14:15.
  ManualClock clock(DateTime::utc(2025, 1, 6, 10, 15).microsecondsSinceEpoch());
  handedOverJob("43", 333333, true);
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(failure([&] {
                // The PINs run from 111110 to 111118 and the tenth try repeats 111110, so a
                // repeated wrong PIN counts too. All ten still get the ordinary text; the lock
                // shows from the next try on.
                portal().getThirdPartyJobByNumber("7", "42", "11111" + std::to_string(i % 9));
              }),
              kMismatch)
        << i;
  // the eleventh try is refused even with the right PIN, also on a fresh client
  EXPECT_EQ(failure([&] { portal().getThirdPartyJobByNumber("7", "42", "123456"); }), kLocked);
  // Signing in as a member of the shop does not get round the lock on the portal.
  EXPECT_EQ(
      failure([&] { AppwriteJobRepository(user).getThirdPartyJobByNumber("7", "42", "123456"); }),
      kLocked);
  // other jobs of the shop are still reachable
  EXPECT_EQ(portal().getThirdPartyJobByNumber("7", "43", "333333").job.number, "43");
  // the counts are the server's alone
  EXPECT_GT(server->listDocuments(ids::globalDatabase, ids::portalAttempts, {}).total, 0);
  // The server's own view finds counters, whereas guest and member see an empty list and cannot
  // create an entry. Otherwise a client could read or forge the counts that the lock depends on.
  for (const auto& client : {guest(), user}) {
    EXPECT_EQ(client->listDocuments(ids::globalDatabase, ids::portalAttempts, {}).total, 0);
    EXPECT_THROW(client->createDocument(ids::globalDatabase, ids::portalAttempts, "unique()",
                                        {{"hour", 0}, {"failures", 0}}, std::nullopt),
                 backend::BackendException);
  }

  clock.advanceSeconds(3600);  // still within an hour of the last wrong tries
  EXPECT_EQ(failure([&] { portal().getThirdPartyJobByNumber("7", "42", "123456"); }), kLocked);
  // Now it is 12:15 and the right PIN works again. The refused try at 11:15 has not prolonged the
  // lock.
  clock.advanceSeconds(3600);
  EXPECT_EQ(portal().getThirdPartyJobByNumber("7", "42", "123456").job.id, jobId);

  // a hundred wrong tries in the shop, on numbers that name no job, close every job
  for (int i = 0; i < 100; ++i)
    ASSERT_EQ(
        failure([&] { portal().getThirdPartyJobByNumber("7", std::to_string(1000 + i), "1"); }),
        kMismatch)
        << i;
  // Nobody entered a wrong PIN for job 43, and it is closed all the same: the shop has a count of
  // its own beside the one per job. The ten tries from 10:15 no longer add to it, or the lock
  // would have come before the hundredth try.
  EXPECT_EQ(failure([&] { portal().getThirdPartyJobByNumber("7", "43", "333333"); }), kLocked);
  clock.advanceSeconds(7200);
  EXPECT_EQ(portal().getThirdPartyJobByNumber("7", "43", "333333").job.number, "43");
}

TEST_F(PartnerPortalTest, AnEstimateIsNumberedByTheServerAndWaitsForItsAnswer) {
  auto repo = portal();
  Job job = repo.getThirdPartyJobByNumber("7", "42", "123456").job;
  // Sets fields that are not the partner's to choose: the answer, the job's id and the version.
  // The checks below expect the server to replace all three and to keep price and net flag as
  // sent.
  ExternalKVA kva{.price = 120.5,
                  .description = "Display tauschen",
                  .email = "partner@example.de",
                  .phonenNumber = "030 55",
                  .accepted = true,  // not the partner's to decide
                  .netto = false,
                  .jobID = "00000000000000000000",
                  .version = 9};
  repo.createThirdPartyKva("7", "42", "123456", job, kva);

  auto data = repo.getThirdPartyJobByNumber("7", "42", "123456");
  ASSERT_EQ(data.kvaList.size(), 1u);
  const ExternalKVA first = data.kvaList[0];
  EXPECT_EQ(first.jobID, jobId);
  EXPECT_EQ(first.version, 0);
  EXPECT_FALSE(first.accepted);
  EXPECT_EQ(first.price, 120.5);
  EXPECT_FALSE(first.netto);
  // The job points to its open estimate. The link is cleared once the shop has answered, whichever
  // copy of the job one looks at.
  EXPECT_EQ(data.job.externalKvaId, first.id);

  // a second one waits until the shop has answered the first
  EXPECT_EQ(failure([&] { repo.createThirdPartyKva("7", "42", "123456", job, kva); }),
            "Ein Kostenvoranschlag wartet noch auf eine Antwort.");

  AppwriteJobRepository shop(user);
  std::vector<std::pair<std::string, bool>> mailed;
  // Stands in for sending the mail and records address and answer. value() throws if no answer is
  // set, so a mail sent before the decision is filled in would fail the test.
  shop.mail.sendThirdPartyKVAEmail =
      [&](const ExternalKVA& answered, const Job&, const std::string& to, const Store&,
          const std::optional<CustomSMTP>&) { mailed.emplace_back(to, answered.accepted.value()); };
  auto storedJob = shop.getJobById(jobId);
  ASSERT_EQ(shop.getMostRecentUndecidedThirdPartyKva(jobId), first);
  auto answered = shop.changeThirdPartyKvaStatus(storedJob, first, false, store());
  EXPECT_FALSE(answered.externalKvaId);
  EXPECT_EQ(stored(ids::partnerEstimates, first.id)["accepted"], false);
  EXPECT_TRUE(stored(ids::jobs, jobId)["externalKvaID"].is_null());
  EXPECT_EQ(mailed, (std::vector<std::pair<std::string, bool>>{{"partner@example.de", false}}));
  EXPECT_FALSE(shop.getMostRecentUndecidedThirdPartyKva(jobId));

  // an answer is given once
  EXPECT_EQ(failure([&] { shop.changeThirdPartyKvaStatus(storedJob, first, true, store()); }),
            "Der Kostenvoranschlag wurde bereits beantwortet");
  EXPECT_EQ(stored(ids::partnerEstimates, first.id)["accepted"], false);
  EXPECT_EQ(mailed.size(), 1u);

  // now the partner may send the next one
  repo.createThirdPartyKva("7", "42", "123456", job, kva);
  data = repo.getThirdPartyJobByNumber("7", "42", "123456");
  ASSERT_EQ(data.kvaList.size(), 2u);
  // The list starts with the newest, and versions count up from 0 per job, so the second estimate
  // carries 1 although the form again says 9.
  EXPECT_EQ(data.kvaList[0].version, 1);
}

TEST_F(PartnerPortalTest, AnIncompleteEstimateIsRefused) {
  auto repo = portal();
  Job job = repo.getThirdPartyJobByNumber("7", "42", "123456").job;
  struct Case {
    std::string what;
    ExternalKVA kva;
    std::string error;
  };
  const ExternalKVA good{.price = 50, .description = "Akku", .email = "p@example.de"};
  // Copies the valid estimate and spoils one field, so each case can fail for just one reason. The
  // original stays as it is for the next case.
  auto with = [&](auto change) {
    ExternalKVA k = good;
    change(k);
    return k;
  };
  // An email of one blank counts as empty, so the check cannot be a mere test for a text of length
  // zero.
  for (const auto& c : {Case{"negativer Preis", with([](ExternalKVA& k) { k.price = -1; }),
                             "Der Preis ist ungültig."},
                        Case{"ohne Email", with([](ExternalKVA& k) { k.email = " "; }),
                             "Beschreibung und E-Mail-Adresse dürfen nicht leer sein."},
                        Case{"ohne Beschreibung", with([](ExternalKVA& k) { k.description = ""; }),
                             "Beschreibung und E-Mail-Adresse dürfen nicht leer sein."}})
    EXPECT_EQ(failure([&] { repo.createThirdPartyKva("7", "42", "123456", job, c.kva); }), c.error)
        << c.what;
  EXPECT_EQ(count(ids::partnerEstimates), 0);
}

TEST_F(PartnerPortalTest, TheUndecidedEstimateIsTheNewestWhileUnanswered) {
  struct Case {
    std::string what;
    std::vector<std::pair<int, Json>> versions;  // version, "accepted" (a missing key: "fehlt")
    std::optional<int> expected;
  };
  // Only the highest version decides. In the third case version 0 is still open, but version 1 has
  // been answered, so nothing is found.
  for (const auto& c :
       {Case{"keiner", {}, std::nullopt}, Case{"neuester offen", {{0, true}, {1, nullptr}}, 1},
        Case{"neuester beantwortet", {{0, nullptr}, {1, false}}, std::nullopt},
        Case{"ohne accepted", {{1, true}, {2, "fehlt"}}, 2}}) {
    // Each round creates another job with number 50. The estimates hang on the job's id, not its
    // number, so those of earlier rounds do not interfere.
    const std::string id = handedOverJob("50", 1, true);
    for (const auto& [version, accepted] : c.versions) {
      Json kva{
          {"price", 10}, {"description", "d"}, {"email", "e"}, {"version", version}, {"jobID", id}};
      // Leaves the key out for the marker text, which gives a document without an "accepted"
      // entry. It must count as unanswered, just like null.
      if (accepted != "fehlt") kva["accepted"] = accepted;
      add(ids::partnerEstimates, kva);
    }
    auto found = AppwriteJobRepository(user).getMostRecentUndecidedThirdPartyKva(id);
    // Stops the test if just one side has a value, so that the expected version below is read only
    // when there is one.
    ASSERT_EQ(found.has_value(), c.expected.has_value()) << c.what;
    if (found) {
      EXPECT_EQ(found->version, *c.expected) << c.what;
    }
  }
}

TEST_F(PartnerPortalTest, AFailedAnswerMailIsReportedAfterTheAnswerIsStored) {
  const std::string kvaId = add(ids::partnerEstimates, {{"price", 10},
                                                        {"description", "d"},
                                                        {"email", "p@example.de"},
                                                        {"version", 0},
                                                        {"jobID", jobId},
                                                        {"accepted", nullptr}});
  AppwriteJobRepository shop(user);
  // The mail fails on purpose. Its error must reach the caller, so that the shop learns that the
  // partner was not informed.
  shop.mail.sendThirdPartyKVAEmail = [](const ExternalKVA&, const Job&, const std::string&,
                                        const Store&, const std::optional<CustomSMTP>&) {
    throw std::runtime_error("SMTP nicht erreichbar");
  };
  const auto kva = ExternalKVA::fromJson(stored(ids::partnerEstimates, kvaId));
  EXPECT_EQ(
      failure([&] { shop.changeThirdPartyKvaStatus(shop.getJobById(jobId), kva, true, store()); }),
      "SMTP nicht erreichbar");
  // The answer is stored before the mail goes out and is not taken back when that fails. Sending
  // first would turn the order round and leave the estimate open after such an error.
  EXPECT_EQ(stored(ids::partnerEstimates, kvaId)["accepted"], true);
}

}  // namespace
}  // namespace korvanto::test
