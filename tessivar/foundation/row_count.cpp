#include "row_count.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "error_report.h"
#include "failure.h"
#include "file_access.h"
#include "file_window.h"
#include "services.h"
#include "unique_descriptor.h"

#if defined(__x86_64__) || defined(__SSE2__)
#include <immintrin.h>
#endif

namespace tessivar {
namespace {

constexpr const char* kModule = "modMain";
constexpr uint64_t kYieldPeriod = 5000;
// The bytes looked at in one go: the yield check runs between blocks.
constexpr size_t kReadSize = size_t{1} << 20;
constexpr int32_t kInvalidProcedureCall = 5;

// Shows and logs the failure of a step, then passes it to the caller: a
// file that cannot be counted is not accepted, and the program goes on.
[[noreturn]] void Fail(const char* procedure, const std::string& path, const Failure& failure, int32_t line) {
  ReportError(kAppTitle, kModule, procedure, "", "pFilePath=" + path, failure.Number(), failure.Description(),
              failure.Source(), line, ReportMode::Recoverable);
  throw failure;
}

// The number of CR bytes in p[0..n). Byte counters take at most 255 hits
// before they are folded into the total.
uint64_t CountCarriageReturnsPlain(const char* p, size_t n) {
  uint64_t count = 0;
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  while (n - i >= 16) {
    size_t blocks = (n - i) / 16;
    if (blocks > 255) blocks = 255;
    __m128i acc = _mm_setzero_si128();
    for (size_t b = 0; b < blocks; ++b, i += 16) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      acc = _mm_sub_epi8(acc, _mm_cmpeq_epi8(v, cr));
    }
    __m128i sums = _mm_sad_epu8(acc, _mm_setzero_si128());
    count += static_cast<uint64_t>(_mm_cvtsi128_si32(sums)) + static_cast<uint64_t>(_mm_extract_epi16(sums, 4));
  }
#endif
  for (; i < n; ++i) count += p[i] == '\r';
  return count;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TESSIVAR_HAVE_AVX2_COUNT 1
__attribute__((target("avx2"))) uint64_t CountCarriageReturnsAvx2(const char* p, size_t n) {
  uint64_t count = 0;
  size_t i = 0;
  const __m256i cr = _mm256_set1_epi8('\r');
  const __m256i zero = _mm256_setzero_si256();
  while (n - i >= 64) {
    size_t blocks = (n - i) / 64;
    if (blocks > 255) blocks = 255;
    __m256i a0 = zero, a1 = zero;
    for (size_t b = 0; b < blocks; ++b, i += 64) {
      a0 = _mm256_sub_epi8(a0, _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i)), cr));
      a1 = _mm256_sub_epi8(a1, _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 32)), cr));
    }
    __m256i sums = _mm256_add_epi64(_mm256_sad_epu8(a0, zero), _mm256_sad_epu8(a1, zero));
    count +=
        static_cast<uint64_t>(_mm256_extract_epi64(sums, 0)) + static_cast<uint64_t>(_mm256_extract_epi64(sums, 1)) +
        static_cast<uint64_t>(_mm256_extract_epi64(sums, 2)) + static_cast<uint64_t>(_mm256_extract_epi64(sums, 3));
  }
  return count + CountCarriageReturnsPlain(p + i, n - i);
}
#endif

using CountFunction = uint64_t (*)(const char*, size_t);

CountFunction ChooseCount() {
#ifdef TESSIVAR_HAVE_AVX2_COUNT
  if (__builtin_cpu_supports("avx2")) return CountCarriageReturnsAvx2;
#endif
  return CountCarriageReturnsPlain;
}

uint64_t CountCarriageReturns(const char* p, size_t n) {
  static const CountFunction count = ChooseCount();
  return count(p, n);
}

}  // namespace

namespace {

// What a count needs besides the file: where a failure goes, and what runs
// between blocks (the yield check of the counting on the user's thread).
struct CountContext {
  RowCountFailure* failure;  // set on failure
  const std::function<void(uint64_t lines)>* tick = nullptr;
  const std::atomic<bool>* stop = nullptr;
  size_t windowSize = FileWindow::kWindowSize;
};

std::optional<int32_t> Failed(CountContext& c, const char* procedure, Failure failure, int32_t line) {
  *c.failure = RowCountFailure{procedure, std::move(failure), line};
  return std::nullopt;
}

}  // namespace

