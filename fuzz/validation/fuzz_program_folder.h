#pragma once
// The validation fuzz targets run the engine in a program folder of their
// own (with the state registration library beside it), removed at exit, and
// write each input to one data file there.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "foundation/program_folder.h"

namespace tessivar::fuzzing {

struct FuzzProgramFolder {
  std::string folder, file;

  explicit FuzzProgramFolder(const char* prefix) {
    const std::string bin = ProgramFolder();
    std::string tmpl = std::string("/tmp/") + prefix + "-XXXXXX";
    const char* made = mkdtemp(tmpl.data());
    if (!made) abort();
    folder = made;
    static std::string toRemove;
    toRemove = folder;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(toRemove, ignored);
    });
    std::error_code ec;
    std::filesystem::copy_file(bin + "/libDllInscE32.so", folder + "/libDllInscE32.so", ec);
    SetProgramFolder(folder);
    file = folder + "/data.txt";
  }
};

}  // namespace tessivar::fuzzing
