#pragma once
// The partner portal's function: a partner workshop that received a device reads the
// job, sets its status, keeps its own history entries and sends cost estimates,
// authorised by shop number, job number and the job's PIN alone (guests included).
//
// A job is given out only while it carries a delivery note and a PIN. Wrong tries are
// counted per job and per shop in a collection only the server reaches; past 10 per
// job or 100 per shop within an hour even the right PIN is refused until the hour has
// gone by.

namespace korvanto {

void registerPartnerPortalFunction();

}  // namespace korvanto
