#pragma once
// Reads one file as raw bytes in chunks of the caller's size, counts what it
// has handed out against the file's size, and closes the file by itself once
// a read finds nothing left. Failures go to the caller as Failure.
#include <cstdint>
#include <span>
#include <string>

namespace tessivar {

class cBinaryFileStream {
 public:
  cBinaryFileStream() = default;
  ~cBinaryFileStream();
  cBinaryFileStream(const cBinaryFileStream&) = delete;
  cBinaryFileStream& operator=(const cBinaryFileStream&) = delete;

  // The path last assigned, also when that assignment failed.
  const std::string& File() const { return path_; }

  // Closes the previous file and opens `path` for reading from its start.
  // A path that the program's file search (FileExists) does not find raises
  // the search's number (53 for no match) with source "<program>.File"; a
  // file that exists but cannot be opened raises the platform's error.
  void File(const std::string& path);

  // Places up to `count` bytes at the start of `buffer` and returns how many:
  // `count` while the file has that many left, the rest of the file when it
  // has fewer, and 0 at the end (the file is then closed). Elements past the
  // bytes read keep their contents. With no file open it returns 0.
  // `count` must be at least 1 and at most the buffer's size (error 9).
  double Read(std::span<uint8_t> buffer, int32_t count);

  // Closes the open file, if any.
  void Dispose();

  bool IsOpen() const { return fd_ >= 0; }

 private:
  std::string path_;
  int fd_ = -1;
  double size_ = 0;
  double position_ = 0;
};

}  // namespace tessivar
