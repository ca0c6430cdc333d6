#pragma once
// One entry of a job's or a loaner's history: date, worker, the message (editable
// unless the system or a partner wrote it), the public switch, picture buttons and
// delete. The row holds no state of its own: every action goes to the sink its owner
// wired (the job editor's container, the loaner editor's, or the partner portal's
// callbacks). A redraw never takes away a message the user is still typing; leaving
// the message field (a click elsewhere, Tab) hands the text over.
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "packages/job_repository/models/job_historie.h"
#include "packages/job_repository/models/job_overview.h"

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QToolButton;

namespace korvanto {

class CustomTextField;

// dd.mm.yyyy hh:mm:ss; dd.mm.yyyy for entries written by a partner workshop.
QString historieDateText(const JobHistorie& entry);

// What the rows report, each with the entry's index in its history.
struct HistorieActions {
  std::function<void(const JobHistorie& changed, int index)> edit;
  std::function<void(int index)> remove;
  std::function<void(const JobHistorie& entry)> showImages;      // job rows
  std::function<void(const JobHistorie& entry)> downloadImages;  // job rows
};

enum class HistorieOwner { job, loaner };

struct HistorieRowOptions {
  HistorieOwner owner = HistorieOwner::job;
  bool ownerSaved = false;                  // a job row: the job exists (else it is being taken in)
  bool archived = false;                    // a job row: the job is archived
  bool enabled = true;                      // edit and delete work
  bool externalHistorie = false;            // the partner portal's rows
  std::function<void(int index)> onDelete;  // portal rows
  std::function<void(int index)> onEdit;    // portal rows; the edit icon only with it
  std::optional<bool> mobile;               // the card layout; default mobileMode()
};

class HistorieRow : public QWidget {
 public:
  // objectNames: objectName + ".date", ".worker", ".message" (the input), ".upload",
  // ".images", ".download", ".public", ".edit", ".delete"
  HistorieRow(const QString& objectName, const JobHistorie& entry, int index,
              HistorieActions actions, HistorieRowOptions options, QWidget* parent = nullptr);

  // Draws the entry again; a message being typed stays. The row keeps the controls of
  // the kind it was made for (editable, system, partner): another kind needs a new row.
  void setEntry(const JobHistorie& entry, int index);
  // Renames the row and its controls (a row moved to another place in its list).
  void setRowName(const QString& objectName);
  const JobHistorie& entry() const { return entry_; }
  // The entry as the row shows it: with the message being typed. Every action of the row
  // hands this on, so that no action takes back what was typed.
  JobHistorie current() const;
  // The card layout of a narrow window, fixed when the row is made.
  bool mobile() const { return mobile_; }
  CustomTextField* messageField() const { return message_; }

 private:
  void build();
  void refresh();
  void messageFinished();
  void addImages();
  QWidget* imageButtons();
  bool imageButtonsApply() const;

  QString name_;
  JobHistorie entry_;
  int index_;
  HistorieActions actions_;
  HistorieRowOptions options_;
  bool mobile_;
  CustomTextField* message_ = nullptr;
  QLabel* date_ = nullptr;
  QLabel* worker_ = nullptr;
  QCheckBox* public_ = nullptr;
  QToolButton* upload_ = nullptr;
  QToolButton* images_ = nullptr;
  QToolButton* download_ = nullptr;
  QWidget* deleteButton_ = nullptr;
};

// One job of a customer's or contract's job list, with "Anzeigen" that opens it.
class JobOverviewRow : public QWidget {
 public:
  // objectNames: objectName + ".date", ".number", ".model", ".imei", ".open"
  JobOverviewRow(const QString& objectName, const JobOverview& job,
                 std::function<void(const std::string& jobId)> openJob, QWidget* parent = nullptr);
};

}  // namespace korvanto
