/*
 * Changes shared state in constructors and undoes it in destructors, so that folders, environment
 * variables and the store context do not leak from one test into the next.
 */
#include "support/test_env.h"

#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "core/config.h"
#include "core/store_context.h"

namespace korvanto::test {

TempDir::TempDir() {
  QTemporaryDir dir(QDir::tempPath() + "/korvanto-test-XXXXXX");
  // The local QTemporaryDir would otherwise delete the folder when this constructor returns;
  // ~TempDir removes it instead.
  dir.setAutoRemove(false);
  if (!dir.isValid()) throw std::runtime_error("no temporary folder");
  path_ = dir.path().toStdString();
}

TempDir::~TempDir() {
  QDir(QString::fromStdString(path_)).removeRecursively();
}

ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)) {
  // A variable that was not set leaves old_ empty, and the destructor then unsets it rather than
  // setting it to "".
  if (const char* v = std::getenv(name_.c_str())) old_ = v;
  if (value)
    setenv(name_.c_str(), value->c_str(), 1);
  else
    unsetenv(name_.c_str());
  // The configuration is read again so that it follows the changed environment.
  config::reload();
}

ScopedEnv::~ScopedEnv() {
  if (old_)
    setenv(name_.c_str(), old_->c_str(), 1);
  else
    unsetenv(name_.c_str());
  config::reload();
}

StoreScope::StoreScope() {
  StoreContext::set("db", "s1");
}

StoreScope::~StoreScope() {
  StoreContext::clear();
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void writeFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
}

std::string sourceDir() {
  if (const char* v = std::getenv("KORVANTO_SOURCE_DIR")) return v;
  return ".";
}

}  // namespace korvanto::test
