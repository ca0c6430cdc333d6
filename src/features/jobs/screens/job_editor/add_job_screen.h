#pragma once
// The repair job editor's page: the job form over the editor's container, its save
// action and its reactions to the container's states. The page closes itself through
// the page host that holds it (pageHostFor); whoever opened it closes the container
// once the page is gone.
//
// objectNames: job.appBar, job.back, job.title, job.saveTop (title bar, desktop),
// job.print, job.printLetter, job.label, job.labelSlip, job.delete (title bar actions),
// job.form, job.scroll, job.loading, job.promptOverlay; the inputs job.vorname,
// job.nachname, job.strasse, job.plz, job.ort, job.telefon, job.email, job.kunde,
// job.status, job.lagerfach, job.notizen, job.referenz, job.geraet, job.farbe, job.imei,
// job.zubehoer, job.zustand, job.zustandErgaenzung, job.sperrcode (with job.sperrcodeEye
// and job.sperrcodeRequest), job.fehler, job.fehlerErgaenzung, job.reparaturfreigabe,
// job.auftragsabwicklung, job.mitarbeiter; job.save, job.returnCard (save row),
// job.actions (the tiles' grid); the prompt and the history section name theirs
// (add_job_prompt.h, add_job_history_section.h).
#include <QPointer>
#include <QStringList>
#include <functional>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "features/jobs/dialogs/job_dialogs.h"

class QComboBox;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace korvanto {

class AddJobHistorySection;
class AddJobPrompt;
class AddressLabel;
class ContainerIconButton;
class CustomAppBar;
class CustomTextField;
class JobSearchFields;
class LoadingOverlay;
class MasonryLayout;

// Columns of the secondary actions' grid for a window width.
int secondaryActionColumns(int windowWidth, int tiles);

class AddJobScreen : public QWidget {
 public:
  // existingJob: opened with a job or a job id (no first focus then).
  AddJobScreen(JobEditorContext context, bool existingJob, QWidget* parent = nullptr);
  ~AddJobScreen() override;

