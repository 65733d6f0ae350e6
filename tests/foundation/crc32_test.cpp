/*
 * Tests cCRC32 against a one-bit-at-a-time CRC-32 over the reflected polynomial 0xEDB88320. It
 * covers the byte-array, stream and path entry points, the Update step and each processor kernel,
 * progress and failure reporting while a file is hashed, and splitting a whole double into two
 * words. Results come back as signed 32-bit values, or as a double holding one, so comparisons
 * cast through int32_t and uint32_t.
 */
#include "foundation/crc32.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <random>
#include <string>
#include <vector>

#include "foundation/binary_file_stream.h"
#include "foundation/failure.h"
#include "foundation/program_folder.h"
#include "test_support.h"

namespace tessivar {
namespace {

using testing::FakeEnvironment;
using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

constexpr int32_t kCheck = -873187034;  // CBF43926 of "123456789"

// One bit at a time, as the polynomial defines it.
uint32_t BitwiseCrc(const std::string& s) {
  // The register starts with all bits set and is inverted at the end, so input of zero bytes gives
  // ~0xFFFFFFFF = 0, matching the empty-input checks below.
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : s) {
    crc ^= c;
    // Each step shifts out the low bit; when that bit was 1, the polynomial is folded in.
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return ~crc;
}

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

TEST(Crc32, CheckValueFromAllThreeOperations) {
  FakeEnvironment env;
  const std::string path = env.folder() + "/check.txt";
  WriteFileBytes(path, "123456789");
  cCRC32 crc;
  EXPECT_EQ(crc.GetByteArrayCrc32(Bytes("123456789")), kCheck);
  cBinaryFileStream stream;
  stream.File(path);
  EXPECT_EQ(crc.GetFileCrc32(stream), kCheck);
  EXPECT_FALSE(stream.IsOpen());
  EXPECT_EQ(crc.GetLongFileCrc32(path, path, 9), static_cast<double>(kCheck));
  // Nothing gives 0.
  EXPECT_EQ(crc.GetByteArrayCrc32({}), 0);
  WriteFileBytes(path, "");
  stream.File(path);
  EXPECT_EQ(crc.GetFileCrc32(stream), 0);
}

TEST(Crc32, BlockwiseStepAgreesWithTheBitwiseDefinition) {
  std::mt19937 rng(7);
  std::string data(200000, '\0');
  for (char& c : data) c = static_cast<char>(rng());
  // The lengths sit just below, at and above 16, 64, 80 and 128, at three offsets, so short tails
  // and unaligned starts are each compared with the bitwise form.
  for (size_t len : {0, 1, 15, 16, 17, 63, 64, 65, 79, 80, 127, 128, 143, 1000, 4101}) {
    for (size_t offset : {size_t{0}, size_t{1}, size_t{3}}) {
      std::string piece = data.substr(offset, len);
      // Update works on the running register without the final inversion, so the caller seeds
      // 0xFFFFFFFF and inverts the result itself.
      uint32_t got = ~cCRC32::Update(0xFFFFFFFFu, reinterpret_cast<const uint8_t*>(piece.data()), piece.size());
      EXPECT_EQ(got, BitwiseCrc(piece)) << len << "+" << offset;
    }
  }
  // Every kernel the processor has, on every length up to a few of its
  // widest steps and at every alignment, against the byte tables alone.
  for (auto kernel : {cCRC32::Kernel::Tables, cCRC32::Kernel::Clmul, cCRC32::Kernel::Vpclmul}) {
    if (!cCRC32::Available(kernel)) continue;
    for (size_t len = 0; len <= 1100; ++len) {
      // len % 7 moves the start across seven alignments as the length grows, and the nonzero seed
      // checks that each kernel carries a running register rather than starting fresh.
      const auto* p = reinterpret_cast<const uint8_t*>(data.data()) + len % 7;
      ASSERT_EQ(cCRC32::UpdateWith(kernel, 0x12345678u, p, len),
                cCRC32::UpdateWith(cCRC32::Kernel::Tables, 0x12345678u, p, len))
          << "kernel " << static_cast<int>(kernel) << ", length " << len;
    }
    const auto* all = reinterpret_cast<const uint8_t*>(data.data());
    EXPECT_EQ(~cCRC32::UpdateWith(kernel, 0xFFFFFFFFu, all, data.size()), BitwiseCrc(data));
  }
  // A file of several blocks with a ragged end.
  FakeEnvironment env;
  const std::string path = env.folder() + "/big.bin";
  WriteFileBytes(path, data.substr(0, 100003));
  // The double is cast to int32_t and then to uint32_t to recover the bit pattern that the bitwise
  // form gives.
  EXPECT_EQ(static_cast<uint32_t>(static_cast<int32_t>(cCRC32().GetLongFileCrc32(path, path, 100003))),
            BitwiseCrc(data.substr(0, 100003)));
}

TEST(Crc32, ByteArrayIndexIsSixteenBits) {
  cCRC32 crc;
  // 32767 is the largest count a signed 16-bit index reaches. One more raises kOverflow, both with
  // the default length and with a second argument of 32760 on a 10-byte span.
  std::vector<uint8_t> most(32767, 'x');
  EXPECT_EQ(static_cast<uint32_t>(crc.GetByteArrayCrc32(most)), BitwiseCrc(std::string(32767, 'x')));
  std::vector<uint8_t> tooMany(32768, 'x');
  for (auto call : {+[](const cCRC32&c, std::vector<uint8_t>&v) { c.GetByteArrayCrc32(v); },
                    +[](const cCRC32&c, std::vector<uint8_t>&v) {
                      c.GetByteArrayCrc32({v.data(), 10}, 32760);
                    }}) {
    try {
      call(crc, tooMany);
      ADD_FAILURE();
    } catch (const Failure& f) {
      EXPECT_EQ(f.Number(), err::kOverflow);
    }
  }
  EXPECT_EQ(crc.GetByteArrayCrc32({most.data(), 9}, -32768), crc.GetByteArrayCrc32({most.data(), 9}));
}

TEST(Crc32, ProgressRisesOncePerWholePercentage) {
  FakeEnvironment env;
  const std::string path = env.folder() + "/q.bin";
  // 262144 bytes are read in 32768-byte chunks, and each percentage is the running total over the
  // size, rounded half to even: 12.5 gives 12 and 37.5 gives 38.
  WriteFileBytes(path, std::string(262144, 'q'));
  cCRC32 crc;
  double result = crc.GetLongFileCrc32(path, path, 262144);
  EXPECT_EQ(static_cast<uint32_t>(static_cast<int32_t>(result)), BitwiseCrc(std::string(262144, 'q')));
  // Eight full reads, the empty ninth (112, capped), then the closing 100.
  EXPECT_EQ(env.progress.values, (std::vector<int>{0, 12, 25, 38, 50, 62, 75, 88, 100, 100, 100}));
  EXPECT_FALSE(env.progress.visible);
  EXPECT_TRUE(env.prompts.shown.empty());

  env.progress.values.clear();
  WriteFileBytes(path, std::string(1000, 'q'));
  crc.GetLongFileCrc32(path, path, 1000);
  // The one short read, the empty read that proves the end, the closing 100.
  EXPECT_EQ(env.progress.values, (std::vector<int>{0, 100, 100, 100}));
  // A size of 0 (not the file under validation) still completes the bar.
  env.progress.values.clear();
  crc.GetLongFileCrc32(path, path, 0);
  EXPECT_EQ(env.progress.values.back(), 100);
}

TEST(Crc32, FailingOpenIsReportedAndPassedOn) {
  FakeEnvironment env;
  // Each bad path raises exactly one critical prompt, which is unscripted, so prompts take their
  // default answer.
  env.prompts.answerDefault = true;
  ASSERT_EQ(mkfifo((env.folder() + "/fifo").c_str(), 0600), 0);
  WriteFileBytes(env.folder() + "/real.txt", "x");
  for (const std::string& path : {env.folder() + "/missing.txt", env.folder(), env.folder() + "/fifo",
                                  env.folder() + "/real.txt" + std::string(1, '\0') + "x"}) {
    env.prompts.shown.clear();
    // The bar is made visible first so that the test can see the failure path hide it.
    env.progress.visible = true;
    // The Failure is passed on after the prompt is shown and the log is written, so the exception
    // and both side effects are checked together.
    try {
      cCRC32().GetLongFileCrc32(path, "current.txt", 100);
      ADD_FAILURE() << path;
    } catch (const Failure& f) {
      EXPECT_EQ(f.Number(), -2147221503);
      EXPECT_EQ(f.Description(), "Não foi possível abrir o arquivo " + path);
      EXPECT_EQ(f.Source(), "GetLongFileCrc32");
    }
    ASSERT_EQ(env.prompts.shown.size(), 1u) << path;
    EXPECT_EQ(env.prompts.shown[0].icon, PromptIcon::Critical);
    EXPECT_NE(env.prompts.shown[0].text.find("cCRC32"), std::string::npos);
    EXPECT_FALSE(env.progress.visible);
  }
  std::string log = ReadFileBytes(BuildPath(env.folder(), "QEM_ERROS.txt"));
  EXPECT_NE(log.find("GetLongFileCrc32"), std::string::npos);
}

TEST(Crc32, SplitsWholeNumbersIntoTwoWords) {
  struct Case {
    double value;
    int32_t low, high;
  };
  // Low is the value's low 32 bits read as signed, and high is the rest. 5000000000 = 1 ×
  // 4294967296 + 705032704, and −4294967296 gives 0 and −1.
  const Case cases[] = {
      {0, 0, 0},    {5000000000.0, 705032704, 1}, {3000000000.0, -1294967296, 0},           {4294967296.0, 0, 1},
      {-1, -1, -1}, {-4294967296.0, 0, -1},       {999999999999999.0, -1530494977, 232830},
  };
  for (const Case& c : cases) {
    int32_t low = 7, high = 7;
    cCRC32::cvtDouble2Longs(c.value, low, high);
    EXPECT_EQ(low, c.low) << c.value;
    EXPECT_EQ(high, c.high) << c.value;
  }
  int32_t low = 0, high = 0;
  try {
    // 1e15 is one above the largest value converted above, and it is refused as losing precision.
    cCRC32::cvtDouble2Longs(1e15, low, high);
    ADD_FAILURE();
  } catch (const Failure& f) {
    EXPECT_EQ(f.Number(), -2147221503);
    EXPECT_EQ(f.Source(), "cvtDouble2Longs");
    EXPECT_TRUE(f.Description().starts_with("Não é possível converter o número "));
    EXPECT_TRUE(f.Description().ends_with(" em dois longs pois o mesmo perderá precisão."));
  }
}

}  // namespace
}  // namespace tessivar
