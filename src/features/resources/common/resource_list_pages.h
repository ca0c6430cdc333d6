#pragma once
// The five list pages of the workshop resources. Each starts nothing: the caller starts
// the container (resource_lists.h) and owns it; the page opens the editors.
#include <QImage>
#include <QWidget>
#include <memory>

#include "features/resources/common/resource_list_screen.h"
#include "features/resources/common/resource_lists.h"
#include "features/resources/resources_context.h"

namespace korvanto {

ResourceListScreen<Branch>* makeBranchesScreen(std::shared_ptr<BranchBloc> bloc,
                                               const ResourcesContext& context,
                                               QWidget* parent = nullptr);
ResourceListScreen<StoragePlace>* makeStoragePlacesScreen(std::shared_ptr<StoragePlaceBloc> bloc,
                                                          const ResourcesContext& context,
                                                          QWidget* parent = nullptr);
ResourceListScreen<Worker>* makeWorkersScreen(std::shared_ptr<WorkerBloc> bloc,
                                              const ResourcesContext& context,
                                              QWidget* parent = nullptr);
ResourceListScreen<Loaner>* makeLoanersScreen(std::shared_ptr<LoanerBloc> bloc,
                                              const ResourcesContext& context,
                                              QWidget* parent = nullptr);
ResourceListScreen<Maintenance>* makeMaintenancesScreen(std::shared_ptr<MaintenanceBloc> bloc,
                                                        const ResourcesContext& context,
                                                        QWidget* parent = nullptr);

// The whole days left until the contract is due (cut towards zero) and its row colour:
// red below 7 (overdue included), amber from 7 to 13, none from 14.
long long maintenanceDaysLeft(const Maintenance& maintenance);
QColor maintenanceRowColor(const Maintenance& maintenance);

// Initials of a worker: the first letters of the names that are there.
QString workerInitials(const Worker& worker);
// The worker's profile picture (the program's cache first), null when there is none.
QImage workerPicture(const Worker& worker);

}  // namespace korvanto
