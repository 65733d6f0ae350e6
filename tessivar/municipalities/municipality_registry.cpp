#include "municipality_registry.h"

#include <cstddef>

#include "municipality_codes.h"

namespace tessivar {

munIbge::munIbge() : arrCodMunIbge_(municipality_codes::kCodeCount + 1, 0) {
  qtdCodMunIbge_ = 1;  // the slot that receives the next code
  for (const auto& step : municipality_codes::kLoadingSteps) Append(step.codes, step.count);
  qtdCodMunIbge_ = static_cast<int16_t>(arrCodMunIbge_.size() - 1);
  // Each state's slice spans its lowest to its highest code; the list
  // ascends, so those are the state's first and last codes in it.
  auto eachCode = [&](auto&& f) {
    for (size_t k = 1; k < arrCodMunIbge_.size(); ++k) {
      const int32_t code = arrCodMunIbge_[k];
      if (code > 0 && code < kStates * kPerState) f(slices_[code / kPerState], static_cast<uint32_t>(code));
    }
  };
  eachCode([](Slice& s, uint32_t c) {
    if (s.span == 0) s.first = c;
    s.span = c - s.first + 1;
  });
  uint32_t bits = 0;
  for (Slice& s : slices_) {
    s.bit = bits;
    bits += s.span;
  }
  bits_.assign((bits + 63) / 64, 0);
  eachCode([&](Slice& s, uint32_t c) {
    const uint32_t b = s.bit + (c - s.first);
    bits_[b / 64] |= uint64_t{1} << (b % 64);
  });
}

void munIbge::Append(const int32_t* codes, int count) {
  for (int i = 0; i < count; ++i) {
    arrCodMunIbge_.at(static_cast<size_t>(qtdCodMunIbge_)) = codes[i];
    ++qtdCodMunIbge_;
  }
}

}  // namespace tessivar
