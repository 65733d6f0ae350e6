#include "municipality_registry.h"

#include <cstddef>

#include "municipality_codes.h"

namespace tessivar {

munIbge::munIbge() : arrCodMunIbge_(municipality_codes::kCodeCount + 1, 0) {
  qtdCodMunIbge_ = 1;  // the slot that receives the next code
  for (const auto& step : municipality_codes::kLoadingSteps) Append(step.codes, step.count);
  qtdCodMunIbge_ = static_cast<int16_t>(arrCodMunIbge_.size() - 1);
  if (qtdCodMunIbge_ < 1) return;
  first_ = arrCodMunIbge_[1];
  const auto span = static_cast<size_t>(arrCodMunIbge_.back() - first_) + 1;
  bits_.assign((span + 63) / 64, 0);
  for (size_t k = 1; k < arrCodMunIbge_.size(); ++k) {
    const auto b = static_cast<size_t>(arrCodMunIbge_[k] - first_);
    bits_[b / 64] |= uint64_t{1} << (b % 64);
  }
}

void munIbge::Append(const int32_t* codes, int count) {
  for (int i = 0; i < count; ++i) {
    arrCodMunIbge_.at(static_cast<size_t>(qtdCodMunIbge_)) = codes[i];
    ++qtdCodMunIbge_;
  }
}

}  // namespace tessivar
