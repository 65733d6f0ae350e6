#pragma once
// Runs the one-file sequence over test data with the fakes installed and
// the real state-registration library in the program folder.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "codepage/windows1252.h"
#include "foundation/program_folder.h"
#include "reports/critique_export.h"
#include "test_support.h"
#include "validation/header_prevalidation.h"
#include "validation/validation_run.h"

namespace tessivar::testing {

inline void CopyStateLibrary(const std::string& folder) { CopyBuiltLibraries(folder, {"libDllInscE32.so"}); }

// The critique lines of a session as the export writes them (UTF-8).
inline std::vector<std::string> CritiqueLines(const validation::ValidationSession& s) {
  std::vector<std::string> out;
  for (int32_t i = 1; i <= s.critiques.GetQtdCriticas(); ++i) out.push_back(reports::ExportCritiqueLine(s, i));
  return out;
}

inline std::vector<std::string> PromptTexts(const FakePrompts& p) {
  std::vector<std::string> out;
  for (const ShownPrompt& x : p.shown) out.push_back(x.title + ": " + x.text);
  return out;
}

class ValidationTest : public ::testing::Test {
 protected:
  ValidationTest() {
    CopyStateLibrary(env.folder());
    env.prompts.answerDefault = true;
    env.clock.now = LocalDateTime{2026, 12, 12, 10, 30, 45, 0};
  }

  // Writes `bytes` to a data file and validates it; returns the verdict.
  bool Validate(const std::string& bytes, const std::string& name = "data.txt") {
    path = dir.File(name);
    WriteFileBytes(path, bytes);
    return ValidatePath(path);
  }
  bool ValidatePath(const std::string& p) { return validation::ArquivoValido(*session, p); }

  FakeEnvironment env;
  TempDir dir;
  std::string path;
  std::unique_ptr<validation::ValidationSession> session = std::make_unique<validation::ValidationSession>();
};

}  // namespace tessivar::testing
