/*
 * Resolves functions of shared libraries by name and raises Failure instead of returning null.
 * OpenLibrary keeps one handle per file name in a mutex-guarded map, so each library is opened
 * once per process and its handle is never closed. BindLibraryFunction then looks the symbol up in
 * that handle.
 */
#include "library_binding.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <map>

#include "failure.h"
#include "program_folder.h"

namespace tessivar {
namespace {

void* OpenLibrary(const std::string& fileName) {
  static std::mutex mutex;
  static std::map<std::string, void*> handles;
  std::lock_guard<std::mutex> lock(mutex);
  auto found = handles.find(fileName);
  if (found != handles.end()) return found->second;

  void* handle = nullptr;
  std::string local = BuildPath(ProgramFolder(), fileName);
  struct stat st {};
  // A regular file of that name in the program folder is tried first; failing that, the bare name
  // goes through the loader's own search.
  if (stat(local.c_str(), &st) == 0 && S_ISREG(st.st_mode)) handle = dlopen(local.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) handle = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    // The loader's own reason is an English system text; the name says
    // what the user has to look for.
    dlerror();
    throw Failure(err::kFileNotFound, StandardDescription(err::kFileNotFound) + ": " + fileName);
  }
  handles.emplace(fileName, handle);
  return handle;
}

}  // namespace

void* BindLibraryFunction(const std::string& fileName, const char* symbol) {
  void* handle = OpenLibrary(fileName);
  dlerror();
  void* address = dlsym(handle, symbol);
  if (!address) {
    throw Failure(err::kEntryPointNotFound,
                  StandardDescription(err::kEntryPointNotFound) + ": " + symbol + " (" + fileName + ")");
  }
  return address;
}

}  // namespace tessivar
