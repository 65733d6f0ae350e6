// What the media reader leaves on disk: a medium whose members reach one
// file name in two ways is refused before anything is written, and a copy
// keeps its source's permissions and never leaves a temporary behind.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "interfaces/lumadex.h"
#include "medium_fixtures.h"
#include "test_support.h"

namespace {

using tessivar::testing::ReadFileBytes;
using tessivar::testing::TempDir;
using tessivar::testing::WriteFileBytes;

using fixtures::List;

char* C(const std::string& s) { return const_cast<char*>(s.c_str()); }

// The library's log goes to a folder of this program's own.
class LogFolder : public ::testing::Environment {
 public:
  void SetUp() override { ::setenv("DIRLOG", dir_.path().c_str(), 1); }
  static std::string Text() {
    for (const std::string& n : List(dir_.path())) {
      if (n.size() > 4 && n.substr(n.size() - 4) == ".LOG") return ReadFileBytes(dir_.File(n));
    }
    return "";
  }

 private:
  static TempDir dir_;
};
TempDir LogFolder::dir_;
const auto* const kLog = ::testing::AddGlobalTestEnvironment(new LogFolder);

// ---- one name reached twice ------------------------------------------------------

// "dados.txt" beside the same name after a drive letter, with or without a
// folder: extraction keeps base names, so both would land on one file and
// one of them would be lost. Every entry point refuses the medium, naming
// the file, and writes nothing.
// A medium without password listing "dados.txt", whose archive holds
// `members`, written in tmp: its path.
std::string PlainMedium(TempDir& tmp, const std::vector<fixtures::Entry>& members) {
  fixtures::Medium m;
  m.zip = fixtures::MakeZip(members, "", tmp.File("scratch.zip"));
  m.header.senha = "";
  m.areaPlain = "dados.txt,TXT,1;\r";
  const std::string path = tmp.File("medium.ZIP");
  WriteFileBytes(path, fixtures::Assemble(m));
  return path;
}

TEST(MediumNames, ANameAfterADriveLetterIsTheSameName) {
  for (const char* second : {"C:dados.txt", "C:\\QEM\\dados.txt", "D:/QEM/dados.txt"}) {
    SCOPED_TRACE(second);
    TempDir tmp;
    const std::string path = PlainMedium(tmp, {{"dados.txt", "10 um\r\n"}, {second, "10 dois\r\n"}});
    const std::string expected = "Arquivo " + path + " possui mais de um arquivo de nome dados.txt!";
    const size_t logBefore = LogFolder::Text().size();

    char msg[400];
    ArquivosEntrada table[2] = {};
    std::strcpy(table[0].nome, "dados.txt");
    table[0].tamanhoEsperado = 7;
    EXPECT_EQ(TestaMidiaHov(C(path), C("CL_PADRAO"), C("QEM"), table, 1, msg), 1);
    EXPECT_EQ(std::string(msg), expected);
    EXPECT_EQ(table[0].encontrado, 0);

    const std::string out = tmp.File("out");
    ASSERT_EQ(::mkdir(out.c_str(), 0755), 0);
    EXPECT_EQ(DescompactaMidiaHovEx(C(path), C(out), C("CL_PADRAO"), C("QEM"), nullptr, nullptr, 0, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, nullptr, 1, msg),
              1);
    EXPECT_EQ(std::string(msg), expected);
    EXPECT_EQ(List(out), std::vector<std::string>{});

    char buffer[64];
    int32_t room = sizeof buffer;
    EXPECT_EQ(DescompactaMidiaHovEx(C(path), nullptr, C("CL_PADRAO"), C("QEM"), nullptr, nullptr, 0, nullptr, nullptr,
                                    C("dados.txt"), buffer, &room, nullptr, nullptr, 1, msg),
              1);
    EXPECT_EQ(std::string(msg), expected);

    const std::string target = out + "/dados.out";
    EXPECT_EQ(Lumadex_ObterArquivo(C(path), C("CL_PADRAO"), C("QEM"), nullptr, nullptr, C("dados.txt"), C(target), msg),
              -1);
    EXPECT_EQ(std::string(msg), expected);
    EXPECT_EQ(List(out), std::vector<std::string>{});

    const std::string log = LogFolder::Text().substr(logBefore);
    size_t lines = 0;
    for (size_t at = log.find("E#C2242: " + expected); at != std::string::npos;
         at = log.find("E#C2242: " + expected, at + 1))
      ++lines;
    EXPECT_EQ(lines, 4u) << log;
  }
}

// A member whose file cannot take its name is a failure that names the
// file, never a success with nothing at the name, and leaves no temporary.
TEST(MediumNames, AMemberThatCannotTakeItsNameIsAFailure) {
  TempDir tmp;
  const std::string path = PlainMedium(tmp, {{"dados.txt", "10 um\r\n"}});
  const std::string out = tmp.File("out");
  ASSERT_EQ(::mkdir(out.c_str(), 0755), 0);
  // A folder with a file in it stands at the name: nothing is renamed over it.
  const std::string target = out + "/dados.out";
  ASSERT_EQ(::mkdir(target.c_str(), 0755), 0);
  WriteFileBytes(target + "/x", "x");

  char msg[400] = {};
  EXPECT_EQ(Lumadex_ObterArquivo(C(path), C("CL_PADRAO"), C("QEM"), nullptr, nullptr, C("dados.txt"), C(target), msg),
            -1);
  EXPECT_NE(std::string(msg).find("o conseguiu criar o arquivo " + target + "!"), std::string::npos) << msg;
  EXPECT_EQ(List(out), std::vector<std::string>{"dados.out"});
  EXPECT_EQ(List(target), std::vector<std::string>{"x"});

  // The same member to a free name arrives whole.
  EXPECT_EQ(Lumadex_ObterArquivo(C(path), C("CL_PADRAO"), C("QEM"), nullptr, nullptr, C("dados.txt"),
                                 C(out + "/livre.txt"), msg),
            0)
      << msg;
  EXPECT_EQ(ReadFileBytes(out + "/livre.txt"), "10 um\r\n");
}

// Names that only look alike are two files, and both are extracted.
TEST(MediumNames, NamesThatDifferAreBothExtracted) {
  TempDir tmp;
  const std::string path =
      PlainMedium(tmp, {{"dados.txt", "um"}, {"C:Dados.txt", "dois"}, {"C:dados.txt.bak", "tres"}});
  const std::string out = tmp.File("out");
  ASSERT_EQ(::mkdir(out.c_str(), 0755), 0);
  char msg[400];
  ASSERT_EQ(DescompactaMidiaHovEx(C(path), C(out), C("CL_PADRAO"), C("QEM"), nullptr, nullptr, 0, nullptr, nullptr,
                                  nullptr, nullptr, nullptr, nullptr, nullptr, 1, msg),
            0)
      << msg;
  EXPECT_EQ(List(out), (std::vector<std::string>{"Dados.txt", "dados.txt", "dados.txt.bak"}));
  EXPECT_EQ(ReadFileBytes(out + "/dados.txt"), "um");
  EXPECT_EQ(ReadFileBytes(out + "/Dados.txt"), "dois");
}

// ---- copies ------------------------------------------------------------------------

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t m) : old_(::umask(m)) {}
  ~ScopedUmask() { ::umask(old_); }

 private:
  mode_t old_;
};

