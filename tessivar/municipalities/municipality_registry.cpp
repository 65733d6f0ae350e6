#include "municipality_registry.h"

#include <algorithm>

#include "municipality_codes.h"

namespace tessivar {

munIbge::munIbge() : arrCodMunIbge_(municipality_codes::kCodeCount + 1, 0) {
  qtdCodMunIbge_ = 1;  // the slot that receives the next code
  for (const auto& step : municipality_codes::kLoadingSteps) Append(step.codes, step.count);
  qtdCodMunIbge_ = static_cast<int16_t>(arrCodMunIbge_.size() - 1);
}

void munIbge::Append(const int32_t* codes, int count) {
  for (int i = 0; i < count; ++i) {
    arrCodMunIbge_.at(static_cast<size_t>(qtdCodMunIbge_)) = codes[i];
    ++qtdCodMunIbge_;
  }
}

bool munIbge::ValidaMunIBGE(int32_t codMunIBGE) const {
  if (qtdCodMunIbge_ < 1) return false;
  // The list is strictly ascending, so a binary search over slots 1..N gives
  // exactly the answer of a linear scan.
  auto first = arrCodMunIbge_.begin() + 1;
  auto last = arrCodMunIbge_.begin() + 1 + qtdCodMunIbge_;
  return std::binary_search(first, last, codMunIBGE);
}

}  // namespace tessivar
