/*
 * Maps libzip errors and system errors to the engine's numeric codes, opens a ZIP held in a slice
 * of an open file, and streams its members out with a check on each one's declared size.
 * ExtracaoPasta writes members into a folder. The expected order is Reservar, then Comecar,
 * Escrever and Terminar for each member, then Confirmar. Every step is skipped once codigo_ holds
 * a failure, and only the first failure's code is kept. Finished members wait as temporary files
 * in prontos_ until Confirmar renames them. What stood at each name is kept aside so that a failed
 * placement can be undone.
 */
#include "archive_engine.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zip.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>

#include "io/full_io.h"

namespace lumadex::engine {

namespace {

// Codes 12..49 and 52..75 have no text of their own: they read as their number.
const char* const kTextos[] = {
    "ok",
    "advert\xEA"
    "ncia",
    "erro no arquivo zip",
    "erro grave no arquivo zip",
    "mem\xF3"
    "ria insuficiente (durante a inicializa\xE7\xE3"
    "o)",
    "mem\xF3"
    "ria insuficiente (falhou a senha)",
    "mem\xF3"
    "ria insuficiente (descompress\xE3"
    "o do arquivo)",
    "mem\xF3"
    "ria insuficiente (descompress\xE3"
    "o na memoria)",
    "mem\xF3"
    "ria insuficiente (ainda n\xE3"
    "o usado)",
    "n\xE3"
    "o achou o arquivo zip",
    "par\xE2"
    "metros especificados est\xE3"
    "o errados ou s\xE3"
    "o ilegais",
    "n\xE3"
    "o achou arquivos",
};
// Indexed by codigo - 76 for codes 76..82. For example, kNaoSuportado (81) reads entry 5 and
// kSenhaInvalida (82) reads entry 6.
const char* const kTextos76[] = {
    "arquivo zip potencial \xE9 um diretorio",
    "diretorio criado: definindo a data e permiss\xF5"
    "es",
    "r\xF3"
    "tulo de volume, mas n\xE3"
    "o pode ser criado no disco r\xED"
    "gido",
    "campo extra local truncado (PKZIP)",
    "usu\xE1"
    "rio digitou ^C para terminar",
    "n\xE3"
    "o achou arquivos: todos n\xE3"
    "o suportados compr/encrip.",
    "n\xE3"
    "o achou arquivos: todos tem senha inv\xE1"
    "lida",
};

// Both password errors give 82 and both unsupported-method errors give 81. Read, seek and EOF
// errors count as an unexpected end (51). Any error not listed, ZIP_ER_CRC among them, gives the
// plain zip error 2.
int CodigoLeitura(int erroZip) {
  switch (erroZip) {
    case ZIP_ER_NOZIP:
      return kNaoAchouZip;
    case ZIP_ER_MEMORY:
      return kMemoriaDescompressao;
    case ZIP_ER_WRONGPASSWD:
    case ZIP_ER_NOPASSWD:
      return kSenhaInvalida;
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_COMPNOTSUPP:
      return kNaoSuportado;
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
    case ZIP_ER_EOF:
      return kFimInesperado;
    case ZIP_ER_INCONS:
      return kErroGraveZip;
    default:
      return kErroZip;
  }
}

// Only errors meaning no room give 50. Any other errno, such as EACCES or ENOENT, gives
// kParametros (10).
int CodigoSistema(int erro) { return (erro == ENOSPC || erro == EDQUOT || erro == EFBIG) ? kDiscoCheio : kParametros; }

// Unix archivers store the file mode in the top 16 bits of the external attributes. For example,
// 0xA1FF0000 >> 16 is 0xA1FF, and masking it with S_IFMT leaves 0xA000, which is S_IFLNK. When the
// attributes cannot be read, the entry counts as not a link.
bool EhLigacao(zip_t* zip, zip_uint64_t indice) {
  zip_uint8_t sistema = 0;
  zip_uint32_t atributos = 0;
  if (zip_file_get_external_attributes(zip, indice, 0, &sistema, &atributos) != 0) return false;
  return sistema == ZIP_OPSYS_UNIX && ((atributos >> 16) & S_IFMT) == S_IFLNK;
}

// Lets every return in Ler close the open member.
struct FecharArquivoZip {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using ArquivoZip = std::unique_ptr<zip_file_t, FecharArquivoZip>;

}  // namespace

// For example, 5 reads kTextos[5], 50 reads "disco cheio", and 60 falls through to "60".
std::string TextoCodigo(int codigo) {
  if (codigo >= 0 && codigo <= 11) return kTextos[codigo];
  if (codigo == 50) return "disco cheio";
  if (codigo == 51) return "fim de arquivo inesperado";
  if (codigo >= 76 && codigo <= 82) return kTextos76[codigo - 76];
  return std::to_string(codigo);
}

// The separator search runs from the end, so "a/b\\c:d.txt" gives "d.txt". A name such as "dir/"
// or "x/.." gives "".
std::string NomeSeguro(const std::string& nome) {
  const std::size_t corte = nome.find_last_of("/\\:");
  std::string base = corte == std::string::npos ? nome : nome.substr(corte + 1);
  if (base == "." || base == "..") base.clear();
  return base;
}

Arquivo::~Arquivo() {
  if (zip_ != nullptr) zip_discard(zip_);
}

// The FILE is closed on every failure path, whether directly or through the source that took it
// over. On success the opened archive holds the source, and the destructor's zip_discard releases
// both.
int Arquivo::Abrir(FILE* arquivo, uint64_t inicio, uint64_t tamanho, const std::string& senha) {
  if (arquivo == nullptr) return kNaoAchouZip;
  // An empty archive part holds no archive at all.
  if (tamanho == 0) {
    std::fclose(arquivo);
    return kNaoAchouZip;
  }
  zip_error_t erro;
  zip_error_init(&erro);
  zip_source_t* fonte = zip_source_filep_create(arquivo, inicio, static_cast<zip_int64_t>(tamanho), &erro);
  if (fonte == nullptr) {
    std::fclose(arquivo);
    // Only a memory failure is reported as 4; any other failure to build the source reads as "no
    // zip found" (9).
    const int codigo = zip_error_code_zip(&erro) == ZIP_ER_MEMORY ? kMemoriaInicio : kNaoAchouZip;
    zip_error_fini(&erro);
    return codigo;
  }
  zip_ = zip_open_from_source(fonte, ZIP_RDONLY, &erro);
  if (zip_ == nullptr) {
    zip_source_free(fonte);
    const int z = zip_error_code_zip(&erro);
    zip_error_fini(&erro);
    // A memory error here gives 4 rather than the 6 that CodigoLeitura would return; other errors
    // such as ZIP_ER_INCONS still go through CodigoLeitura and give 3.
    return z == ZIP_ER_MEMORY ? kMemoriaInicio : (z == ZIP_ER_NOZIP ? kNaoAchouZip : CodigoLeitura(z));
  }
  zip_error_fini(&erro);
  // Each encrypted member that Ler opens later is tried with this password.
  zip_set_default_password(zip_, senha.c_str());

  // A negative count on error means the loop never runs and no members are listed.
  const zip_int64_t quantos = zip_get_num_entries(zip_, 0);
  for (zip_int64_t i = 0; i < quantos; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    // ZIP_FL_ENC_RAW gives the stored name bytes without conversion. On a stat failure, the
    // members listed so far stay in membros_.
    if (zip_stat_index(zip_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &st) != 0) return kErroGraveZip;
    Membro m;
    m.nome = (st.valid & ZIP_STAT_NAME) && st.name != nullptr ? st.name : "";
    m.tamanho = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
    // A folder needs both a trailing separator and size 0. "dir/" of size 0 is a folder; "dir/"
    // declaring 5 bytes is not.
    m.pasta = !m.nome.empty() && (m.nome.back() == '/' || m.nome.back() == '\\') && m.tamanho == 0;
    m.ligacao = EhLigacao(zip_, static_cast<zip_uint64_t>(i));
    membros_.push_back(std::move(m));
  }
  return kOk;
}

int Arquivo::Ler(std::size_t indice, const std::function<void(const unsigned char*, std::size_t)>& destino) {
  if (zip_ == nullptr || indice >= membros_.size()) return kNaoAchouArquivos;
  {
    // Methods the engine cannot undo are refused before opening: libzip
    // leaks on the way to telling so itself.
    zip_stat_t st;
    zip_stat_init(&st);
    // Stat is repeated here because the method fields are needed before zip_fopen_index is called.
    if (zip_stat_index(zip_, indice, 0, &st) != 0) return kErroGraveZip;
    if ((st.valid & ZIP_STAT_COMP_METHOD) && !zip_compression_method_supported(st.comp_method, 0)) {
      return kNaoSuportado;
    }
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE &&
        !zip_encryption_method_supported(st.encryption_method, 0)) {
      return kNaoSuportado;
    }
  }
  // Opening uses the default password set in Abrir, and a failure is read from the archive's own
  // error.
  ArquivoZip f(zip_fopen_index(zip_, indice, 0));
  if (!f) return CodigoLeitura(zip_error_code_zip(zip_get_error(zip_)));
  const uint64_t declarado = membros_[indice].tamanho;
  constexpr std::size_t kBloco = 256 * 1024;
  // With nothrow, a failed allocation becomes code 6 instead of an exception.
  std::unique_ptr<unsigned char[]> bloco(new (std::nothrow) unsigned char[kBloco]);
  if (!bloco) return kMemoriaDescompressao;
  uint64_t total = 0;
  for (;;) {
    const zip_int64_t n = zip_fread(f.get(), bloco.get(), kBloco);
    if (n < 0) return CodigoLeitura(zip_error_code_zip(zip_file_get_error(f.get())));
    if (n == 0) break;
    // Data past the declared size is never handed on.
    if (static_cast<uint64_t>(n) > declarado - total) return kErroZip;
    total += static_cast<uint64_t>(n);
    if (destino) destino(bloco.get(), static_cast<std::size_t>(n));
  }
  // Data that ends short fails here. For example, 80 bytes read out of 100 declared gives 2.
  return total == declarado ? kOk : kErroZip;
}

// ---- extraction into a folder -------------------------------------------------

int VerificarEspaco(int pastaFd, uint64_t total) {
  // Free space is counted from f_bavail, the blocks open to unprivileged users. For example, 1000
  // blocks of 4096 bytes is 4,096,000 bytes, so asking for 5,000,000 returns ENOSPC. If fstatvfs
  // fails, the request is let through.
  struct statvfs st {};
  if (::fstatvfs(pastaFd, &st) != 0) return 0;
  const uint64_t unidade = st.f_frsize != 0 ? st.f_frsize : st.f_bsize;
  const uint64_t blocos = st.f_bavail;
  // Saturates instead of wrapping when blocks × unit would overflow 64 bits.
  const uint64_t livre = unidade != 0 && blocos > UINT64_MAX / unidade ? UINT64_MAX : blocos * unidade;
  return total > livre ? ENOSPC : 0;
}

// The seed is taken once per process, and the atomic counter gives each call in any thread a new
// value. Multiplying by 2654435761 spreads consecutive values, with the result wrapping at 32
// bits. Names are not certain to be unique, so callers retry on EEXIST.
std::string NomeTemporario() {
  static std::atomic<unsigned> contador{0};
  static const auto semente = static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
  char nome[64];
  std::snprintf(nome, sizeof nome, ".lumadex-%d-%08x", static_cast<int>(::getpid()),
                (semente + contador.fetch_add(1)) * 2654435761u);
  return nome;
}

int CriarTemporario(int pastaFd, std::string& nome) {
  for (int tentativa = 0; tentativa < 100; ++tentativa) {
    nome = NomeTemporario();
    // O_EXCL with O_NOFOLLOW means an existing name, a link included, is never opened.
    const int fd = ::openat(pastaFd, nome.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    // Only a name collision is retried; any other errno is left set for the caller.
    if (errno != EEXIST) break;
  }
  return -1;
}

// A null or empty folder means the current one. A missing folder is created, though only its last
// component, and then opened again.
ExtracaoPasta::ExtracaoPasta(const char* pasta) {
  const char* caminho = (pasta == nullptr || pasta[0] == '\0') ? "." : pasta;
  pastaFd_ = ::open(caminho, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (pastaFd_ < 0 && errno == ENOENT && ::mkdir(caminho, 0777) == 0) {
    pastaFd_ = ::open(caminho, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  // Recording the failure in codigo_ makes every later step a no-op, and Confirmar returns the
  // code.
  if (pastaFd_ < 0) codigo_ = CodigoSistema(errno);
}

ExtracaoPasta::~ExtracaoPasta() {
  // Any temporary files that were never confirmed are removed here, so an abandoned extraction
  // leaves nothing behind.
  Descartar();
  if (pastaFd_ >= 0) ::close(pastaFd_);
}

void ExtracaoPasta::Falhar(int codigo) {
  // Only the first failure is kept. The file being written is removed so that it never reaches
  // prontos_.
  if (codigo_ == kOk) codigo_ = codigo;
  if (atual_ >= 0) {
    ::close(atual_);
    ::unlinkat(pastaFd_, nomeTemporario_.c_str(), 0);
    atual_ = -1;
  }
}

int ExtracaoPasta::Reservar(uint64_t total) {
  if (codigo_ == kOk && VerificarEspaco(pastaFd_, total) != 0) codigo_ = kDiscoCheio;
  return codigo_;
}

void ExtracaoPasta::Comecar(const Membro& membro) {
  // Resetting atual_ first makes Escrever and Terminar do nothing for a member that is skipped,
  // such as a folder entry or any member after a failure.
  atual_ = -1;
  if (codigo_ != kOk || membro.pasta) return;
  // Links are refused: an archive never places one.
  if (membro.ligacao) return Falhar(kErroZip);
  nomeFinal_ = NomeSeguro(membro.nome);
  if (nomeFinal_.empty()) return Falhar(kErroZip);

  atual_ = CriarTemporario(pastaFd_, nomeTemporario_);
  if (atual_ < 0) Falhar(CodigoSistema(errno));
}

void ExtracaoPasta::Escrever(const unsigned char* dados, std::size_t tamanho) {
  if (atual_ < 0 || tamanho == 0) return;
  // A full disk gives 50; any other write error gives 10.
  if (!tessivar::WriteFull(atual_, dados, tamanho)) Falhar(CodigoSistema(errno));
}

void ExtracaoPasta::Terminar() {
  if (atual_ < 0) return;
  const int fd = atual_;
  // atual_ is cleared before close so that the descriptor is never closed twice. A failed close,
  // which can report a deferred write error, discards the file.
  atual_ = -1;
  if (::close(fd) != 0) {
    const int erro = errno;
    ::unlinkat(pastaFd_, nomeTemporario_.c_str(), 0);
    if (codigo_ == kOk) codigo_ = CodigoSistema(erro);
    return;
  }
  prontos_.push_back({nomeTemporario_, nomeFinal_, {}, false});
}

int ExtracaoPasta::Confirmar() {
  if (codigo_ == kOk) {
    for (Pronto& p : prontos_) {
      // rename replaces whatever stands at the name, a planted link included,
      // without following it.
      if (!Guardar(p) || ::renameat(pastaFd_, p.temporario.c_str(), pastaFd_, p.final.c_str()) != 0) {
        codigo_ = CodigoSistema(errno);
        break;
      }
      // Clearing temporario stops Descartar from unlinking a name that no longer exists, and
      // colocado tells Desfazer that this name now holds our file.
      p.temporario.clear();
      p.colocado = true;
    }
    if (codigo_ != kOk) {
      Desfazer();
    } else {
      for (const Pronto& p : prontos_) {
        // The guards are dropped only after every member has been placed.
        if (!p.guarda.empty()) ::unlinkat(pastaFd_, p.guarda.c_str(), 0);
      }
    }
  }
  Descartar();
  return codigo_;
}

// Keeps what stands at the member's name under a name of our own, so that it
// can be put back; a second link to it where the file system allows, so the
// name never stands empty.
bool ExtracaoPasta::Guardar(Pronto& p) {
  struct stat st {};
  // When nothing stands at the name, there is nothing to keep and no guard is recorded.
  if (::fstatat(pastaFd_, p.final.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (S_ISDIR(st.st_mode)) {
    // A folder at the name is never replaced, and EISDIR maps to code 10.
    errno = EISDIR;
    return false;
  }
  for (int tentativa = 0; tentativa < 100; ++tentativa) {
    const std::string nome = NomeTemporario();
    // linkat without AT_SYMLINK_FOLLOW links a symbolic link itself rather than its target. If
    // hard links fail, the old file is moved aside instead, and that name is empty until the
    // rename.
    if (::linkat(pastaFd_, p.final.c_str(), pastaFd_, nome.c_str(), 0) == 0 ||
        (errno != EEXIST && ::renameat2(pastaFd_, p.final.c_str(), pastaFd_, nome.c_str(), RENAME_NOREPLACE) == 0)) {
      p.guarda = nome;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

// Puts back what the folder held before Confirmar.
void ExtracaoPasta::Desfazer() {
  // Going in reverse matters when two members share a base name. The later member kept the earlier
  // one's file as its guard, so undoing in reverse restores the folder's original file last.
  for (auto p = prontos_.rbegin(); p != prontos_.rend(); ++p) {
    if (!p->guarda.empty()) {
      // A second link to the file still at its name renames to nothing, and
      // is dropped below.
      ::renameat(pastaFd_, p->guarda.c_str(), pastaFd_, p->final.c_str());
      ::unlinkat(pastaFd_, p->guarda.c_str(), 0);
    } else if (p->colocado) {
      ::unlinkat(pastaFd_, p->final.c_str(), 0);
    }
  }
}

// Clearing prontos_ makes a second call, such as the destructor after Confirmar, do nothing.
void ExtracaoPasta::Descartar() {
  if (atual_ >= 0) {
    ::close(atual_);
    ::unlinkat(pastaFd_, nomeTemporario_.c_str(), 0);
    atual_ = -1;
  }
  for (const auto& p : prontos_) {
    if (!p.temporario.empty()) ::unlinkat(pastaFd_, p.temporario.c_str(), 0);
  }
  prontos_.clear();
}

}  // namespace lumadex::engine