// The copy has the source's permission bits exactly, whatever the umask, as a
// new file and over an existing one.
TEST(CopiarArquivo, KeepsTheSourcesMode) {
  ScopedUmask umask(077);
  for (mode_t mode : {0600, 0640, 0644, 0700, 0755, 0444, 0604}) {
    SCOPED_TRACE(std::to_string(mode));
    TempDir tmp;
    const std::string origem = tmp.File("origem.txt"), novo = tmp.File("novo.txt"), velho = tmp.File("velho.txt");
    WriteFileBytes(origem, "conteudo\r\n");
    ASSERT_EQ(::chmod(origem.c_str(), mode), 0);
    WriteFileBytes(velho, "antigo");
    ASSERT_EQ(::chmod(velho.c_str(), mode == 0600 ? 0644 : 0600), 0);
    char msg[400] = "";
    ASSERT_EQ(_CopiarArquivo(C(origem), C(novo), 1, msg), 0) << msg;
    ASSERT_EQ(_CopiarArquivo(C(origem), C(velho), 0, msg), 0) << msg;
    EXPECT_EQ(ModeOf(novo), mode);
    EXPECT_EQ(ModeOf(velho), mode);
    EXPECT_EQ(ModeOf(origem), mode);
    EXPECT_EQ(ReadFileBytes(novo), "conteudo\r\n");
    EXPECT_EQ(ReadFileBytes(velho), "conteudo\r\n");
    EXPECT_EQ(List(tmp.path()), (std::vector<std::string>{"novo.txt", "origem.txt", "velho.txt"}));
  }
}

