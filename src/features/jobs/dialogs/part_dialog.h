#pragma once
// The used-parts dialog of a stored job: pieces are added by their id or short code
// (typed or scanned into "Teile-ID") or through the product search, checked against the
// job's device, and handed back to the editor in the order added with "Bestätigen".
//
// objectNames: partDialog, partDialog.partId (input), partDialog.search, partDialog.count,
// partDialog.card<i> (with .id, .number, .name, .description, .delete), partDialog.confirm,
// partDialog.loading, partDialog.close; the device question deviceQuestion with
// deviceQuestion.yes and deviceQuestion.no.
#include <functional>
#include <memory>
#include <string>

#include "components/custom_dialog.h"
#include "features/jobs/blocs/part_job_bloc/add_part_job_bloc.h"
#include "features/jobs/dialogs/job_dialogs.h"

#include <QFrame>

class QHBoxLayout;
class QLabel;
class QMouseEvent;
class QVBoxLayout;

namespace korvanto {

class CustomTextField;
class LoadingOverlay;

// One piece or product as a card: lines of text, a grey description of at most two
// lines, a column left of the text and a control at the right. A tap runs onTap.
class PartCard : public QFrame {
 public:
  PartCard(const QString& objectName, QWidget* parent, std::function<void()> onTap = {});
  void addLine(const QString& objectName, const QString& text, bool bold = false);
  // Nothing when the text is empty.
  void addDescription(const QString& objectName, const QString& text);
  void setLeading(QWidget* widget);
  void setTrailing(QWidget* widget);

  // The dialog grows (or shrinks) to its content when the cards change, about the same
  // centre and within the window.
  static void refit(CustomDialog* dialog);
  // The width a dialog body asks for: wanted, less on a narrow window.
  static int bodyWidth(const QWidget* parent, int wanted);

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QHBoxLayout* row_;
  QVBoxLayout* lines_;
  std::function<void()> onTap_;
};

class PartDialog : public CustomDialog {
 public:
  PartDialog(JobEditorContext context, std::shared_ptr<AddPartJobBloc> bloc,
             QWidget* parent = nullptr);
  ~PartDialog() override;

  const std::shared_ptr<AddPartJobBloc>& bloc() const { return bloc_; }
  void render(const AddPartJobState& state);

 private:
  void react(const AddPartJobState& previous, const AddPartJobState& state);
  void rebuildCards(const AddPartJobState& state);
  void confirm();
  void askDevice();

  JobEditorContext context_;
  std::shared_ptr<AddPartJobBloc> bloc_;
  AddPartJobState shown_;  // what the list shows; "Bestätigen" hands this back
  bool rendered_ = false;
  bool searching_ = false;  // the product search is open over this dialog
  CustomTextField* partId_ = nullptr;
  QLabel* count_ = nullptr;
  QWidget* cards_ = nullptr;
  QVBoxLayout* cardsLayout_ = nullptr;
  LoadingOverlay* loading_ = nullptr;
};

// The yes/no question for a piece that does not fit the job's device: done(true) for
// "Nein" (take the piece off again), false for "Ja" and any other way of closing.
void showPartDeviceQuestion(QWidget* parent, std::function<void(bool removePiece)> done);

}  // namespace korvanto
