#pragma once
// The device and fault catalogue packages the program ships: their records in the
// template database and their kvx files, which the import function reads when a shop
// takes one over (the first-run wizard).
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace korvanto::backend {
class EmbeddedBackend;
}

namespace korvanto::provisioning {

struct TemplatePackage {
  bool devices = true;  // else faults
  std::string file;     // "devices_tablets.kvx"
  std::string kvxId;    // the template file's id: "template_" + the file's stem
  std::string categoryName;
  std::string description;
  long long count = 0;
};

// File name → content of every shipped file (templates.json and the packages).
const std::map<std::string, std::string_view>& shippedTemplateFiles();
// The packages in the order of templates.json.
std::vector<TemplatePackage> shippedTemplates();

// Puts every shipped package the folder lacks into the template database: its file into
// the transfer bucket, its record into deviceCategories or faultCategories. Returns how
// many were added; a folder without template database or transfer bucket gets none.
int installTemplates(backend::EmbeddedBackend& server);
// The same inside a transaction the caller holds.
int installMissingTemplates(backend::EmbeddedBackend& server);

}  // namespace korvanto::provisioning
