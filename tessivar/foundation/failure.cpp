#include "failure.h"

#include <cerrno>

namespace tessivar {

std::string StandardDescription(int32_t number) {
  switch (number) {
    case err::kOverflow: return "Overflow";
    case err::kOutOfMemory: return "Out of memory";
    case err::kSubscriptOutOfRange: return "Subscript out of range";
    case err::kBadFileName: return "Bad file name or number";
    case err::kFileNotFound: return "File not found";
    case err::kDeviceIo: return "Device I/O error";
    case err::kDiskFull: return "Disk full";
    case err::kPermissionDenied: return "Permission denied";
    case err::kPathFileAccess: return "Path/File access error";
    case err::kPathNotFound: return "Path not found";
    case err::kEntryPointNotFound: return "Specified DLL function not found";
    default: return "Application-defined or object-defined error";
  }
}

int32_t ErrorNumberFromErrno(int errnum) {
  switch (errnum) {
    case ENOENT: return err::kFileNotFound;
    case ENOTDIR: return err::kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY: return err::kPermissionDenied;
    case EISDIR:
    case ENODEV: return err::kPathFileAccess;
    case ENAMETOOLONG:
    case EINVAL: return err::kBadFileName;
    case ENOMEM: return err::kOutOfMemory;
    case ENOSPC:
    case EDQUOT: return err::kDiskFull;
    case EFBIG:
    case EOVERFLOW: return err::kOverflow;
    default: return err::kDeviceIo;
  }
}

Failure FailureFromErrno(int errnum, const std::string& source) {
  int32_t number = ErrorNumberFromErrno(errnum);
  return Failure(number, StandardDescription(number), source);
}

}  // namespace tessivar
