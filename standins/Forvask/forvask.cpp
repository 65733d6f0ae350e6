// The media generator: packs one data file and a receipt into a
// transmission medium. The medium is written beside its final name and
// renamed into place, so a failure never leaves a half-written medium.
#include "interfaces/forvask.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "io/full_io.h"
#include "medium_format/medium_format.h"

namespace {

// A failure with its text for the caller's buffer (Windows-1252).
struct Falha : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Turns a null argument into an empty string, so any text the caller passes may be null.
std::string Texto(const char* s) { return s != nullptr ? s : ""; }

// The folder part, split at '/' only: "/a/b" gives "/a", "/b" gives "/", and "b" gives ".", so the
// temporaries land beside the medium.
std::string Pasta(const std::string& caminho) {
  const std::size_t barra = caminho.find_last_of('/');
  if (barra == std::string::npos) return ".";
  return barra == 0 ? "/" : caminho.substr(0, barra);
}

// The name after the last '/' or '\\', used as the entry's name in the archive: "dir/x.txt" gives
// "x.txt".
std::string NomeBase(const std::string& caminho) {
  const std::size_t barra = caminho.find_last_of("/\\");
  return barra == std::string::npos ? caminho : caminho.substr(barra + 1);
}

// A file that is removed again unless it was kept.
class Temporario {
 public:
  // Names come from the process id and a counter shared by all instances. O_EXCL makes a taken
  // name fail with EEXIST, which moves on to the next number for up to 100 tries, while any other
  // error stops at once. O_NOFOLLOW refuses a symbolic link at the name.
  explicit Temporario(const std::string& pasta) {
    static std::atomic<unsigned> contador{0};
    for (int tentativa = 0; tentativa < 100 && fd_ < 0; ++tentativa) {
      caminho_ = pasta + "/.forvask-" + std::to_string(::getpid()) + "-" + std::to_string(contador.fetch_add(1));
      fd_ = ::open(caminho_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (fd_ < 0 && errno != EEXIST) break;
    }
    // Clearing the path on failure keeps the destructor from unlinking a file this object did not
    // create.
    if (fd_ < 0) caminho_.clear();
  }
  ~Temporario() {
    if (fd_ >= 0) ::close(fd_);
    if (!caminho_.empty()) ::unlink(caminho_.c_str());
  }
  Temporario(const Temporario&) = delete;
  Temporario& operator=(const Temporario&) = delete;
  bool Ok() const { return fd_ >= 0; }
  int Fd() const { return fd_; }
  const std::string& Caminho() const { return caminho_; }
  void Fechar() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  // Gives the file its final name; it is no longer removed.
  bool RenomearPara(const std::string& destino) {
    // Both temporaries are made in the medium's own folder, so the rename stays within one
    // filesystem and replaces an existing medium in one step.
    if (::rename(caminho_.c_str(), destino.c_str()) != 0) return false;
    caminho_.clear();
    return true;
  }

 private:
  std::string caminho_;
  int fd_ = -1;
};

// Reads the whole receipt in 64 KiB blocks; a read error found after the loop fails just as a file
// that cannot be opened does.
std::string LerArquivo(const std::string& caminho) {
  FILE* f = std::fopen(caminho.c_str(), "rb");
  if (f == nullptr)
    throw Falha(
        "N\xE3"
        "o foi poss\xED"
        "vel ler o comprovante " +
        caminho);
  std::string dados;
  char bloco[65536];
  size_t n;
  while ((n = std::fread(bloco, 1, sizeof bloco, f)) > 0) dados.append(bloco, n);
  const bool erro = std::ferror(f) != 0;
  std::fclose(f);
  if (erro)
    throw Falha(
        "N\xE3"
        "o foi poss\xED"
        "vel ler o comprovante " +
        caminho);
  return dados;
}

// The archive with the data file under its base name, encrypted with the
// medium password when there is one.
void EscreverArquivoZip(const std::string& zipPath, const std::string& dados, const std::string& senha) {
  int erro = 0;
  // ZIP_TRUNCATE starts an empty archive over the temporary file that already holds the name.
  zip_t* zip = zip_open(zipPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &erro);
  if (zip == nullptr)
    throw Falha(
        "N\xE3"
        "o foi poss\xED"
        "vel criar o arquivo compactado da m\xED"
        "dia");
  // The source reads the data file at path `dados` in full (offset 0, length -1); its bytes are
  // read when the archive is closed.
  zip_source_t* fonte = zip_source_file(zip, dados.c_str(), 0, -1);
  const zip_int64_t indice =
      fonte != nullptr ? zip_file_add(zip, NomeBase(dados).c_str(), fonte, ZIP_FL_OVERWRITE | ZIP_FL_ENC_RAW) : -1;
  if (indice < 0) {
    // Freed here only when adding failed; once added, the archive owns the source.
    if (fonte != nullptr) zip_source_free(fonte);
    zip_discard(zip);
    throw Falha(
        "N\xE3"
        "o foi poss\xED"
        "vel compactar o arquivo " +
        dados);
  }
  // With no password there is no encryption; otherwise the entry gets traditional PKWARE
  // encryption.
  if (!senha.empty() &&
      zip_file_set_encryption(zip, static_cast<zip_uint64_t>(indice), ZIP_EM_TRAD_PKWARE, senha.c_str()) != 0) {
    zip_discard(zip);
    throw Falha(
        "N\xE3"
        "o foi poss\xED"
        "vel proteger o arquivo " +
        dados);
  }
  if (zip_close(zip) != 0) {
    // A failed close leaves the archive open, so it is discarded.
    zip_discard(zip);
    throw Falha(
        "N\xE3"
        "o foi poss\xED"
        "vel gravar o arquivo compactado da m\xED"
        "dia");
  }
}

void Gerar(char* arquivos, char* midia, char* comprovante, char* classe, char* documento, char* senhaArg,
           char* versaoMaior, char* versaoMenor, char* revisao, char* uf, char* chave) {
  // "path,EXT,text;": the data file is the text before the first comma.
  const std::string lista = Texto(arquivos);
  // "d.txt,TXT,x;" gives "d.txt"; a list without a comma is taken whole.
  const std::string dados = lista.substr(0, lista.find(','));
  if (dados.empty())
    throw Falha(
        "Arquivo de dados n\xE3"
        "o informado");
  const std::string destino = Texto(midia);
  if (destino.empty())
    throw Falha(
        "Nome da m\xED"
        "dia n\xE3"
        "o informado");
  struct stat st {};
  // A missing path or a folder stops here, before any file is made.
  if (::stat(dados.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    throw Falha(
        "N\xE3"
        "o achou o arquivo de dados " +
        dados);
  }
  std::string senha = Texto(senhaArg);
  // Trailing blanks are dropped: "abc  " becomes "abc", and a password of only blanks becomes ""
  // because npos + 1 wraps to 0, which then means no encryption.
  senha.erase(senha.find_last_not_of(' ') + 1);
  if (senha.size() > medium::kSenha.tamanho)
    throw Falha(
        "Senha da m\xED"
        "dia muito longa");

  // The parameter area lists the data file, ended by a carriage return.
  std::string extensao = "TXT";
  std::string resto = "1";
  {
    const std::size_t c1 = lista.find(',');
    if (c1 != std::string::npos) {
      const std::size_t c2 = lista.find(',', c1 + 1);
      // For "d.txt,CSV,abc;" the extension is "CSV" and the rest "abc"; for "d.txt,X;" e is "X;"
      // and, holding a ';', is ignored, leaving "TXT".
      const std::string e = lista.substr(c1 + 1, c2 == std::string::npos ? std::string::npos : c2 - c1 - 1);
      if (!e.empty() && e.find(';') == std::string::npos) extensao = e;
      if (c2 != std::string::npos) {
        // With no ';' after the second comma the length wraps, and the whole tail is taken.
        const std::string r = lista.substr(c2 + 1, lista.find(';', c2 + 1) - c2 - 1);
        if (!r.empty()) resto = r;
      }
    }
  }
  // With only "d.txt" given, the area is "d.txt,TXT,1;\r".
  std::string area = dados + "," + extensao + "," + resto + ";\r";
  // Scrambled in place, so both the bytes written and the digest stored in the header are those of
  // the scrambled area.
  medium::Scramble(reinterpret_cast<const unsigned char*>(area.data()), reinterpret_cast<unsigned char*>(area.data()),
                   area.size());

  std::string recibo;
  // Without a receipt path the receipt is empty and its size 0.
  if (!Texto(comprovante).empty()) recibo = LerArquivo(comprovante);
  // A copy, so the plain receipt stays for its digest while the scrambled copy is what gets
  // written.
  std::string reciboEmbaralhado = recibo;
  medium::Scramble(reinterpret_cast<const unsigned char*>(recibo.data()),
                   reinterpret_cast<unsigned char*>(reciboEmbaralhado.data()), recibo.size());

  const std::string pasta = Pasta(destino);
  Temporario zipTemp(pasta);
  Temporario midiaTemp(pasta);
  if (!zipTemp.Ok() || !midiaTemp.Ok())
    throw Falha(
        "N\xE3"
        "o foi poss\xED"
        "vel gravar a m\xED"
        "dia " +
        destino);
  // Only the name is needed: libzip writes the archive by path.
  zipTemp.Fechar();
  EscreverArquivoZip(zipTemp.Caminho(), dados, senha);

  // The archive's digest, then its bytes after the header and the areas.
  medium::Md5 md5;
  FILE* zip = std::fopen(zipTemp.Caminho().c_str(), "rb");
  if (zip == nullptr)
    throw Falha(
        "N\xE3"
        "o foi poss\xED"
        "vel ler o arquivo compactado da m\xED"
        "dia");
  std::vector<char> bloco(1 << 20);
  size_t n;
  while ((n = std::fread(bloco.data(), 1, bloco.size(), zip)) > 0) md5.Add(bloco.data(), n);
  const bool erroLeitura = std::ferror(zip) != 0;

  medium::Cabecalho c;
  c.classe = Texto(classe).empty() ? "CL_PADRAO" : Texto(classe);
  c.documento = Texto(documento);
  c.versao1 = Texto(versaoMaior);
  c.versao2 = Texto(versaoMenor);
  c.versao3 = Texto(revisao);
  c.digestoArquivo = md5.FinishHex();
  c.chaveSeguranca = Texto(chave);
  // Blank-filled to the field's width, with the state's letters, cut to kUfDestino's width, placed
  // at kUfDestino's offset within this field.
  c.infoAdicionais.assign(medium::kInfoAdicionais.tamanho, ' ');
  const std::string estado = Texto(uf).substr(0, medium::kUfDestino.tamanho);
  c.infoAdicionais.replace(medium::kUfDestino.offset - medium::kInfoAdicionais.offset, estado.size(), estado);
  c.tamanhoParametros = static_cast<int64_t>(area.size());
  c.digestoParametros = medium::Md5Hex(area.data(), area.size());
  c.tamanhoComprovante = static_cast<int64_t>(recibo.size());
  c.digestoComprovante = medium::Md5Hex(recibo.data(), recibo.size());
  c.senha = senha;
  const std::string cabecalho = medium::EmbaralharCabecalho(medium::MontarCabecalhoPlano(c));

  // The medium is the header, the area, the scrambled receipt and then the archive's bytes, in
  // that order; a failed read in the digest pass stops it before anything is written.
  bool ok = !erroLeitura && tessivar::WriteFull(midiaTemp.Fd(), cabecalho.data(), cabecalho.size()) &&
            tessivar::WriteFull(midiaTemp.Fd(), area.data(), area.size()) &&
            tessivar::WriteFull(midiaTemp.Fd(), reciboEmbaralhado.data(), reciboEmbaralhado.size());
  // The digest pass left the file at its end.
  std::rewind(zip);
  while (ok && (n = std::fread(bloco.data(), 1, bloco.size(), zip)) > 0)
    ok = tessivar::WriteFull(midiaTemp.Fd(), bloco.data(), n);
  ok = ok && std::ferror(zip) == 0;
  std::fclose(zip);
  // Flushed to disk before the rename, so the final name never points at bytes not yet stored.
  ok = ok && ::fsync(midiaTemp.Fd()) == 0;
  midiaTemp.Fechar();
  // On any failure both temporaries are removed by their destructors; on success only the
  // archive's temporary is removed.
  if (!ok || !midiaTemp.RenomearPara(destino))
    throw Falha(
        "N\xE3"
        "o foi poss\xED"
        "vel gravar a m\xED"
        "dia " +
        destino);
}

void CopiarErro(char* erro, int32_t tamanho, const std::string& texto) {
  if (erro == nullptr || tamanho <= 0) return;
  // At most tamanho - 1 bytes plus the NUL: a 10-byte buffer takes 9 characters of a longer text.
  const std::size_t n = std::min(texto.size(), static_cast<std::size_t>(tamanho) - 1);
  std::memcpy(erro, texto.data(), n);
  erro[n] = '\0';
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t VersaoForvask(char* versao, char* reservado,
                                                                        int32_t tamanho) {
  (void)reservado;
  // A null buffer or a size below 1 returns 1 and writes nothing.
  if (versao == nullptr || tamanho <= 0) return 1;
  static const char kVersao[] = "1.0.0";
  const std::size_t n = std::min(sizeof kVersao - 1, static_cast<std::size_t>(tamanho));
  std::memcpy(versao, kVersao, n);
  versao[n] = '\0';
  return 0;
}

extern "C" __attribute__((visibility("default"))) int32_t ForvaskEx(char* arquivos, char* midia, char* comprovante,
                                                                    char* classe, char* documento, char* texto,
                                                                    char* senha, char* codigo, char* versaoMaior,
                                                                    char* versaoMenor, char* revisao, char* uf,
                                                                    char* crc, char* chave, char* erro,
                                                                    int32_t tamanhoErro) {
  (void)texto;
  (void)codigo;
  (void)crc;
  // The buffer is emptied first, so a success leaves it holding "".
  CopiarErro(erro, tamanhoErro, "");
  try {
    Gerar(arquivos, midia, comprovante, classe, documento, senha, versaoMaior, versaoMenor, revisao, uf, chave);
    return 0;
  } catch (const Falha& f) {
    // A Falha carries its own message; any other standard exception is reported with the
    // out-of-memory text.
    CopiarErro(erro, tamanhoErro, f.what());
  } catch (const std::exception&) {
    CopiarErro(erro, tamanhoErro,
               "Mem\xF3"
               "ria insuficiente para gerar a m\xED"
               "dia");
  }
  return 1;
}
