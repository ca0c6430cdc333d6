#pragma once
// The customer's status page of one job on the shop's own computer ("trackJob" in the
// shop data service): anybody who names the shop, the job number and the day the job
// was taken in learns the job's status and device, nothing about the customer.

namespace korvanto {

void registerCustomerTrackingAction();

}  // namespace korvanto
