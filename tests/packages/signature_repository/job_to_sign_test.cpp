#include "packages/signature_repository/models/job_to_sign.h"

#include <gtest/gtest.h>

#include "core/store_context.h"

using namespace korvanto;

namespace {

// A job as it reads back from its own document: no id, the default times.
Job jobToSign() {
  Job job;
  job.number = "23001";
  job.manufacturer = "Acme";
  job.modell = "T 10";
  job.updatedAt = customerDefaultTime();
  job.createdAt = customerDefaultTime();
  return job;
}

}  // namespace

TEST(JobToSign, TypeIsStoredThroughTwoFlags) {
  struct Case {
    const char* stored;
    SignatureType type;
  } cases[] = {
      {R"({"$id":"r1"})", SignatureType::jobCreated},
      {R"({"$id":"r1","created":true,"code":false})", SignatureType::jobCreated},
      {R"({"$id":"r1","created":false,"code":false})", SignatureType::jobArchived},
      {R"({"$id":"r1","created":null,"code":true})", SignatureType::codeRequest},
      {R"({"$id":"r1","created":false,"code":true})", SignatureType::codeRequest},
  };
  for (const auto& c : cases) {
    auto e = JobToSignEntity::fromJson(Json::parse(c.stored));
    EXPECT_EQ(e.type, c.type) << c.stored;
    EXPECT_EQ(e.keypadNumber, 1);
    EXPECT_EQ(e.job, std::nullopt);
  }
  StoreContext::set("db", "s1");
  JobToSign code;
  code.type = SignatureType::codeRequest;
  code.keypadNumber = 2;
  code.enteredCode = "1234";
  EXPECT_EQ(code.toEntity().toJson().dump(),
            R"({"jobJson":null,"customerName":null,"signaturePad":2,"created":null,"code":true,)"
            R"("signatureID":null,"enteredCode":"1234","storeID":"s1"})");
  code.type = SignatureType::jobArchived;
  EXPECT_EQ(code.toEntity().toJson()["created"], false);
  EXPECT_EQ(toString(SignatureType::codeRequest), "SignatureType.codeRequest");
  StoreContext::clear();
}

TEST(JobToSign, CarriesTheJobAsItsDocumentText) {
  Customer customer;
  customer.firstName = "A";
  customer.lastName = "B";
  auto request = packageJobForSigning(jobToSign(), customer, 3, SignatureType::jobCreated);
  EXPECT_EQ(request.customerName, "A B");
  EXPECT_EQ(request.id, "");
  EXPECT_EQ(request.signatureId, std::nullopt);
  EXPECT_EQ(
      packageJobForSigning(jobToSign(), std::nullopt, 3, SignatureType::jobCreated).customerName,
      std::nullopt);

  auto stored = request.toEntity().toJson();
  ASSERT_TRUE(stored["jobJson"].is_string());
  EXPECT_EQ(json::decodeText(stored["jobJson"].get<std::string>())["number"], "23001");
  stored["$id"] = "r9";
  auto back = JobToSign::fromEntity(JobToSignEntity::fromJson(stored));
  ASSERT_TRUE(back.job);
  EXPECT_EQ(back.job->number, "23001");
  EXPECT_EQ(back.job->modell, "T 10");
  EXPECT_EQ(back.id, "r9");
  EXPECT_EQ(back.keypadNumber, 3);

  EXPECT_THROW(JobToSignEntity::fromJson(Json::parse(R"({"jobJson":"kein Auftrag","$id":"r1"})")),
               TypeError);
  EXPECT_THROW(JobToSignEntity::fromJson(Json::parse(R"({"signaturePad":1})")), TypeError);
}

TEST(JobToSign, CopyWithTakesThePadsAnswer) {
  auto request = packageJobForSigning(jobToSign(), std::nullopt, 1, SignatureType::codeRequest);
  auto answered = request.copyWith({.enteredCode = "0000"});
  auto signed_ = answered.copyWith({.signatureId = "file7"});
  EXPECT_EQ(signed_.enteredCode, "0000");
  EXPECT_EQ(signed_.signatureId, "file7");
  EXPECT_EQ(signed_.type, SignatureType::codeRequest);
  EXPECT_EQ(request.copyWith({}), request);
}
