// The small services the library offers besides the media: a check value over
// a header, versions, the host program's folder, a line reader for one record
// file, moving and copying files and facts about the machine.
//
// Messages are Windows-1252 bytes; every buffer of a caller is written with a
// bound (its stated size, or the sizes assumed below).
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "codepage/windows1252.h"
#include "interfaces/lumadex.h"
#include "io/full_io.h"
#include "lumadex_internal.h"

namespace lumadex {
namespace {

constexpr std::size_t kNomeProgramaMaximo = 1000;
constexpr std::size_t kMsgErro = 300;  // callers lend at least this much
constexpr char kSimboloVersao[] = "VersaoModulo";

// An address as the traces show it ("%x": its low 32 bits).
unsigned Endereco(const void* p) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p)); }

// Copies `texto` into `destino` of `tamanho` bytes, cut to fit, NUL-ended.
void CopiarLimitado(char* destino, std::size_t tamanho, const std::string& texto) {
  if (destino == nullptr || tamanho == 0) return;
  std::size_t n = std::min(texto.size(), tamanho - 1);
  std::memcpy(destino, texto.data(), n);
  destino[n] = '\0';
}

std::string Formatar(const char* formato, va_list args) {
  va_list copia;
  va_copy(copia, args);
  int n = std::vsnprintf(nullptr, 0, formato, copia);
  va_end(copia);
  if (n < 0) return {};
  std::string texto(static_cast<std::size_t>(n) + 1, '\0');
  std::vsnprintf(texto.data(), texto.size(), formato, args);
  texto.resize(static_cast<std::size_t>(n));
  return texto;
}

// A failure: the message (without code) into MsgErro and a log line with the code.
void Falhar(char* MsgErro, int nivel, const char* codigo, const char* formato, ...)
    __attribute__((format(printf, 4, 5)));
void Falhar(char* MsgErro, int nivel, const char* codigo, const char* formato, ...) {
  va_list args;
  va_start(args, formato);
  std::string mensagem = Formatar(formato, args);
  va_end(args);
  CopiarLimitado(MsgErro, kMsgErro, mensagem);
  GravarLog(nivel, "E#C%s: %s\n", codigo, mensagem.c_str());
}

void Esvaziar(char* texto) {
  if (texto != nullptr) texto[0] = '\0';
}

const char* OuVazio(const char* texto) { return texto != nullptr ? texto : ""; }

// The operating system's text for its last error.
std::string TextoDoSistema(int errnum) { return tessivar::ToWindows1252(std::strerror(errnum)); }

// The host program's full file name, or "" when it cannot be had.
std::string NomeDoPrograma() {
  char nome[kNomeProgramaMaximo + 1];
  ssize_t n = ::readlink("/proc/self/exe", nome, kNomeProgramaMaximo);
  if (n <= 0) return {};
  return std::string(nome, static_cast<std::size_t>(n));
}

std::string PastaDe(const std::string& caminho) {
  std::size_t barra = caminho.rfind('/');
  if (barra == std::string::npos) return ".";
  if (barra == 0) return "/";
  return caminho.substr(0, barra);
}

bool TerminaCom(const std::string& texto, const char* fim) {
  std::size_t n = std::strlen(fim);
  return texto.size() >= n && texto.compare(texto.size() - n, n, fim) == 0;
}

