// Linked into every test program of the media reader: the library's log goes
// to a folder of the program's own, removed when the program ends, so that a
// test run leaves no log behind. A program that points DIRLOG somewhere
// itself, to read its log back, keeps its choice.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace {

class PrivateLogFolder {
 public:
  PrivateLogFolder() {
    const char* chosen = std::getenv("DIRLOG");
    if (chosen != nullptr && *chosen != '\0') return;
    std::error_code e;
    std::string folder = (std::filesystem::temp_directory_path(e) / "lumadex-log-XXXXXX").string();
    if (e || ::mkdtemp(folder.data()) == nullptr) return;
    folder_ = folder;
    owner_ = ::getpid();
    ::setenv("DIRLOG", folder_.c_str(), 1);
  }
  ~PrivateLogFolder() {
    // A forked child that ends normally leaves its parent's folder alone.
    if (folder_.empty() || ::getpid() != owner_) return;
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  PrivateLogFolder(const PrivateLogFolder&) = delete;
  PrivateLogFolder& operator=(const PrivateLogFolder&) = delete;

 private:
  std::string folder_;
  pid_t owner_ = 0;
};

const PrivateLogFolder kPrivateLogFolder;

}  // namespace
