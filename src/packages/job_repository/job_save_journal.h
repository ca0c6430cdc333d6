#pragma once
// The journal of the job save. Before its first write a save files an entry naming the
// job and what it will take (storage place, loaner, part units, the ids its new
// pictures will get); after taking them it notes what it took. Its commit is one
// serial step of the server that writes the job together with every counter, release
// and picture mark of the save and ends the entry; a save that fails instead undoes
// the entry. An entry left by a program that was killed or lost its connection is
// found by the next save (or a start) and undone there: the job was not written, so
// what the entry names is given back and its pictures deleted. Commit and undo each
// run only on an entry that is still open, so exactly one of them happens, once.
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/json.h"
#include "packages/kva_repository/models/kva.h"
#include "platform/backend/backend.h"

namespace korvanto {

// Ids of what a save takes (units by the codes the job names or the ids booked).
struct JobSaveHoldings {
  std::vector<std::string> places;
  std::vector<std::string> loaners;
  std::vector<std::string> units;
  std::vector<std::string> files;
  Json toJson() const;
};

// What one save takes, counts, releases and deletes; the side-effect run fills it and
// the commit carries it out.
struct JobSavePlan {
  JobSaveHoldings take;  // known before the first write
  JobSaveHoldings took;
  std::deque<std::string> pictureIds;  // the ids the new pictures get, in upload order

  std::vector<std::pair<std::string, long long>> faults;         // fault id, step
  std::vector<std::pair<std::string, long long>> manufacturers;  // name, step
  std::optional<std::string> workerInRepair;
  std::optional<double> projectedSales;
  bool newJob = false;
  std::vector<std::string> releasePlaces;
  std::vector<std::string> returnLoaners;
  std::vector<std::string> releaseUnits;
  std::vector<std::string> markImages;
  bool unmarkImages = false;
  std::optional<std::pair<std::string, Json>> deliveryTarget;  // id, data
  std::vector<std::string> deleteFiles;                        // after the commit
  // An estimate the run stored before the commit; withdrawn when the job is not written.
  std::optional<Kva> createdEstimate;

  // The commit's request without job, journal and statistics document.
  Json commitBody(const std::string& jobId, const std::string& jobNumber,
                  const std::string& worker) const;
  bool countsStatistics() const { return newJob || workerInRepair || projectedSales; }
  // Whether the commit would change nothing but the job itself.
  bool onlyTheJob() const {
    return faults.empty() && manufacturers.empty() && !countsStatistics() &&
           releasePlaces.empty() && returnLoaners.empty() && releaseUnits.empty() &&
           markImages.empty() && !unmarkImages && !deliveryTarget && deleteFiles.empty();
  }
  // The statistics part of the commit, in the current month of the local clock.
  Json statisticsBody(const std::string& documentId) const;
};

namespace job_journal {

// An id for a document before it is written: time-ordered like the server's own.
std::string newDocumentId();

// This program on this machine.
std::string writerId();
// Whether the writer was a program on this machine that no longer runs.
bool writerGone(const std::string& writer);

// How long an entry counts as a save still running when its writer cannot be checked
// (another machine).
inline constexpr long long kSaveLeaseMicros = 15LL * 60 * 1000 * 1000;

class Journal {
 public:
  explicit Journal(std::shared_ptr<backend::BackendClient> client);

  // Files the entry under an id the save chose (newDocumentId()), so that an entry
  // whose answer was lost can still be undone.
  void open(const std::string& entry, const std::string& jobId, const std::string& jobNumber,
            const std::string& worker, const JobSaveHoldings& take);
  void noteTaken(const std::string& entry, const JobSaveHoldings& took);
  // The commit step; its answer holds the written "job" and the "products" whose units
  // went back to stock.
  Json commit(Json body);
  // Undoes an open entry (or finishes one that is already decided); afterwards its
  // files are deleted, stock recounted and the entry removed. Never throws. The state
  // the server found: "undone" (it was open, and no commit can follow any more),
  // "committed", "undoing" or "gone" (decided before); nothing when the server could not
  // be reached (the entry stays for the next save or start).
  std::optional<std::string> undo(const std::string& entry);
  // After a commit: deletes the files the save gave up and removes the entry.
  void finish(const std::string& entry, const std::vector<std::string>& files);
  // Undoes or finishes every entry whose writer is gone or whose time is up.
  int finishInterrupted();

  // Recounts the stock of products whose units went back (set by the repository).
  std::function<void(const std::vector<std::string>&)> recountStock;

 private:
  void deleteFiles(const std::vector<std::string>& files);
  void remove(const std::string& entry);

  std::shared_ptr<backend::BackendClient> client_;
  backend::Databases databases_;
  backend::Functions functions_;
};

}  // namespace job_journal
}  // namespace korvanto
