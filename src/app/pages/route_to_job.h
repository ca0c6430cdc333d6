#pragma once
// The one way into the repair job editor: the job list, scanned codes, the customer and
// maintenance screens and history rows all open it here. It builds the editor's
// container from the app-wide containers of the home page, pushes the editor page above
// `from` and closes the container once the page is gone.
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "features/home/screens/home_content.h"
#include "features/jobs/screens/jobs_screen.h"

namespace korvanto {

class AddJobScreen;

// Repositories a caller already has; the editor shares these and makes the others.
struct GivenJobRepositories {
  std::shared_ptr<JobRepository> job;
  std::shared_ptr<CustomerRepository> customer;
  std::shared_ptr<DeviceRepository> device;
  std::shared_ptr<ErrorRepository> error;
  std::shared_ptr<KvaRepository> kva;
};

// Opens the editor for request.job / request.jobId (edit) or a new job (neither), with
// a preselected customer or a maintenance to start from. `closed` runs once the page is
// gone and its container closed. Returns the page, or nullptr when the shop or the
// signed-in user is not loaded (a message bar says so and nothing opens).
AddJobScreen* routeToJob(QWidget* from, const HomeContentContext& context,
                         const JobEditorRequest& request,
                         std::optional<Customer> customer = std::nullopt,
                         std::optional<Maintenance> maintenance = std::nullopt,
                         std::function<void()> closed = {}, GivenJobRepositories given = {});

}  // namespace korvanto
