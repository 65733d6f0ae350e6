// Arbitrary bytes as a data file, through the header pre-validation, the
// line count and the record pass. Prompts answer with their default button;
// the end of the program is an exception caught here.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "foundation/program_folder.h"
#include "foundation/services.h"
#include "validation/validation_run.h"

namespace {

using namespace tessivar;

class DefaultPrompts final : public PromptService {
 public:
  PromptAnswer Ask(PromptIcon, const std::string&, const std::string&, PromptButtons buttons) override {
    return buttons == PromptButtons::Ok ? PromptAnswer::Ok : PromptAnswer::Yes;
  }
};
class FixedClock final : public ClockService {
 public:
  LocalDateTime Now() override { return {2026, 12, 12, 10, 0, 0, 0}; }
  void Randomize() override {}
  double Random() override { return 0.5; }
  void SleepMilliseconds(int) override {}
};
class NoYield final : public YieldService {
 public:
  bool InputPending() override { return false; }
  void Yield() override {}
};
struct Ended {};
class ThrowingEnd final : public ProgramEndService {
 public:
  [[noreturn]] void End(int) override { throw Ended{}; }
};

struct Harness {
  DefaultPrompts prompts;
  FixedClock clock;
  NoYield yield;
  StoredProgress progress;
  ThrowingEnd end;
  std::unique_ptr<ScopedServices> scoped;
  std::string folder, file;
  validation::ValidationSession session;

  Harness() {
    std::string bin = ProgramFolder();
    char tmpl[] = "/tmp/fuzz-record-pass-XXXXXX";
    folder = mkdtemp(tmpl);
    std::error_code ec;
    std::filesystem::copy_file(bin + "/libDllInscE32.so", folder + "/libDllInscE32.so", ec);
    SetProgramFolder(folder);
    file = folder + "/data.txt";
    scoped = std::make_unique<ScopedServices>(Services{&prompts, &clock, &yield, &progress, &end});
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Harness h;
  int fd = ::open(h.file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return 0;
  for (size_t done = 0; done < size;) {
    ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  try {
    validation::ArquivoValido(h.session, h.file);
  } catch (const Ended&) {
  }
  return 0;
}
