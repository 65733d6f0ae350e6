// tessivar-check [--today YYYY-MM-DD] FILE
//
// Validates one data file as the run window does, without windows. Prompts
// go to stderr as "PROMPT<TAB>title<TAB>text" and are answered with their
// default button; the critique list goes to stdout in the export format;
// then stderr gets "RESUMO" and the 15 summary counters.
// Exit status: 0 accepted, 1 rejected, 2 usage error (an impossible --today
// date included), 3 the program ended, 4 the file could not be read, or
// changed while it was read (missing, a folder, no right to read it, gone,
// replaced or written to during the run).
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "foundation/date_checks.h"
#include "foundation/services.h"
#include "service_fakes.h"
#include "reports/critique_export.h"
#include "validation/validation_run.h"

namespace {

using namespace tessivar;

std::string OneLine(const std::string& text) {
  std::string out;
  for (size_t k = 0; k < text.size(); ++k) {
    char c = text[k];
    if (c == '\r') {
      if (k + 1 < text.size() && text[k + 1] == '\n') ++k;
      out += "\\n";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

// The date given with --today, or today; "YYYY-MM-DD".
bool ParseToday(const std::string& text, LocalDateTime& now) {
  int y = 0, m = 0, d = 0;
  char tail = 0;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3) return false;
  if (!IsValidCalendarDate(y, m, d)) return false;
  now.year = y;
  now.month = m;
  now.day = d;
  return true;
}

int Usage() {
  std::fprintf(stderr, "usage: tessivar-check [--today YYYY-MM-DD] FILE\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string path;
  LocalDateTime now = Now();
  for (int k = 1; k < argc; ++k) {
    std::string a = argv[k];
    if (a == "--today") {
      if (k + 1 >= argc || !ParseToday(argv[++k], now)) return Usage();
    } else if (!a.empty() && a[0] == '-' && a != "-") {
      return Usage();
    } else if (path.empty()) {
      path = a;
    } else {
      return Usage();
    }
  }
  if (path.empty()) return Usage();

  // Prompts go to stderr and take their default button; the program's end
  // arrives as an exception.
  testing::FakeServices fakes;
  fakes.clock.now = now;
  fakes.prompts.answerDefault = true;
  fakes.prompts.onShown = [](const testing::ShownPrompt& p) {
    std::fprintf(stderr, "PROMPT\t%s\t%s\n", OneLine(p.title).c_str(), OneLine(p.text).c_str());
    std::fflush(stderr);
  };

  auto session = std::make_unique<validation::ValidationSession>();
  bool accepted = false;
  try {
    accepted = validation::ArquivoValido(*session, path);
  } catch (const testing::ProgramEnded&) {
    std::fflush(stdout);
    std::fflush(stderr);
    return 3;
  }

  std::ios::sync_with_stdio(false);
  session->file.gsArquivoAtual = path;
  reports::WriteCritiqueExport(std::cout, *session, fakes.clock.Now());
  std::cout.flush();

  std::string resumo = "RESUMO";
  for (int32_t v : session->critiques.gaResumo) resumo += "\t" + std::to_string(v);
  std::fprintf(stderr, "%s\n", resumo.c_str());
  std::fflush(stderr);
  if (accepted) return 0;
  return session->bFalhaArquivo || session->bArquivoAlterado ? 4 : 1;
}
