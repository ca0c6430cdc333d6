#pragma once
// The editor container of every catalogue: creates, changes or deletes one record.
// After a save the stored record replaces the state's, so the open page edits it from
// then on ("… bearbeiten", the next save changes it). The instance's Row adds to the
// list Row (catalogue_list_bloc.h):
//
//     using Extra = …;   // choices of the page kept in the state (CatalogueNoExtra)
//     using Change = …;  // the event that changes them (CatalogueNoChange)
//     static Extra extraFor(const std::optional<Record>&);
//     static void apply(Extra&, const Change&);
//     static Record create(Repository&, const Record&);
//     static Record update(Repository&, const Record& next, const std::optional<Record>& before);
//     static void remove(Repository&, const Record&);
//     static void afterSave(Extra&, const Record& stored);  // optional; else extraFor
//
// CatalogueRowDefaults gives the first four for a catalogue without extra choices.
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "components/catalogue/catalogue_list_bloc.h"
#include "packages/repository_frame/record_merge.h"

namespace korvanto {

// deleted: the record is gone; the page closes then (and stays on a failure).
enum class CatalogueEditorStatus { initial, loading, saved, deleted, error };

struct CatalogueNoExtra {
  bool operator==(const CatalogueNoExtra&) const = default;
};
struct CatalogueNoChange {};

struct CatalogueRowDefaults {
  using Extra = CatalogueNoExtra;
  using Change = CatalogueNoChange;
  static Extra extraFor(const auto&) { return {}; }
  static void apply(Extra&, const Change&) {}
};

template <class Record, class Extra = CatalogueNoExtra>
struct CatalogueEditorState {
  CatalogueEditorStatus status = CatalogueEditorStatus::initial;
  std::optional<Record> record;  // the record edited; absent for a new one
  Extra extra;                   // the page's choices not yet saved
  std::optional<std::string> message;
  // A save refused because fields it changed were changed at another place meanwhile;
  // the page asks which version to keep (CatalogueResolveConflict).
  std::optional<frame::SaveConflict<Record>> conflict;
  int saves = 0;  // saves answered, so the page knows which state answers its own

  // Keeps every field not given.
  CatalogueEditorState copyWith(CatalogueEditorStatus newStatus,
                                std::optional<Record> newRecord = std::nullopt,
                                std::optional<std::string> newMessage = std::nullopt) const {
    CatalogueEditorState next = *this;
    next.status = newStatus;
    if (newRecord) next.record = std::move(newRecord);
    if (newMessage) next.message = std::move(newMessage);
    return next;
  }
  bool operator==(const CatalogueEditorState&) const = default;
};

template <class Record>
struct CatalogueAdd {
  Record record;
};
template <class Record>
struct CatalogueEdit {
  Record record;
};
template <class Record>
struct CatalogueDelete {
  Record record;
};
// The user's answer to a conflict: the other version of the conflicting fields, or their
// own; their other changes are saved either way.
struct CatalogueResolveConflict {
  bool keepMine = false;
};

template <class Row>
using CatalogueEditorEvent =
    std::variant<CatalogueAdd<typename Row::Record>, CatalogueEdit<typename Row::Record>,
                 CatalogueDelete<typename Row::Record>, CatalogueResolveConflict,
                 typename Row::Change>;

template <class Row>
class CatalogueEditorBloc
    : public Bloc<CatalogueEditorEvent<Row>,
                  CatalogueEditorState<typename Row::Record, typename Row::Extra>> {
 public:
  using Record = typename Row::Record;
  using Repository = typename Row::Repository;
  using State = CatalogueEditorState<Record, typename Row::Extra>;
  using Event = CatalogueEditorEvent<Row>;
  using Base = Bloc<Event, State>;

  // The list's repository, shared.
  CatalogueEditorBloc(std::optional<Record> record, std::shared_ptr<Repository> repository,
                      BlocOptions options = {})
      : Base(initialState(std::move(record)), options), repository_(std::move(repository)) {}
  ~CatalogueEditorBloc() override { this->close(); }

  const std::shared_ptr<Repository>& repository() const { return repository_; }

 protected:
  void onEvent(const Event& event) override {
    std::visit(overloaded{[this](const CatalogueAdd<Record>& e) {
                            save(e.record, false);
                          },
                          [this](const CatalogueEdit<Record>& e) { save(e.record, true); },
                          [this](const CatalogueDelete<Record>& e) { remove(e.record); },
                          [this](const CatalogueResolveConflict& e) {
                            const auto conflict = this->state().conflict;
                            if (conflict)
                              save(conflict->resolved(e.keepMine), true, conflict->theirs);
                            else  // still an answer: the page waits for one
                              answered(this->state());
                          },
                          [this](const typename Row::Change& e) {
                            // The choices change, the status stays.
                            State next = this->state();
                            Row::apply(next.extra, e);
                            this->emit(std::move(next));
                          }},
               event);
  }

 private:
  static State initialState(std::optional<Record> record) {
    State s;
    s.extra = Row::extraFor(record);
    s.record = std::move(record);
    return s;
  }

  // Every save ends in one state that says so by its count.
  void answered(State next) {
    ++next.saves;
    this->emit(std::move(next));
  }

  // base: the record the edit was made on (the state's, unless a conflict gave another).
  void save(const Record& record, bool edit, const std::optional<Record>& base = std::nullopt) {
    const State before = this->state();
    State loading = before.copyWith(CatalogueEditorStatus::loading);
    loading.conflict.reset();
    this->emit(loading);
    try {
      Record stored = edit ? Row::update(*repository_, record, base ? base : before.record)
                           : Row::create(*repository_, record);
      // From now on the page edits the stored record, its choices included: a choice
      // changed elsewhere meanwhile is not written back by the next save.
      State next = this->state().copyWith(CatalogueEditorStatus::saved, stored);
      if constexpr (requires { Row::afterSave(next.extra, stored); })
        Row::afterSave(next.extra, stored);
      else
        next.extra = Row::extraFor(stored);
      answered(std::move(next));
    } catch (const frame::ChangedElsewhere& e) {
      using Entity = decltype(record.toEntity());
      State next = this->state().copyWith(
          CatalogueEditorStatus::error, std::nullopt,
          "Der Datensatz wurde an anderer Stelle geändert und deshalb nicht gespeichert.");
      next.conflict = frame::SaveConflict<Record>{
          base ? *base : before.record.value_or(record), record,
          Record::fromEntity(Entity::fromJson(e.stored())), e.attributes()};
      answered(std::move(next));
    } catch (const std::exception& e) {
      logCatalogueFailure(edit ? Row::texts().updateLog : Row::texts().createLog, e);
      answered(this->state().copyWith(CatalogueEditorStatus::error, std::nullopt, e.what()));
    }
  }

  void remove(const Record& record) {
    this->emit(this->state().copyWith(CatalogueEditorStatus::loading));
    try {
      Row::remove(*repository_, record);
      this->emit(this->state().copyWith(CatalogueEditorStatus::deleted));
    } catch (const std::exception& e) {
      logCatalogueFailure(Row::texts().deleteLog, e);
      this->emit(this->state().copyWith(CatalogueEditorStatus::error, std::nullopt, e.what()));
    }
  }

  std::shared_ptr<Repository> repository_;
};

}  // namespace korvanto
