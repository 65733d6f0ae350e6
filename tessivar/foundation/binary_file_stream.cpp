#include "binary_file_stream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "failure.h"
#include "file_access.h"
#include "file_version_utils.h"
#include "io/full_io.h"

namespace tessivar {
namespace {

// The running program's file name without its extension, the source of the
// stream's own failures.
std::string ExecutableName() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string name = n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string("tessivar");
  auto slash = name.rfind('/');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  auto dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

// Reads exactly `want` bytes unless the file ends first; returns how many.
size_t ReadFully(int fd, uint8_t* out, size_t want) {
  const ssize_t got = ReadFull(fd, out, want);
  if (got < 0) {
    const int e = errno;
    throw FailureFromErrno(e, ExecutableName());
  }
  return static_cast<size_t>(got);
}

}  // namespace

cBinaryFileStream::~cBinaryFileStream() { Dispose(); }

void cBinaryFileStream::File(const std::string& path) {
  Dispose();
  path_ = path;
  size_ = 0;
  position_ = 0;
  // The program's own file search decides what exists: a normal file only,
  // with the search's number when it finds none.
  int32_t number = 0;
  if (!FileExists(path, number)) {
    throw Failure(number, StandardDescription(number), ExecutableName() + ".File");
  }
  int errnum = 0;
  uint64_t size = 0;
  int fd = OpenRegularFile(path, &errnum, &size);
  if (fd < 0) throw FailureFromErrno(errnum, ExecutableName());
  fd_ = fd;
  size_ = static_cast<double>(size);
}

double cBinaryFileStream::Read(std::span<uint8_t> buffer, int32_t count) {
  if (count < 1 || static_cast<size_t>(count) > buffer.size()) {
    throw Failure(err::kSubscriptOutOfRange, StandardDescription(err::kSubscriptOutOfRange), ExecutableName());
  }
  if (fd_ < 0) return 0;
  size_t want = static_cast<size_t>(count);
  if (position_ + count >= size_) {
    double remaining = size_ - position_;
    want = remaining > 0 ? static_cast<size_t>(remaining) : 0;
  }
  // A file that shrank since it was opened ends where its bytes end.
  size_t got = want ? ReadFully(fd_, buffer.data(), want) : 0;
  if (got == 0) {
    Dispose();
    return 0;
  }
  position_ += static_cast<double>(got);
  return static_cast<double>(got);
}

void cBinaryFileStream::Dispose() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

}  // namespace tessivar
