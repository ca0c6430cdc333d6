#pragma once
// The real embedded backend, with the keys of every write written down and chosen
// writes failing while armed: the steps of an invoice save after the numbering.
#include <map>
#include <set>
#include <string>

#include "functions/catalogue/recording_client.h"

namespace korvanto::test {

// The real backend; writes are written down, and chosen writes fail while armed.
class FaultyWritesClient : public RecordingClient {
 public:
  using RecordingClient::RecordingClient;
  std::set<std::string> failCreateIn;  // collections whose creates fail
  bool failStatistics = false;         // the open-invoice count and open sum
  bool failSteps = false;              // the serial steps (unit bookings)
  std::map<std::string, std::set<std::string>> written;  // collection → keys

  Json createDocument(const std::string& db, const std::string& coll, const std::string& id,
                      const Json& data,
                      const std::optional<std::vector<std::string>>& permissions) override {
    if (failCreateIn.count(coll)) throw std::runtime_error("Verbindung unterbrochen");
    note(coll, data);
    return RecordingClient::createDocument(db, coll, id, data, permissions);
  }
  Json updateDocument(const std::string& db, const std::string& coll, const std::string& id,
                      const Json& data,
                      const std::optional<std::vector<std::string>>& permissions) override {
    if (failStatistics && (data.contains("openInvoices") || data.contains("openSum")))
      throw std::runtime_error("Verbindung unterbrochen");
    note(coll, data);
    return RecordingClient::updateDocument(db, coll, id, data, permissions);
  }
  Json incrementDocumentAttribute(const std::string& db, const std::string& coll,
                                  const std::string& id, const std::string& attribute, double value,
                                  std::optional<double> max) override {
    if (failStatistics && (attribute == "openInvoices" || attribute == "openSum"))
      throw std::runtime_error("Verbindung unterbrochen");
    return RecordingClient::incrementDocumentAttribute(db, coll, id, attribute, value, max);
  }
  Json createExecution(const std::string& function, const std::string& body,
                       bool async) override {
    if (failSteps) throw std::runtime_error("Verbindung unterbrochen");
    return RecordingClient::createExecution(function, body, async);
  }

 private:
  void note(const std::string& coll, const Json& data) {
    for (auto it = data.begin(); it != data.end(); ++it) written[coll].insert(it.key());
  }
};

}  // namespace korvanto::test