  const JobEditorContext& context() const { return context_; }
  // The state the page last showed.
  const AddJobState& shownState() const { return shown_; }
  // A save would store something the stored job does not hold: typed text, a changed
  // choice, or what the editor holds beside the inputs (history entries and their
  // pictures, the checklist, ...). A copy not yet saved always counts.
  bool hasUnsavedChanges() const;
  // Leaves the page, asking "Speichern / Verwerfen / Abbrechen" first when the form
  // holds unsaved changes; during a save the page goes once it is done. then runs when
  // the page may go (it is not called on "Abbrechen" or a failed save).
  void leave(std::function<void()> then);
  // Every document of the job (receipt, labels, history, estimate, delivery note,
  // invoice) and every mail comes from the stored job: with nothing unsaved action runs
  // now; else "Ungespeicherte Änderungen" asks from `from` (the page when null),
  // "Speichern" saves and runs action once the job is stored, "Abbrechen" or a failed
  // save run nothing.
  void whenStored(QWidget* from, std::function<void()> action,
                  SaveFirstFor made = SaveFirstFor::document);
  // While the pad is asked for a signature: back to the form, the request withdrawn.
  bool awaitingSignature() const;
  void withdrawSignature();
  AddJobPrompt* prompt() const { return prompt_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class PointerBlock;

  void buildForm(QWidget* form);
  CustomTextField* addField(const QString& name, const QString& label, int kind, QWidget* parent,
                            bool required = false, int maxLength = 0,
                            std::optional<int> storeLimit = std::nullopt);
  void render(const AddJobState& state);
  void renderBar(const AddJobState& state);
  void applyLayoutMode(bool mobile);
  // sent: after a save, the inputs it was made from; a field not typed in since then
  // takes the stored value (a change made elsewhere), the others keep what was typed.
  void fillInputs(const AddJobState& state, const JobFormInput* sent = nullptr);
  void renderTiles(const AddJobState& state);
  void fillWorkers();
  void showWorker(const AddJobState& state);
  void react(const AddJobState& previous, const AddJobState& state);
  void askConflict(const frame::SaveConflict<Job>& conflict);
  void saveJob(bool overrideLoaner = false);
  std::optional<QuickModeCustomerInput> quickModeCustomer() const;
  void rewriteApprovalLimit();
  void askDelete();
  void close();
  // What the inputs hold, as the save hands it on.
  JobFormInput formInput() const;
  void takeBaseline(const AddJobState& state);
  void blockScroll(bool overList);
  void setFormBlocked(bool blocked);
  void focusCardWhenShown();
  void openImages(const AddJobState& state);

  JobEditorContext context_;
  std::shared_ptr<AddJobBloc> bloc_;
  bool existingJob_;
  bool quickMode_;
  AddJobState shown_;
  bool firstShown_ = false;
  bool rendered_ = false;
  bool closing_ = false;
  bool formBlocked_ = false;
  bool focusCardPending_ = false;
  // Unsaved changes are told against the state and the inputs as last loaded or saved.
  AddJobState baselineState_;
  JobFormInput baselineInput_;
  bool saving_ = false;
  JobFormInput sentInput_;   // the inputs the save under way was made from
  unsigned savesBefore_ = 0;  // the container's count of saves when this one was sent
  unsigned writtenBefore_ = 0;  // and of those written before their mail failed
  bool asking_ = false;
  std::function<void()> afterSave_;  // leaving waits for the running save
  // A dialog's document that waits for the save its answer asked for (RequestSave).
  std::function<void()> afterRequestedSave_;

  CustomAppBar* bar_ = nullptr;
  QWidget* saveTop_ = nullptr;
  QVBoxLayout* pageColumn_ = nullptr;
  QToolButton* print_ = nullptr;
  QToolButton* printLetter_ = nullptr;
  QToolButton* label_ = nullptr;
  QToolButton* labelSlip_ = nullptr;
  QToolButton* delete_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* form_ = nullptr;
  LoadingOverlay* loading_ = nullptr;
  LoadingOverlay* promptOverlay_ = nullptr;
  AddJobPrompt* prompt_ = nullptr;
  PointerBlock* pointerBlock_ = nullptr;
  QPointer<QWidget> focusBeforeBlock_;  // where the focus was in the form when it was blocked

  std::unique_ptr<JobSearchFields> search_;
  // Quick mode's customer block.
  std::vector<QWidget*> quickOnly_;
  CustomTextField *firstName_ = nullptr, *lastName_ = nullptr, *street_ = nullptr, *plz_ = nullptr,
                  *city_ = nullptr, *phone_ = nullptr, *email_ = nullptr;
  CustomTextField *notes_ = nullptr, *reference_ = nullptr, *color_ = nullptr, *imei_ = nullptr,
                  *additions_ = nullptr, *conditionNotes_ = nullptr, *code_ = nullptr,
                  *errorNotes_ = nullptr, *approval_ = nullptr;
  QToolButton* eye_ = nullptr;
  bool codeHidden_ = true;
  bool approvalLeftByTab_ = false;
  QWidget* workerRow_ = nullptr;
  QComboBox* worker_ = nullptr;
  ContainerIconButton* save_ = nullptr;
  ContainerIconButton* returnCard_ = nullptr;
  // The customer's status page of a stored job.
  QWidget* trackingRow_ = nullptr;
  QLabel* trackingCaption_ = nullptr;
  AddressLabel* tracking_ = nullptr;  // the address as the receipt prints it
  QWidget* tilesHost_ = nullptr;
  MasonryLayout* tiles_ = nullptr;
  std::vector<QPointer<QWidget>> tileWidgets_;
  std::optional<QStringList> tilesLook_;  // what the tiles shown look like
  AddJobHistorySection* history_ = nullptr;
  bool scrollAllowed_ = true;
  bool externalKvaOpen_ = false;
};

}  // namespace korvanto
