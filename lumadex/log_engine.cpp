// The library's log: one text file per process, lines written whole under a
// guard, level-filtered, with the "\n" of every line written as CR LF.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "interfaces/lumadex.h"
#include "io/full_io.h"
#include "lumadex_internal.h"

namespace lumadex {
namespace {

constexpr std::size_t kLinhaMaxima = 14095;  // the working buffer holds 14096 with the NUL
constexpr std::size_t kCaminhoMaximo = 511;
constexpr std::size_t kNomeLigarLog = 29;
constexpr char kEstouro[] = "Dangerous: Monitoration Buffer Overflow\n";
constexpr char kContinuacao[] = "\n>>>>>>>>>  CONTINUACAO  <<<<<<<<<\n\n";

struct EstadoLog {
  // The guard covers the descriptor, the paths and the flags as well as the
  // writes, so a switch-off in one thread never leaves another writing to a
  // closed (or reused) descriptor.
  std::mutex guarda;
  int16_t nivel = 0;
  std::string fonte = "DescompMidiaHOV";
  std::string nomeFonte;
  std::string caminhoBase;
  std::string caminhoAberto;
  int descritor = -1;
  bool aberturaPendente = true;
  bool continuacaoPendente = false;
};

EstadoLog& Estado() {
  static EstadoLog* estado = new EstadoLog;  // never destroyed: usable until the process ends
  return *estado;
}

void EscreverTudo(int fd, const char* dados, std::size_t tamanho) {
  static_cast<void>(tessivar::WriteFull(fd, dados, tamanho));  // write errors are ignored
}

void AvisarErroPadrao(const std::string& texto) { EscreverTudo(STDERR_FILENO, texto.data(), texto.size()); }

bool PastaExiste(const char* caminho) {
  struct stat st {};
  return caminho != nullptr && *caminho != '\0' && ::stat(caminho, &st) == 0 && S_ISDIR(st.st_mode);
}

std::string PastaDoLog() {
  const char* dirlog = std::getenv("DIRLOG");
  if (dirlog != nullptr && *dirlog != '\0') return dirlog;
  if (PastaExiste("/tmp")) return "/tmp";
  const char* temporaria = std::getenv("TMPDIR");
  if (PastaExiste(temporaria)) return temporaria;
  return "/tmp";
}

// The source text without folder and extension. Both separators count, so
// that a name given by a caller can never lead the log out of its folder.
std::string NomeDaFonte(const std::string& fonte) {
  std::size_t barra = fonte.find_last_of("\\/");
  std::string nome = barra == std::string::npos ? fonte : fonte.substr(barra + 1);
  std::size_t ponto = nome.rfind('.');
  if (ponto != std::string::npos) nome.resize(ponto);
  return nome;
}

void FecharDescritor(EstadoLog& e) {
  if (e.descritor >= 0) {
    ::close(e.descritor);
    e.descritor = -1;
  }
}

// Opens the log file; called with the guard held.
bool AbrirLog(EstadoLog& e) {
  e.aberturaPendente = false;
  e.nomeFonte = NomeDaFonte(e.fonte);
  if (e.caminhoBase.empty()) {
    std::string base = PastaDoLog() + "/" + e.nomeFonte + "_" + std::to_string(::getpid());
    if (base.size() > kCaminhoMaximo) base.resize(kCaminhoMaximo);
    e.caminhoBase = base;
  }
  e.caminhoAberto = e.caminhoBase;
  FecharDescritor(e);

  std::string arquivo = e.caminhoBase + ".LOG";
  // The log folder may be shared (/tmp): the file is created anew, and a
  // file found at the name is used only when it is a plain file of ours with
  // no other name; links are never followed. A FIFO planted at the path must
  // not block the library, so it is opened without waiting.
  constexpr int kModo = O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  int fd = ::open(arquivo.c_str(), kModo | O_CREAT | O_EXCL, 0666);
  if (fd < 0 && errno == EEXIST) {
    fd = ::open(arquivo.c_str(), kModo);
    struct stat st {};
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink != 1 ||
                    ::ftruncate(fd, 0) != 0)) {
      ::close(fd);
      fd = -1;
    }
  }
  if (fd < 0) {
    AvisarErroPadrao("E#C0503: " + e.fonte + ": N\xe3o conseguiu abrir arquivo " + arquivo + "\n");
    e.nivel = 0;
    return false;
  }
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  e.descritor = fd;
  return true;
}

