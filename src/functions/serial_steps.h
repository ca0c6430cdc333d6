#pragma once

namespace korvanto {

// The serial steps of a shop: each request reads what it changes and writes it back
// as one transaction of the backend, so concurrent programs are served one after the
// other. Monthly statistics, claims on storage places, loaners and part units, and
// the commit and undo of a job save go through here. Only members of the team that
// owns the named shop database are served; the database is the only id the caller
// chooses, and the server checks it against the caller's teams.
void registerSerialStepsFunction();

}  // namespace korvanto
