/*
 * Finds the running executable's folder once by reading the /proc/self/exe link, and joins or
 * splits slash-separated paths; tests may overwrite the cached folder.
 */
#include "program_folder.h"

#include <unistd.h>

#include <climits>

namespace tessivar {
namespace {
std::string& Folder() {
  static std::string folder = [] {
    char buf[PATH_MAX];
    // readlink adds no terminating NUL, so the length n bounds the string; a failure or an empty
    // result falls back to ".".
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return std::string(".");
    return FolderOf(std::string(buf, static_cast<size_t>(n)));
  }();
  return folder;
}
}  // namespace

const std::string& ProgramFolder() { return Folder(); }
void SetProgramFolder(const std::string& folder) { Folder() = folder; }

std::string BuildPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

std::string FileNameOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

}  // namespace tessivar
