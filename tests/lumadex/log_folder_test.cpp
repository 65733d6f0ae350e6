// A test program that logs without choosing a log folder writes into a
// folder of its own, which is gone once the program has ended.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "interfaces/lumadex.h"
#include "test_support.h"

namespace {

using tessivar::testing::FolderNames;
using tessivar::testing::TempDir;

TEST(LogFolder, ALineLandsInTheProgramsOwnFolder) {
  const char* dirlog = std::getenv("DIRLOG");
  ASSERT_NE(dirlog, nullptr) << "the library would log into the shared temporary folder";
  const std::filesystem::path folder(dirlog);
  EXPECT_EQ(folder.parent_path(), std::filesystem::temp_directory_path());
  struct stat st {};
  ASSERT_EQ(::stat(dirlog, &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, ::geteuid());

  std::string line = "linha de teste";
  _EventoLog(0, line.data());
  EXPECT_TRUE(std::filesystem::exists(folder / ("DescompMidiaHOV_" + std::to_string(::getpid()) + ".LOG")));
}

TEST(LogFolder, TheFolderIsGoneWhenTheProgramEnds) {
  // The case above, in a program of its own whose temporary folder is ours.
  TempDir temporary;
  std::vector<std::string> environment;
  for (char** v = environ; *v != nullptr; ++v) {
    const std::string entry = *v;
    if (entry.rfind("DIRLOG=", 0) != 0 && entry.rfind("TMPDIR=", 0) != 0) environment.push_back(entry);
  }
  environment.push_back("TMPDIR=" + temporary.path());
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string program = "/proc/self/exe";
  std::string filter = "--gtest_filter=LogFolder.ALineLandsInTheProgramsOwnFolder";
  char* argv[] = {program.data(), filter.data(), nullptr};

  const pid_t child = ::fork();
  if (child == 0) {
    ::execve(argv[0], argv, envp.data());
    ::_exit(127);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_TRUE(FolderNames(temporary.path()).empty());
}

}  // namespace
