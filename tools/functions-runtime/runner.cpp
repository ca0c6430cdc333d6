// Runs one server function's entry point on this machine as the server's runtime would:
//   korvanto-function-runner --function ID [--user USER_ID] < body
// with APPWRITE_FUNCTION_API_ENDPOINT, APPWRITE_FUNCTION_PROJECT_ID and
// KORVANTO_SERVER_API_KEY set. Prints the answer's body; the exit code is 0 for a 2xx
// status, else 1 (2 for a wrong call).
#include <QCoreApplication>
#include <iostream>
#include <iterator>
#include <string>

#include "function_entry.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::string functionId, userId;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--function")
      functionId = argv[i + 1];
    else if (flag == "--user")
      userId = argv[i + 1];
  }
  if (functionId.empty()) {
    std::cerr << "Aufruf: korvanto-function-runner --function ID [--user ID] < Anfrage\n";
    return 2;
  }
  runtime::RuntimeContext context;
  context.req.bodyRaw.assign(std::istreambuf_iterator<char>(std::cin), {});
  if (!userId.empty()) context.req.headers["x-appwrite-user-id"] = userId;
  context.logSink = [](const std::string& m) { std::cerr << m << "\n"; };
  context.errorSink = [](const std::string& m) { std::cerr << m << "\n"; };
  const runtime::RuntimeOutput out = korvanto::function_entry::answer(context, functionId);
  std::cout << out.body << std::endl;
  return out.statusCode >= 200 && out.statusCode < 300 ? 0 : 1;
}
