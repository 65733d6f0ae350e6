// The log keeps its state per process (its file name is fixed at the first
// opening), so every case runs its calls in a fresh child process and looks
// at the files from here.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "interfaces/lumadex.h"
#include "test_support.h"

namespace {

using tessivar::testing::ReadFileBytes;
using tessivar::testing::TempDir;

// Runs `trabalho` in a child with DIRLOG set to `pasta` (unset when empty)
// and its standard error sent to `erros`; returns the child's process id.
pid_t EmProcessoNovo(const std::string& pasta, const std::function<void()>& trabalho,
                     const std::string& erros = "/dev/null") {
  pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(20);  // a blocked log must fail the case, not hang it
    if (pasta.empty()) {
      ::unsetenv("DIRLOG");
    } else {
      ::setenv("DIRLOG", pasta.c_str(), 1);
    }
    int fd = ::open(erros.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) ::dup2(fd, STDERR_FILENO);
    trabalho();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  return pid;
}

std::string ArquivoLog(const std::string& pasta, const std::string& nome, pid_t pid) {
  return pasta + "/" + nome + "_" + std::to_string(pid) + ".LOG";
}

bool Existe(const std::string& caminho) {
  struct stat st {};
  return ::lstat(caminho.c_str(), &st) == 0;
}

void Evento(int nivel, const std::string& texto) { _EventoLog(nivel, const_cast<char*>(texto.c_str())); }
void Ligar(const std::string& nome, int nivel) { _LigarLog(const_cast<char*>(nome.c_str()), nivel); }

// The lines of a log file, each without its CR LF; a trailing piece without
// one is kept as a line of its own so that a torn line shows.
std::vector<std::string> Linhas(const std::string& conteudo) {
  std::vector<std::string> linhas;
  std::size_t de = 0;
  for (std::size_t fim; (fim = conteudo.find("\r\n", de)) != std::string::npos; de = fim + 2) {
    linhas.push_back(conteudo.substr(de, fim - de));
  }
  if (de < conteudo.size()) linhas.push_back(conteudo.substr(de) + "<no CR LF>");
  return linhas;
}

struct LinhaEvento {
  std::string fio, nivel, texto;
};

// Reads "dd/mm hh:mm:ss.mmm[<thread>.<level>]:******* <text>"; false when the
// line has another shape.
bool LerEvento(const std::string& linha, LinhaEvento& saida) {
  const std::string forma = "00/00 00:00:00.000[";
  if (linha.size() < forma.size()) return false;
  for (std::size_t i = 0; i < forma.size(); ++i) {
    bool digito = linha[i] >= '0' && linha[i] <= '9';
    if (forma[i] == '0' ? !digito : linha[i] != forma[i]) return false;
  }
  auto numero = [&linha](std::size_t& i, char fim, std::string& n) {
    std::size_t inicio = i;
    while (i < linha.size() && linha[i] >= '0' && linha[i] <= '9') ++i;
    if (i == inicio || i >= linha.size() || linha[i] != fim) return false;
    n = linha.substr(inicio, i - inicio);
    ++i;
    return true;
  };
  std::size_t i = forma.size();
  if (!numero(i, '.', saida.fio) || !numero(i, ']', saida.nivel)) return false;
  const std::string marca = ":******* ";
  if (linha.compare(i, marca.size(), marca) != 0) return false;
  saida.texto = linha.substr(i + marca.size());
  return true;
}

TEST(LogEngine, FirstLineNamesTheFileInTheLogFolderWithPrefixAndCrLf) {
  TempDir pasta;
  struct Caso {
    std::string dirlog;  // "" leaves DIRLOG unset: the temporary folder is used
    std::string esperada;
  } casos[] = {{pasta.path(), pasta.path()}, {"", "/tmp"}};
  for (const Caso& caso : casos) {
    pid_t pid = EmProcessoNovo(caso.dirlog, [] { Evento(0, "primeira linha"); });
    std::string arquivo = ArquivoLog(caso.esperada, "DescompMidiaHOV", pid);
    ASSERT_TRUE(Existe(arquivo)) << arquivo;
    std::string conteudo = ReadFileBytes(arquivo);
    if (caso.dirlog.empty()) ::unlink(arquivo.c_str());
    std::vector<std::string> linhas = Linhas(conteudo);
    ASSERT_EQ(linhas.size(), 1u) << conteudo;
    LinhaEvento ev;
    ASSERT_TRUE(LerEvento(linhas[0], ev)) << linhas[0];
    EXPECT_EQ(ev.fio, std::to_string(pid));  // the main thread's id
    EXPECT_EQ(ev.nivel, "0");
    EXPECT_EQ(ev.texto, "primeira linha");
  }
}

TEST(LogEngine, LevelDecidesWhichLinesAreWritten) {
  TempDir pasta;
  // At level 0 a level-1 line opens nothing; a level-0 line creates the file.
  pid_t semArquivo = EmProcessoNovo(pasta.path(), [] { Evento(1, "nivel um"); });
  EXPECT_FALSE(Existe(ArquivoLog(pasta.path(), "DescompMidiaHOV", semArquivo)));

  pid_t pid = EmProcessoNovo(pasta.path(), [] {
    Ligar("Niveis", 5);
    Evento(5, "cinco");
    Evento(6, "seis");
    Evento(0, "zero");
  });
  std::vector<std::string> linhas = Linhas(ReadFileBytes(ArquivoLog(pasta.path(), "Niveis", pid)));
  ASSERT_EQ(linhas.size(), 2u);
  EXPECT_NE(linhas[0].find("]:******* cinco"), std::string::npos) << linhas[0];
  EXPECT_NE(linhas[0].find(".5]:"), std::string::npos) << linhas[0];
  EXPECT_NE(linhas[1].find(".0]:******* zero"), std::string::npos) << linhas[1];
}

TEST(LogEngine, CallerNameIsCutToFolderlessStemOfTwentyNineCharacters) {
  TempDir pasta;
  struct Caso {
    std::string nome;
    std::string arquivo;
  } casos[] = {
      {"C:\\Programas\\Emissor.exe", "Emissor"},
      {"../../fora/Emissor.v2.exe", "Emissor.v2"},  // never leaves the log folder
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012"},
  };
  for (const Caso& caso : casos) {
    pid_t pid = EmProcessoNovo(pasta.path(), [&] {
      Ligar(caso.nome, 3);
      Evento(3, "nome");
    });
    EXPECT_TRUE(Existe(ArquivoLog(pasta.path(), caso.arquivo, pid))) << caso.nome;
  }
}

TEST(LogEngine, SwitchingOffClosesAndSwitchingOnReopensWithContinuationMarker) {
  TempDir pasta;
  pid_t pid = EmProcessoNovo(pasta.path(), [] {
    Ligar("Ciclo", 2);
    Evento(1, "antes");
    Ligar("OutroNome", 5);  // on: switches off, whatever the level
    Evento(0, "desligado");
    Ligar("MaisOutro", 2);  // on again: same file, truncated
    Evento(2, "depois");
  });
  EXPECT_FALSE(Existe(ArquivoLog(pasta.path(), "OutroNome", pid)));
  EXPECT_FALSE(Existe(ArquivoLog(pasta.path(), "MaisOutro", pid)));
  std::string conteudo = ReadFileBytes(ArquivoLog(pasta.path(), "Ciclo", pid));
  const std::string marcador = "\r\n>>>>>>>>>  CONTINUACAO  <<<<<<<<<\r\n\r\n";
  ASSERT_EQ(conteudo.compare(0, marcador.size(), marcador), 0) << conteudo;
  std::vector<std::string> linhas = Linhas(conteudo.substr(marcador.size()));
  ASSERT_EQ(linhas.size(), 1u) << conteudo;
  EXPECT_NE(linhas[0].find("******* depois"), std::string::npos);
}

TEST(LogEngine, LineOfMoreThan14095CharactersBecomesTheOverflowLine) {
  TempDir pasta;
  pid_t pid = EmProcessoNovo(pasta.path(), [] {
    Ligar("Limite", 1);
    // Prefix "dd/mm hh:mm:ss.mmm[<tid>.1]:", then "******* ", the text and "\n".
    std::size_t prefixo = 18 + 1 + std::to_string(::getpid()).size() + 1 + 1 + 2;
    std::size_t texto = 14095 - prefixo - 8 - 1;
    Evento(1, std::string(texto, 'a'));
    Evento(1, std::string(texto + 1, 'b'));
    Evento(1, "depois");
  });
  std::vector<std::string> linhas = Linhas(ReadFileBytes(ArquivoLog(pasta.path(), "Limite", pid)));
  ASSERT_EQ(linhas.size(), 3u);
  EXPECT_EQ(linhas[0].size() + 1, 14095u);  // the "\n" counts, the CR added on writing does not
  EXPECT_EQ(linhas[1], "Dangerous: Monitoration Buffer Overflow");
  EXPECT_NE(linhas[2].find("******* depois"), std::string::npos);
}

TEST(LogEngine, LinesFromManyThreadsComeOutWhole) {
  TempDir pasta;
  constexpr int kFios = 8;
  constexpr int kLinhas = 400;
  pid_t pid = EmProcessoNovo(pasta.path(), [] {
    Ligar("Fios", 1);
    std::vector<std::thread> fios;
    for (int f = 0; f < kFios; ++f) {
      fios.emplace_back([f] {
        for (int i = 0; i < kLinhas; ++i) {
          Evento(1, std::to_string(f) + ":" + std::to_string(i) + ":" + std::string(50 + (i % 40) * 60, 'a' + f));
        }
      });
    }
    for (auto& fio : fios) fio.join();
  });
  std::vector<std::string> linhas = Linhas(ReadFileBytes(ArquivoLog(pasta.path(), "Fios", pid)));
  ASSERT_EQ(linhas.size(), static_cast<std::size_t>(kFios * kLinhas));
  std::vector<int> proxima(kFios, 0);
  for (const std::string& linha : linhas) {
    LinhaEvento ev;
    ASSERT_TRUE(LerEvento(linha, ev)) << linha.substr(0, 80);
    // The text is "<thread>:<line>:" and a run of the thread's letter.
    std::size_t a = ev.texto.find(':'), b = ev.texto.find(':', a + 1);
    ASSERT_TRUE(a != std::string::npos && b != std::string::npos) << ev.texto.substr(0, 80);
    int f = std::stoi(ev.texto.substr(0, a));
    int i = std::stoi(ev.texto.substr(a + 1, b - a - 1));
    ASSERT_TRUE(f >= 0 && f < kFios);
    EXPECT_EQ(i, proxima[f]++);  // each thread's lines in its own order
    EXPECT_EQ(ev.texto.substr(b + 1), std::string(50 + (i % 40) * 60, 'a' + f));
  }
}

TEST(LogEngine, SomethingPlantedAtTheLogPathIsRefusedAndLoggingDropsToOff) {
  TempDir pasta;
  std::string alvo = pasta.File("alvo.txt");
  tessivar::testing::WriteFileBytes(alvo, "intacto");
  enum class Plantio { kLink, kFifo, kPasta, kAlheio };
  for (Plantio plantio : {Plantio::kLink, Plantio::kFifo, Plantio::kPasta, Plantio::kAlheio}) {
    if (plantio == Plantio::kAlheio && ::geteuid() != 0) continue;  // only root can give a file away
    std::string erros = pasta.File("erros.txt");
    pid_t pid = EmProcessoNovo(
        pasta.path(),
        [&] {
          std::string caminho = ArquivoLog(pasta.path(), "Elo", ::getpid());
          Ligar("Elo", 3);
          if (plantio == Plantio::kLink) ::symlink(alvo.c_str(), caminho.c_str());
          if (plantio == Plantio::kFifo) ::mkfifo(caminho.c_str(), 0644);
          if (plantio == Plantio::kPasta) ::mkdir(caminho.c_str(), 0755);
          if (plantio == Plantio::kAlheio) {
            // A file that another user placed at the name in advance.
            tessivar::testing::WriteFileBytes(caminho, "alheio");
            if (::chown(caminho.c_str(), 65534, 65534) != 0) ::_exit(3);
          }
          Evento(3, "recusada");
          Evento(0, "sem nova tentativa");
          // The failure set the level to 0, so this switches logging on again.
          ::unlink(caminho.c_str());
          ::rmdir(caminho.c_str());
          Ligar("Elo", 3);
          Evento(3, "aceita");
        },
        erros);
    EXPECT_EQ(ReadFileBytes(alvo), "intacto");
    EXPECT_NE(ReadFileBytes(erros).find("E#C0503: Elo: N\xe3o conseguiu abrir arquivo "), std::string::npos);
    std::string conteudo = ReadFileBytes(ArquivoLog(pasta.path(), "Elo", pid));
    EXPECT_EQ(conteudo.find("recusada"), std::string::npos);
    EXPECT_EQ(conteudo.find("sem nova tentativa"), std::string::npos);
    EXPECT_NE(conteudo.find(">>>>>>>>>  CONTINUACAO  <<<<<<<<<"), std::string::npos);
    EXPECT_NE(conteudo.find("******* aceita\r\n"), std::string::npos);
  }
}

}  // namespace
