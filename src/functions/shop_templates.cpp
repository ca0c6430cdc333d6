/*
 * Copies the catalogue packages shipped with the program into a folder's template database and
 * transfer bucket. shippedTemplates turns templates.json into package entries, and
 * installMissingTemplates walks them in that order, writing whatever the folder lacks. A package
 * counts as installed once a record with its kvxId exists, so a repeated run adds nothing twice.
 * The file goes in before its record, so a run that breaks off between the two is completed by the
 * next.
 */
#include "functions/shop_templates.h"

#include "core/json.h"
#include "packages/repository_frame/repository_frame.h"
#include "platform/backend/embedded/embedded_backend.h"

namespace korvanto::provisioning {
namespace {

// Tells by downloading the file: a 404 means it is absent, while other backend errors travel on
// instead of passing for a missing file.
bool templateFileStored(backend::EmbeddedBackend& server, const std::string& kvxId) {
  try {
    (void)server.getFileDownload(ids::transferFiles, kvxId);
    return true;
  } catch (const backend::BackendException& e) {
    if (e.code() == 404) return false;
    throw;
  }
}

}  // namespace

std::vector<TemplatePackage> shippedTemplates() {
  const auto& files = shippedTemplateFiles();
  const auto index = files.find("templates.json");
  if (index == files.end()) return {};
  std::vector<TemplatePackage> out;
  for (const Json& entry : Json::parse(index->second)) {
    TemplatePackage p;
    p.devices = entry.at("kind").get<std::string>() == "device";
    p.file = entry.at("file").get<std::string>();
    // "devices_tablets.kvx" gives "template_devices_tablets"; a name without a dot is kept whole.
    p.kvxId = "template_" + p.file.substr(0, p.file.rfind('.'));
    p.categoryName = entry.at("categoryName").get<std::string>();
    p.description = entry.value("description", std::string());
    p.count = entry.value("count", 0LL);
    out.push_back(std::move(p));
  }
  return out;
}

int installMissingTemplates(backend::EmbeddedBackend& server) {
  int added = 0;
  // Inside the lambda a return ends the whole run, and the packages added until then are still
  // counted.
  [&] {
    if (!server.databaseExists(ids::templateDatabase)) return;
    const auto& files = shippedTemplateFiles();
    for (const TemplatePackage& p : shippedTemplates()) {
      const char* collection = p.devices ? ids::deviceCategories : ids::faultCategories;
      const auto listed = server.listDocuments(
          ids::templateDatabase, collection,
          {backend::Query::equal("kvxId", p.kvxId), backend::Query::limit(1)});
      if (!listed.documents.empty()) continue;
      const auto content = files.find(p.file);
      // Without its content a package gets no record, so no new record points to a file that was
      // not shipped.
      if (content == files.end()) continue;
      // The file may be there without a record; then just the record is made.
      if (!templateFileStored(server, p.kvxId)) {
        try {
          server.createFile(ids::transferFiles, p.kvxId, p.file, std::string(content->second),
                            std::nullopt);
        } catch (const backend::BackendException& e) {
          if (e.code() == 404) return;  // no transfer bucket (no shop yet): later
          throw;
        }
      }
      Json record{{"categoryName", p.categoryName},
                  {"description", p.description},
                  {p.devices ? "deviceCount" : "errorCount", p.count},
                  {"kvxId", p.kvxId}};
      server.createDocument(ids::templateDatabase, collection, "unique()", record, std::nullopt);
      ++added;
    }
  }();
  return added;
}

int installTemplates(backend::EmbeddedBackend& server) {
  int added = 0;
  server.exclusive([&] { added = installMissingTemplates(server); });
  return added;
}

}  // namespace korvanto::provisioning
