#pragma once

namespace korvanto {

// The check of proposed number ranges against the numbers in use, answered next to the
// data: {"storeID", "customerNumber", "vendorNumber", "jobNumber", "invoiceNumber"} (the
// wanted next numbers) gives {"error", "numbersErrors": [{"label", "expected",
// "entered"}]}, one entry per range whose wanted number is not above the highest in use.
// Reads a few index ranges per collection, never every number.
void registerNumberRangesFunction();

}  // namespace korvanto
