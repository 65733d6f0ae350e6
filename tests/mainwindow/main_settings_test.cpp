// The settings file, the recent-path lists and the checks of what the user
// types in the "Configurar" tab.
#include "mainwindow/main_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <ostream>

#include "foundation/recent_path_scrambling.h"
#include "read_only_folder.h"
#include "settings_test_support.h"
#include "test_support.h"

namespace tessivar::mainwindow {

namespace {

using testing::FakeEnvironment;
using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;
using namespace std::string_literals;

// CreateFileConfig returns true only when it wrote the default bytes where no file was; with a
// file already there it returns false and leaves every byte as it was.
TEST(CreateFileConfig, WritesTheTenDefaultLinesWhereThereIsNoFile) {
  FakeEnvironment env;
  const std::string path = env.folder() + "/Config.ini";
  EXPECT_TRUE(CreateFileConfig(path));
  EXPECT_EQ(ReadFileBytes(path), kDefaultConfigBytes);
  // A file there is the user's: never replaced whole.
  const std::string kept = "[PATH]\r\nFilePath = /somewhere/hov.exe\r\n" + std::string(100000, 'x');
  // A large content that is not the default makes any rewrite or truncation show up in the byte
  // comparison below.
  WriteFileBytes(path, kept);
  EXPECT_FALSE(CreateFileConfig(path));
  EXPECT_EQ(ReadFileBytes(path), kept);
  // Counting the folder's entries catches a temporary or backup file left beside Config.ini:
  // exactly one entry must remain.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(env.folder()), {}), 1)
      << "only the file itself in the folder";
}

// Only the keys that are missing or empty get their defaults; every other
// byte stays, the transmission program's path and other sections included.
TEST(CompleteFileConfig, FillsOnlyWhatIsMissingInPlace) {
  // Each row gives the file's bytes before CompleteFileConfig and the exact bytes it must leave.
  struct Case {
    const char* name;
    std::string before, after;
  };
  // The first row shows an empty key rewritten as Num=3000 with no blanks around '=', while the
  // other lines, the unknown [MINHA] section included, keep their bytes. The second shows a
  // missing key added under its own existing section, missing sections appended at the end, and
  // the file's LF line ends used for the added lines.
  const Case cases[] = {
      {"Num empty",
       "[PATH]\r\nFilePath = /opt/k/hov.exe\r\n[CRITICAS]\r\nNum = \r\n[LISTAR]\r\nOpcao = ERROS\r\n"
       "[UF CONTRIB]\r\nValue = SP\r\n[TIPO VALIDACAO]\r\nValue = 1\r\n[MINHA]\r\nnota = x\r\n",
       "[PATH]\r\nFilePath = /opt/k/hov.exe\r\n[CRITICAS]\r\nNum=3000\r\n[LISTAR]\r\nOpcao = ERROS\r\n"
       "[UF CONTRIB]\r\nValue = SP\r\n[TIPO VALIDACAO]\r\nValue = 1\r\n[MINHA]\r\nnota = x\r\n"},
      {"keys and sections missing, LF line ends", "; minhas notas\n[PATH]\nFilePath=/h/hov.exe\n[LISTAR]\n",
       "; minhas notas\n[PATH]\nFilePath=/h/hov.exe\n[LISTAR]\nOpcao=TUDO\n[CRITICAS]\nNum=3000\n"
       "[UF CONTRIB]\nValue=RS\n[TIPO VALIDACAO]\nValue=0\n"},
      {"nothing missing", kDefaultConfigBytes, kDefaultConfigBytes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeEnvironment env;
    const std::string path = env.folder() + "/Config.ini";
    WriteFileBytes(path, c.before);
    // The call reports true also when nothing was missing, as the third row shows.
    EXPECT_TRUE(CompleteFileConfig(path));
    EXPECT_EQ(ReadFileBytes(path), c.after);
    // No side file may be left in the folder after the completion.
    EXPECT_EQ(testing::FolderNames(env.folder()), std::vector<std::string>{"Config.ini"});
  }
}

// A folder that cannot be written makes CreateFileConfig show one Critical prompt and end the
// program, which the test sees as testing::ProgramEnded.
TEST(CreateFileConfig, AFolderThatCannotBeWrittenIsReportedAndEndsTheProgram) {
  FakeEnvironment env;
  env.prompts.answerDefault = true;
  const std::string path = env.folder() + "/Config.ini";
  // Effective() is false where the folder stays writable despite the lock, and the test is then
  // skipped.
  testing::ReadOnlyFolder readOnly(env.folder());
  if (!readOnly.Effective()) GTEST_SKIP() << "the folder stays writable here";
  EXPECT_THROW(CreateFileConfig(path), testing::ProgramEnded);
  ASSERT_EQ(env.prompts.shown.size(), 1u);
  EXPECT_EQ(env.prompts.shown[0].icon, PromptIcon::Critical);
  // The prompt names the routine that failed, so the message tells where the write went wrong.
  EXPECT_NE(env.prompts.shown[0].text.find("Rotina:Tessivar.frmMain.CreateFileConfig"), std::string::npos);
}

// content left unset means no file is written; complete is what LoadConfig reports about the limit
// and list option both being present.
struct ConfigCase {
  const char* name;
  std::optional<std::string> content;  // none: no file
  Settings expected;
  bool complete;
};

TEST(LoadConfig, ReadsTheSettingsAndTellsWhenLimitOrOptionIsMissing) {
  // Settings read as {program path, limit text, list option, file mode}. Section and key names
  // match in any letter case and values are trimmed. An unknown option gives None but still counts
  // as present, and a limit such as abc is kept as text. File mode is on only for a trimmed 1; 2
  // or an empty value leave it off. complete is false when Num or Opcao is missing or empty.
  const ConfigCase cases[] = {
      {"defaults", kDefaultConfigBytes, {"", "3000", ListOption::Tudo, false}, true},
      {"no file", std::nullopt, {}, false},
      {"empty file", "", {}, false},
      {"Num empty", "[CRITICAS]\r\nNum = \r\n[LISTAR]\r\nOpcao=TUDO\r\n", {"", "", ListOption::Tudo, false}, false},
      {"Num missing", "[LISTAR]\r\nOpcao=ERROS\r\n", {"", "", ListOption::Erros, false}, false},
      {"Opcao missing", "[CRITICAS]\r\nNum=10\r\n", {"", "10", ListOption::None, false}, false},
      {"lower-case option",
       "[critiCAS]\r\nnum=10\r\n[listar]\r\nopcao = advertencias\r\n",
       {"", "10", ListOption::Advertencias, false},
       true},
      {"unknown option",
       "[CRITICAS]\r\nNum=abc\r\n[LISTAR]\r\nOpcao=Todas\r\n",
       {"", "abc", ListOption::None, false},
       true},
      {"file mode",
       "[CRITICAS]\r\nNum=1\r\n[LISTAR]\r\nOpcao=erros\r\n[TIPO VALIDACAO]\r\nValue = 1 \r\n",
       {"", "1", ListOption::Erros, true},
       true},
      {"mode other than 1", "[TIPO VALIDACAO]\r\nValue=2\r\n", {}, false},
      {"mode empty", "[TIPO VALIDACAO]\r\nValue=\r\n", {}, false},
      {"LF-only lines",
       "[PATH]\nFilePath=/opt/x/hov.exe\n[CRITICAS]\nNum=7\n[LISTAR]\nOpcao=TUDO\n",
       {"/opt/x/hov.exe", "7", ListOption::Tudo, false},
       true},
      // Windows-1252 in the file, UTF-8 out; a NUL ends a value.
      {"code page and binary bytes",
       "[PATH]\r\nFilePath = /a\xE7\xE3o/\x80\x01hov.exe\r\n[CRITICAS]\r\nNum=5\0z\r\n"s,
       {"/a\xC3\xA7\xC3\xA3o/\xE2\x82\xAC\x01hov.exe", "5", ListOption::None, false},
       false},
  };
  for (const ConfigCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeEnvironment env;
    const std::string path = env.folder() + "/Config.ini";
    if (c.content) WriteFileBytes(path, *c.content);
    // A fresh FakeEnvironment per row gives each row its own folder, so no earlier row's
    // Config.ini is read.
    LoadedConfig got = LoadConfig(path);
    EXPECT_EQ(got.settings, c.expected);
    EXPECT_EQ(got.complete, c.complete);
  }
}

// limit is what LimitFromText returns: the number itself for a valid text, and 3000 for every
// refused one.
struct LimitCase {
  const char* text;
  LimitVerdict verdict;
  int32_t limit;  // LimitFromText
};

TEST(Limit, TypedTextsGetTheirMessageAndOnlyWholeNumbersInRangeCount) {
  // Surrounding blanks and a leading plus are accepted and leading zeros are ignored. A sign
  // alone, an exponent, an inner blank or full-width digits are not numeric. A point or comma
  // gives NotInteger, even for 12.0 and -1.5. Zero, -0, negatives and anything above 30000 are
  // OutOfRange, as is a value far beyond 32-bit range.
  const LimitCase cases[] = {
      {"1", LimitVerdict::Valid, 1},
      {"30000", LimitVerdict::Valid, 30000},
      {"250", LimitVerdict::Valid, 250},
      {" 12 ", LimitVerdict::Valid, 12},
      {"\t42", LimitVerdict::Valid, 42},
      {"+7", LimitVerdict::Valid, 7},
      {"007", LimitVerdict::Valid, 7},
      {"", LimitVerdict::NotNumeric, 3000},
      {"   ", LimitVerdict::NotNumeric, 3000},
      {"abc", LimitVerdict::NotNumeric, 3000},
      {"12a", LimitVerdict::NotNumeric, 3000},
      {"1e3", LimitVerdict::NotNumeric, 3000},
      {"1 2", LimitVerdict::NotNumeric, 3000},
      {"-", LimitVerdict::NotNumeric, 3000},
      {".", LimitVerdict::NotNumeric, 3000},
      {"+-1", LimitVerdict::NotNumeric, 3000},
      {"\xEF\xBC\x91\xEF\xBC\x92", LimitVerdict::NotNumeric, 3000},  // full-width digits
      {"12,5", LimitVerdict::NotInteger, 3000},
      {"12.0", LimitVerdict::NotInteger, 3000},
      {"3.000", LimitVerdict::NotInteger, 3000},
      {"-1.5", LimitVerdict::NotInteger, 3000},
      {"0", LimitVerdict::OutOfRange, 3000},
      {"-0", LimitVerdict::OutOfRange, 3000},
      {"-5", LimitVerdict::OutOfRange, 3000},
      {"30001", LimitVerdict::OutOfRange, 3000},
      {"99999999999999999999999", LimitVerdict::OutOfRange, 3000},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    // ReadLimit, LimitFromText and CheckLimitText must agree on each text: there is no notice
    // exactly when the verdict is Valid, and otherwise the notice is the constant for that
    // verdict.
    EXPECT_EQ(ReadLimit(c.text).verdict, c.verdict);
    EXPECT_EQ(LimitFromText(c.text), c.limit);
    std::optional<Notice> notice = CheckLimitText(c.text);
    switch (c.verdict) {
      case LimitVerdict::Valid:
        EXPECT_FALSE(notice.has_value());
        break;
      case LimitVerdict::NotNumeric:
        EXPECT_EQ(notice, kLimitNotNumeric);
        break;
      case LimitVerdict::NotInteger:
        EXPECT_EQ(notice, kLimitNotInteger);
        break;
      case LimitVerdict::OutOfRange:
        EXPECT_EQ(notice, kLimitOutOfRange);
        break;
    }
  }
  // The texts and icons the window shows.
  EXPECT_EQ(kLimitNotNumeric.text, "Número de críticas inválido. Digite um número.");
  // The texts are compared byte for byte, accents included, because the window shows them as they
  // are.
  EXPECT_EQ(kLimitNotInteger.text, "Número de críticas deve ser um valor inteiro.");
  EXPECT_EQ(kLimitOutOfRange.text, "Número de críticas deve estar entre 1 e 30000.");
  EXPECT_EQ(kLimitOutOfRange.icon, PromptIcon::Exclamation);
}

// An empty path is accepted without a notice. Any other path must contain the program name,
// matched without regard to letter case since HOV.EXE passes, and must name an existing regular
// file.
TEST(HovPath, NeedsTheProgramNameAndAnExistingFile) {
  TempDir dir;
  WriteFileBytes(dir.File("HOV.EXE"), "x");
  WriteFileBytes(dir.File("other.exe"), "x");
  ::mkdir(dir.File("hov.exe.d").c_str(), 0755);
  struct Case {
    std::string path;
    std::optional<Notice> notice;
  };
  // On a case-sensitive file system only HOV.EXE exists, so the lower-case path passes the name
  // check and then gets kHovNotFound. hov.exe.d passes the name check too, because the name need
  // not end the path, and is refused as a folder. Three blanks are not taken as empty and get
  // kHovNameMissing.
  const Case cases[] = {
      {"", std::nullopt},
      {dir.File("HOV.EXE"), std::nullopt},
      {"   ", kHovNameMissing},
      {dir.File("other.exe"), kHovNameMissing},
      {dir.File("hov.exe"), kHovNotFound},
      {dir.File("hov.exe.d"), kHovNotFound},  // a folder is no program
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(CheckHovPath(c.path), c.notice);
    // HovPathIsValid is true exactly when CheckHovPath gives no notice, the empty path included.
    EXPECT_EQ(HovPathIsValid(c.path), !c.notice.has_value());
  }
  EXPECT_EQ(kHovNameMissing.text, "O caminho completo do HOV deve incluir o nome do programa (hov.exe)");
  EXPECT_EQ(kHovNotFound.text, "O HOV não foi encontrado no lugar especificado!");
}

// Entries in UTF-8, in a single-byte code page, with CR LF inside, or holding every non-NUL byte
// must all read back unchanged.
TEST(RecentList, RoundTripsAnyPathBytesOneCrLfLineEach) {
  TempDir dir;
  std::string everyByte;
  // Bytes 1 to 255: every value but NUL, so the encoding must carry bytes that are invalid UTF-8
  // and bytes that are line breaks.
  for (int b = 1; b < 256; ++b) everyByte.push_back(static_cast<char>(b));
  const std::vector<std::string> entries = {"/home/ana/a\xC3\xA7\xC3\xA3o.txt", "/dados/\xE7\xE3o latin-1.txt",
                                            "/x/with\r\nbreaks", everyByte};
  const std::string path = dir.File("Rol.dat");
  EXPECT_EQ(WriteRecentList(path, entries), OwnFileWrite::Written);
  std::string expected;
  // Each entry is stored in its Enc form and ended by CR LF, so an entry that holds CR LF still
  // takes exactly one line.
  for (const std::string& e : entries) expected += Enc(e) + "\r\n";
  EXPECT_EQ(ReadFileBytes(path), expected);
  const RecentList read = LoadCombo(path);
  EXPECT_EQ(read.entries, entries);
  // A clean read marks nothing to be kept and reports no problem.
  EXPECT_FALSE(read.file.keep);
  EXPECT_EQ(read.problem, "");
  // An empty list writes zero bytes.
  WriteRecentList(path, {});
  EXPECT_EQ(ReadFileBytes(path), "");
}

// What could be read is listed; a file with anything that could not be read
// is kept as it is at shut-down, and the user is told.
TEST(RecentList, ReadsWhatItCanFromHandEditedOrDamagedFiles) {
  // Enc gives the stored form of a path; the rows build damaged files around these two valid
  // lines.
  const std::string a = Enc("/a.txt"), b = Enc("/b.txt");
  // A line of exactly kMaxRecentLineLength characters is still read; one more character makes it
  // refused.
  const std::string longest(kMaxRecentLineLength, 'A');
  std::string lower = a;
  // Lower-casing the encoded line checks that its hexadecimal digits are accepted in either letter
  // case.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  struct Case {
    const char* name;
    std::string content;
    std::vector<std::string> expected;
    bool kept;
  };
  // Line ends may be CR LF, LF or a lone CR; blank lines and stray CRs are skipped, and a last
  // line without an end still counts. A bad line is dropped while the lines around it are kept,
  // and only such a line marks the file to be kept.
  const Case cases[] = {
      {"empty file", "", {}, false},
      {"CR LF", a + "\r\n" + b + "\r\n", {"/a.txt", "/b.txt"}, false},
      {"LF only", a + "\n" + b + "\n", {"/a.txt", "/b.txt"}, false},
      {"lone CR, last line without end", a + "\r" + b, {"/a.txt", "/b.txt"}, false},
      {"trailing CRs and blank lines", a + "\r\r\n\r\n\n" + b + "\r\n\r\n", {"/a.txt", "/b.txt"}, false},
      {"lower-case digits", lower + "\r\n", {"/a.txt"}, false},
      {"line at the length bound", longest + "\r\n" + a, {DecodeText(longest, kRecentPathKey), "/a.txt"}, false},
      {"not hexadecimal", a + "\r\nZZ-q\r\n", {"/a.txt"}, true},
      {"binary bytes", std::string("\x00\xFF\x80", 3) + "\r\n" + b, {"/b.txt"}, true},
      {"odd length", a.substr(1) + "\r\n" + b, {"/b.txt"}, true},
      {"decodes to a NUL", Enc("/a"s + '\0' + "b") + "\r\n" + b, {"/b.txt"}, true},
      {"line beyond the length bound", a + "\r\n" + longest + "B\r\n" + b, {"/a.txt", "/b.txt"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFileBytes(dir.File("Rol.dat"), c.content);
    const RecentList got = LoadCombo(dir.File("Rol.dat"));
    EXPECT_EQ(got.entries, c.expected);
    EXPECT_EQ(got.file.keep, c.kept);
    // There is a problem message exactly when the file is kept, and the message names the file's
    // path.
    EXPECT_EQ(got.problem.empty(), !c.kept);
    if (c.kept) {
      EXPECT_NE(got.problem.find(dir.File("Rol.dat")), std::string::npos) << got.problem;
    }
  }
}

// A missing file reads as an empty list with nothing kept and no problem.
TEST(RecentList, MissingOrNonFileGivesNoEntries) {
  TempDir dir;
  const RecentList missing = LoadCombo(dir.File("Rol.dat"));
  EXPECT_TRUE(missing.entries.empty());
  EXPECT_FALSE(missing.file.keep);
  EXPECT_EQ(missing.problem, "");
  ::mkdir(dir.File("Rol2.dat").c_str(), 0755);
  // A folder at the list's path gives no entries but is marked to be kept, and the problem text is
  // NotOursText for that path.
  const RecentList folder = LoadCombo(dir.File("Rol2.dat"));
  EXPECT_TRUE(folder.entries.empty());
  EXPECT_TRUE(folder.file.keep);
  EXPECT_EQ(folder.problem, NotOursText(dir.File("Rol2.dat")));
}

// A file far beyond kMaxRecentFileBytes is read only up to that bound.
TEST(RecentList, AHugeFileIsReadUpToTheSizeBound) {
  TempDir dir;
  // Six bytes a line: the bound falls inside a line, which is dropped.
  const std::string line = Enc("ab") + "\r\n";
  ASSERT_EQ(line.size(), 6u);
  std::string content;
  content.reserve(kMaxRecentFileBytes + 6000);
  while (content.size() < kMaxRecentFileBytes + 6000) content += line;
  WriteFileBytes(dir.File("Rol.dat"), content);
  const RecentList got = LoadCombo(dir.File("Rol.dat"));
  // With 6-byte lines, the whole lines within the bound number kMaxRecentFileBytes / 6; the line
  // cut by the bound and every line after it are left out.
  EXPECT_EQ(got.entries.size(), kMaxRecentFileBytes / 6);
  EXPECT_EQ(got.entries.back(), "ab");
  EXPECT_TRUE(got.file.keep) << "what lies beyond the bound is not dropped from the file";
}

// An unreadable list no longer ends the program: it starts empty and the
// file is kept; the message names the file and says why.
TEST(RecentList, AFileThatCannotBeReadGivesAnEmptyListAndIsKept) {
  // A file whose permissions forbid reading gives an empty list, a kept file and a problem
  // message, and no prompt.
  FakeEnvironment env;
  const std::string path = env.folder() + "/Rol.dat";
  WriteFileBytes(path, Enc("/a.txt") + "\r\n");
  ::chmod(path.c_str(), 0);
  testing::ReadOnlyFolder readOnly(env.folder());
  if (!readOnly.Effective()) GTEST_SKIP() << "permissions are not enforced here";
  // LoadCombo shows nothing itself: it returns the message in problem for start-up to show.
  const RecentList got = LoadCombo(path);
  EXPECT_TRUE(got.entries.empty());
  EXPECT_TRUE(got.file.keep);
  EXPECT_EQ(got.problem, "Não foi possível ler o arquivo \"" + path +
                             "\" (permissão negada): a lista de recentes começa vazia, e o arquivo fica como está.");
  EXPECT_TRUE(env.prompts.shown.empty()) << "start-up says it, once, with the other notes";
}

}  // namespace
}  // namespace tessivar::mainwindow
