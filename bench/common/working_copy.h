#pragma once
// The generated shop is kept as it was made; every run works on a fresh copy, so that
// what one run writes (new jobs, booked parts) does not move the next run's figures.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <string>

namespace korvanto::bench {

inline std::string workingCopy(const std::string& made) {
  const QString from = QString::fromStdString(made);
  // a shop made by this process is closed on the backend's own thread; its last
  // connection folds the log into the database and removes it
  for (int i = 0; i < 600 && QFile::exists(from + "/backend.sqlite-wal"); ++i)
    QThread::msleep(100);
  const QString to = from + "-run";
  QDir(to).removeRecursively();
  QDir().mkpath(to);
  QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString file = it.next();
    const QString target = to + "/" + QDir(from).relativeFilePath(file);
    QDir().mkpath(QFileInfo(target).path());
    QFile::copy(file, target);
  }
  return to.toStdString();
}

}  // namespace korvanto::bench
