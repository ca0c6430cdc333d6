#pragma once

namespace korvanto {

// Registers every server function of the embedded backend (idempotent).
void registerServerFunctions();

}  // namespace korvanto
