#pragma once
// The IBGE municipality codes that the program accepts, compiled in.
#include <cstdint>
#include <vector>

namespace tessivar {

class munIbge {
 public:
  munIbge();  // builds the list from constants; reads nothing from disk

  // True when codMunIBGE is one of the codes of the list.
  bool ValidaMunIBGE(int32_t codMunIBGE) const {
    if (codMunIBGE < first_ || bits_.empty()) return false;
    const auto b = static_cast<uint64_t>(codMunIBGE) - static_cast<uint64_t>(first_);
    return b / 64 < bits_.size() && (bits_[b / 64] >> (b % 64) & 1) != 0;
  }

  int16_t qtdCodMunIbge() const { return qtdCodMunIbge_; }
  // Slots 0..N; slot 0 is never written and holds 0.
  const std::vector<int32_t>& arrCodMunIbge() const { return arrCodMunIbge_; }

 private:
  void Append(const int32_t* codes, int count);
  int16_t qtdCodMunIbge_ = 0;
  std::vector<int32_t> arrCodMunIbge_;
  // One bit per code from the first to the last of the list: nearly every
  // operation of a file names another municipality, and a bit test costs
  // far less than a search of the list.
  int32_t first_ = 0;
  std::vector<uint64_t> bits_;
};

}  // namespace tessivar