// Every way a copy can fail leaves the folder holding what it held, and the
// message names both files.
TEST(CopiarArquivo, AFailedCopyLeavesNoTemporary) {
  TempDir tmp;
  const std::string origem = tmp.File("origem.txt");
  const std::string conteudo(200000, 'q');
  WriteFileBytes(origem, conteudo);
  const std::string pasta = tmp.File("pasta");
  ASSERT_EQ(::mkdir(pasta.c_str(), 0755), 0);
  const std::string existente = tmp.File("existente.txt");
  WriteFileBytes(existente, "antigo");
  const std::vector<std::string> before = List(tmp.path());

  struct Case {
    const char* what;
    std::string origem, destino;
    int falharSeExistir;
  };
  const std::vector<Case> cases = {
      {"over a folder", origem, pasta, 0},
      {"over an existing file when told not to", origem, existente, 1},
      {"into a missing folder", origem, tmp.File("nada/destino.txt"), 0},
      {"from a missing file", tmp.File("ausente.txt"), tmp.File("destino.txt"), 0},
      {"from a folder", pasta, tmp.File("destino.txt"), 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    char msg[400] = "";
    EXPECT_EQ(_CopiarArquivo(C(k.origem), C(k.destino), k.falharSeExistir, msg), -1);
    EXPECT_EQ(std::string(msg).rfind("N\xe3o conseguiu copiar arquivo " + k.origem + " para " + k.destino + "!\n", 0),
              0u)
        << msg;
    EXPECT_EQ(List(tmp.path()), before);
    EXPECT_EQ(List(pasta), std::vector<std::string>{});
    EXPECT_EQ(ReadFileBytes(existente), "antigo");
  }

  // A disk that fills up halfway: the file-size limit of a child process.
  const std::string destino = tmp.File("destino.txt");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {
      50000, 50000
    };
    ::setrlimit(RLIMIT_FSIZE, &limit);
    char msg[400] = "";
    const int32_t r = _CopiarArquivo(C(origem), C(destino), 0, msg);
    const bool told = std::string(msg).rfind("N\xe3o conseguiu copiar arquivo " + origem + " para " + destino, 0) == 0;
    ::_exit(r == -1 && told ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(List(tmp.path()), before);

  // Over an existing file, a failed copy leaves the old file whole.
  const pid_t again = ::fork();
  ASSERT_GE(again, 0);
  if (again == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {
      50000, 50000
    };
    ::setrlimit(RLIMIT_FSIZE, &limit);
    char msg[400] = "";
    ::_exit(_CopiarArquivo(C(origem), C(existente), 0, msg) == -1 ? 0 : 1);
  }
  ASSERT_EQ(::waitpid(again, &status, 0), again);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(List(tmp.path()), before);
  EXPECT_EQ(ReadFileBytes(existente), "antigo");
}

}  // namespace
