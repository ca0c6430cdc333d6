#pragma once
// The job save's customer mails wired to the program's senders. The job
// repository cannot link the senders itself (they build on the repositories);
// whoever creates it sets `mail = programJobMailSenders()`.
#include <memory>

#include "packages/job_repository/appwrite_job_repository.h"
#include "packages/store_repository/store_repo.h"

namespace korvanto {

// store: where the letter paper of the receipt and the estimate is read.
JobMailSenders programJobMailSenders(std::shared_ptr<StoreRepository> store);

}  // namespace korvanto
