#pragma once
// The data migration of shops from before 2.0.0: one server-function execution per
// record category, one at a time, each polled every 5 s and checked for errors, then
// the shop's statistics recalculated and the shop marked with "2Ready". A run that
// fails anywhere (also a lost connection or a time limit) ends as failed with the
// text; closing the dialog stops the categories not yet started.
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>

#include "platform/bloc/bloc.h"

namespace korvanto {

namespace backend {
class BackendClient;
}
class StatisticsRepository;

inline constexpr const char* kMigrationFunctionId = "672b90b70028c3298b3a";

struct MigrationState {
  bool running = false;
  bool failed = false;
  bool finished = false;
  std::string statusText;

  bool operator==(const MigrationState&) const = default;
};

struct StartMigration {};
// Internal: the next look at a category's execution, scheduled 5 s after the last.
struct PollMigration {
  std::uint64_t run = 0;
  std::size_t category = 0;
  std::string executionId;
  int polls = 0;
};
using MigrationEvent = std::variant<StartMigration, PollMigration>;

struct MigrationOptions {
  std::chrono::milliseconds pollInterval{5000};
  // Looks at one execution before the run gives up on it (30 minutes at 5 s).
  int maxPolls = 360;
};

class MigrationBloc : public Bloc<MigrationEvent, MigrationState> {
 public:
  MigrationBloc(std::shared_ptr<backend::BackendClient> client,
                std::shared_ptr<StatisticsRepository> statistics, MigrationOptions migration = {},
                BlocOptions options = {});
  ~MigrationBloc() override;

 protected:
  void onEvent(const MigrationEvent& event) override;

 private:
  void start();
  void startCategory(std::size_t index);
  void poll(const PollMigration& event);
  void check(std::size_t index, const std::string& executionId);
  void recalculate();
  void fail(std::string text);

  std::shared_ptr<backend::BackendClient> client_;
  std::shared_ptr<StatisticsRepository> statistics_;
  MigrationOptions migration_;
  std::uint64_t run_ = 0;  // worker thread only
};

struct MigrationDialogDeps {
  std::shared_ptr<backend::BackendClient> client;  // required
  // Absent: made from the client.
  std::shared_ptr<StatisticsRepository> statistics;
  // The dialog's container (tests); absent: made for the dialog. Closed with the dialog
  // either way.
  std::shared_ptr<MigrationBloc> bloc;
};

// Opens the dialog over parent's window (open(), never exec()); done gets false when it
// closes, which is the only way it closes. objectNames "migration", "migration.start",
// "migration.status", "migration.close".
QWidget* showMigrationDialog(QWidget* parent, MigrationDialogDeps deps,
                             std::function<void(bool)> done = {});

}  // namespace korvanto
