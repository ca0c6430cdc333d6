// A second program for the tests: the backend client the settings choose, made the way
// the program makes it, signs in with the given member and lists one collection.
// Prints "remote <total>" or "embedded <total>"; a failure goes to stderr, exit code 2.
#include <QCoreApplication>
#include <iostream>

#include "platform/backend/backend.h"
#include "platform/backend/remote/remote_backend.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 5) {
    std::cerr << "usage: korvanto-endpoint-probe EMAIL PASSWORD DATABASE COLLECTION\n";
    return 64;
  }
  namespace backend = korvanto::backend;
  try {
    const auto client = backend::client();
    const bool remote = dynamic_cast<backend::RemoteBackendClient*>(client.get()) != nullptr;
    client->createEmailPasswordSession(argv[1], argv[2]);
    const auto list = client->listDocuments(argv[3], argv[4], {});
    std::cout << (remote ? "remote " : "embedded ") << list.total << std::endl;
    return 0;
  } catch (const backend::BackendException& e) {
    std::cerr << e.message() << std::endl;
    return 2;
  }
}
