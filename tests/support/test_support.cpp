/*
 * Implements the harness declared in test_support.h. FakeEnvironment points the program folder and
 * $XDG_RUNTIME_DIR at two fresh folders under /tmp and arms the unscripted hook of the prompt,
 * file-dialog and print-dialog fakes to fail the test. On destruction it checks that no scripted
 * answer of those three fakes is left, restores both settings and deletes the folders. The free
 * helpers read, write, copy and list files and run shell commands. ScopedEnvironmentVariable saves
 * a variable's earlier value in its constructor so its destructor can put that value back or unset
 * the variable.
 */
#include "test_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/program_folder.h"

namespace tessivar::testing {

FakeEnvironment::FakeEnvironment() {
  char tmpl[] = "/tmp/tessivar-test-XXXXXX";
  folder_ = mkdtemp(tmpl);
  // The folder in force before the test is saved here so the destructor can point the program back
  // at it.
  savedProgramFolder_ = ProgramFolder();
  SetProgramFolder(folder_);
  char runtime[] = "/tmp/tessivar-run-XXXXXX";
  runtime_ = mkdtemp(runtime);
  // Only a variable that was set is saved; an empty optional tells the destructor to unset the
  // variable rather than set it to an empty string.
  if (const char* old = std::getenv("XDG_RUNTIME_DIR")) savedRuntime_ = old;
  ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
  prompts.onUnscripted = [](const ShownPrompt& p) {
    ADD_FAILURE() << "unscripted prompt: " << p.title << ": " << p.text;
  };
  dialogs.onUnscripted = [](const ShownDialog& d) { ADD_FAILURE() << "unscripted dialog: " << d.title; };
  printDialog.onUnscripted = [] { ADD_FAILURE() << "unscripted print dialog"; };
}

FakeEnvironment::~FakeEnvironment() {
  // A scripted answer that was never taken means the code under test skipped a prompt or dialog
  // the test expected, so it counts as a failure.
  EXPECT_EQ(prompts.Unconsumed(), 0u) << "scripted prompt answers never asked for";
  EXPECT_EQ(dialogs.Unconsumed(), 0u) << "scripted dialog answers never asked for";
  EXPECT_EQ(printDialog.Unconsumed(), 0u) << "scripted print dialog answers never asked for";
  SetProgramFolder(savedProgramFolder_);
  if (savedRuntime_)
    ::setenv("XDG_RUNTIME_DIR", savedRuntime_->c_str(), 1);
  else
    ::unsetenv("XDG_RUNTIME_DIR");
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of a destructor; the second
  // removal runs even if the first fails.
  std::filesystem::remove_all(folder_, ec);
  std::filesystem::remove_all(runtime_, ec);
}

TempDir::TempDir() {
  char tmpl[] = "/tmp/tessivar-dir-XXXXXX";
  path_ = mkdtemp(tmpl);
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string BuiltProgramFolder() {
  if (const char* env = std::getenv("TESSIVAR_BIN")) return env;
  // TESSIVAR_BIN in the environment wins over the folder fixed at build time.
  return TESSIVAR_BIN_DIR;
}

std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[65536];
  // Reads until fread returns 0, so output of any length is kept; the command's exit status from
  // pclose is not passed on.
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

void CopyBuiltLibraries(const std::string& folder, std::initializer_list<const char*> names) {
  for (const char* name : names)
    std::filesystem::copy_file(BuiltProgramFolder() + "/" + name, folder + "/" + name,
                               std::filesystem::copy_options::overwrite_existing);
}

std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  // directory_iterator yields entries in no fixed order, so the names are sorted to let tests
  // compare against literal lists.
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

void SetOrUnset(const std::string& name, const char* value) {
  if (value) {
    ::setenv(name.c_str(), value, 1);
  } else {
    ::unsetenv(name.c_str());
  }
}

}  // namespace

ScopedEnvironmentVariable::ScopedEnvironmentVariable(std::string name, const char* value) : name_(std::move(name)) {
  // The earlier value is copied into a std::string before SetOrUnset runs, because the pointer
  // getenv returns may not survive the setenv that follows.
  if (const char* old = std::getenv(name_.c_str())) saved_ = old;
  SetOrUnset(name_, value);
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable() { SetOrUnset(name_, saved_ ? saved_->c_str() : nullptr); }

}  // namespace tessivar::testing
