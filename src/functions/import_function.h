#pragma once

namespace korvanto {

// The import function: brings a kvx payload (an uploaded transfer file) or a catalogue
// template into the caller's own shop, replacing each collection of the payload
// ("overwrite") or updating documents by "$id" and adding the others. Everything is
// checked before the first write, and a failed write puts back what was there. Run
// asynchronously; a later call with "checkForErrors" and the execution's id answers
// {"errors": ""} only for a completed import of the same caller.
void registerImportFunction();

}  // namespace korvanto
