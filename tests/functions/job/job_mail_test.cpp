#include <gtest/gtest.h>

#include "functions/job/job_fixture.h"
#include "mail_senders/job_mail_senders.h"
#include "packages/store_repository/appwrite_store_repository.h"
#include "platform/documents/smtp_test_server.h"

namespace korvanto::test {
namespace {

// The save's customer mails go out through the program's senders to a real SMTP
// server; each notice is recorded as a history line.
class JobMail : public JobTest {
 protected:
  ScopedEnv ca_{"KORVANTO_MAIL_CA_FILE", SmtpTestServer::caFile()};
  SmtpTestServer smtp{SmtpTestServer::Mode::ImplicitTls};
  ScopedEnv status_{"KORVANTO_STATUS_PAGE_URL", "https://status.korvanto.example/auftrag/"};
};

TEST_F(JobMail, CreateAndStatusChangeReachTheCustomer) {
  Store store;
  store.storeName = "Handy-Klinik";
  store.jobEmail = "Guten Tag {vorname} {nachname}, Ihr Auftrag {auftragsnummer} ist angelegt.";
  store.customSMTP =
      CustomSMTP{"werkstatt@handy-klinik.de", "geheim", "localhost", smtp.port(), true};
  Customer customer = Customer::empty();
  customer.id = "kunde-1";
  customer.firstName = "Jürgen";
  customer.lastName = "Größmann";
  customer.email = "kunde@example.de";
  auto accepted = status("Angenommen", 0);
  auto done = status("Abholbereit", 9, StatusType::defaultStatus, true);
  done.emailText = "Ihr Gerät wartet auf Sie.";
  server->updateDocument(shopDb, ids::statuses, done.id, Json{{"emailText", done.emailText}},
                         std::nullopt);

  repo->mail = programJobMailSenders(std::make_shared<AppwriteStoreRepository>(user));
  auto job = jobWith("");
  job.status = accepted;
  job.statusId = accepted.id;
  const auto created = repo->createJob(job, customer, Device{}, "Erika", store, {});
  auto finished = repo->updateJob(created.copyWith({.status = done, .statusId = done.id}), "Erika",
                                  created, customer, store, "DHL", {}, "00340434");

  auto messages = smtp.messages(2);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0]["subject"], "Auftragsbestätigung zu 1");
  EXPECT_EQ(messages[0]["rcpt_tos"], Json::array({"kunde@example.de"}));
  EXPECT_NE(smtp.rawMessage(1).find("application/pdf"), std::string::npos);
  EXPECT_EQ(messages[1]["subject"], "Statusupdate zur Reparatur 1");
  const std::string body = messages[1]["body"];
  EXPECT_NE(body.find("Neuer Status: Abholbereit"), std::string::npos);
  EXPECT_NE(body.find("Trackingnummer: 00340434"), std::string::npos);

  const auto stored = repo->getJobById(created.id);
  EXPECT_EQ(
      stored.historie->at(0).message,
      "Der Kunde wurde über den Status \"Abholbereit\" benachrichtigt\nTrackingnummer: 00340434\n"
      "Dienstleister: DHL");
  EXPECT_EQ(stored.historie->at(2).message,
            "Der Kunde wurde über den Status \"Angenommen\" benachrichtigt");
}

class JobWithoutMail : public JobTest {};

TEST_F(JobWithoutMail, NoNoticeIsClaimedWithoutSenders) {
  repo->mail = {};
  auto job = jobWith("");
  auto accepted = status("Angenommen", 0);
  job.status = accepted;
  job.statusId = accepted.id;
  const auto created = repo->createJob(job, Customer::empty(), Device{}, "Erika", Store{}, {});
  ASSERT_EQ(created.historie->size(), 1u);
  EXPECT_EQ(created.historie->at(0).message, "Der Status wurde auf \"Angenommen\" gesetzt");
}

}  // namespace
}  // namespace korvanto::test
