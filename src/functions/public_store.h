#pragma once

namespace korvanto {

// The guest-allowed read of a store document: {"storeID"} gives {"error", "store",
// "logo" (base64 or null)}. Callers outside the shop's team get the store without its
// secrets (mail server, customer pin, counters, team and user data).
void registerPublicStoreFunction();

}  // namespace korvanto
