#pragma once
// The IBGE municipality codes that the program accepts, compiled in.
#include <cstdint>
#include <vector>

namespace tessivar {

class munIbge {
 public:
  munIbge();  // builds the list from constants; reads nothing from disk

  // True when codMunIBGE is one of the codes of the list.
  bool ValidaMunIBGE(int32_t codMunIBGE) const;

  int16_t qtdCodMunIbge() const { return qtdCodMunIbge_; }
  // Slots 0..N; slot 0 is never written and holds 0.
  const std::vector<int32_t>& arrCodMunIbge() const { return arrCodMunIbge_; }

 private:
  void Append(const int32_t* codes, int count);
  int16_t qtdCodMunIbge_ = 0;
  std::vector<int32_t> arrCodMunIbge_;
};

}  // namespace tessivar
