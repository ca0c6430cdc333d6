#pragma once
// The foot of the job form: "Historie:" with its arrow, the add and print buttons and
// one row per history entry. Rows are kept and redrawn, so a message being typed stays.
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/jobs/dialogs/job_dialogs.h"

class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace korvanto {

class HistorieRow;

// objectNames: job.historyToggle (and its arrow job.historyArrow), job.historyAdd,
// job.historyPrint, job.historyPrintLetter, job.history<i> (the rows)
class AddJobHistorySection : public QWidget {
 public:
  AddJobHistorySection(JobEditorContext context, QWidget* parent = nullptr);

  void render(const AddJobState& state);
  // Rows are made for one layout: a page that turns narrow or wide makes them again
  // at its next render.
  void setMobile(bool mobile) { context_.mobile = mobile; }
  const std::vector<HistorieRow*>& rows() const { return rows_; }
  // The entries shown, with the messages typed into their rows and not yet handed over.
  std::vector<JobHistorie> typedHistory(const std::vector<JobHistorie>& entries) const;
  // Hands those messages to the container, as leaving their fields would.
  void handOverTyped();

 private:
  void dropRow(HistorieRow* row);
  // The message typed into the row at index, when it differs from its entry's.
  std::optional<std::string> typedMessage(std::size_t index) const;

  JobEditorContext context_;
  QPushButton* toggle_;
  QToolButton* arrow_;
  QWidget* body_;
  QVBoxLayout* rowsLayout_;
  std::vector<HistorieRow*> rows_;
  std::optional<bool> shownSaved_, shownArchived_, shownMobile_;
  std::optional<bool> shownOpen_;
};

}  // namespace korvanto
