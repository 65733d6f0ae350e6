// The export format, and the headless tool end to end.
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "read_only_folder.h"
#include "foundation/failure.h"
#include "qem_builder.h"
#include "validation_harness.h"

namespace tessivar::testing {
namespace {

TEST_F(ValidationTest, ExportWritesEveryCritiqueInTheFileCodePage) {
  session->file.gsArquivoAtual = "/dados/março.txt";
  auto& c = session->critiques;
  c.AddErr(1, 0, validation::CritiqueKind::Rejection, 36, "10", "", 5);
  c.AddErr(7, 0, validation::CritiqueKind::Rejection, 35, "", "", 0);
  std::ostringstream out;
  ASSERT_TRUE(reports::WriteCritiqueExport(out, *session, LocalDateTime{2026, 3, 4, 5, 6, 7, 0}));
  EXPECT_EQ(out.str(), ToWindows1252("Críticas do arquivo /dados/março.txt - 04/03/2026 05:06:07\r\n"
                                     "Linha\tTR\tCrítica\tDescrição\r\n"
                                     "1\t10\tRejeição\tVersão do Layout: Conteúdo fixo diferente do esperado\r\n"
                                     "7\t  \tRejeição\tRegistro do tipo 90 não encontrado\r\n"));
}

TEST_F(ValidationTest, ExportStopsWhenToldAndNeverReplacesTheDataFile) {
  for (int i = 1; i <= 600; ++i) session->critiques.AddErr(i, 0, validation::CritiqueKind::Rejection, 34, "XX", "", 0);
  std::vector<int32_t> ticks;
  std::ostringstream out;
  EXPECT_FALSE(reports::WriteCritiqueExport(out, *session, {}, [&](int32_t n, int32_t) {
    ticks.push_back(n);
    return n < 500;
  }));
  EXPECT_EQ(ticks, (std::vector<int32_t>{250, 500}));

  path = dir.File("data.txt");
  WriteFileBytes(path, "dados");
  session->file.gsArquivoAtual = path;
  EXPECT_THROW(reports::ExportCritiquesToFile(dir.path() + "/./data.txt", *session, {}), Failure);
  EXPECT_EQ(ReadFileBytes(path), "dados");
  EXPECT_TRUE(reports::ExportCritiquesToFile(dir.File("out.txt"), *session, {}));
  std::ostringstream whole;
  reports::WriteCritiqueExport(whole, *session, {});
  EXPECT_EQ(ReadFileBytes(dir.File("out.txt")), whole.str());
}

TEST_F(ValidationTest, AFailedExportLeavesTheTargetAsItWas) {
  for (int i = 1; i <= 2000; ++i) session->critiques.AddErr(i, 0, validation::CritiqueKind::Rejection, 34, "65", "", 0);
  const std::string target = dir.File("out.txt");
  WriteFileBytes(target, "anterior");

  // The disk takes no more bytes part way through (a file size limit stands
  // in for a full disk).
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 4096;
  setrlimit(RLIMIT_FSIZE, &small);
  EXPECT_THROW(reports::ExportCritiquesToFile(target, *session, {}), Failure);
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(ReadFileBytes(target), "anterior");
  EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{"out.txt"});

  // A folder that cannot be written.
  const std::string folder = dir.File("ro");
  std::filesystem::create_directory(folder);
  {
    ReadOnlyFolder ro(folder);
    ASSERT_TRUE(ro.Effective());
    try {
      reports::ExportCritiquesToFile(folder + "/out.txt", *session, {});
      ADD_FAILURE() << "no failure";
    } catch (const Failure& f) {
      EXPECT_EQ(f.Number(), err::kPermissionDenied);
    }
  }
  EXPECT_TRUE(FolderNames(folder).empty());
}

struct ToolRun {
  int status;
  std::string out, err;
};

// The tool runs from a copy in a folder of the test's own: its program
// folder, where its error log lands, goes with the test.
struct ToolCopy {
  ToolCopy() {
    std::filesystem::copy_file(BuiltProgramFolder() + "/tessivar-check", program.File("tessivar-check"));
    CopyBuiltLibraries(program.path(), {"libDllInscE32.so"});
  }
  TempDir program;
};

ToolRun RunTool(const ToolCopy& tool, const std::string& args, const TempDir& dir) {
  std::string cmd = tool.program.File("tessivar-check") + " " + args + " >" + dir.File("o") + " 2>" + dir.File("e");
  int raw = std::system(cmd.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFileBytes(dir.File("o")), ReadFileBytes(dir.File("e"))};
}

// The size of the error log in the build's program folder (0 when none).
uintmax_t BuiltLogSize() {
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(BuiltProgramFolder() + "/QEM_ERROS.txt", ec);
  return ec ? 0 : size;
}

TEST(TessivarCheck, VerdictOutputAndSummary) {
  const uintmax_t builtLog = BuiltLogSize();
  ToolCopy tool;
  TempDir dir;
  std::string good = dir.File("good.txt");
  WriteFileBytes(good, QemFile::Valid().Bytes());
  ToolRun ok = RunTool(tool, "--today 2026-12-12 " + good, dir);
  EXPECT_EQ(ok.status, 0);
  EXPECT_EQ(ok.out.substr(ok.out.find("\r\n") + 2), ToWindows1252("Linha\tTR\tCrítica\tDescrição\r\n"));
  EXPECT_EQ(ok.err, "RESUMO\t0\t0\t1\t0\t0\t1\t0\t0\t2\t0\t0\t1\t0\t0\t1\n");

  QemFile f = QemFile::Valid();
  f.lines.pop_back();
  std::string bad = dir.File("bad.txt");
  WriteFileBytes(bad, f.Bytes());
  ToolRun no = RunTool(tool, "--today 2026-12-12 " + bad, dir);
  EXPECT_EQ(no.status, 1);
  EXPECT_NE(no.out.find("\r\n5\t  \t" + ToWindows1252("Rejeição\tRegistro do tipo 90 não encontrado") + "\r\n"),
            std::string::npos);
  EXPECT_EQ(no.err, "RESUMO\t0\t0\t1\t0\t0\t1\t0\t0\t2\t0\t0\t1\t0\t0\t0\n");

  // A file that could not be read is told apart from a rejected one.
  for (const std::string& unreadable : {dir.File("missing.txt"), dir.path()}) {
    ToolRun run = RunTool(tool, unreadable, dir);
    EXPECT_EQ(run.status, 4) << unreadable;
    EXPECT_EQ(run.err.rfind("PROMPT\tTessivar\tData e Hora:", 0), 0u) << unreadable;
  }
  // Both are logged in the copy's folder, none in the build's.
  const std::string log = ReadFileBytes(tool.program.File("QEM_ERROS.txt"));
  EXPECT_NE(log.find("gsArquivoAtual=" + dir.File("missing.txt") + "\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("gsArquivoAtual=" + dir.path() + "\r\n"), std::string::npos) << log;
  EXPECT_EQ(BuiltLogSize(), builtLog);

  EXPECT_EQ(RunTool(tool, "", dir).status, 2);
  for (const char* date : {"2026-13-45", "2026-02-31", "2026-02-29", "2026-04-31", "2026-00-10"})
    EXPECT_EQ(RunTool(tool, std::string("--today ") + date + " " + good, dir).status, 2) << date;
  EXPECT_EQ(RunTool(tool, "--today 2028-02-29 " + good, dir).status, 0);
}

}  // namespace
}  // namespace tessivar::testing
