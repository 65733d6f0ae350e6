/*
 * Tests how a failure is reported. ComposeErrorReport builds the report text from the program,
 * module and routine plus the failure's details. ReportError shows that text in a box, appends it
 * to the log in the program folder, and may end the program; the ReportMode picks which of these
 * happen. Guarded and Reported run a body under a ReportSite and report whatever it throws. Each
 * test sets up a FakeEnvironment for the clock, prompts and log folder, then reads the log back as
 * bytes and compares it with composed text after a separator line. The last tests check the
 * Portuguese failure descriptions.
 */
#include "foundation/error_report.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "codepage/windows1252.h"
#include "foundation/library_binding.h"
#include "foundation/program_folder.h"
#include "tessivar_version.h"
#include "test_support.h"

namespace tessivar {
namespace {

using testing::FakeEnvironment;
using testing::ProgramEnded;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

// Every block appended to the log starts with this 80-dash line ending in CRLF, so tests find a
// block by looking for the separator followed by its date line.
const std::string kSeparator = std::string(80, '-') + "\r\n";

// Joins the three version constants with dots after the label; for example, 1, 2 and 3 give
// "Versão:1.2.3\r\n".
std::string VersionLine() {
  return "Versão:" + std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor) + "." +
         std::to_string(kVersionRevision) + "\r\n";
}

// The log sits in the program folder, so tests stat and read it at this path to tell whether
// ReportError wrote anything.
std::string LogPath() { return BuildPath(ProgramFolder(), "QEM_ERROS.txt"); }

// The date, version and routine lines always come first. Each later line appears only when its
// value is set: a non-empty text or a non-zero number.
TEST(ErrorReport, ComposesOnlyTheLinesThatHaveValues) {
  FakeEnvironment env;
  // The clock's fields fill the report's first line as day/month/year-hour:minute:second, each
  // field but the year padded to two digits.
  env.clock.now = {2004, 2, 9, 7, 5, 3, 0};
  // The routine line joins program, module and routine with dots.
  const std::string head =
      "Data e Hora:09/02/2004-07:05:03\r\n" + VersionLine() + "Rotina:Tessivar.modMain.CheckDate\r\n";
  struct Case {
    const char* name;
    std::string message, params;
    int32_t number;
    std::string description, source;
    int32_t line;
    std::string body;
  };
  // The default sentence fills "Mensagem" only when a number is given without a message. A message
  // given alone prints without an "Erro Nro" line, and a zero number never prints.
  const Case cases[] = {
      {"nothing but the three fixed lines", "", "", 0, "", "", 0, ""},
      {"default sentence for a failure without message", "", "", 53, "", "", 0,
       "Mensagem:Um erro ocorreu na execução desta rotina.\r\nErro Nro:53\r\n"},
      {"own message replaces the sentence", "Verifique!", "", 53, "", "", 0, "Mensagem:Verifique!\r\nErro Nro:53\r\n"},
      {"own message without a failure", "Verifique!", "", 0, "", "", 0, "Mensagem:Verifique!\r\n"},
      {"negative number keeps its sign", "", "", -2147221503, "", "", 0,
       "Mensagem:Um erro ocorreu na execução desta rotina.\r\nErro Nro:-2147221503\r\n"},
      {"parameters over several lines keep one label", "", "a=1\r\nb=2\r\nc=3", 0, "", "", 0,
       "Param Entr:a=1\r\nb=2\r\nc=3\r\n"},
      {"all lines", "", "sValue=x", 6, "Overflow", "Tessivar", 190,
       "Mensagem:Um erro ocorreu na execução desta rotina.\r\nParam Entr:sValue=x\r\nErro Nro:6\r\n"
       "Erro Desc:Overflow\r\nErro Orig:Tessivar\r\nErro Linha:190\r\n"},
      {"description without source, line without number", "", "", 0, "Overflow", "", 20,
       "Erro Desc:Overflow\r\nErro Linha:20\r\n"},
  };
  // The arguments run as program, module, routine, message, parameters, number, description,
  // source and line.
  for (const Case& c : cases) {
    EXPECT_EQ(ComposeErrorReport("Tessivar", "modMain", "CheckDate", c.message, c.params, c.number, c.description,
                                 c.source, c.line),
              head + c.body)
        << c.name;
  }
}

// Checks, when the box is shown, that nothing has been logged yet.
class LogCheckingPrompts final : public PromptService {
 public:
  // Records whether the log already exists at the moment the box is asked for, which shows the box
  // comes before the log write.
  PromptAnswer Ask(PromptIcon icon, const std::string& title, const std::string& text, PromptButtons buttons) override {
    struct stat st {};
    logExistedWhenShown = ::stat(LogPath().c_str(), &st) == 0;
    shown.push_back({icon, title, text, buttons});
    return PromptAnswer::Ok;
  }
  // Starts true, so the later EXPECT_FALSE fails if the box is never shown.
  bool logExistedWhenShown = true;
  std::vector<testing::ShownPrompt> shown;
};

// In Fatal mode the report shows a critical box with only an OK button, then writes the log, then
// ends the program by throwing ProgramEnded.
TEST(ErrorReport, ShowsThenLogsThenEnds) {
  FakeEnvironment env;
  LogCheckingPrompts prompts;
  // Only the prompt service is replaced while ScopedServices is alive, so ReportError asks
  // LogCheckingPrompts instead of the fake environment's prompts.
  Services only;
  only.prompts = &prompts;
  ScopedServices scoped(only);
  env.clock.now = {2026, 1, 2, 23, 59, 7, 0};

  EXPECT_THROW(ReportError("Tessivar", "modMain", "CheckCPF", "", "Value=-2345678909", 13, "Type mismatch", "Tessivar",
                           0, ReportMode::Fatal),
               ProgramEnded);

  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_FALSE(prompts.logExistedWhenShown);
  EXPECT_EQ(prompts.shown[0].icon, PromptIcon::Critical);
  EXPECT_EQ(prompts.shown[0].title, kAppTitle);
  EXPECT_EQ(prompts.shown[0].buttons, PromptButtons::Ok);
  // The box text is exactly the composed report, with no separator line.
  const std::string report = prompts.shown[0].text;
  EXPECT_EQ(report, ComposeErrorReport("Tessivar", "modMain", "CheckCPF", "", "Value=-2345678909", 13, "Type mismatch",
                                       "Tessivar", 0));

  // The log holds the same text as single bytes of the ANSI code page.
  std::string expected = kSeparator + "Data e Hora:02/01/2026-23:59:07\r\nVers\xE3o:" + std::to_string(kVersionMajor) +
                         "." + std::to_string(kVersionMinor) + "." + std::to_string(kVersionRevision) +
                         "\r\nRotina:Tessivar.modMain.CheckCPF\r\n"
                         "Mensagem:Um erro ocorreu na execu\xE7\xE3o desta rotina.\r\n"
                         "Param Entr:Value=-2345678909\r\nErro Nro:13\r\nErro Desc:Type mismatch\r\n"
                         "Erro Orig:Tessivar\r\n";
  // The log block is the separator followed by the same report converted to single bytes, which is
  // why the accented letters appear as escapes.
  EXPECT_EQ(ReadFileBytes(LogPath()), expected);
}

// Fatal shows, logs and ends; FatalUnlogged shows and ends without logging; Recoverable shows and
// logs but returns; LogOnly logs without showing.
TEST(ErrorReport, ModeChoosesWhatHappens) {
  struct Case {
    ReportMode mode;
    bool shown, logged, ended;
  };
  const Case cases[] = {
      {ReportMode::Fatal, true, true, true},
      {ReportMode::FatalUnlogged, true, false, true},
      {ReportMode::Recoverable, true, true, false},
      {ReportMode::LogOnly, false, true, false},
  };
  for (const Case& c : cases) {
    // A fresh environment for each case is what lets the FatalUnlogged case find no log after the
    // Fatal case has written one.
    FakeEnvironment env;
    env.prompts.answerDefault = true;
    bool ended = false;
    try {
      ReportError("Tessivar", "frmMain", "Form_Load", "", "", 5, "x", "", 10, c.mode);
    } catch (const ProgramEnded&) {
      ended = true;
    }
    const int mode = static_cast<int>(c.mode);
    EXPECT_EQ(env.prompts.shown.size(), c.shown ? 1u : 0u) << mode;
    struct stat st {};
    EXPECT_EQ(::stat(LogPath().c_str(), &st) == 0, c.logged) << mode;
    if (c.logged) {
      // rfind with position 0 only matches at the start, so this checks that even the first block
      // of a new log begins with the separator.
      EXPECT_EQ(ReadFileBytes(LogPath()).rfind(kSeparator + "Data e Hora:", 0), 0u) << mode;
    }
    EXPECT_EQ(ended, c.ended) << mode;
  }
}

// Existing bytes are kept, and each report is appended as a separator plus its converted text, in
// call order.
TEST(ErrorReport, AppendsBlocksToAnExistingLog) {
  FakeEnvironment env;
  WriteFileBytes(LogPath(), "old contents\r\n");
  ReportError("Tessivar", "cCRC32", "GetLongFileCrc32", "", "", 53, "File not found", "", 30, ReportMode::LogOnly);
  ReportError("Tessivar", "cCRC32", "GetLongFileCrc32", "", "", 70, "Permission denied", "", 40, ReportMode::LogOnly);
  const std::string first =
      ComposeErrorReport("Tessivar", "cCRC32", "GetLongFileCrc32", "", "", 53, "File not found", "", 30);
  const std::string second =
      ComposeErrorReport("Tessivar", "cCRC32", "GetLongFileCrc32", "", "", 70, "Permission denied", "", 40);
  EXPECT_EQ(ReadFileBytes(LogPath()),
            "old contents\r\n" + kSeparator + ToWindows1252(first) + kSeparator + ToWindows1252(second));
}

// Each block uses a fresh environment with a directory created at the log's path, so every append
// fails.
TEST(ErrorReport, LogThatCannotBeWritten) {
  // A folder in the log's place makes every append fail.
  {
    FakeEnvironment env;
    ASSERT_EQ(::mkdir(LogPath().c_str(), 0755), 0);
    env.prompts.answerDefault = true;
    // A report that does not end the program is shown and the caller goes on.
    EXPECT_NO_THROW(ReportError("Tessivar", "frmMain", "LoadConfig", "", "", 53, "File not found", "", 20,
                                ReportMode::Recoverable));
    // The LogOnly report also fails to write, yet it adds no second notice. The count of two is
    // the Recoverable box plus a single notice that the log is not written.
    EXPECT_NO_THROW(
        ReportError("Tessivar", "modDec", "AddErr", "", "", 53, "File not found", "", 0, ReportMode::LogOnly));
    // The report, and once the word that the log is not written.
    EXPECT_EQ(env.prompts.shown.size(), 2u);
  }
  {
    FakeEnvironment env;
    ASSERT_EQ(::mkdir(LogPath().c_str(), 0755), 0);
    env.prompts.answerDefault = true;
    // A report that ends the program still ends it.
    EXPECT_THROW(ReportError("Tessivar", "modMain", "CheckDate", "", "", 6, "Overflow", "", 190, ReportMode::Fatal),
                 ProgramEnded);
    // The report box and the notice both come before ProgramEnded is thrown.
    EXPECT_EQ(env.prompts.shown.size(), 2u);
  }
}

// The log is one of the program's own files: whatever else stands at its
// name is left as it is, nothing is written through it, the user is told
// once, and the program goes on without the log.
TEST(ErrorReport, TheLogIsNeverWrittenThroughALinkOrIntoAnotherFile) {
  // put places something at the log's name, possibly pointing at the file in the other folder;
  // needsRoot marks cases that need chown to another owner.
  struct Case {
    const char* name;
    std::function<void(const std::string& log, const std::string& elsewhere)> put;
    bool needsRoot;
  };
  const Case cases[] = {
      {"link to a file", [](const std::string& log, const std::string& e) { ::symlink(e.c_str(), log.c_str()); },
       false},
      {"dangling link",
       [](const std::string& log, const std::string& e) {
         ::unlink(e.c_str());
         ::symlink(e.c_str(), log.c_str());
       },
       false},
      {"hard link to a file", [](const std::string& log, const std::string& e) { ::link(e.c_str(), log.c_str()); },
       false},
      {"folder", [](const std::string& log, const std::string&) { ::mkdir(log.c_str(), 0755); }, false},
      {"FIFO", [](const std::string& log, const std::string&) { ::mkfifo(log.c_str(), 0600); }, false},
      {"another user's file",
       [](const std::string& log, const std::string&) {
         // Writing the file and changing its owner needs root, so this case runs only as root.
         WriteFileBytes(log, "theirs");
         ::chown(log.c_str(), 65534, 65534);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Root-only cases are skipped for other users instead of failing their setup.
    if (c.needsRoot && ::geteuid() != 0) continue;
    FakeEnvironment env;
    // The second folder holds the file that links point at, so any write through a link would show
    // up there.
    testing::TempDir other;
    const std::string elsewhere = other.File("notes.txt");
    WriteFileBytes(elsewhere, "notes");
    c.put(LogPath(), elsewhere);
    struct stat before {};
    // lstat describes the entry at the log's name itself, not the target of a link, so before and
    // after compare that entry.
    ASSERT_EQ(::lstat(LogPath().c_str(), &before), 0);
    env.prompts.answerDefault = true;
    // Two LogOnly reports: neither throws, and only the first adds a notice.
    for (int i = 0; i < 2; ++i)
      EXPECT_NO_THROW(
          ReportError("Tessivar", "modDec", "AddErr", "", "", 53, "File not found", "", 0, ReportMode::LogOnly));
    ASSERT_EQ(env.prompts.shown.size(), 1u) << "said once";
    // The notice names the log's path so the user can see which file is in the way.
    EXPECT_NE(env.prompts.shown[0].text.find(LogPath()), std::string::npos) << env.prompts.shown[0].text;
    // In the dangling-link case the target was removed, so its contents are checked only when it
    // exists.
    if (::access(elsewhere.c_str(), F_OK) == 0) {
      EXPECT_EQ(ReadFileBytes(elsewhere), "notes");
    }
    // The other folder keeps only notes.txt, and stays empty for the dangling link, which shows
    // nothing was created through the link.
    EXPECT_EQ(testing::FolderNames(other.path()).size(), std::string(c.name) == "dangling link" ? 0u : 1u);
    struct stat after {};
    ASSERT_EQ(::lstat(LogPath().c_str(), &after), 0);
    // An unchanged type and size show the entry at the log's name was left as it was.
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_size, before.st_size);
  }
}

// A handler's guard, and a core's report, report what the body throws, from
// the site and at the step the body had reached, and let nothing else leave
// but the program end.
TEST(ErrorReportGuard, ReportsFromTheSiteAtTheStepReached) {
  struct Case {
    const char* name;
    ReportSite site;
    int failAt;  // the step at which the body throws; 0: it runs to its end
    bool outOfMemory;
    std::string report;  // the report's variable part, after "Rotina:"; "" when none
    bool ended;
  };
  // The body starts at step 10, moves to 20 and then 30, and throws at failAt. The report's "Erro
  // Linha" is the step reached, for example 20 for the file-not-found case. std::bad_alloc is
  // reported with number 7 and the memory description, using the site's own message.
  const Case cases[] = {
      {"a body that ends reports nothing", {"frmMain", "Reseta", ReportMode::Fatal}, 0, false, "", false},
      {"a failure, at its step, with the parameters",
       {"frmMain", "LoadErr", ReportMode::Fatal, "plNumErros=3\r\npiTipoErro=1"},
       20,
       false,
       "Tessivar.frmMain.LoadErr\r\nMensagem:Um erro ocorreu na execução desta rotina.\r\n"
       "Param Entr:plNumErros=3\r\npiTipoErro=1\r\nErro Nro:53\r\nErro Desc:Arquivo não encontrado\r\n"
       "Erro Orig:Tessivar\r\nErro Linha:20\r\n",
       true},
      {"a lack of memory, with the site's own message",
       {"frmPrint", "cmdPrint_Click", ReportMode::Recoverable, "", "Verifique!"},
       30,
       true,
       "Tessivar.frmPrint.cmdPrint_Click\r\nMensagem:Verifique!\r\nErro Nro:7\r\n"
       "Erro Desc:Memória insuficiente\r\nErro Orig:Tessivar\r\nErro Linha:30\r\n",
       false},
  };
  using Body = std::function<void()>;
  using Helper = bool (*)(const ReportSite&, const int&, const Body&);
  // Each lambda wraps a helper so both fit one function-pointer type. Both take the step by const
  // reference, so they read its value when the body throws, not when they were called.
  const std::pair<const char*, Helper> helpers[] = {
      {"Guarded", [](const ReportSite& site, const int& step, const Body& body) { return Guarded(site, step, body); }},
      {"Reported",
       [](const ReportSite& site, const int& step, const Body& body) { return Reported(site, step, body); }}};
  for (const auto& [helper, run] : helpers) {
    for (const Case& c : cases) {
      SCOPED_TRACE(helper);
      FakeEnvironment env;
      env.prompts.answerDefault = true;
      int step = 10;
      bool ranToEnd = false, ended = false;
      try {
        // The helper returns true only when the body ran to its end.
        ranToEnd = run(c.site, step, Body([&] {
                         step = 20;
                         if (c.failAt == 20)
                           throw Failure(err::kFileNotFound, StandardDescription(err::kFileNotFound), kAppTitle);
                         step = 30;
                         if (c.failAt == 30 && c.outOfMemory) throw std::bad_alloc();
                       }));
      } catch (const ProgramEnded&) {
        ended = true;
      }
      EXPECT_EQ(ranToEnd, c.failAt == 0) << c.name;
      EXPECT_EQ(ended, c.ended) << c.name;
      if (c.report.empty()) {
        EXPECT_TRUE(env.prompts.shown.empty()) << c.name;
        continue;
      }
      ASSERT_EQ(env.prompts.shown.size(), 1u) << c.name;
      const std::string& text = env.prompts.shown[0].text;
      // Adding 7, the length of "Rotina:", keeps only the part of the report after the label.
      const size_t routine = text.find("Rotina:");
      ASSERT_NE(routine, std::string::npos) << c.name;
      EXPECT_EQ(text.substr(routine + 7), c.report) << c.name;
      // The log holds the same text the box showed, converted to single bytes.
      EXPECT_NE(ReadFileBytes(LogPath()).find(ToWindows1252(text)), std::string::npos) << c.name;
    }
  }
}

// The site is also read when the body fails. The body switches it to another routine in LogOnly
// mode, so no box appears and the log names the new routine.
TEST(ErrorReportGuard, ReadsTheSiteWhenTheBodyFails) {
  FakeEnvironment env;
  env.prompts.answerDefault = true;
  ReportSite site{"frmPrint", "cmdPrint_Click", ReportMode::Recoverable};
  Guarded(site, [&] {
    site = {"frmPrint", "ImprimeCriticas", ReportMode::LogOnly};
    throw Failure(err::kDiskFull, StandardDescription(err::kDiskFull), kAppTitle);
  });
  EXPECT_TRUE(env.prompts.shown.empty());
  EXPECT_NE(ReadFileBytes(LogPath()).find("Rotina:Tessivar.frmPrint.ImprimeCriticas\r\n"), std::string::npos);
}

// A box that cannot be shown stays in the guard (its caller is the event
// loop), but leaves a core's report for the window that called the core;
// the end of the program, and anything the guard does not report, go on to
// the caller.
TEST(ErrorReportGuard, LetsOnlyTheProgramEndAndUnreportedExceptionsPass) {
  // Ask throws a device I/O Failure, so every attempt to show a box fails.
  class RefusingPrompts final : public PromptService {
   public:
    PromptAnswer Ask(PromptIcon, const std::string&, const std::string&, PromptButtons) override {
      throw Failure(err::kDeviceIo, StandardDescription(err::kDeviceIo), kAppTitle);
    }
  };
  FakeEnvironment env;
  {
    RefusingPrompts refusing;
    Services only;
    only.prompts = &refusing;
    ScopedServices scoped(only);
    auto fails = [] { throw Failure(err::kFileNotFound, StandardDescription(err::kFileNotFound), kAppTitle); };
    // Guarded keeps the box's failure, since its caller is the event loop.
    EXPECT_NO_THROW(Guarded({"frmMain", "lsvErro_ItemClick", ReportMode::Recoverable}, fails));
    try {
      // Reported lets the box's failure reach its caller, with the device I/O number.
      Reported({"frmMain", "lsvErro_ItemClick", ReportMode::Recoverable}, 70, fails);
      ADD_FAILURE() << "the box's failure stayed in the core";
    } catch (const Failure& f) {
      EXPECT_EQ(f.Number(), err::kDeviceIo);
    }
  }
  // The program end raised inside the body passes through Guarded unchanged.
  EXPECT_THROW(
      Guarded({"frmMain", "mnuSystrayEncerrar_Click", ReportMode::Fatal}, [] { CurrentServices().programEnd->End(0); }),
      ProgramEnded);
  EXPECT_THROW(Guarded({"frmMain", "Reseta", ReportMode::Fatal}, [] { throw std::logic_error("x"); }),
               std::logic_error);
  EXPECT_TRUE(env.prompts.shown.empty());
}

// What a report, a message or a list row says about a failure is Portuguese,
// whichever way the failure was raised.
TEST(ErrorDescriptions, ArePortuguese) {
  struct Case {
    int32_t number;
    const char* description;
  } cases[] = {
      {err::kOverflow, "Estouro"},
      {err::kOutOfMemory, "Memória insuficiente"},
      {err::kSubscriptOutOfRange, "Subscrito fora do intervalo"},
      {err::kBadFileName, "Nome ou número de arquivo incorreto"},
      {err::kFileNotFound, "Arquivo não encontrado"},
      {err::kDeviceIo, "Erro de E/S no dispositivo"},
      {err::kDiskFull, "Disco cheio"},
      {err::kPermissionDenied, "Permissão negada"},
      {err::kPathFileAccess, "Erro de acesso ao caminho/arquivo"},
      {err::kPathNotFound, "Caminho não encontrado"},
      {err::kEntryPointNotFound, "Função não encontrada na biblioteca"},
      {12345, "Erro definido pelo aplicativo ou pelo objeto"},
  };
  // A number with no description of its own, such as 12345, gets the generic application-or-object
  // sentence.
  for (const Case& c : cases) EXPECT_EQ(StandardDescription(c.number), c.description) << c.number;
  struct FromSystem {
    int errnum;
    const char* description;
  } system[] = {
      {ENOENT, "Arquivo não encontrado"},
      {EACCES, "Permissão negada"},
      {ENOSPC, "Disco cheio"},
      {EFBIG, "Disco cheio"},
      {EIO, "Erro de E/S no dispositivo"},
      {EISDIR, "Erro de acesso ao caminho/arquivo"},
  };
  // System error numbers map to the same descriptions; ENOSPC and EFBIG both read as a full disk,
  // and EISDIR as a path/file access error.
  for (const FromSystem& c : system) EXPECT_EQ(FailureFromErrno(c.errnum).Description(), c.description) << c.errnum;
  // A library or a function that cannot be bound names itself in Portuguese.
  try {
    // Binding from a library that does not exist throws a Failure whose description names the
    // library.
    BindLibraryFunction("libnenhuma.so", "Nada");
    ADD_FAILURE() << "bound a missing library";
  } catch (const Failure& f) {
    EXPECT_EQ(f.Description(), "Arquivo não encontrado: libnenhuma.so");
  }
}

}  // namespace
}  // namespace tessivar
