#pragma once
// The job editor's repositories on one backend client: the program's page, the
// screen renderer, the benchmarks and the tests all build them here.
#include <memory>
#include <optional>

#include "features/jobs/blocs/job_add_bloc/add_job_bloc.h"
#include "packages/partner_repository/appwrite_partner_repository.h"
#include "platform/backend/backend.h"

namespace korvanto {

// Keeps every repository set in `given` and makes the missing ones on client. The
// customer and invoice repositories made here number with `accounting` and open its
// pages through openUrl. Leave `signature` empty unless the caller's editor alone uses
// the instance: its subscription belongs to one editor.
AddJobRepositories makeAddJobRepositories(
    const std::shared_ptr<backend::BackendClient>& client, AddJobRepositories given = {},
    std::optional<PartnerConnection> accounting = std::nullopt, UrlOpener openUrl = {});

}  // namespace korvanto
