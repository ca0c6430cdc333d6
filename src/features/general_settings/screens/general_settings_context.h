#pragma once
// What the general settings get from the program: the shop's store repository (the one
// the app-wide shop state holds), the current shop and team read at the moment of the
// call, and the seams to the platform and to other features. Filled in app/pages.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "components/file_picker.h"
#include "packages/device_repository/device_repo.h"
#include "packages/error_repository/error_repo.h"
#include "packages/part_repository/part_repo.h"
#include "packages/statistics_repository/statistics_repo.h"
#include "packages/store_repository/store_repo.h"
#include "packages/worker_repository/models/worker.h"

class QWidget;

namespace korvanto {

using ContentsPicker = std::function<void(QWidget* from, const QStringList& extensions,
                                      std::function<void(std::optional<PickedFile>)> done)>;

struct GeneralSettingsContext {
  std::shared_ptr<StoreRepository> store;
  std::shared_ptr<DeviceRepository> devices;
  std::shared_ptr<ErrorRepository> errors;
  std::shared_ptr<PartRepository> parts;
  std::shared_ptr<StatisticsRepository> statistics;

  std::function<Store()> currentStore;                // the shop the app holds now
  std::function<std::vector<Worker>()> workers;       // the shop's team
  std::function<bool()> mobile;                       // the narrow layout
  std::function<void()> onBack;                       // the list's back arrow
  std::function<void(QWidget* from)> openMigration;   // the data-migration dialog
  ContentsPicker pickFile;                                // absent: the native picker
  std::function<void(const QString&)> copyText;       // absent: the system clipboard
  QString frontendUrl;                                // the web front end (WEB_FRONTEND_URL)
};

}  // namespace korvanto
