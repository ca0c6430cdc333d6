#pragma once
#include "packages/kva_repository/models/kva.h"

namespace korvanto {

// The price after the customer's answer: the main price plus every chosen option.
double calculateKvaSum(const Kva& kva);

}  // namespace korvanto
