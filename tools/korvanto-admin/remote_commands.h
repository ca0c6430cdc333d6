#pragma once
// The administration tool's commands against a real shop server (--endpoint): init,
// status and deploy-functions under the project's API key, which is read from a file.
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace korvanto::admin {

struct RemoteOptions {
  std::map<std::string, std::string> values;                   // --name value
  std::vector<std::pair<std::string, std::string>> variables;  // --variable NAME=FILE
  std::function<std::string()> password;                       // the owner's, when asked
};

// The exit code; failures are thrown as AdminFailure.
int runRemote(const std::string& command, const RemoteOptions& options);

struct AdminFailure {
  std::string text;
  int code = 1;
};

// The first line of a secret's file, without its line end; empty or unreadable fails.
std::string readSecretFile(const std::string& path, const std::string& what);

}  // namespace korvanto::admin
