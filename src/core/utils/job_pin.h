#pragma once

namespace korvanto {

// Six digits, each 1 to 8 (111111 .. 888888), from the system's secure random source.
int generateJobPin();

}  // namespace korvanto
