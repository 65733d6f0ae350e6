/*
 * Tests LibraryFunction, which takes a library and a function name when built and loads them only
 * when first called. When either is missing, it throws a Failure in the caller.
 */
#include "foundation/library_binding.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/failure.h"
#include "foundation/program_folder.h"
#include "test_support.h"

namespace tessivar {
namespace {

namespace fs = std::filesystem;

TEST(LibraryBinding, BindsFromTheProgramFolderOnFirstCall) {
  testing::FakeEnvironment env;
  // A copy of the probe library placed in the fake environment's folder, so that loading must find
  // it there.
  fs::copy_file(fs::path(TESSIVAR_TESTLIBS_DIR) / "libbinding_probe.so", fs::path(env.folder()) / "libprobe_copy.so");
  LibraryFunction<int(int)> answer("libprobe_copy.so", "ProbeAnswer");
  EXPECT_EQ(answer(20), 41);
}

TEST(LibraryBinding, MissingLibraryAndMissingFunctionFailInTheCaller) {
  testing::FakeEnvironment env;
  struct Case {
    const char* file;
    const char* symbol;
    int32_t number;
  };
  fs::copy_file(fs::path(TESSIVAR_TESTLIBS_DIR) / "libbinding_probe.so", fs::path(env.folder()) / "libprobe2.so");
  // A missing file fails with err::kFileNotFound, and a present library lacking the function fails
  // with err::kEntryPointNotFound; each failure also carries a description.
  const Case cases[] = {{"libno_such_library_here.so", "ProbeAnswer", err::kFileNotFound},
                        {"libprobe2.so", "NoSuchFunction", err::kEntryPointNotFound}};
  for (const Case& c : cases) {
    LibraryFunction<int(int)> f(c.file, c.symbol);  // binding nothing yet
    try {
      f(1);
      ADD_FAILURE() << c.file << " " << c.symbol;
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.Number(), c.number);
      EXPECT_FALSE(failure.Description().empty());
    }
  }
}

}  // namespace
}  // namespace tessivar