LineTally TallyOf(const char* p, size_t n) {
  LineTally t;
  if (n == 0) return t;
  t.bytes = n;
  t.leadingLf = p[0] == '\n';
  t.ends = CountCarriageReturns(p, n);
  if (t.ends == 0) {
    t.openLine = n;
    return t;
  }
  const char* last = static_cast<const char*>(::memrchr(p, '\r', n));
  const size_t after = static_cast<size_t>(p + n - (last + 1));
  t.endsInCr = after == 0;
  t.openLine = after != 0 && last[1] == '\n' ? after - 1 : after;
  return t;
}

namespace {

// Tallies the file's bytes from `from` to its end into `t`.
std::optional<int32_t> TallyStretch(const std::string& pFilePath, uint64_t from, LineTally& t, CountContext& c) {
  constexpr const char* kProcedure = "TextFileRowCount";
  if (pFilePath.find('\0') != std::string::npos)
    return Failed(c, kProcedure, Failure(err::kBadFileName, StandardDescription(err::kBadFileName), kAppTitle), 30);
  int errnum = 0;
  UniqueDescriptor file(OpenRegularFile(pFilePath, &errnum));
  if (file.get() < 0) return Failed(c, kProcedure, FailureFromErrno(errnum, kAppTitle), 30);
#ifdef POSIX_FADV_SEQUENTIAL
  ::posix_fadvise(file.get(), static_cast<off_t>(from), 0, POSIX_FADV_SEQUENTIAL);
#endif
  // The bytes are looked at where the page cache holds them: no copy. The
  // quiet count, beside the record pass, maps a block at a time, so that the
  // two together keep little more of the file resident than the pass alone.
  FileWindow window(c.windowSize);
  window.Attach(file.get());
  for (uint64_t offset = from;;) {
    if (c.stop && c.stop->load(std::memory_order_relaxed)) return std::nullopt;
    // A block's tally is kept only once the block has been seen whole: a
    // file cut short meanwhile has the block looked at again.
    LineTally block;
    const ssize_t got = window.View(offset, kReadSize, [&](const char* p, size_t n) { block = TallyOf(p, n); });
    if (got < 0) return Failed(c, kProcedure, FailureFromErrno(errno, kAppTitle), 60);
    if (got == 0) break;
    offset += static_cast<uint64_t>(got);
    t = t.Then(block);
    if (t.Lines() > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
      return Failed(c, kProcedure, Failure(err::kOverflow, StandardDescription(err::kOverflow), kAppTitle), 50);
    if (c.tick) (*c.tick)(t.ends);
  }
  return 0;
}

std::optional<int32_t> CountByReading(const std::string& pFilePath, CountContext& c) {
  LineTally t;
  if (!TallyStretch(pFilePath, 0, t, c)) return std::nullopt;
  if (c.tick) (*c.tick)(t.Lines());
  return static_cast<int32_t>(t.Lines());
}

std::optional<int32_t> CountWithChecks(const std::string& pFilePath, CountContext& c) {
  constexpr const char* kProcedure = "TextFileRowCountFSO";
  // Step 30: the path must name a file.
  if (pFilePath.find('\0') != std::string::npos)
    return Failed(c, kProcedure, Failure(err::kBadFileName, StandardDescription(err::kBadFileName), kAppTitle), 30);
  struct stat st {};
  if (::stat(pFilePath.c_str(), &st) != 0) return Failed(c, kProcedure, FailureFromErrno(errno, kAppTitle), 30);
  if (S_ISDIR(st.st_mode))
    return Failed(c, kProcedure, Failure(err::kFileNotFound, StandardDescription(err::kFileNotFound), kAppTitle), 30);
  // Step 40: it must open for reading (a FIFO or device is refused here).
  int errnum = 0;
  UniqueDescriptor file(OpenRegularFile(pFilePath, &errnum));
  if (file.get() < 0) return Failed(c, kProcedure, FailureFromErrno(errnum, kAppTitle), 40);
  // Step 70: always count by reading; the size says nothing about comment
  // lines or line lengths.
  return CountByReading(pFilePath, c);
}

// The count on the user's thread: the user interface gets its turn every
// 5,000 lines, only when input waits for it.
std::optional<int32_t> CountYielding(const std::string& pFilePath, bool withChecks, RowCountFailure& failure) {
  uint64_t nextYieldCheck = kYieldPeriod;
  YieldService& yield = *CurrentServices().yield;
  const std::function<void(uint64_t)> tick = [&](uint64_t lines) {
    while (nextYieldCheck <= lines) {
      if (yield.InputPending()) yield.Yield();
      nextYieldCheck += kYieldPeriod;
    }
  };
  CountContext c{&failure, &tick, nullptr};
  return withChecks ? CountWithChecks(pFilePath, c) : CountByReading(pFilePath, c);
}

}  // namespace

std::optional<int32_t> CountRowsQuietly(const std::string& pFilePath, RowCountFailure& failure,
                                        const std::atomic<bool>* stop) {
  CountContext c{&failure, nullptr, stop, kReadSize};
  return CountWithChecks(pFilePath, c);
}

int32_t TextFileRowCount(const std::string& pFilePath) {
  RowCountFailure failure;
  const std::optional<int32_t> lines = CountYielding(pFilePath, false, failure);
  if (!lines) Fail(failure.procedure.c_str(), pFilePath, failure.failure, failure.line);
  return *lines;
}

int32_t TextFileRowCountFSO(const std::string& pFilePath) {
  // A failure is reported by the procedure it happened in: the checks here,
  // the reading in TextFileRowCount.
  RowCountFailure failure;
  const std::optional<int32_t> lines = CountYielding(pFilePath, true, failure);
  if (!lines) Fail(failure.procedure.c_str(), pFilePath, failure.failure, failure.line);
  return *lines;
}

namespace {

// The count and the pass each want a processor of their own. A new thread
// starts on its creator's processor, and the scheduler may leave the two
// taking turns there for several time slices before it moves one; so the
// counting thread keeps off the processor its creator runs on, wherever
// the process may use another.
void KeepOffCreatorsProcessor(std::thread& counting) {
#if defined(__linux__)
  const int cpu = sched_getcpu();
  cpu_set_t allowed;
  if (cpu < 0 || pthread_getaffinity_np(pthread_self(), sizeof allowed, &allowed) != 0) return;
  if (!CPU_ISSET(cpu, &allowed) || CPU_COUNT(&allowed) < 2) return;
  CPU_CLR(cpu, &allowed);
  // A hint only: the count is right wherever it runs.
  static_cast<void>(pthread_setaffinity_np(counting.native_handle(), sizeof allowed, &allowed));
#else
  static_cast<void>(counting);
#endif
}

}  // namespace

BackgroundRowCount::BackgroundRowCount(const std::string& pFilePath) : path_(pFilePath) {
  thread_ = std::thread([this] {
    RowCountFailure failure;
    const std::optional<int32_t> result = CountRowsQuietly(path_, failure, &stop_);
    std::lock_guard<std::mutex> lock(mutex_);
    result_ = result;
    failure_ = std::move(failure);
    done_.store(true, std::memory_order_release);
    finished_.notify_all();
  });
  KeepOffCreatorsProcessor(thread_);
}

BackgroundRowCount::~BackgroundRowCount() {
  stop_.store(true, std::memory_order_relaxed);
  if (thread_.joinable()) thread_.join();
}

int32_t BackgroundRowCount::Join(const std::function<void()>& whileWaiting) {
  // The caller's turn comes at least once, however short the count.
  if (whileWaiting) whileWaiting();
  {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!finished_.wait_for(lock, std::chrono::milliseconds(1),
                               [this] { return done_.load(std::memory_order_acquire); })) {
      lock.unlock();
      if (whileWaiting) whileWaiting();
      lock.lock();
    }
  }
  thread_.join();
  if (!result_) Fail(failure_.procedure.c_str(), path_, failure_.failure, failure_.line);
  return *result_;
}

double FloatMod(double dividend, double divisor) {
  // An infinite dividend would never come down below the divisor.
  if (!(divisor > 0) || dividend > std::numeric_limits<double>::max())
    throw Failure(kInvalidProcedureCall, "Invalid procedure call or argument", kAppTitle);
  // A dividend below the divisor (a negative one included) comes back as it
  // stands; otherwise fmod gives exactly what subtracting whole divisors
  // gives for whole dividends, without a loop as long as the quotient.
  if (!(dividend >= divisor)) return dividend;
  return std::fmod(dividend, divisor);
}

}  // namespace tessivar
