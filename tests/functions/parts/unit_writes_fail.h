#pragma once
#include "functions/catalogue/recording_client.h"
#include "packages/repository_frame/repository_frame.h"

namespace korvanto::test {

// The real backend, with unit creates that fail from the n-th on: before the write,
// or after it (the answer lost on the way back).
class UnitWritesFail : public RecordingClient {
 public:
  using RecordingClient::RecordingClient;
  int failFrom = 0;  // 0: never
  bool afterWrite = false;
  int creates = 0;
  Json createDocument(const std::string& db, const std::string& coll, const std::string& id,
                      const Json& data,
                      const std::optional<std::vector<std::string>>& permissions) override {
    if (coll != ids::individualParts)
      return RecordingClient::createDocument(db, coll, id, data, permissions);
    ++creates;
    const bool fail = failFrom > 0 && creates >= failFrom;
    if (fail && !afterWrite) throw backend::BackendException(503, "general_unavailable", "weg");
    auto out = RecordingClient::createDocument(db, coll, id, data, permissions);
    if (fail) throw backend::BackendException(503, "general_unavailable", "weg");
    return out;
  }
};

}  // namespace korvanto::test
