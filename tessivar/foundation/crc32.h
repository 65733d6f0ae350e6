#pragma once
// The standard CRC-32 (reflected, polynomial EDB88320, register started with
// all ones, final inversion: the checksum of ZIP and PNG) of a byte array, of
// a binary file stream, or of a whole file named by its path.
#include <cstdint>
#include <span>
#include <string>

namespace tessivar {

class cBinaryFileStream;

class cCRC32 {
 public:
  // Size of the blocks in which GetLongFileCrc32 reads its file.
  static constexpr int32_t kChunkSize = 32768;

  // The CRC of the array's elements. The array is indexed from lowerBound;
  // both bounds must fit a 16-bit signed index and the upper bound may be at
  // most 32,766, otherwise overflow (6) is raised. No elements give 0.
  int32_t GetByteArrayCrc32(std::span<const uint8_t> bytes, int32_t lowerBound = 0) const;

  // The CRC of the file named by sFilePath, read to its real end in blocks of
  // 32,768 bytes, as a signed 32-bit number. The main window's bar
  // (CurrentServices().mainProgress) is shown with 0, raised as the share of
  // sCurrentFile's size dCurrentFileSize read grows, and hidden at the end.
  // A file that cannot be opened or read is reported (shown and logged, the
  // program goes on) and the same Failure is thrown to the caller.
  double GetLongFileCrc32(const std::string& sFilePath, const std::string& sCurrentFile, double dCurrentFileSize) const;

  // The CRC of what the stream yields from its position to its end, read in
  // blocks of 8,192 bytes; the stream closes its file when it reports the end.
  int32_t GetFileCrc32(cBinaryFileStream& stream) const;

  // Splits a whole number into the high and low halves of its 64-bit two's
  // complement (the low half read as signed). A value above
  // 999,999,999,999,999 raises object-error base + 1.
  static void cvtDouble2Longs(double value, int32_t& lLow, int32_t& lHigh);

  // The running-register step over a block: crc = Update(crc, bytes); start
  // with 0xFFFFFFFF and invert at the end.
  static uint32_t Update(uint32_t crc, const uint8_t* data, size_t length);

  // The ways Update can run, the fastest the processor allows chosen once:
  // byte tables everywhere, carry-less multiplication on 128 bits, or on
  // 512 bits. Tests hold each against the others.
  enum class Kernel { Tables, Clmul, Vpclmul };
  static bool Available(Kernel kernel);
  static uint32_t UpdateWith(Kernel kernel, uint32_t crc, const uint8_t* data, size_t length);
};

}  // namespace tessivar
