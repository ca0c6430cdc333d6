#pragma once
// Finished documents as files in the user's Downloads folder.
#include <functional>
#include <string>

namespace korvanto {

namespace pdf {
class PdfDocument;
}

// Writes the bytes to the Downloads folder under the name (made safe with
// safeFileName), replacing a file of the same name; the old file stays whole when
// writing fails. Returns the full path. Throws std::runtime_error with a German text.
std::string saveDocument(const std::string& fileName, const std::string& bytes);
// The finished document's bytes, saved likewise.
std::string saveDocument(const std::string& fileName, pdf::PdfDocument& document);

// Hands the file to the system's default program for its type. Runs on the GUI
// thread (posted there from other threads); the outcome is not examined.
void openFile(const std::string& path);

// Replaces what openFile does (tests); an empty function restores the default.
using OpenFileHandler = std::function<void(const std::string& path)>;
void setOpenFileHandler(OpenFileHandler handler);

}  // namespace korvanto
