#pragma once
// A run-time failure: number, description and source, as the program's
// failure handlers pass them to the error report.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace tessivar {

// Error numbers of the platform the program was written for.
namespace err {
inline constexpr int32_t kOverflow = 6;
inline constexpr int32_t kOutOfMemory = 7;
inline constexpr int32_t kSubscriptOutOfRange = 9;
inline constexpr int32_t kTypeMismatch = 13;
inline constexpr int32_t kBadFileName = 52;
inline constexpr int32_t kFileNotFound = 53;
inline constexpr int32_t kDeviceIo = 57;
inline constexpr int32_t kFileAlreadyExists = 58;
inline constexpr int32_t kDiskFull = 61;
inline constexpr int32_t kPermissionDenied = 70;
inline constexpr int32_t kPathFileAccess = 75;
inline constexpr int32_t kPathNotFound = 76;
inline constexpr int32_t kEntryPointNotFound = 453;
// The program's own failures lie just above the object-error base.
inline constexpr int32_t kObjectErrorBase = -2147221504;
}  // namespace err

class Failure : public std::runtime_error {
 public:
  Failure(int32_t number, std::string description, std::string source = {})
      : std::runtime_error(description),
        number_(number),
        description_(std::move(description)),
        source_(std::move(source)) {}

  int32_t Number() const { return number_; }
  const std::string& Description() const { return description_; }
  const std::string& Source() const { return source_; }

 private:
  int32_t number_;
  std::string description_;
  std::string source_;
};

// The standard description of an error number ("Arquivo não encontrado").
std::string StandardDescription(int32_t number);

// A failure for a C library error number (errno), with the platform's number.
Failure FailureFromErrno(int errnum, const std::string& source = {});

// The platform error number that an errno maps to (53, 70, 75, ...).
int32_t ErrorNumberFromErrno(int errnum);

// Lack of memory (7), as a handler reports a std::bad_alloc.
inline Failure OutOfMemoryFailure(const std::string& source) {
  return Failure(err::kOutOfMemory, StandardDescription(err::kOutOfMemory), source);
}

}  // namespace tessivar
