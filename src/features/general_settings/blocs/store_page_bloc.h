#pragma once
// The container of a general-settings page that writes part of the shop's store document:
// the store the page was opened with (never replaced), the page's working values and
// the outcome of the last save or test mail.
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

template <class Fields>
using StorePageEvent = std::variant<ChangeFields<Fields>, SaveStore<Fields>, SendTestMail>;

template <class Fields>
class StorePageBloc : public Bloc<StorePageEvent<Fields>, StorePageState<Fields>> {
  using Base = Bloc<StorePageEvent<Fields>, StorePageState<Fields>>;

 public:
  // save writes the record (the page's updater); it may refuse with an exception whose
  // text is the German reason.
  StorePageBloc(Store store, Fields fields, std::function<void(const Store&)> save,
                BlocOptions options = {})
      : Base(StorePageState<Fields>{.store = std::move(store), .fields = std::move(fields)},
             options),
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
                          [this](const SendTestMail& e) { sendTest(e); }},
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
    emitStatus(SettingsStatus::loading);
    try {
      const auto current = this->state();
      save_(e.build(current.store, current.fields));
      emitStatus(SettingsStatus::saved);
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

  std::function<void(const Store&)> save_;
};

}  // namespace korvanto
