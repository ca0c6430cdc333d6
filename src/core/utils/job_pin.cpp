/*
 * Appends six digits in turn; bounded excludes its upper limit, so 9 never occurs.
 */
#include "core/utils/job_pin.h"

#include <QRandomGenerator>

namespace korvanto {

int generateJobPin() {
  int pin = 0;
  for (int i = 0; i < 6; ++i)
    pin = pin * 10 + static_cast<int>(QRandomGenerator::system()->bounded(1, 9));
  return pin;
}

}  // namespace korvanto
