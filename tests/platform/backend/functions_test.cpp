#include "backend_fixture.h"
#include "packages/repository_frame/repository_frame.h"

namespace korvanto::test {
namespace {

class FunctionsTest : public BackendTest {
 protected:
  void TearDown() override {
    for (const char* id : {"echo", "open", "boom", "handoff"})
      backend::FunctionRegistry::instance().remove(id);
  }
};

TEST_F(FunctionsTest, RunsWithTheCallersIdentityAndServerRights) {
  server->createTeam("shopA", "A");
  server->createDatabase("db", "db", "shopA");
  server->createCollection("db", "c", "c");
  backend::FunctionRegistry::instance().add("echo", [](const backend::FunctionCall& call) {
    // the function reaches data the caller alone could not
    call.server->createDocument("db", "c", "unique()", {{"by", call.caller.userId}}, std::nullopt);
    return Json{{"user", call.caller.userId}, {"body", Json::parse(call.body)}}.dump();
  });
  backend::FunctionRegistry::instance().add(
      "open", [](const backend::FunctionCall&) { return std::string("{}"); }, true);

  server->createTeam("shopB", "B");
  auto outsider = member("shopB", "x@example.de");
  auto answer = frame::callFunction(backend::Functions(outsider), "echo", {{"storeID", "s1"}});
  EXPECT_EQ(answer["body"]["storeID"], "s1");
  EXPECT_EQ(answer["user"], outsider->caller().userId);
  EXPECT_EQ(server->listDocuments("db", "c", {}).total, 1);

  EXPECT_THROW(backend::Functions(guest()).createExecution("echo", "{}", false),
               backend::BackendException);
  EXPECT_NO_THROW(backend::Functions(guest()).createExecution("open", "{}", false));
  EXPECT_THROW(backend::Functions(guest()).createExecution("missing", "{}", false),
               backend::BackendException);
}

TEST_F(FunctionsTest, ErrorValueIsThrownAsItsText) {
  backend::FunctionRegistry::instance().add(
      "echo", [](const backend::FunctionCall& c) { return c.body; }, true);
  backend::Functions f(guest());
  try {
    frame::callFunction(f, "echo", {{"data", 1}, {"error", "Kunde nicht gefunden"}});
    ADD_FAILURE();
  } catch (const FunctionError& e) {
    EXPECT_STREQ(e.what(), "Kunde nicht gefunden");
  }
  EXPECT_EQ(frame::callFunction(f, "echo", {{"error", nullptr}, {"ok", true}})["ok"], true);
}

TEST_F(FunctionsTest, AsynchronousExecutionAndFileHandoff) {
  server->createBucket(ids::transferFiles, "transfer", {});
  backend::FunctionRegistry::instance().add(
      "handoff",
      [](const backend::FunctionCall& c) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        auto file = c.server->createFile(ids::transferFiles, "unique()", "result.json",
                                         R"({"rows":[1,2,3]})", std::nullopt);
        return Json{{"fileID", file["$id"]}}.dump();
      },
      true);
  backend::FunctionRegistry::instance().add(
      "boom",
      [](const backend::FunctionCall&) -> std::string { throw std::runtime_error("kaputt"); },
      true);
  backend::Functions f(server);
  int polls = 0;
  auto execution = frame::runFunctionAsync(f, "handoff", {}, std::chrono::milliseconds(50),
                                           [&](std::chrono::milliseconds d) {
                                             ++polls;
                                             std::this_thread::sleep_for(d);
                                           });
  EXPECT_EQ(execution["status"], "completed");
  EXPECT_GE(polls, 1);
  std::string fileId = Json::parse(execution["responseBody"].get<std::string>())["fileID"];
  backend::Storage storage(server);
  EXPECT_EQ(frame::takeTransferFile(storage, fileId)["rows"], Json({1, 2, 3}));
  EXPECT_THROW(storage.getFileDownload(ids::transferFiles, fileId),
               backend::BackendException);  // deleted there

  auto failed = frame::runFunctionAsync(f, "boom", {}, std::chrono::milliseconds(20));
  EXPECT_EQ(failed["status"], "failed");
  Json started = f.createExecution("boom", "", true);
  EXPECT_EQ(started["status"], "waiting");
  // the run ends before the test does, so nothing is left running when the program exits
  for (int i = 0; i < 500 && f.getExecution("boom", started["$id"])["status"] != "failed"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

}  // namespace
}  // namespace korvanto::test
