#pragma once
// A save built on an older state of a job than the stored one writes nothing: it would
// put back what was changed since. updateJob throws JobChangedMeanwhile when its old job
// is no longer the stored one (its updatedAt differs); the server's refusal of such a
// commit carries kJobChangedType.
#include <stdexcept>

namespace korvanto {

inline constexpr const char* kJobChangedType = "job_changed";
inline constexpr const char* kJobChangedText =
    "Der Auftrag wurde inzwischen an anderer Stelle geändert und deshalb nicht gespeichert.";

class JobChangedMeanwhile : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace korvanto
