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

#include "fuzz_program_folder.h"
#include "foundation/services.h"
#include "io/full_io.h"
#include "service_fakes.h"
#include "validation/validation_run.h"

namespace {

using namespace tessivar;

struct Harness {
  testing::FakeServices fakes;
  tessivar::fuzzing::FuzzProgramFolder place;
  const std::string& file;
  validation::ValidationSession session;

  Harness() : place("fuzz-record-pass"), file(place.file) { fakes.prompts.answerDefault = true; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Harness h;
  int fd = ::open(h.file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return 0;
  static_cast<void>(WriteFull(fd, data, size));  // a short file is an input all the same
  ::close(fd);
  try {
    validation::ArquivoValido(h.session, h.file);
  } catch (const testing::ProgramEnded&) {
  }
  return 0;
}
