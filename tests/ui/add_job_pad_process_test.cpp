// The signature pad in a program of its own: this test executable started again as the
// pad opens the same data folder, signs in as a shop member, waits for the editor's
// request and signs it; the editor then saves the job. The pad's part below runs only
// with KORVANTO_PAD_PEER set.
#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include "add_job_bloc_fixture.h"
#include "functions/server_functions.h"
#include "ui_fixture.h"

namespace korvanto::test {
namespace {

constexpr const char* kPadPeerVariable = "KORVANTO_PAD_PEER";
constexpr const char* kPadEmail = "pad-programm@example.de";
constexpr const char* kPadPassword = "passwort123";

// folder|database|store: what the pad's program needs to find the shop.
struct PadPeerSetup {
  std::string folder, database, store;

  std::string line() const { return folder + '|' + database + '|' + store; }
  static std::optional<PadPeerSetup> fromEnvironment() {
    const char* text = std::getenv(kPadPeerVariable);
    if (!text) return std::nullopt;
    std::vector<std::string> f{""};
    for (const char* c = text; *c; ++c)
      if (*c == '|')
        f.emplace_back();
      else
        f.back() += *c;
    if (f.size() != 3) throw std::runtime_error(std::string("bad pad setup: ") + text);
    return PadPeerSetup{f[0], f[1], f[2]};
  }
};

TEST(AddJobPadPeer, SignsTheOpenRequest) {
  const auto setup = PadPeerSetup::fromEnvironment();
  if (!setup) GTEST_SKIP() << "only run as the pad's program";
  registerServerFunctions();
  auto client = backend::EmbeddedBackend::open(setup->folder, {false});
  client->createEmailPasswordSession(kPadEmail, kPadPassword);
  StoreContext::set(setup->database, setup->store);
  {
    AppwriteSignatureRepository pad(client);
    std::vector<JobToSign> requests;
    ASSERT_TRUE(eventually(
        [&] {
          requests = pad.listJobsToSign();
          return requests.size() == 1;
        },
        std::chrono::seconds(60)));
    const JobToSign request = requests.front();
    const std::string signatureId = pad.uploadSignature("\x89PNG-unterschrift-vom-pad", request);
    pad.confirmSignature(request.copyWith({.signatureId = signatureId}));
    std::cout << "signature=" << signatureId << std::endl;
  }
  StoreContext::clear();
}

TEST_F(AddJobEditor, ThePadInASecondProgramSignsAndTheNewJobIsSaved) {
  const std::string padUser = server->createUser(kPadEmail, kPadPassword, "Pad Kasse");
  server->addMembership(teamId, padUser, {});

  QProcess pad;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(kPadPeerVariable,
             QString::fromStdString(PadPeerSetup{dir.path(), shopDb, storeId}.line()));
  pad.setProcessEnvironment(env);
  pad.setProcessChannelMode(QProcess::MergedChannels);
  pad.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--gtest_filter=AddJobPadPeer.SignsTheOpenRequest")});
  ASSERT_TRUE(pad.waitForStarted(10000));

  openNewJob();
  bloc->add(form());
  ASSERT_TRUE(waitSeen(AddJobStatus::awaitingSignature));
  ASSERT_TRUE(pad.waitForFinished(120000));
  const QString said = QString::fromUtf8(pad.readAll());
  EXPECT_EQ(pad.exitStatus(), QProcess::NormalExit);
  ASSERT_EQ(pad.exitCode(), 0) << said.toStdString();
  ASSERT_TRUE(said.contains(QStringLiteral("[  PASSED  ] 1 test"))) << said.toStdString();
  const QString signatureId =
      QRegularExpression(QStringLiteral("signature=(\\S+)")).match(said).captured(1);
  ASSERT_FALSE(signatureId.isEmpty()) << said.toStdString();

  // The answer reaches this program through the shared folder's realtime events.
  ASSERT_TRUE(waitSeen(AddJobStatus::saved));
  const AddJobState s = bloc->state();
  ASSERT_TRUE(s.job);
  const Job stored = storedJobById(s.job->id);
  EXPECT_EQ(stored.number, "42");
  EXPECT_TRUE(stored.signedCreated);
  EXPECT_EQ(stored.signatureIDCreated, signatureId.toStdString());
  EXPECT_TRUE(eventually([&] { return requestsOnThePad().empty(); }));
  EXPECT_EQ(client->open.load(), 0);
}

}  // namespace
}  // namespace korvanto::test
