#pragma once

namespace korvanto {

// The user-management function: lists, creates, edits and deletes the accounts of the
// caller's own shop, keeping account, team membership (role "admin") and the branch's
// "connectedWorkers" consistent. Only an admin of the team creates, deletes, edits
// others or gives the admin role; a worker edits only himself. Team and database are
// always the caller's own, whatever ids the request names.
void registerUserManagementFunction();

}  // namespace korvanto
