#pragma once
// The job save's customer mails wired to the program's senders. The job
// repository cannot link the senders itself (they build on the repositories);
// whoever creates it sets `mail = programJobMailSenders()`.
#include "packages/job_repository/appwrite_job_repository.h"

namespace korvanto {

JobMailSenders programJobMailSenders();

}  // namespace korvanto
