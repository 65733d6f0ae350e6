// The record pass's fast paths must give what their references give, on
// any input: the line reader that recognises runs of record lines against
// the search alone, and the validation that counts lines beside the pass
// against the one that counts them first (every critique, counter, text of
// the run window and message), and the records 65 and 66 judged in one look
// against the same lines checked one by one. The first byte chooses the
// mode; the rest is either raw file bytes or a recipe of record lines, some
// damaged. The check of a CNPJ where it stands is held to its general path
// on the same bytes read as digits.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "detail_files.h"
#include "fast_path_reference.h"
#include "foundation/cnpj_cpf_checks.h"
#include "fuzz_program_folder.h"
#include "io/full_io.h"

namespace {

using namespace tessivar;
using namespace tessivar::testing;

struct Harness {
  FakeServices fakes;
  tessivar::fuzzing::FuzzProgramFolder place;
  const std::string& file;
  // Kept from input to input, as a session is from file to file.
  LineReader fast, reference{/*searchOnly=*/true};
  validation::ValidationSession besideThePass, countedFirst;
  // The detail lines judged in one look where they can be, and always one
  // by one.
  validation::ValidationSession plansInUse, plansOff;

  Harness() : place("fuzz-fast-paths"), file(place.file) {
    fakes.prompts.answerDefault = true;
    TurnOffDetailPlans(plansOff);
  }

  void Write(const std::string& bytes) {
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) abort();
    static_cast<void>(WriteFull(fd, bytes.data(), bytes.size()));
    ::close(fd);
  }
};

// Record lines from a recipe: each byte picks a piece, the next one its
// detail. Well-formed runs are long enough to cross the reader's refills.
std::string FromRecipe(const uint8_t* p, size_t n, bool header) {
  std::string out;
  if (header) out = std::string(R10()) + "\r\n" + std::string(R11()) + "\r\n";
  unsigned long long doc = 1;
  // Enough to cross several refills of the reader, and no more.
  constexpr size_t kMaxBytes = size_t{192} << 10;
  for (size_t k = 0; k < n && out.size() < kMaxBytes; k += 2) {
    const uint8_t b = p[k], d = k + 1 < n ? p[k + 1] : 0;
    std::string line = (b & 8) ? std::string(R66()) : std::string(R65("20260115", doc++));
    switch (b % 8) {
      case 0:
      case 1:
        for (int r = 0; r <= d % 64; ++r) out += (b & 8) ? line + "\r\n" : std::string(R65("20260115", doc++)) + "\r\n";
        continue;
      case 2:
        line[d % line.size()] = '\r';
        break;
      case 3:
        line[(d >> 1) % line.size()] = static_cast<char>(b ^ d);
        break;
      case 4:
        line.resize(d % 140);
        break;
      case 5:
        out += line + "\r";
        continue;  // no LF
      case 6:
        out += line + "\n";
        continue;  // LF alone
      case 7:
        out += ";" + std::string(d, 'c') + "\r\n";
        continue;
    }
    out += line + "\r\n";
  }
  if (header && n % 3 == 0) {
    QemFile totals;
    totals.lines = {R10()};
    out += totals.Totals() + "\r\n";
  }
  return out;
}

// A CNPJ of fourteen digits, checked where it stands, against the general
// path that trims and pads it (taken by the same digits after a blank).
void CompareCnpjChecks(const uint8_t* p, size_t n) {
  for (size_t k = 0; k + 14 <= n && k < 64; k += 14) {
    std::string cnpj(14, '0');
    for (size_t j = 0; j < 14; ++j) cnpj[j] = static_cast<char>('0' + p[k + j] % 10);
    if (CheckCNPJ(cnpj) != CheckCNPJ(" " + cnpj)) {
      std::fprintf(stderr, "the CNPJ checks part on %s\n", cnpj.c_str());
      abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Harness h;
  if (size == 0) return 0;
  CompareCnpjChecks(data + 1, size - 1);
  const uint8_t mode = data[0];
  const bool recipe = mode & 1, run = mode & 2, window = mode & 4;
  // Files of detail groups whose edits the rest of the input chooses.
  const bool details = recipe && run && (mode & 8);
  ByteChoices choices(data + 1, size - 1);
  const std::string bytes = details  ? MakeDetailFile(choices).file.Bytes()
                            : recipe ? FromRecipe(data + 1, size - 1, run)
                                     : std::string(reinterpret_cast<const char*>(data + 1), size - 1);
  h.Write(bytes);
  if (!run) {
    static const std::vector<uint64_t> plans[] = {{0}, {1, 0, 126, 127}, {125, 4096, 0}};
    const std::string diff = CompareReaders(h.fast, h.reference, h.file, plans[(mode >> 3) % 3]);
    if (!diff.empty()) {
      std::fprintf(stderr, "the readers part at %s\n", diff.c_str());
      abort();
    }
    return 0;
  }
  auto outcome = [&](validation::ValidationSession* session, bool sequential) {
    h.fakes.prompts.shown.clear();
    return DescribeRunOf(*session, h.file, window, h.fakes.prompts,
                         [&](validation::ValidationSession& s, const std::string& p, RecordingRunView& view) {
                           try {
                             return sequential ? SequentialArquivoValido(s, p) : validation::ArquivoValido(s, p);
                           } catch (const ProgramEnded&) {
                             view.calls.push_back("program ended");
                             return false;
                           }
                         });
  };
  // The two runs of a part leave the same, or the input is kept.
  auto mustAgree = [](const char* part, const char* firstName, const RunOutcome& first, const char* secondName,
                      const RunOutcome& second) {
    if (first == second) return;
    std::fprintf(stderr, "the %s part:\n--- %s\n%s--- %s\n%s", part, firstName, first.text.c_str(), secondName,
                 second.text.c_str());
    abort();
  };
  if (details) {
    const RunOutcome inUse = outcome(&h.plansInUse, false), off = outcome(&h.plansOff, false);
    mustAgree("detail lines", "in one look", inUse, "one by one", off);
  } else {
    const RunOutcome fast = outcome(&h.besideThePass, false), reference = outcome(&h.countedFirst, true);
    mustAgree("runs", "beside the pass", fast, "counted first", reference);
  }
  return 0;
}
