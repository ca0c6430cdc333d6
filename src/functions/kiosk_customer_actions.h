#pragma once
// The kiosk's customer look-ups in the shop data service. A guest at an open kiosk
// learns only what it takes to fill the check-in form, and only for data that
// already names the customer.

namespace korvanto {

// Adds "matchCustomer" (first name, last name, street, postcode and town must all
// match) and "matchRegularCustomer" (customer number or last name plus the serial
// number of one of the customer's jobs) to the shop data service.
void registerKioskCustomerActions();

}  // namespace korvanto
