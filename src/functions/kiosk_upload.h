#pragma once
// The kiosk's job intake in the shop data service ("uploadJob"): the job is built
// anew from the fields a kiosk fills in, each reference checked against the shop,
// numbered from the store's counter and stored with its customer.

namespace korvanto {

// Adds "uploadJob" to the shop data service (open kiosk: guests while it is on).
void registerKioskUploadAction();

}  // namespace korvanto
