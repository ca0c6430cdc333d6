#pragma once
#include <string>
#include <vector>

#include "platform/backend/backend.h"

namespace korvanto::frame {

// The distinct texts of an attribute in ascending order (texts equal but for case once),
// one request each: the first after the last found, along the attribute's index. A range
// seeks there; excluding each text found one by one read every document of them again.
std::vector<std::string> distinctTexts(const backend::Databases& db, const std::string& databaseId,
                                       const std::string& collectionId,
                                       const std::string& attribute);

}  // namespace korvanto::frame
