#pragma once
// Row counting of record files.
#include <atomic>
#include <cstddef>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "failure.h"

namespace tessivar {

// The number of lines of the file, by the program's line model. The file
// is always read: a fast byte scan. A file that cannot be opened or read is
// reported (shown and logged, the program goes on) and the Failure is then
// thrown to the caller, which must not accept the file.
int32_t TextFileRowCountFSO(const std::string& pFilePath);
// The reading count itself (the same result; kept under its own name).
int32_t TextFileRowCount(const std::string& pFilePath);

// A count's failure, as the count reports it: the procedure that failed,
// the failure and the step.
struct RowCountFailure {
  std::string procedure;
  Failure failure{0, {}};
  int32_t line = 0;
};

// The count of TextFileRowCountFSO without showing, logging or yielding,
// so that it may run on a thread of its own: the number of lines, or
// nothing with `failure` set. A set `stop` ends it early (its answer is
// then of no use).
std::optional<int32_t> CountRowsQuietly(const std::string& pFilePath, RowCountFailure& failure,
                                        const std::atomic<bool>* stop = nullptr);

// What a stretch of a file tells of its lines, by the line model of
// LineReader: a line ends at every CR (a CR LF is one end), and the bytes
// after the last end, if any, are one more line. Stretches that follow each
// other add up with Then, wherever they part.
struct LineTally {
  uint64_t ends = 0;      // line ends: the CRs
  uint64_t openLine = 0;  // bytes after the last end, the LF of a CR LF left out
  uint64_t bytes = 0;
  bool endsInCr = false;   // its last byte is a CR: an LF next belongs to it
  bool leadingLf = false;  // its first byte is an LF

  LineTally Then(const LineTally& next) const {
    LineTally t;
    t.ends = ends + next.ends;
    t.bytes = bytes + next.bytes;
    t.leadingLf = bytes != 0 ? leadingLf : next.leadingLf;
    if (next.ends != 0) {
      t.openLine = next.openLine;
      t.endsInCr = next.endsInCr;
    } else {
      t.openLine = openLine + next.bytes - (endsInCr && next.leadingLf ? 1 : 0);
      t.endsInCr = endsInCr && next.bytes == 0;
    }
    return t;
  }
  uint64_t Lines() const { return ends + (openLine > 0 ? 1 : 0); }
};
// The tally of the bytes p[0..n).
LineTally TallyOf(const char* p, size_t n);

// TextFileRowCountFSO on one counting thread, started at construction, so
// that the file is counted while the caller begins to read it.
class BackgroundRowCount {
 public:
  explicit BackgroundRowCount(const std::string& pFilePath);
  ~BackgroundRowCount();  // a count still running is stopped and waited for
  BackgroundRowCount(const BackgroundRowCount&) = delete;
  BackgroundRowCount& operator=(const BackgroundRowCount&) = delete;

  // Waits for the count, calling whileWaiting first and then about every
  // millisecond meanwhile. As TextFileRowCountFSO: the count, or its failure shown and
  // logged here and then thrown.
  int32_t Join(const std::function<void()>& whileWaiting);
  // The count has its answer (or its failure): Join would not wait.
  bool Finished() const { return done_.load(std::memory_order_acquire); }

 private:
  std::string path_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable finished_;
  std::atomic<bool> done_{false};  // set under mutex_, read without it by Finished
  std::optional<int32_t> result_;
  RowCountFailure failure_;
  std::thread thread_;
};

// The remainder of dividend by a positive divisor, by subtraction of whole
// divisors. A divisor of 0 or less, or an infinite dividend, raises a
// Failure (5, invalid call) instead of looping for ever.
double FloatMod(double dividend, double divisor);

}  // namespace tessivar
