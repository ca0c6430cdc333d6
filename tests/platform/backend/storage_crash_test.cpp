// What a process killed in the middle of a save leaves in a bucket folder is put right
// when the folder is opened again: a file with a row is kept or finished, the rest goes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <string>
#include <vector>

#include "platform/backend/embedded/embedded_backend.h"
#include "support/test_env.h"

namespace korvanto::test {
namespace {

class StorageCrash : public ::testing::Test {
 protected:
  TempDir dir;
  std::string bucketFolder = dir.path() + "/files/b";

  std::shared_ptr<backend::EmbeddedBackend> open() {
    return backend::EmbeddedBackend::open(dir.path(), {false})->elevated();
  }
  std::string path(const std::string& name) const { return bucketFolder + "/" + name; }
  bool exists(const std::string& name) const {
    return QFile::exists(QString::fromStdString(path(name)));
  }
  void write(const std::string& name, const std::string& bytes) const {
    QFile f(QString::fromStdString(path(name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
  }
  void rename(const std::string& from, const std::string& to) const {
    ASSERT_TRUE(
        QFile::rename(QString::fromStdString(path(from)), QString::fromStdString(path(to))));
  }
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const QString& n :
         QDir(QString::fromStdString(bucketFolder))
             .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name))
      names.push_back(n.toStdString());
    return names;
  }
};

TEST_F(StorageCrash, OpeningPutsLeftoversRight) {
  {
    auto s = open();
    s->createBucket("b", "b", {});
    for (const char* id : {"kept", "moved", "twice", "a.part-1"})
      s->createFile("b", id, "x.pdf", std::string("bytes of ") + id, std::nullopt);
  }
  // each state a kill can leave behind
  write(".ghost.part-0a1b", "upload without a row");  // killed before the commit
  write("orphan", "committed nowhere");               // renamed, then killed
  rename("moved", ".moved.part-77aa");                // a deletion that did not commit
  write(".twice.part-0c0d", "older leftover");        // the file itself is there
  write(".kept.part-99", "stale");                    // the same, for another id
  rename("a.part-1", ".a.part-1.part-5e5e");          // an id that looks like a leftover
  write(".part-12", "no id at all");

  auto s = open();
  EXPECT_EQ(entries(), std::vector<std::string>({"a.part-1", "kept", "moved", "twice"}));
  for (const char* id : {"kept", "moved", "twice", "a.part-1"})
    EXPECT_EQ(s->getFileDownload("b", id), std::string("bytes of ") + id) << id;
  struct stat st {};
  ASSERT_EQ(::stat(path("moved").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600);
}

TEST_F(StorageCrash, SavingAndDeletingLeaveOnlyTheFile) {
  auto s = open();
  s->createBucket("b", "b", {});
  auto file = s->createFile("b", "unique()", "auftrag.pdf", std::string("\0PDF", 4), std::nullopt);
  const std::string id = file["$id"];
  EXPECT_EQ(entries(), std::vector<std::string>({id}));
  struct stat st {};
  ASSERT_EQ(::stat(path(id).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600);
  EXPECT_EQ(s->getFileDownload("b", id), std::string("\0PDF", 4));

  // a taken id writes nothing and keeps the first file's bytes
  EXPECT_THROW(s->createFile("b", id, "neu.pdf", "other", std::nullopt), backend::BackendException);
  EXPECT_EQ(entries(), std::vector<std::string>({id}));
  EXPECT_EQ(s->getFileDownload("b", id), std::string("\0PDF", 4));

  s->deleteFile("b", id);
  EXPECT_TRUE(entries().empty());
  EXPECT_THROW(s->getFileDownload("b", id), backend::BackendException);

  s->createFile("b", "leer", "leer.txt", "", std::nullopt);
  EXPECT_EQ(s->getFileDownload("b", "leer"), "");
}

}  // namespace
}  // namespace korvanto::test
