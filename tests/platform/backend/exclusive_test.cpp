// Server steps that run as one transaction of the folder (EmbeddedBackend::exclusive).
#include "backend_fixture.h"

namespace korvanto::test {
namespace {

class Exclusive : public BackendTest {
 protected:
  void SetUp() override {
    server->createDatabase("db", "db", "");
    server->createCollection("db", "c", "c");
    server->createDocument("db", "c", "zaehler", {{"n", 0}}, std::nullopt);
  }
  long long n() { return server->getDocument("db", "c", "zaehler", {}).at("n").get<long long>(); }
};

TEST_F(Exclusive, AStepIsKeptOrUndoneAsAWhole) {
  server->exclusive([&] {
    server->updateDocument("db", "c", "zaehler", {{"n", 1}}, std::nullopt);
    // a call that fails inside the step undoes only itself
    EXPECT_THROW(server->updateDocument("db", "c", "fehlt", {{"n", 9}}, std::nullopt),
                 backend::BackendException);
    server->createDocument("db", "c", "zweiter", {{"n", 2}}, std::nullopt);
  });
  EXPECT_EQ(n(), 1);
  EXPECT_EQ(server->listDocuments("db", "c", {}).total, 2);

  EXPECT_THROW(server->exclusive([&] {
    server->updateDocument("db", "c", "zaehler", {{"n", 5}}, std::nullopt);
    server->createDocument("db", "c", "dritter", {{"n", 3}}, std::nullopt);
    throw std::runtime_error("abgebrochen");
  }),
               std::runtime_error);
  EXPECT_EQ(n(), 1);
  EXPECT_EQ(server->listDocuments("db", "c", {}).total, 2);
}

TEST_F(Exclusive, ReadAndWriteBackOfTwoViewsLosesNothing) {
  auto other = backend::EmbeddedBackend::open(dir.path(), {false})->elevated();
  auto add = [this](std::shared_ptr<backend::EmbeddedBackend> view) {
    for (int i = 0; i < 100; ++i)
      view->exclusive([&] {
        const auto now = view->getDocument("db", "c", "zaehler", {}).at("n").get<long long>();
        view->updateDocument("db", "c", "zaehler", {{"n", now + 1}}, std::nullopt);
      });
  };
  std::thread a(add, server), b(add, other);
  a.join();
  b.join();
  EXPECT_EQ(n(), 200);
}

// Indexes and text-index numbers made inside an undone step are gone with it; the
// reads and writes after it must not count on them.
TEST_F(Exclusive, WhatAnUndoneStepMadeIsForgotten) {
  EXPECT_THROW(server->exclusive([&] {
    server->listDocuments("db", "c", {backend::Query::orderAsc("neu")});
    server->createDocument("db", "c", "text", {{"wort", "Lagerfach"}}, std::nullopt);
    throw std::runtime_error("abgebrochen");
  }),
               std::runtime_error);
  server->createDocument("db", "c", "a", {{"neu", 2}, {"wort", "Displaybruch"}}, std::nullopt);
  server->createDocument("db", "c", "b", {{"neu", 1}, {"anders", "Akku"}}, std::nullopt);
  auto ordered = server->listDocuments(
      "db", "c", {backend::Query::orderAsc("neu"), backend::Query::isNotNull("neu")});
  ASSERT_EQ(ordered.documents.size(), 2u);
  EXPECT_EQ(ordered.documents[0].at("$id"), "b");
  EXPECT_EQ(server->listDocuments("db", "c", {backend::Query::contains("wort", "bruch")}).total, 1);
  EXPECT_EQ(server->listDocuments("db", "c", {backend::Query::contains("anders", "kk")}).total, 1);
}

}  // namespace
}  // namespace korvanto::test
