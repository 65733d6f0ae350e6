/*
 * Answers file tests, adds to counters with a range check, and builds the version texts.
 * FileExists splits a path into folder and last part: a plain last part is checked with stat,
 * while one holding "*" or "?" makes it walk the folder and match each name. Both AddToTotal
 * overloads share one template that sums in 64 bits. MediaGeneratorVersion binds a library
 * function once and reads its text from a zeroed buffer.
 */
#include "file_version_utils.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <limits>
#include <vector>

#include "ascii_text.h"
#include "codepage/windows1252.h"
#include "failure.h"
#include "file_access.h"
#include "folder_walk.h"
#include "interfaces/forvask.h"
#include "library_binding.h"
#include "program_folder.h"
#include "services.h"
#include "tessivar_version.h"
#include "wildcards.h"

namespace tessivar {
namespace {

// Maps the errno of a stat or folder walk to the program's error number.
int32_t SearchErrorNumber(int errnum) {
  // A folder that does not exist simply holds no match.
  if (errnum == ENOENT || errnum == ENOTDIR) return err::kFileNotFound;
  return ErrorNumberFromErrno(errnum);
}

}  // namespace

bool FileExists(const std::string& sPath, int32_t& lErrNumber) {
  lErrNumber = 0;
  if (sPath.find('\0') != std::string::npos) {
    lErrNumber = err::kBadFileName;
    return false;
  }
  // The folder keeps its trailing slash: "a/b*.txt" gives folder "a/" and last part "b*.txt"; with
  // no slash the folder is ".".
  const size_t slash = sPath.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : sPath.substr(0, slash + 1);
  const std::string last = slash == std::string::npos ? sPath : sPath.substr(slash + 1);

  // A path ending in "/" or naming a hidden file is never found.
  if (last.empty() || last.front() == '.') {
    lErrNumber = err::kFileNotFound;
    return false;
  }

  // No wildcard: stat follows a link, so a link to a regular file counts.
  if (last.find_first_of("*?") == std::string::npos) {
    struct stat st {};
    if (::stat(sPath.c_str(), &st) != 0) {
      lErrNumber = SearchErrorNumber(errno);
      return false;
    }
    if (!S_ISREG(st.st_mode)) {
      lErrNumber = err::kFileNotFound;
      return false;
    }
    return true;
  }

  bool found = false;
  const FolderWalk walk = WalkFolder(folder, [&](const FolderEntry& entry) {
    std::string_view name = entry.Name();
    // Hidden names never match; answering false stops the walk at the first regular file that
    // matches.
    if (name.front() == '.' || !WildcardMatch(last, name, {.dotStarTakesBareNames = true})) return true;
    // Only regular files are "normal": folders, devices and FIFOs never match.
    found = entry.IsRegularFile();
    return !found;
  });
  if (!walk.opened) {
    lErrNumber = SearchErrorNumber(walk.error);
    return false;
  }
  if (found) return true;
  lErrNumber = err::kFileNotFound;
  return false;
}

bool CanOpenTextFile(const std::string& sPath) {
  if (sPath.find('\0') != std::string::npos) return false;
  int errnum = 0;
  int fd = OpenRegularFile(sPath, &errnum);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

namespace {
template <typename Counter>
void AddChecked(Counter& vTotal, int16_t iValue) {
  // Both values fit in 64 bits, so the sum cannot wrap: for int16_t, 32767 + 1 gives 32768, above
  // the maximum, so it throws before the counter is assigned.
  const int64_t sum = static_cast<int64_t>(vTotal) + iValue;
  if (sum < std::numeric_limits<Counter>::min() || sum > std::numeric_limits<Counter>::max())
    throw Failure(err::kOverflow, StandardDescription(err::kOverflow), kAppTitle);
  vTotal = static_cast<Counter>(sum);
}
}  // namespace

void AddToTotal(int32_t& vTotal, int16_t iValue) { AddChecked(vTotal, iValue); }
void AddToTotal(int16_t& vTotal, int16_t iValue) { AddChecked(vTotal, iValue); }

namespace {
std::string VersionNumbers() {
  return std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor) + "." + std::to_string(kVersionRevision);
}
}  // namespace

std::string VersionText() { return "Versão " + VersionNumbers(); }
std::string BuildText() { return "Build " + VersionNumbers(); }

std::string MediaGeneratorVersion() {
  // Static, so the function is bound on the first call only.
  static LibraryFunction<decltype(VersaoForvask)> versaoForvask("libForvask.so", "VersaoForvask");
  // The generator is told it has 1000 characters of room, so the buffer
  // really has them; only the first 50 are taken as the version.
  constexpr int32_t kRoom = 1000;
  constexpr size_t kVersionChars = 50;
  std::vector<char> buffer(kRoom + 1, '\0');
  char reserved[1] = {'\0'};
  try {
    const int32_t answer = versaoForvask(buffer.data(), reserved, kRoom);
    if (answer != 0) return "";
    // Text with no NUL among its first 50 bytes is cut at 50.
    size_t len = ::strnlen(buffer.data(), kVersionChars);
    return FromWindows1252(TrimSpaces(std::string_view(buffer.data(), len)));
  } catch (const Failure& failure) {
    return failure.Description();
  } catch (const std::exception& e) {
    return e.what();
  }
}

}  // namespace tessivar