// Writes one line (text-mode line ends); called with the guard held.
void EscreverLog(EstadoLog& e, const char* texto, std::size_t tamanho) {
  std::string saida;
  saida.reserve(tamanho + tamanho / 8 + sizeof(kContinuacao) * 2);
  auto acrescentar = [&saida](const char* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      if (p[i] == '\n') saida.push_back('\r');
      saida.push_back(p[i]);
    }
  };
  if (e.continuacaoPendente) {
    e.continuacaoPendente = false;
    acrescentar(kContinuacao, sizeof(kContinuacao) - 1);
  }
  acrescentar(texto, tamanho);
  EscreverTudo(e.descritor, saida.data(), saida.size());
}

void GravarLogV(int nivel, const char* formato, va_list args) {
  EstadoLog& e = Estado();
  {
    std::lock_guard<std::mutex> trava(e.guarda);
    if (nivel > e.nivel) return;
  }

  char linha[kLinhaMaxima + 1];
  struct timespec agora {};
  ::clock_gettime(CLOCK_REALTIME, &agora);
  struct tm local {};
  ::localtime_r(&agora.tv_sec, &local);
  long tid = ::syscall(SYS_gettid);
  int prefixo =
      std::snprintf(linha, sizeof linha, "%02d/%02d %02d:%02d:%02d.%03d[%ld.%d]:", local.tm_mday, local.tm_mon + 1,
                    local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(agora.tv_nsec / 1000000), tid, nivel);
  if (prefixo < 0) return;
  int corpo = 0;
  if (formato != nullptr) {
    corpo = std::vsnprintf(linha + prefixo, sizeof linha - static_cast<std::size_t>(prefixo), formato, args);
    if (corpo < 0) return;
  }
  std::size_t total = static_cast<std::size_t>(prefixo) + static_cast<std::size_t>(corpo);

  std::lock_guard<std::mutex> trava(e.guarda);
  if (nivel > e.nivel) return;
  if (e.aberturaPendente || e.caminhoBase != e.caminhoAberto) {
    if (!AbrirLog(e)) return;
  }
  if (e.descritor < 0) return;  // switched off: the file is closed and stays so
  if (total > kLinhaMaxima) {
    EscreverLog(e, kEstouro, sizeof(kEstouro) - 1);
  } else {
    EscreverLog(e, linha, total);
  }
}

}  // namespace

void GravarLog(int nivel, const char* formato, ...) {
  va_list args;
  va_start(args, formato);
  GravarLogV(nivel, formato, args);
  va_end(args);
}

void DefinirNivelLog(int nivel) {
  EstadoLog& e = Estado();
  std::lock_guard<std::mutex> trava(e.guarda);
  e.nivel = static_cast<int16_t>(nivel);
}

int NivelLogAtual() {
  EstadoLog& e = Estado();
  std::lock_guard<std::mutex> trava(e.guarda);
  return e.nivel;
}

void DefinirFonteLog(const char* fonte) {
  EstadoLog& e = Estado();
  std::lock_guard<std::mutex> trava(e.guarda);
  e.fonte = fonte != nullptr ? fonte : "";
}

}  // namespace lumadex

using namespace lumadex;

extern "C" LUMADEX_API int32_t _LigarLog(char* nome, int32_t nivel) {
  EstadoLog& e = Estado();
  std::lock_guard<std::mutex> trava(e.guarda);
  if (e.nivel != 0) {
    e.nivel = 0;
    FecharDescritor(e);
    return 0;
  }
  e.nivel = static_cast<int16_t>(nivel);
  if (e.aberturaPendente) {
    if (nome != nullptr) e.fonte.assign(nome, ::strnlen(nome, kNomeLigarLog));
  } else {
    e.aberturaPendente = true;
    e.continuacaoPendente = true;
  }
  return 0;
}

extern "C" LUMADEX_API int32_t _EventoLog(int32_t nivel, char* texto) {
  GravarLog(nivel, "******* %s\n", texto != nullptr ? texto : "");
  return 0;
}
