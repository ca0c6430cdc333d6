#pragma once
// The workshop-resource pages as the home page and the job editor open them.
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "features/home/screens/home_content.h"
#include "features/resources/resources_context.h"

namespace korvanto {

// The values and seams of the resource pages, read from the app-wide containers now.
ResourcesContext resourcesContext(const HomeContentContext& c);

// "Wartung konfigurieren" of the job editor: a new contract prefilled from the job.
void openMaintenanceForJob(QWidget* from, const HomeContentContext& c,
                           const std::optional<Customer>& customer,
                           const std::optional<Device>& device, const std::string& imei,
                           std::function<void()> closed);

}  // namespace korvanto
