#pragma once
// The kiosk's job intake in the shop data service ("uploadJob"): the job is built
// anew from the fields a kiosk fills in, each reference checked against the shop,
// numbered from the store's counter and stored with its customer.

namespace korvanto {

// Adds "uploadSignature" (a PNG of at most 1 MB, sent as base64, stored with the shop
// team's rights; answers {"fileID"}) and "uploadJob" (takes only such a file, once;
// answers the job's number and date and the customer's number) to the shop data
// service (open kiosk: guests while it is on).
void registerKioskUploadAction();

}  // namespace korvanto
