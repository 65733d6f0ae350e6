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
    uint32_t b = 0;
    if (codMunIBGE < 0 || !BitOf(static_cast<uint32_t>(codMunIBGE), b)) return false;
    return (bits_[b / 64] >> (b % 64) & 1) != 0;
  }

  // Asks the processor to fetch the bit of a code that will be asked for
  // soon: a file names municipalities all over the list, and the bits of
  // most are out of cache by then. Always inlined: a call to a function
  // that only prefetches is dropped as one without effect.
  [[gnu::always_inline]] void Prefetch(uint32_t code) const {
    uint32_t b = 0;
    if (BitOf(code, b)) __builtin_prefetch(&bits_[b / 64]);
  }

  int16_t qtdCodMunIbge() const { return qtdCodMunIbge_; }
  // Slots 0..N; slot 0 is never written and holds 0.
  const std::vector<int32_t>& arrCodMunIbge() const { return arrCodMunIbge_; }

 private:
  // The bit of a code within its state's span; false for a code outside
  // every span.
  [[gnu::always_inline]] bool BitOf(uint32_t code, uint32_t& bit) const {
    if (code >= static_cast<uint32_t>(kStates * kPerState)) return false;
    const Slice& s = slices_[code / kPerState];
    const uint32_t k = code - s.first;  // wraps below the state's first code
    if (k >= s.span) return false;
    bit = s.bit + k;
    return true;
  }
  void Append(const int32_t* codes, int count);
  int16_t qtdCodMunIbge_ = 0;
  std::vector<int32_t> arrCodMunIbge_;
  // One bit per code from the first to the last code of each state (the
  // two leading digits): nearly every operation of a file names another
  // municipality, and a bit test costs far less than a search of the list.
  // Slicing by state keeps the bits small enough (about 53 KiB) to stay in
  // the processor's cache while a file streams past.
  static constexpr int32_t kStates = 100, kPerState = 100000;
  struct Slice {
    uint32_t first = 0;  // the state's first code
    uint32_t span = 0;   // codes from the first to the last, 0 for none
    uint32_t bit = 0;    // of the first code in bits_
  };
  Slice slices_[kStates];
  std::vector<uint64_t> bits_;
};

}  // namespace tessivar
