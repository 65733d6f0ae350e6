// tessivar-check [--today YYYY-MM-DD] FILE
//
// Validates one data file as the run window does, without windows. Prompts
// go to stderr as "PROMPT<TAB>title<TAB>text" and are answered with their
// default button; the critique list goes to stdout in the export format;
// then stderr gets "RESUMO" and the 15 summary counters.
// Exit status: 0 accepted, 1 rejected, 2 usage error, 3 the program ended.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "foundation/services.h"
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

class StderrPrompts final : public PromptService {
 public:
  PromptAnswer Ask(PromptIcon, const std::string& title, const std::string& text, PromptButtons buttons) override {
    std::fprintf(stderr, "PROMPT\t%s\t%s\n", OneLine(title).c_str(), OneLine(text).c_str());
    std::fflush(stderr);
    return buttons == PromptButtons::Ok ? PromptAnswer::Ok : PromptAnswer::Yes;
  }
};

// The real clock, with the date replaced when --today is given.
class CheckClock final : public ClockService {
 public:
  explicit CheckClock(ClockService& real) : real_(real) {}
  LocalDateTime Now() override {
    LocalDateTime now = real_.Now();
    if (year_ > 0) {
      now.year = year_;
      now.month = month_;
      now.day = day_;
    }
    return now;
  }
  void Randomize() override { real_.Randomize(); }
  double Random() override { return real_.Random(); }
  void SleepMilliseconds(int ms) override { real_.SleepMilliseconds(ms); }
  bool SetToday(const std::string& text) {
    int y = 0, m = 0, d = 0;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3) return false;
    if (y < 100 || m < 1 || m > 12 || d < 1 || d > 31) return false;
    year_ = y;
    month_ = m;
    day_ = d;
    return true;
  }

 private:
  ClockService& real_;
  int year_ = 0, month_ = 0, day_ = 0;
};

class NoYield final : public YieldService {
 public:
  bool InputPending() override { return false; }
  void Yield() override {}
};

class FlushAndExit final : public ProgramEndService {
 public:
  [[noreturn]] void End(int) override {
    std::fflush(stdout);
    std::cout.flush();
    std::fflush(stderr);
    std::_Exit(3);
  }
};

int Usage() {
  std::fprintf(stderr, "usage: tessivar-check [--today YYYY-MM-DD] FILE\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string path;
  CheckClock clock(*CurrentServices().clock);
  for (int k = 1; k < argc; ++k) {
    std::string a = argv[k];
    if (a == "--today") {
      if (k + 1 >= argc || !clock.SetToday(argv[++k])) return Usage();
    } else if (!a.empty() && a[0] == '-' && a != "-") {
      return Usage();
    } else if (path.empty()) {
      path = a;
    } else {
      return Usage();
    }
  }
  if (path.empty()) return Usage();

  StderrPrompts prompts;
  NoYield yield;
  StoredProgress progress;
  FlushAndExit programEnd;
  ScopedServices scoped(Services{&prompts, &clock, &yield, &progress, &programEnd});

  auto session = std::make_unique<validation::ValidationSession>();
  bool accepted = validation::ArquivoValido(*session, path);

  std::ios::sync_with_stdio(false);
  session->file.gsArquivoAtual = path;
  reports::WriteCritiqueExport(std::cout, *session, clock.Now());
  std::cout.flush();

  std::string resumo = "RESUMO";
  for (int32_t v : session->critiques.gaResumo) resumo += "\t" + std::to_string(v);
  std::fprintf(stderr, "%s\n", resumo.c_str());
  std::fflush(stderr);
  return accepted ? 0 : 1;
}
