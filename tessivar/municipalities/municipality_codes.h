#pragma once
// The compiled-in IBGE municipality codes, by loading step.
#include <cstdint>

namespace tessivar::municipality_codes {

struct LoadingStep {
  const char* name;      // e.g. "CarregaMunIbge_11_21"
  const int32_t* codes;  // ascending
  int count;
};

inline constexpr int kCodeCount = 5564;
extern const LoadingStep kLoadingSteps[8];

}  // namespace tessivar::municipality_codes
