#pragma once
// The ZIP side of the media reader: opens the archive at the end of a medium
// and reads its members, answering in the return codes of the engine's text
// table (0 ok, 1 warning, 2 and above failures).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

typedef struct zip zip_t;

namespace lumadex::engine {

inline constexpr int kOk = 0;
inline constexpr int kErroZip = 2;
inline constexpr int kErroGraveZip = 3;
inline constexpr int kMemoriaInicio = 4;
inline constexpr int kMemoriaDescompressao = 6;
inline constexpr int kMemoriaNaMemoria = 7;
inline constexpr int kNaoAchouZip = 9;
inline constexpr int kParametros = 10;
inline constexpr int kNaoAchouArquivos = 11;
inline constexpr int kDiscoCheio = 50;
inline constexpr int kFimInesperado = 51;
inline constexpr int kNaoSuportado = 81;
inline constexpr int kSenhaInvalida = 82;

// The engine's text for a return code (Windows-1252); codes outside the
// table read as their number.
std::string TextoCodigo(int codigo);

struct Membro {
  std::string nome;      // as stored, folders included
  uint64_t tamanho = 0;  // declared uncompressed size
  bool pasta = false;    // a folder entry ("dir/")
  bool ligacao = false;  // a symbolic link entry
};

class Arquivo {
 public:
  Arquivo() = default;
  ~Arquivo();
  Arquivo(const Arquivo&) = delete;
  Arquivo& operator=(const Arquivo&) = delete;

  // Opens the archive held in bytes [inicio, inicio + tamanho) of `arquivo`
  // (taken over, closed by this object). The password answers every
  // encrypted member.
  int Abrir(FILE* arquivo, uint64_t inicio, uint64_t tamanho, const std::string& senha);
  const std::vector<Membro>& Membros() const { return membros_; }

  // Reads member `indice` whole and checks it: its CRC, and that its data
  // is exactly its declared size (never more is handed on). Each block goes
  // to `destino`.
  int Ler(std::size_t indice, const std::function<void(const unsigned char*, std::size_t)>& destino);

 private:
  zip_t* zip_ = nullptr;
  std::vector<Membro> membros_;
};

// The part of a member's stored name that extraction may use: after the last
// "/", "\" or ":". Empty when that part is empty, "." or "..".
std::string NomeSeguro(const std::string& nome);

// 0 when `total` bytes fit in the space left to us on the file system of
// `pastaFd` (or when the system cannot tell); ENOSPC otherwise.
int VerificarEspaco(int pastaFd, uint64_t total);

// A name for a temporary file of ours (".lumadex-<process>-<random>").
std::string NomeTemporario();

// Creates a new file for writing in `pastaFd` under a NomeTemporario, which
// it leaves in `nome`; its descriptor, or -1 with errno set.
int CriarTemporario(int pastaFd, std::string& nome);

// Extraction of whole members into a folder: each member goes to a
// temporary file in the folder, and the members reach their names only at
// Confirmar, all of them or none: a failed call leaves the folder as it was.
// Names are base names only; links are neither created nor followed.
class ExtracaoPasta {
 public:
  explicit ExtracaoPasta(const char* pasta);
  ~ExtracaoPasta();
  ExtracaoPasta(const ExtracaoPasta&) = delete;
  ExtracaoPasta& operator=(const ExtracaoPasta&) = delete;

  // Refuses, before anything is written, members that together exceed the
  // free space; the code of that or of an earlier failure.
  int Reservar(uint64_t total);
  void Comecar(const Membro& membro);
  void Escrever(const unsigned char* dados, std::size_t tamanho);
  void Terminar();
  // Moves every finished member to its name, or, when one cannot be placed,
  // puts back what the folder held; the first failure's code.
  int Confirmar();
  int Codigo() const { return codigo_; }

 private:
  void Falhar(int codigo);
  void Descartar();
  struct Pronto;
  bool Guardar(Pronto& p);
  void Desfazer();

  int pastaFd_ = -1;
  int codigo_ = kOk;
  int atual_ = -1;  // temporary file being written
  std::string nomeTemporario_;
  std::string nomeFinal_;
  struct Pronto {
    std::string temporario;
    std::string final;
    std::string guarda;  // what stood at `final`, kept aside until the end
    bool colocado = false;
  };
  std::vector<Pronto> prontos_;
};

}  // namespace lumadex::engine
