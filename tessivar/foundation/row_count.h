#pragma once
// Row counting of record files.
#include <atomic>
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

 private:
  std::string path_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable finished_;
  bool done_ = false;  // guarded by mutex_
  std::optional<int32_t> result_;
  RowCountFailure failure_;
  std::thread thread_;
};

// The remainder of dividend by a positive divisor, by subtraction of whole
// divisors. A divisor of 0 or less, or an infinite dividend, raises a
// Failure (5, invalid call) instead of looping for ever.
double FloatMod(double dividend, double divisor);

}  // namespace tessivar
