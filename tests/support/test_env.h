#pragma once
// Test helpers: a temporary folder that is removed again, and scoped environment values.
#include <optional>
#include <string>

namespace korvanto::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Sets an environment variable for the scope and restores the old value.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::optional<std::string>& value);
  ~ScopedEnv();

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// Sets the store context (database "db", store "s1") for the scope and clears it again.
class StoreScope {
 public:
  StoreScope();
  ~StoreScope();
  StoreScope(const StoreScope&) = delete;
  StoreScope& operator=(const StoreScope&) = delete;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& content);
// Folder of the source tree (fixtures, scripts).
std::string sourceDir();

}  // namespace korvanto::test
