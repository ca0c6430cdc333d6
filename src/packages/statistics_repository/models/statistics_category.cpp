/*
 * Gives each statistics category its storage key, its German label and a flag for values kept in
 * the store document. The keys must equal those the statistics entity writes, because a single
 * value is looked up by them in the serialised document. The most common error and manufacturer
 * and the two counts have a key here but no field in that document.
 */
#include "packages/statistics_repository/models/statistics_category.h"

namespace korvanto {

std::string categoryName(StatisticsCategory c) {
  // Without a default branch a compiler can warn when a new enumerator is missing here.
  switch (c) {
    case StatisticsCategory::openInvoices:
      return "openInvoices";
    case StatisticsCategory::openSum:
      return "openSum";
    case StatisticsCategory::sales:
      return "sales";
    case StatisticsCategory::projectedSales:
      return "projectedSales";
    case StatisticsCategory::newCustomers:
      return "newCustomers";
    case StatisticsCategory::newJobs:
      return "newJobs";
    case StatisticsCategory::warningParts:
      return "warningParts";
    case StatisticsCategory::mostCommonPlz:
      return "mostCommonPlz";
    case StatisticsCategory::mostCommonError:
      return "mostCommonError";
    case StatisticsCategory::mostCommonManufacturer:
      return "mostCommonManufacturer";
    case StatisticsCategory::customerCount:
      return "customerCount";
    case StatisticsCategory::supplierCount:
      return "supplierCount";
    case StatisticsCategory::workerStatistics:
      return "workerStatistics";
  }
  // Reached only by a number cast to the enum that matches none of its enumerators.
  return "";
}

// A new category needs an entry here as well, or a lookup finds no label.
const std::map<StatisticsCategory, std::string> attributeToGerman = {
    {StatisticsCategory::openInvoices, "Offene Rechnungen"},
    {StatisticsCategory::openSum, "Offener Betrag"},
    {StatisticsCategory::sales, "Umsatz"},
    {StatisticsCategory::projectedSales, "Umsatzprojektion"},
    {StatisticsCategory::newCustomers, "Neue Kunden"},
    {StatisticsCategory::newJobs, "Neue Aufträge"},
    {StatisticsCategory::warningParts, "Teilebestand grenzwertig"},
    {StatisticsCategory::mostCommonPlz, "Häufigste Postleitzahl"},
    {StatisticsCategory::mostCommonError, "Häufigster Fehler"},
    {StatisticsCategory::mostCommonManufacturer, "Häufigster Hersteller"},
    {StatisticsCategory::customerCount, "Kundenanzahl"},
    {StatisticsCategory::supplierCount, "Lieferantenanzahl"},
    {StatisticsCategory::workerStatistics, "Mitarbeiter Statistiken"},
};

const std::map<StatisticsCategory, bool> storedInStore = {
    {StatisticsCategory::customerCount, true},
    {StatisticsCategory::supplierCount, true},
};

bool isStoredInStore(StatisticsCategory c) {
  // The map is const, so find is used: operator[] would have to insert the missing categories.
  auto it = storedInStore.find(c);
  return it != storedInStore.end() && it->second;
}

}  // namespace korvanto
