#include "features/resources/resources_context.h"

#include "components/page_host.h"

namespace korvanto {

PageHost& resourcesPages(const ResourcesContext& context, QWidget* from) {
  return context.pages ? *context.pages : pageHostFor(from);
}

std::vector<ResourceCsvField> storagePlaceCsvFields() {
  return {{"Index", "index", "integer", true},
          {"Name", "name", "generic", true},
          {"Auftragsnummer", "connectedJob", "genericOptional"},
          {"Auftrags-ID", "jobID", "genericOptional"},
          {"Erlaubte Gruppen", "allowedGroups", "kommaList", true},
          {"Filial-ID", "branchID", "genericOptional"},
          {"ID", "$id", "genericOptional"},
          {"Alle Gruppen erlauben", "allGroups", "allowAllGroups", true, true}};
}

}  // namespace korvanto