// Loads a module as the platform would: a path as given; a bare name from the
// host program's folder first, then through the default search, also in its
// "lib<name>.so" form.
void* CarregarModulo(const std::string& nome, std::string& erro) {
  std::string programa = NomeDoPrograma();
  if (!programa.empty() && nome == programa) return ::dlopen(nullptr, RTLD_NOW);
  if (nome.find('/') != std::string::npos) {
    void* h = ::dlopen(nome.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (h == nullptr) erro = OuVazio(::dlerror());
    return h;
  }
  std::string nomes[2] = {nome, {}};
  if (!TerminaCom(nome, ".so") && nome.find(".so.") == std::string::npos) nomes[1] = "lib" + nome + ".so";
  std::string pasta = programa.empty() ? std::string() : PastaDe(programa);
  for (const std::string& n : nomes) {
    if (n.empty()) continue;
    // A module of that name that is already loaded is the one meant, as the
    // platform's loader would take it; a copy elsewhere is never loaded beside it.
    if (void* h = ::dlopen(n.c_str(), RTLD_NOW | RTLD_NOLOAD)) return h;
    if (!pasta.empty()) {
      std::string local = pasta + "/" + n;
      struct stat st {};
      if (::stat(local.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        if (void* h = ::dlopen(local.c_str(), RTLD_NOW | RTLD_LOCAL)) return h;
      }
    }
    if (void* h = ::dlopen(n.c_str(), RTLD_NOW | RTLD_LOCAL)) return h;
    if (erro.empty()) erro = OuVazio(::dlerror());
  }
  return nullptr;
}

FILE* gArquivoRegistros = nullptr;  // the one record file

void FecharArquivoRegistros() {
  if (gArquivoRegistros == nullptr) return;
  GravarLog(3, "   Fechando arquivo[%d]\n", ::fileno(gArquivoRegistros));
  std::fclose(gArquivoRegistros);
  gArquivoRegistros = nullptr;
}

// Opens a regular file for reading without blocking on a FIFO or a device.
FILE* AbrirParaLeitura(const char* nome) {
  int fd = ::open(nome, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    int erro = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    errno = erro;
    return nullptr;
  }
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  FILE* f = ::fdopen(fd, "r");
  if (f == nullptr) {
    int erro = errno;
    ::close(fd);
    errno = erro;
  }
  return f;
}

// Moves a file into place without replacing one that exists.
int RenomearSemSubstituir(const char* origem, const char* destino) {
  if (::renameat2(AT_FDCWD, origem, AT_FDCWD, destino, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  // A file system without the no-replace rename.
  struct stat st {};
  if (::lstat(destino, &st) == 0) {
    errno = EEXIST;
    return -1;
  }
  return ::rename(origem, destino);
}

// Copies `origem` to `destino` through a temporary file beside it, so that
// `destino` is either the old file or the whole copy. 0, or -1 with errno.
int CopiarConteudo(const char* origem, const char* destino, bool falharSeExistir) {
  FILE* entrada = AbrirParaLeitura(origem);
  if (entrada == nullptr) return -1;
  struct stat st {};
  ::fstat(::fileno(entrada), &st);
  if (falharSeExistir) {
    struct stat existente {};
    if (::lstat(destino, &existente) == 0) {
      std::fclose(entrada);
      errno = EEXIST;
      return -1;
    }
  }
  std::string temporario = PastaDe(destino) + "/.copia_XXXXXX";
  if (std::strchr(destino, '/') == nullptr) temporario = ".copia_XXXXXX";
  int saida = ::mkostemp(temporario.data(), O_CLOEXEC);
  if (saida < 0) {
    int erro = errno;
    std::fclose(entrada);
    errno = erro;
    return -1;
  }
  int erro = 0;
  char bloco[65536];
  for (;;) {
    std::size_t lidos = std::fread(bloco, 1, sizeof bloco, entrada);
    if (lidos > 0 && !tessivar::WriteFull(saida, bloco, lidos)) {
      erro = errno;
      break;
    }
    if (lidos < sizeof bloco) {
      if (std::ferror(entrada)) erro = errno != 0 ? errno : EIO;
      break;
    }
  }
  std::fclose(entrada);
  if (erro == 0) ::fchmod(saida, st.st_mode & 07777);
  if (::close(saida) != 0 && erro == 0) erro = errno;
  if (erro == 0) {
    int r =
        falharSeExistir ? RenomearSemSubstituir(temporario.c_str(), destino) : ::rename(temporario.c_str(), destino);
    if (r != 0) erro = errno;
  }
  if (erro != 0) {
    ::unlink(temporario.c_str());
    errno = erro;
    return -1;
  }
  return 0;
}

std::string ValorDeOsRelease(const char* chave) {
  std::ifstream arquivo("/etc/os-release");
  if (!arquivo) arquivo.open("/usr/lib/os-release");
  std::string linha;
  std::string prefixo = std::string(chave) + "=";
  while (std::getline(arquivo, linha)) {
    if (linha.compare(0, prefixo.size(), prefixo) != 0) continue;
    std::string valor = linha.substr(prefixo.size());
    if (valor.size() >= 2 && (valor.front() == '"' || valor.front() == '\'') && valor.back() == valor.front()) {
      valor = valor.substr(1, valor.size() - 2);
    }
    return valor;
  }
  return {};
}

}  // namespace

int ObterVersaoArquivo(const char* nome, char* versao, char* MsgErro, std::size_t tamVersao) {
  GravarLog(3, "ObterVersaoArquivo(%s, %x, %x)\n", OuVazio(nome), Endereco(versao), Endereco(MsgErro));
  if (versao != nullptr && tamVersao > 0) versao[0] = '\0';
  Esvaziar(MsgErro);
  std::string modulo = OuVazio(nome);

  std::string erro;
  void* handle = modulo.empty() ? nullptr : CarregarModulo(modulo, erro);
  if (handle == nullptr) {
    if (erro.empty()) erro = TextoDoSistema(ENOENT);
    Falhar(MsgErro, 0, "2200", "N\xe3o achou o arquivo %s !\n%s", modulo.c_str(), erro.c_str());
    return -1;
  }
  // Loaded modules stay loaded for the life of the process.
  struct link_map* mapa = nullptr;
  if (::dlinfo(handle, RTLD_DI_LINKMAP, &mapa) != 0 || mapa == nullptr) {
    Falhar(MsgErro, 0, "2201", "N\xe3o achou o nome completo do arquivo %s !\n%s", modulo.c_str(),
           OuVazio(::dlerror()));
    return -1;
  }
  std::string completo = (mapa->l_name != nullptr && mapa->l_name[0] != '\0') ? mapa->l_name : NomeDoPrograma();
  ::dlerror();
  void* simbolo = ::dlsym(handle, kSimboloVersao);
  // dlsym also searches what the module depends on: only the module's own counts.
  struct link_map* dono = nullptr;
  Dl_info info{};
  if (simbolo == nullptr || ::dladdr1(simbolo, &info, reinterpret_cast<void**>(&dono), RTLD_DL_LINKMAP) == 0 ||
      dono != mapa) {
    Falhar(MsgErro, 0, "2202", "N\xe3o conseguiu obter a vers\xe3o do arquivo %s !\n%s", completo.c_str(),
           "O arquivo n\xe3o informa sua vers\xe3o");
    return -1;
  }
  auto funcao = reinterpret_cast<const char* (*)()>(simbolo);
  const char* texto = funcao();
  if (texto == nullptr) {
    Falhar(MsgErro, 0, "2203", "N\xe3o conseguiu obter a vers\xe3o do arquivo %s !\n%s", completo.c_str(),
           "O arquivo n\xe3o informa sua vers\xe3o");
    return -1;
  }
  CopiarLimitado(versao, tamVersao, texto);
  return 0;
}

int ObterNumeroSerie(uint32_t* serie, char* MsgErro) {
  GravarLog(3, "  ObterNumeroSerie(%x)\n", Endereco(serie));
  std::string programa = NomeDoPrograma();
  if (programa.empty()) {
    int erro = errno;
    Falhar(MsgErro, 3, "0714", "N\xe3o conseguiu obter nome completo do HOV!\n%s\n", TextoDoSistema(erro).c_str());
    return -1;
  }
  GravarLog(3, "  HOV: %s\n", programa.c_str());
  // The volume is the file system that holds the program; its id is the serial.
  struct statvfs vfs {};
  if (::statvfs(PastaDe(programa).c_str(), &vfs) != 0) {
    int erro = errno;
    Falhar(MsgErro, 3, "0715", "N\xe3o conseguiu obter n\xfamero de s\xe9rie do drive do HOV!\n%s\n",
           TextoDoSistema(erro).c_str());
    return -1;
  }
  uint64_t id = vfs.f_fsid;
  uint32_t numero = static_cast<uint32_t>(id ^ (id >> 32));
  GravarLog(3, "  N\xfamero de S\xe9rie do Disco do HOV: %08x\n", numero);
  if (serie != nullptr) *serie = numero;
  return 0;
}

}  // namespace lumadex

using namespace lumadex;

// Every library of the program tells its version through this function.
extern "C" LUMADEX_API const char* VersaoModulo(void) { return VersaoProduto(); }

extern "C" LUMADEX_API int32_t _CrcCabecalho(char* texto, char* dados, int32_t tamanho, char* crc) {
  GravarLog(3, "CrcCabecalho(%s, %x, %d, %x)\n", OuVazio(texto), Endereco(dados), tamanho, Endereco(crc));
  uint32_t r1 = CrcRegistro(reinterpret_cast<const unsigned char*>(dados), tamanho, 0xFFFFFFFFu);
  const char* t = OuVazio(texto);
  uint32_t r2 = CrcRegistro(reinterpret_cast<const unsigned char*>(t), static_cast<long>(std::strlen(t)), r1 << 2);
  if (crc != nullptr) std::snprintf(crc, 9, "%08x", r2);
  return 0;
}

extern "C" LUMADEX_API int32_t _ObterVersao(char* nome, char* versao, char* MsgErro, int16_t tam, int16_t* tamVersao) {
  GravarLog(3, "ObterVersao(%x, %x, %x, %d, %x)\n", Endereco(nome), Endereco(versao), Endereco(MsgErro), tam,
            Endereco(tamVersao));
  // `tam` is the room of the caller's texts; without it the longest program name is assumed.
  std::size_t limiteNome = tam > 0 ? static_cast<std::size_t>(tam) : kNomeProgramaMaximo + 1;
  std::size_t limiteVersao = tam > 0 ? static_cast<std::size_t>(tam) : kTamanhoVersao;
  std::string programa = NomeDoPrograma();
  std::size_t barra = programa.rfind('/');
  CopiarLimitado(nome, limiteNome, barra == std::string::npos ? programa : programa.substr(barra + 1));
  if (ObterVersaoArquivo(programa.c_str(), versao, MsgErro, limiteVersao) != 0) {
    GravarLog(3, "%s\n", OuVazio(MsgErro));
    return -1;
  }
  if (tamVersao != nullptr) *tamVersao = static_cast<int16_t>(versao != nullptr ? std::strlen(versao) : 0);
  return 0;
}

extern "C" LUMADEX_API int32_t _VerificarVersaoDLL(char* dll, char* minima, char* versao, char* MsgErro) {
  GravarLog(3, "VerificarVersaoDLL(%s, %s, %x, %x)\n", OuVazio(dll), OuVazio(minima), Endereco(versao),
            Endereco(MsgErro));
  if (ObterVersaoArquivo(dll, versao, MsgErro) != 0) {
    GravarLog(3, "%s\n", OuVazio(MsgErro));
    return -1;
  }
  return VerificarVersao(minima, versao) == 1 ? 1 : 0;
}

extern "C" LUMADEX_API int32_t _AcharCaminhoPrograma(char* diretorio, char* MsgErro, int16_t tam,
                                                     int16_t* tamDiretorio) {
  GravarLog(3, "AcharCaminhoPrograma(%x, %x, %d, %x)\n", Endereco(diretorio), Endereco(MsgErro), tam,
            Endereco(tamDiretorio));
  if (tamDiretorio != nullptr) *tamDiretorio = 0;
  // The kernel gives the program's name with links resolved and the names as
  // stored; letter case is kept, since names here are case-sensitive.
  std::string programa = NomeDoPrograma();
  if (programa.empty()) {
    Falhar(MsgErro, 3, "0700", "N\xe3o consegue executar GetModuleFileName()!\n");
    return -1;
  }
  std::string pasta = PastaDe(programa);
  struct stat st {};
  if (::stat(programa.c_str(), &st) != 0) {
    Falhar(MsgErro, 3, "0703", "N\xe3o consegue executar stat em %s!\n", programa.c_str());
    return -1;
  }
  if (tam <= 0 || pasta.size() > static_cast<std::size_t>(tam) - 1) {
    Falhar(MsgErro, 3, "0704", "Espa\xe7o insuficiente para fornecer diret\xf3rio do programa!");
    return -1;
  }
  CopiarLimitado(diretorio, static_cast<std::size_t>(tam), pasta);
  if (tamDiretorio != nullptr) *tamDiretorio = static_cast<int16_t>(pasta.size());
  return 0;
}

extern "C" LUMADEX_API int32_t _AbrirArquivoBinario(char* nome, char* MsgErro) {
  GravarLog(3, "AcharArquivoBinario(%s, %x)\n", OuVazio(nome), Endereco(MsgErro));
  Esvaziar(MsgErro);
  if (nome == nullptr || nome[0] == '\0') {
    Falhar(MsgErro, 3, "0705", "Faltou informar o nome do arquivo");
    return -1;
  }
  FILE* f = AbrirParaLeitura(nome);
  if (f == nullptr) {
    int erro = errno;
    Falhar(MsgErro, 3, "0706", "Erro na abertura do arquivo %s\n%s", nome, TextoErroSistema(erro));
    return -1;
  }
  FecharArquivoRegistros();  // the new file replaces the old one
  gArquivoRegistros = f;
  GravarLog(3, "   Abriu arquivo[%d]: %s\n", ::fileno(f), nome);
  return 0;
}

extern "C" LUMADEX_API int32_t _LerRegistroArquivo(char* registro, char* MsgErro, int16_t tam, int16_t* tamRegistro) {
  GravarLog(3, "LerRegistroArquivo(%x, %x, %d, %x)\n", Endereco(registro), Endereco(MsgErro), tam,
            Endereco(tamRegistro));
  Esvaziar(MsgErro);
  if (gArquivoRegistros == nullptr) {
    Falhar(MsgErro, 3, "0707", "Arquivo n\xe3o foi aberto!");
    return -1;
  }
  // Room for less than one character would read nothing forever.
  if (registro == nullptr || tam < 2) {
    Falhar(MsgErro, 3, "0708", "Erro de leitura: %s", std::strerror(EINVAL));
    return -1;
  }
  errno = 0;
  if (std::fgets(registro, tam, gArquivoRegistros) != nullptr) {
    registro[std::strcspn(registro, "\r\n")] = '\0';
    if (tamRegistro != nullptr) *tamRegistro = static_cast<int16_t>(std::strlen(registro));
    return 1;
  }
  registro[0] = '\0';
  if (tamRegistro != nullptr) *tamRegistro = 0;
  if (std::ferror(gArquivoRegistros)) {
    int erro = errno != 0 ? errno : EIO;
    Falhar(MsgErro, 3, "0708", "Erro de leitura: %s", std::strerror(erro));
    FecharArquivoRegistros();
    return -1;
  }
  FecharArquivoRegistros();
  return 0;
}

extern "C" LUMADEX_API int32_t _FecharArquivoBinario(void) {
  GravarLog(3, "FecharArquivoBinario()\n");
  FecharArquivoRegistros();
  return 0;
}

extern "C" LUMADEX_API int32_t _MoverArquivo(char* origem, char* destino, char* MsgErro) {
  GravarLog(3, "MoverArquivo(%s, %s, %x)\n", OuVazio(origem), OuVazio(destino), Endereco(MsgErro));
  int erro = 0;
  if (origem == nullptr || destino == nullptr || origem[0] == '\0' || destino[0] == '\0') {
    erro = ENOENT;
  } else if (RenomearSemSubstituir(origem, destino) != 0) {
    erro = errno;
    // Another file system: copy, then remove the original once the copy is whole.
    if (erro == EXDEV) {
      erro = 0;
      if (CopiarConteudo(origem, destino, true) != 0) {
        erro = errno;
      } else if (::unlink(origem) != 0) {
        erro = errno;
        ::unlink(destino);
      }
    }
  }
  if (erro != 0) {
    Falhar(MsgErro, 3, "0709", "N\xe3o conseguiu mover arquivo %s para %s!\n%s\n", OuVazio(origem), OuVazio(destino),
           TextoDoSistema(erro).c_str());
    return -1;
  }
  return 0;
}

extern "C" LUMADEX_API int32_t _CopiarArquivo(char* origem, char* destino, int32_t falharSeExistir, char* MsgErro) {
  GravarLog(3, "CopiarArquivo(%s, %s, %d, %x)\n", OuVazio(origem), OuVazio(destino), falharSeExistir,
            Endereco(MsgErro));
  int erro = 0;
  if (origem == nullptr || destino == nullptr || origem[0] == '\0' || destino[0] == '\0') {
    erro = ENOENT;
  } else if (CopiarConteudo(origem, destino, falharSeExistir != 0) != 0) {
    erro = errno;
  }
  if (erro != 0) {
    Falhar(MsgErro, 3, "0710", "N\xe3o conseguiu copiar arquivo %s para %s!\n%s\n", OuVazio(origem), OuVazio(destino),
           TextoDoSistema(erro).c_str());
    return -1;
  }
  return 0;
}

extern "C" LUMADEX_API int32_t _InformacoesAdicionais(char* usuario, char* computador, char* sistema, char* serie,
                                                      char* MsgErro) {
  GravarLog(3, "InformacoesAdicionais(%x, %x, %x, %x, %x)\n", Endereco(usuario), Endereco(computador),
            Endereco(sistema), Endereco(serie), Endereco(MsgErro));
  // 1. The user.
  std::string nomeUsuario;
  {
    struct passwd pw {};
    struct passwd* achado = nullptr;
    char area[4096];
    int erro = ::getpwuid_r(::getuid(), &pw, area, sizeof area, &achado);
    if (erro == 0 && achado != nullptr && achado->pw_name != nullptr) {
      nomeUsuario = achado->pw_name;
    } else {
      if (erro == 0) erro = ENOENT;
      Falhar(MsgErro, 3, "0711", "N\xe3o conseguiu obter nome do usu\xe1rio!\n%s\n", TextoDoSistema(erro).c_str());
    }
  }
  if (nomeUsuario.size() > 256) nomeUsuario.resize(256);
  CopiarLimitado(usuario, 21, nomeUsuario);
  GravarLog(3, "  Usuario: %s\n", OuVazio(usuario));

  // 2. The computer; its name has room for 15 characters.
  std::string nomeComputador;
  {
    char nome[256] = {};
    if (::gethostname(nome, sizeof nome - 1) == 0) {
      nomeComputador = nome;
    } else {
      int erro = errno;
      Falhar(MsgErro, 3, "0712", "N\xe3o conseguiu obter nome do computador!\n%s\n", TextoDoSistema(erro).c_str());
    }
  }
  CopiarLimitado(computador, 16, nomeComputador);
  GravarLog(3, "  Computador: %s\n", OuVazio(computador));

  // 3. and 4. The operating system.
  struct utsname u {};
  if (::uname(&u) != 0) {
    int erro = errno;
    Falhar(MsgErro, 3, "0713", "N\xe3o conseguiu obter a vers\xe3o do sistema operacional!\n%s\n",
           TextoDoSistema(erro).c_str());
    return -1;
  }
  std::string nomeSistema = tessivar::ToWindows1252(ValorDeOsRelease("PRETTY_NAME"));
  std::string nucleo = std::string(u.sysname) + " " + u.release + " " + u.machine;
  std::string textoSistema = nomeSistema.empty() ? nucleo : nomeSistema + " (" + nucleo + ")";
  GravarLog(3, "  Sistema Operacional: %s\n", textoSistema.c_str());
  CopiarLimitado(sistema, 81, textoSistema);

  // 5. and 6. The volume's serial number.
  uint32_t numero = 0;
  if (ObterNumeroSerie(&numero, MsgErro) != 0) return -1;
  if (serie != nullptr) std::snprintf(serie, 9, "%08x", numero);
  return 0;
}
