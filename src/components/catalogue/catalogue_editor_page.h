#pragma once
// The editor page of every catalogue: title bar ("<Zustand> anlegen" / "… bearbeiten",
// red delete icon while a stored record is edited), a centred card with the instance's
// fields and the full-width save button, the loading overlay and the message bars.
// Enter in a one-line field and Ctrl+S save. A delete waits for its outcome: the page
// closes once the record is gone and stays, saying why, when it is not.
//
// An instance derives from CatalogueEditorPage<Row>, builds its fields into form() in
// its constructor and then calls start().
//
// objectNames, with the editor's name as prefix: <name>.back, .title, .delete, .form,
// .scroll, .index, .name (addIndexField/addNameField), .save, .loading
#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "components/catalogue/catalogue_editor_bloc.h"
#include "components/catalogue/catalogue_texts.h"
#include "components/changed_elsewhere_dialog.h"
#include "components/sent_texts.h"
#include "components/text_field.h"
#include "components/unsaved_changes.h"
#include "core/date_time.h"

class QFrame;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace korvanto {

class CustomAppBar;
class LoadingOverlay;
class PageHost;

// A scrolling page body with one card centred in it, growing with the window up to
// maxWidth: the editors' form. objectNames <name>.scroll and <name>.form.
QScrollArea* makeCentredCard(const QString& name, int maxWidth, bool mobile, QWidget* parent,
                             QFrame** card);

struct CatalogueEditorOptions {
  // Opened by another feature to make a record on the fly: the page closes itself
  // after a successful save and says nothing about it.
  bool closeOnSave = false;
  // The form in the mobile layout (taller choices, narrower margins).
  bool mobile = false;
};

class CatalogueEditorFrame : public QWidget {
 public:
  CatalogueEditorFrame(const CatalogueTexts& texts, PageHost& pages,
                       CatalogueEditorOptions options, QWidget* parent = nullptr);

  // The fields go here; the save button follows them.
  QVBoxLayout* form() const { return fields_; }
  // Below the save button (a device's prices).
  QVBoxLayout* belowSave() const { return below_; }
  QWidget* card() const { return card_; }
  // "Index" (whole number, required, at most 64 bits) and "Bezeichnung" (required).
  CustomTextField* addIndexField(const QString& description = {});
  CustomTextField* addNameField(const QString& hint = {});
  // Enter in this one-line field saves.
  void saveOnEnter(CustomTextField* field);
  CustomAppBar* appBar() const { return bar_; }
  QPushButton* saveButton() const { return save_; }
  const CatalogueEditorOptions& options() const { return options_; }

  // Validates the fields and sends the save; one save at a time.
  void save();
  // Takes the page away (back arrow, after a delete or a closing save).
  void leave();

 protected:
  // Adds the save button and the tab order; the instance's fields are all there.
  void finishForm();
  // Reads and validates the form and sends the event; false when a field failed.
  virtual bool sendSave() = 0;
  // What a save would write now, for the leave guard.
  virtual QString storedForm() = 0;
  virtual void sendDelete() = 0;
  // The user's answer to a save refused as changed elsewhere.
  virtual void sendResolve(bool keepMine) = 0;
  void showFrame(bool editing, bool loading);
  // conflict: the fields of a save refused as changed elsewhere; the page asks.
  void react(CatalogueEditorStatus previous, CatalogueEditorStatus next,
             const std::optional<std::string>& message,
             const std::vector<ConflictField>* conflict = nullptr);

 private:
  void askDelete();
  void askConflict(const std::vector<ConflictField>& fields);

  const CatalogueTexts& texts_;
  PageHost& pages_;
  CatalogueEditorOptions options_;
  CustomAppBar* bar_;
  QToolButton* delete_;
  QWidget* card_;
  QVBoxLayout* fields_;
  QVBoxLayout* below_;
  QPushButton* save_ = nullptr;
  LoadingOverlay* loading_;
  bool saving_ = false;    // a save was sent and has not been answered yet
  bool deleting_ = false;  // a delete was sent and has not been answered yet
};

template <class Row>
class CatalogueEditorPage : public CatalogueEditorFrame {
 public:
  using Record = typename Row::Record;
  using Bloc = CatalogueEditorBloc<Row>;
  using State = typename Bloc::State;

