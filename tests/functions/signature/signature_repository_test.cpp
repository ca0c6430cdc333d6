#include <gtest/gtest.h>

#include <mutex>

#include "functions/shop_fixture.h"
#include "packages/signature_repository/appwrite_signature_repository.h"

namespace korvanto::test {
namespace {

class SignatureRepositoryTest : public ShopTest {
 protected:
  static Job job(const std::string& id, const std::string& number) {
    Job j;
    j.id = id;
    j.number = number;
    j.customer = "Mira Sonnberg";
    j.group = "Smartphone";
    j.manufacturer = "Acme";
    j.modell = "One";
    return j;
  }
  static JobToSign request(long long pad, SignatureType type = SignatureType::jobCreated) {
    Customer c = Customer::empty();
    c.firstName = "Mira";
    c.lastName = "Sonnberg";
    return packageJobForSigning(job("j1", "23001"), c, pad, type);
  }
};

// What a stream delivered, gathered from the dispatcher thread.
struct Received {
  std::mutex mutex;
  std::vector<SignatureStreamElement> elements;
  std::function<void(SignatureStreamElement)> listener() {
    return [this](SignatureStreamElement e) {
      std::lock_guard lock(mutex);
      elements.push_back(std::move(e));
    };
  }
  std::vector<SignatureStreamElement> taken() {
    std::lock_guard lock(mutex);
    return elements;
  }
  std::size_t size() {
    std::lock_guard lock(mutex);
    return elements.size();
  }
};

TEST_F(SignatureRepositoryTest, RequesterAndPadMeetThroughTheRequest) {
  AppwriteSignatureRepository requester(user), pad(user);
  Received onPad, onRequester, onOtherPad;
  auto padStream = pad.signature(1, onPad.listener());
  AppwriteSignatureRepository otherPad(user);
  auto otherStream = otherPad.signature(2, onOtherPad.listener());

  auto created = requester.createRequest(request(1));
  ASSERT_FALSE(created.id.empty());
  ASSERT_TRUE(created.job);
  EXPECT_EQ(created.job->number, "23001");
  EXPECT_EQ(created.customerName, "Mira Sonnberg");
  auto requesterStream = requester.signature(1, onRequester.listener(), created.id);
  auto unrelated = requester.createRequest(request(1, SignatureType::codeRequest));

  ASSERT_TRUE(eventually([&] { return onPad.size() == 2; }));
  EXPECT_EQ(std::get<JobToSign>(onPad.taken()[0]), created);
  ASSERT_TRUE(eventually([&] { return onOtherPad.size() == 2; }));
  for (const auto& e : onOtherPad.taken()) EXPECT_TRUE(std::holds_alternative<std::monostate>(e));

  // the pad answers with a code; only the answer is written
  const Json asked = server->getDocument(shopDb, ids::signatureRequests, created.id, {});
  pad.confirmSignature(created.copyWith({.enteredCode = "2580"}));
  ASSERT_TRUE(eventually([&] { return onRequester.size() == 1; }));
  auto answered = std::get<JobToSign>(onRequester.taken()[0]);
  EXPECT_EQ(answered.enteredCode, "2580");
  EXPECT_FALSE(answered.signatureId);
  const Json document = server->getDocument(shopDb, ids::signatureRequests, created.id, {});
  EXPECT_TRUE(document["signatureID"].is_null());
  EXPECT_EQ(document["jobJson"], asked["jobJson"]);

  // the requester finishes: its stream ends, the pad hears the deletion as the id
  requester.cancelRequest(answered);
  ASSERT_TRUE(eventually([&] { return onPad.size() == 4; }));
  EXPECT_EQ(std::get<std::string>(onPad.taken()[3]), created.id);
  EXPECT_EQ(onRequester.size(), 1u);  // the id stream saw nothing of the other request
  EXPECT_FALSE(requesterStream.active());
  EXPECT_TRUE(padStream.active());

  // a pad that drops a request keeps listening
  pad.cancelRequest(unrelated, /*cancelSignatureSubscription=*/false);
  EXPECT_TRUE(padStream.active());
  ASSERT_TRUE(eventually([&] { return onPad.size() == 5; }));
  EXPECT_EQ(pad.listJobsToSign().size(), 0u);
  otherStream.cancel();
}

TEST_F(SignatureRepositoryTest, ListAndCancelWithoutDeletion) {
  AppwriteSignatureRepository repo(user);
  auto a = repo.createRequest(request(1));
  repo.createRequest(request(3));
  EXPECT_EQ(repo.listJobsToSign().size(), 2u);  // every pad's requests

  Received received;
  auto stream = repo.signature(1, received.listener(), a.id);
  repo.cancelRequest(a, false, false);  // does nothing
  EXPECT_TRUE(stream.active());
  repo.cancelRequest(a, true, false);
  EXPECT_FALSE(stream.active());
  EXPECT_EQ(repo.listJobsToSign().size(), 2u);
  repo.cancelRequest(a, false, true);
  EXPECT_EQ(repo.listJobsToSign().size(), 1u);
  EXPECT_THROW(repo.confirmSignature(a), backend::BackendException);  // gone
}

TEST_F(SignatureRepositoryTest, SignatureImagesAreNamedAfterCustomerOrJob) {
  JobToSign archived = request(1, SignatureType::jobArchived);
  archived.customerName = "A B";
  EXPECT_EQ(signatureFileName(archived, "S"), "A_B_S_j1_archived.jpg");
  JobToSign nameless = request(1, SignatureType::codeRequest);
  nameless.customerName.reset();
  EXPECT_EQ(signatureFileName(nameless, "S"), "23001_S_j1_archived.jpg");
  EXPECT_EQ(signatureFileName(request(1), "S"), "Mira_Sonnberg_S_j1_created.jpg");

  AppwriteSignatureRepository repo(user);
  const std::string fileId = repo.uploadSignature("JPEGBYTES", request(1));
  EXPECT_EQ(storage().getFileDownload(ids::signatureImages, fileId), "JPEGBYTES");

  JobToSign withoutJob = request(1);
  withoutJob.job.reset();
  EXPECT_THROW(repo.uploadSignature("X", withoutJob), std::runtime_error);
}

TEST_F(SignatureRepositoryTest, AnUnreadableRequestGivesNothingAndTheStreamGoesOn) {
  AppwriteSignatureRepository repo(user);
  Received received;
  auto stream = repo.signature(1, received.listener());
  server->createDocument(shopDb, ids::signatureRequests, "unique()",
                         {{"jobJson", "kein JSON"}, {"signaturePad", 1}}, std::nullopt);
  repo.createRequest(request(1));
  ASSERT_TRUE(eventually([&] { return received.size() == 2; }));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(received.taken()[0]));
  EXPECT_TRUE(std::holds_alternative<JobToSign>(received.taken()[1]));
}

}  // namespace
}  // namespace korvanto::test
