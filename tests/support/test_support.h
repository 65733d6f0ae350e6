#pragma once
// The test harness around the service fakes, and small file helpers.
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "foundation/services.h"
#include "service_fakes.h"

namespace tessivar::testing {

// All fakes installed for the life of the object, with the program folder
// pointed at a fresh temporary folder. An unscripted prompt, file dialog or
// print dialog fails the test, and so does a scripted answer that was never
// asked for. The runtime folder ($XDG_RUNTIME_DIR) is another fresh folder,
// removed afterwards.
class FakeEnvironment : public FakeServices {
 public:
  FakeEnvironment();
  ~FakeEnvironment();
  const std::string& folder() const { return folder_; }

 private:
  std::string folder_;
  std::string savedProgramFolder_;
  std::string runtime_;
  std::optional<std::string> savedRuntime_;
};

// A temporary folder removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
// The folder holding the built program and libraries (build/bin).
std::string BuiltProgramFolder();
// What a shell command prints on its standard output.
std::string RunCommand(const std::string& command);
// Copies built libraries ("libconta.so", ...) into a program folder.
void CopyBuiltLibraries(const std::string& folder, std::initializer_list<const char*> names);
// The names of a folder's entries, sorted.
std::vector<std::string> FolderNames(const std::string& folder);

// Sets an environment variable for the scope ("unset" when `value` is null),
// restoring its earlier value or absence afterwards.
class ScopedEnvironmentVariable {
 public:
  ScopedEnvironmentVariable(std::string name, const char* value);
  ~ScopedEnvironmentVariable();
  ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
  ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

 private:
  std::string name_;
  std::optional<std::string> saved_;
};

}  // namespace tessivar::testing