  CatalogueEditorPage(std::shared_ptr<Bloc> bloc, PageHost& pages,
                      CatalogueEditorOptions options = {}, QWidget* parent = nullptr)
      : CatalogueEditorFrame(Row::texts(), pages, options, parent), bloc_(std::move(bloc)) {}
  // Closes the container; what was sent before still gets done.
  ~CatalogueEditorPage() override { bloc_->close(); }

  const std::shared_ptr<Bloc>& bloc() const { return bloc_; }

  void render(const State& state) {
    // The fields show the record once, when the page opens; later states never
    // overwrite what the user typed.
    if (!shown_ && state.record) fill(*state.record);
    showFrame(state.record.has_value(), state.status == CatalogueEditorStatus::loading);
    renderExtra(state);
    const State previous = shown_.value_or(State{});
    shown_ = state;
    // After a save the fields show the record as stored, changes made elsewhere and the
    // other version of a conflict included; what was typed since the save was sent stays.
    if (auto sent = sent_.answeredBy(state.saves)) {
      if (state.status == CatalogueEditorStatus::saved && state.record)
        if (auto shown = frame::shownAfterSave(*sent, draft(), *state.record)) fill(*shown);
      noteSentTexts(this, false);
    }
    std::optional<std::vector<ConflictField>> conflict;
    if (state.conflict)
      conflict = conflictFields(state.conflict->attributes, conflictTexts(state),
                                state.conflict->mine.toEntity().toJson(),
                                state.conflict->theirs.toEntity().toJson());
    react(previous.status, state.status, state.message, conflict ? &*conflict : nullptr);
  }

 protected:
  // Call at the end of the instance's constructor, once its fields are built.
  void start() {
    finishForm();
    bloc_->bind(this, [this](const State& state) { render(state); });
  }
  // The record's values into the fields: when the page opens and after each save.
  virtual void fill(const Record& record) = 0;
  // The state's choices (switches, a colour) into the page; every state.
  virtual void renderExtra(const State&) {}
  // How the question after a save refused as changed elsewhere names the fields and
  // shows their values; a page adds formats for values the plain form does not suit.
  virtual ConflictTexts conflictTexts(const State&) const {
    return {.labels = Row::texts().fieldLabels};
  }
  // Checks the fields (and marks those that fail); false: nothing is saved.
  virtual bool checkForm() = 0;
  // The record the form describes as it stands, unchecked: what a save writes and what
  // the leave guard compares. id and the time stamps are set by the page.
  virtual Record draft() = 0;

 private:
  QString storedForm() override { return storedRecord(draft()); }
  bool sendSave() override {
    if (!checkForm()) return false;
    std::optional<Record> record = draft();
    const State current = bloc_->state();
    record->id = current.record ? current.record->id : "";
    record->updatedAt = record->createdAt = DateTime::now();
    sent_.send(draft(), shown_ ? shown_->saves : current.saves);
    noteSentTexts(this, true);
    if (current.record)
      bloc_->add(CatalogueEdit<Record>{std::move(*record)});
    else
      bloc_->add(CatalogueAdd<Record>{std::move(*record)});
    return true;
  }
  void sendDelete() override {
    if (auto record = bloc_->state().record) bloc_->add(CatalogueDelete<Record>{*record});
  }
  void sendResolve(bool keepMine) override {
    sent_.send(draft(), shown_ ? shown_->saves : bloc_->state().saves);
    noteSentTexts(this, true);
    bloc_->add(CatalogueResolveConflict{keepMine});
  }

  std::shared_ptr<Bloc> bloc_;
  std::optional<State> shown_;
  frame::PendingSave<Record> sent_;  // the form's record of the save under way
};

}  // namespace korvanto
