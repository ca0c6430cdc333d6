#pragma once
// The container of a general-settings page that writes part of the shop's store document:
// the store the page was opened with (after each save: as stored), the page's working
// values and the outcome of the last save or test mail.
//
// Edits are functions applied to the container's own values in the order they were
// sent, so a row committed on focus loss right before a save click is part of that save,
// and a save builds its record from the container's values, never from a snapshot of
// the screen.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "core/logger.h"
#include "features/general_settings/blocs/settings_status.h"
#include "packages/repository_frame/record_merge.h"
#include "packages/store_repository/models/store.h"
#include "platform/bloc/bloc.h"

namespace korvanto {

template <class Fields>
struct StorePageState {
  SettingsStatus status = SettingsStatus::initial;
  Store store;
  Fields fields{};
  std::optional<std::string> message;
  bool messageOverride = false;  // the message stands alone, without the failure sentence
  // What the page's save compares with: the store as opened, then as last saved here.
  Store base;
  // A save refused because keys it changed were changed at another place meanwhile;
  // the page asks which version to keep (ResolveStoreConflict).
  std::optional<frame::SaveConflict<Store>> conflict;
  // Counts the times the page's inputs are to be filled again from store and fields: after
  // each save they show what was stored, changes made elsewhere included.
  int refills = 0;

  bool operator==(const StorePageState&) const = default;
};

template <class Fields>
struct ChangeFields {
  std::function<void(Fields&)> edit;
};
template <class Fields>
struct SaveStore {
  // The record to write, from the page's store and the container's values.
  std::function<Store(const Store& store, const Fields& fields)> build;
};
// A test mail: nothing is saved. On failure the message is failureText, followed by the
// error's text when appendError.
struct SendTestMail {
  std::function<void()> send;
  std::string failureText;
  bool appendError = false;
};

// The user's answer to a conflict: keep the other version of the conflicting keys or
// store their own; their other changes are stored either way.
struct ResolveStoreConflict {
  bool keepMine = false;
};

template <class Fields>
using StorePageEvent =
    std::variant<ChangeFields<Fields>, SaveStore<Fields>, SendTestMail, ResolveStoreConflict>;

template <class Fields>
class StorePageBloc : public Bloc<StorePageEvent<Fields>, StorePageState<Fields>> {
  using Base = Bloc<StorePageEvent<Fields>, StorePageState<Fields>>;

 public:
  // save writes the record (the page's updater) onto the stored one, what differs from
  // base, and gives the store as stored then; it may refuse with an exception whose text
  // is the German reason, or with frame::ChangedElsewhere.
  using Save = std::function<Store(const Store& record, const Store& base)>;
  // fieldsOf: the page's values as a store holds them.
  using FieldsOf = std::function<Fields(const Store&)>;
  StorePageBloc(Store store, FieldsOf fieldsOf, Save save, BlocOptions options = {})
      : Base(StorePageState<Fields>{.store = store, .fields = fieldsOf(store), .base = store},
             options),
        fieldsOf_(std::move(fieldsOf)),
        save_(std::move(save)) {}
  ~StorePageBloc() override { this->close(); }

 protected:
  void onEvent(const StorePageEvent<Fields>& event) override {
    std::visit(overloaded{[this](const ChangeFields<Fields>& e) {
                            auto next = this->state();
                            e.edit(next.fields);
                            next.status = SettingsStatus::loaded;
                            this->emit(next);
                          },
                          [this](const SaveStore<Fields>& e) { saveStore(e); },
                          [this](const SendTestMail& e) { sendTest(e); },
                          [this](const ResolveStoreConflict& e) {
                            const auto conflict = this->state().conflict;
                            if (!conflict) return;
                            write(conflict->resolved(e.keepMine), conflict->theirs);
                          }},
               event);
  }

 private:
  void emitStatus(SettingsStatus status, std::optional<std::string> message = std::nullopt,
                  bool messageOverride = false) {
    auto next = this->state();
    next.status = status;
    if (message) next.message = std::move(message);
    next.messageOverride = messageOverride;
    this->emit(next);
  }
  void saveStore(const SaveStore<Fields>& e) {
    const auto current = this->state();
    write(e.build(current.store, current.fields), current.base);
  }
  void write(const Store& record, const Store& base) {
    auto loading = this->state();
    loading.conflict.reset();
    this->emit(loading);
    emitStatus(SettingsStatus::loading);
    try {
      // The page goes on from the store as stored, so its next save never writes a
      // change made elsewhere back from its older copy.
      const Store stored = save_(record, base);
      auto next = this->state();
      next.base = stored;
      next.store = stored;
      next.fields = fieldsOf_(stored);
      ++next.refills;
      next.status = SettingsStatus::saved;
      next.messageOverride = false;
      this->emit(next);
    } catch (const frame::ChangedElsewhere& ex) {
      logger().i("Einstellungen nicht gespeichert: an anderer Stelle geändert");
      auto next = this->state();
      next.status = SettingsStatus::error;
      next.message =
          "Die Einstellungen wurden an anderer Stelle geändert und deshalb nicht gespeichert.";
      next.messageOverride = true;
      next.conflict = frame::SaveConflict<Store>{
          base, record, Store::fromEntity(StoreEntity::fromJson(ex.stored())), ex.attributes()};
      this->emit(next);
    } catch (const std::exception& ex) {
      logger().e(ex.what());
      emitStatus(SettingsStatus::error, std::string(ex.what()));
    }
  }
  void sendTest(const SendTestMail& e) {
    emitStatus(SettingsStatus::loading);
    try {
      e.send();
      emitStatus(SettingsStatus::success);
    } catch (const std::exception& ex) {
      logger().e(ex.what());
      emitStatus(SettingsStatus::error,
                 e.appendError ? e.failureText + ex.what() : e.failureText, true);
    }
  }

  FieldsOf fieldsOf_;
  Save save_;
};

}  // namespace korvanto
