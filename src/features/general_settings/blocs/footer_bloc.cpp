#include "features/general_settings/blocs/footer_bloc.h"

#include <algorithm>

#include "core/logger.h"
#include "core/utils/store_limits.h"

namespace korvanto {

std::optional<QString> footerNoticeProblem(const StoreNotice& notice) {
  const int over = storeLength(json::encodeText(notice.toJson())) - store_limit::text;
  if (over <= 0) return std::nullopt;
  const QString text = QString::fromStdString(notice.message);
  return storeLimitProblem(QStringLiteral("Hinweis"), text,
                           std::max(0, storeLength(text) - over));
}

FooterBloc::FooterBloc(std::shared_ptr<DeviceRepository> devices,
                       std::shared_ptr<ErrorRepository> errors,
                       std::shared_ptr<StoreRepository> store, Store current, BlocOptions options)
    : Bloc(FooterState{.store = current,
                       .storeNotices = current.storeNotices.value_or(std::vector<StoreNotice>{})},
           options),
      devices_(std::move(devices)),
      errors_(std::move(errors)),
      store_(std::move(store)),
      base_(std::move(current)) {}

FooterBloc::~FooterBloc() {
  close();
}

void FooterBloc::changed(FooterState next) {
  next.status = FooterStatus::loaded;
  emit(next);
}

void FooterBloc::onEvent(const FooterEvent& event) {
  std::visit(
      overloaded{[this](const AddNotice&) {
                   auto next = state();
                   next.storeNotices.push_back(StoreNotice{});
                   changed(std::move(next));
                 },
                 [this](const RemoveNotice& e) {
                   auto next = state();
                   if (e.index >= next.storeNotices.size()) return;
                   next.storeNotices.erase(next.storeNotices.begin() +
                                           static_cast<std::ptrdiff_t>(e.index));
                   changed(std::move(next));
                 },
                 [this](const ChangeMessage& e) {
                   auto next = state();
                   if (e.index >= next.storeNotices.size()) return;
                   if (next.storeNotices[e.index].message == e.message) return;
                   next.storeNotices[e.index].message = e.message;
                   changed(std::move(next));
                 },
                 [this](const LoadFooterTargets& e) { loadData(e); },
                 [this](const ChangeRules& e) {
                   auto next = state();
                   if (e.index >= next.storeNotices.size()) return;
                   next.storeNotices[e.index].errorBased = e.errorBased;
                   next.storeNotices[e.index].groups = e.groups;
                   next.status = FooterStatus::loading;
                   emit(next);
                   add(EditFooter{e.store});
                 },
                 [this](const EditFooter& e) { save(e.store.value_or(state().store)); }},
      event);
}

void FooterBloc::loadData(const LoadFooterTargets& e) {
  auto next = state();
  next.status = FooterStatus::loading;
  emit(next);
  try {
    std::string joined;
    for (const auto& id : e.ids) joined += id + " ";
    logger().t(joined);
    if (e.errorBased)
      next.data = errors_->listErrorsById(e.ids);
    else
      next.data = devices_->listDevicesById(e.ids);
    next.index = e.index;
    next.status = FooterStatus::showDialog;
    emit(next);
  } catch (const std::exception& ex) {
    logger().e(ex.what());
    next.status = FooterStatus::error;
    next.message = ex.what();
    emit(next);
  }
}

void FooterBloc::save(const Store& store) {
  auto next = state();
  next.status = FooterStatus::loading;
  emit(next);
  // A text the store would refuse stops the save before anything is written (the rules
  // dialog saves too); the page marks the field.
  for (const auto& notice : next.storeNotices)
    if (auto problem = footerNoticeProblem(notice)) {
      next.status = FooterStatus::error;
      next.message = problem->toStdString();
      emit(next);
      return;
    }
  try {
    Store changed = store;
    changed.storeNotices = next.storeNotices;  // the whole working list
    store_->updateFooter(changed, base_);
    base_ = changed;
    next.status = FooterStatus::saved;
    emit(next);
  } catch (const std::exception& ex) {
    logger().e(ex.what());
    next.status = FooterStatus::error;
    next.message = ex.what();
    emit(next);
  }
}

}  // namespace korvanto
