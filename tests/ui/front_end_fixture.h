#pragma once
// The front ends on an embedded shop: the shop fixture plus the picture buckets the
// offers and the signatures use, and a second signed-in client standing for another
// installation (the counter's job editor, a second window).
#include "packages/offer_repository/appwrite_offer_repository.h"
#include "packages/signature_repository/appwrite_signature_repository.h"
#include "ui/ui_fixture.h"

namespace korvanto::test {

class FrontEndTest : public UiTest {
 protected:
  std::shared_ptr<backend::EmbeddedBackend> counter;  // another installation of the shop

  void SetUp() override {
    UiTest::SetUp();
    const std::string team = "team:" + teamId;
    for (const char* bucket : ids::buckets)
      server->createBucket(bucket, bucket,
                           {"read(\"" + team + "\")", "create(\"" + team + "\")",
                            "update(\"" + team + "\")", "delete(\"" + team + "\")"});
    counter = member(teamId, "theke@example.de", {"owner"});
  }

  bool fileExists(const char* bucket, const std::string& id) {
    try {
      server->getFileDownload(bucket, id);
      return true;
    } catch (const backend::BackendException&) {
      return false;
    }
  }
};

}  // namespace korvanto::test
