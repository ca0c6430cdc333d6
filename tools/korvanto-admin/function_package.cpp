#include "function_package.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "remote_commands.h"

namespace korvanto::admin {
namespace {

// What the runtime needs to build the functions: the project's CMake files and sources.
// Build folders and the program's screens are left out by the runtime's build target,
// not here: the sources of src/ are copied whole so that every library can configure.
const char* const kPackagedPaths[] = {"CMakeLists.txt", "cmake", "src", "tools/CMakeLists.txt",
                                      "tools/functions-runtime"};

void packageCopy(const QString& from, const QString& to) {
  const QFileInfo info(from);
  if (info.isFile()) {
    QDir().mkpath(QFileInfo(to).path());
    if (!QFile::copy(from, to))
      throw AdminFailure{"Datei kann nicht kopiert werden: " + from.toStdString()};
    return;
  }
  QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString file = it.next();
    packageCopy(file, to + "/" + QDir(from).relativeFilePath(file));
  }
}

std::string packageRead(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    throw AdminFailure{"Datei kann nicht gelesen werden: " + path.toStdString()};
  return f.readAll().toStdString();
}

void packageReplace(std::string& text, const std::string& what, const std::string& with) {
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

}  // namespace

FunctionPackager::FunctionPackager(const std::string& sourceDir)
    : stage_(std::make_unique<QTemporaryDir>()) {
  const QString source = QString::fromStdString(sourceDir);
  if (!QFileInfo(source + "/tools/functions-runtime/index.cc.in").isFile())
    throw AdminFailure{"Kein Quellordner des Programms: " + sourceDir + " (mit --source angeben)."};
  if (!stage_->isValid()) throw AdminFailure{"Kein temporärer Ordner für das Paket."};
  for (const char* path : kPackagedPaths)
    packageCopy(source + "/" + path, stage_->path() + "/korvanto/" + path);
  entryTemplate_ = packageRead(source + "/tools/functions-runtime/index.cc.in");
}

FunctionPackager::~FunctionPackager() = default;

std::string FunctionPackager::archive(const std::string& functionId, const std::string& name) {
  std::string entry = entryTemplate_;
  packageReplace(entry, "@FUNCTION_ID@", functionId);
  packageReplace(entry, "@FUNCTION_NAME@", name);
  const QString stage = stage_->path();
  QDir().mkpath(stage + "/src");
  QFile out(stage + "/src/index.cc");
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      out.write(entry.data(), static_cast<qint64>(entry.size())) !=
          static_cast<qint64>(entry.size()))
    throw AdminFailure{"Der Einstiegspunkt kann nicht geschrieben werden."};
  out.close();

  // Beside what is packed, not in it: tar names only src and korvanto.
  const QString file = stage + "/" + QString::fromStdString(functionId) + ".tar.gz";
  QProcess tar;
  tar.start("tar", {"--sort=name", "--owner=0", "--group=0", "--numeric-owner", "-czf", file, "-C",
                    stage, "src", "korvanto"});
  if (!tar.waitForFinished(120000) || tar.exitStatus() != QProcess::NormalExit ||
      tar.exitCode() != 0)
    throw AdminFailure{"Das Paket der Funktion " + name + " kann nicht gepackt werden: " +
                       tar.readAllStandardError().trimmed().toStdString()};
  std::string bytes = packageRead(file);
  QFile::remove(file);
  return bytes;
}

}  // namespace korvanto::admin
