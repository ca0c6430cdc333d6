#pragma once
// The deployment archive of a server function for the server's C++ runtime (tar.gz):
//   src/index.cc                      the function's entry point (from index.cc.in)
//   korvanto/...                      the sources it is built from (CMake project)
// The runtime builds it with the commands below.
#include <memory>
#include <string>

class QTemporaryDir;

namespace korvanto::admin {

class FunctionPackager {
 public:
  static constexpr const char* kEntrypoint = "src/index.cc";
  static constexpr const char* kCommands = "sh korvanto/tools/functions-runtime/build.sh";
  static constexpr const char* kRuntime = "cpp-20.0";

  // Copies the sources once from the project folder; throws AdminFailure when it is not one.
  explicit FunctionPackager(const std::string& sourceDir);
  ~FunctionPackager();
  // The archive's bytes with the entry point of this function.
  std::string archive(const std::string& functionId, const std::string& name);

 private:
  std::unique_ptr<QTemporaryDir> stage_;
  std::string entryTemplate_;
};

}  // namespace korvanto::admin
