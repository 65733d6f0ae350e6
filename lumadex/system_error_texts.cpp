// The library's Portuguese texts for the C library's error numbers. The
// table keeps its own numbering (0..93 and 101..255); Linux numbers whose
// meaning sits elsewhere in it are looked up by meaning, and the text always
// shows the number that was actually reported.
#include <cerrno>
#include <cstdio>
#include <string>

#include "codepage/windows1252.h"
#include "lumadex_internal.h"

namespace lumadex {
namespace {

// One description under the table's own numbering.
struct Entrada {
  int numero;
  const char* descricao;  // UTF-8 here; handed out as Windows-1252
};

// Numbers missing from this list have an empty description.
constexpr Entrada kDescricoes[] = {
    {1, "Problema de permissão"},
    {2, "Não achou arquivo ou diretório"},
    {3, "Não achou processo"},
    {4, "Sinal de interrupção"},
    {5, "Erro de E/S"},
    {6, "Não achou dispositivo ou endereço"},
    {7, "Lista de argumentos muito longa"},
    {8, "Erro de formato na chamada de exec()"},
    {9, "Número de arquivo inválido"},
    {10, "Não tem processo filho"},
    {11, "Tentar novamente"},
    {12, "Falta de memória"},
    {13, "Permissão de acesso negado"},
    {14, "Endereço inválido"},
    {15, "Dispositivo de bloco requerido"},
    {16, "Dispositivo montado ocupado"},
    {17, "Arquivo já existe"},
    {18, "Cross-device link"},
    {19, "Não existe dispositivo"},
    {20, "Não é um diretório"},
    {21, "É um diretório"},
    {22, "Argumento inválido"},
    {23, "Tabela FILE estourou"},
    {24, "Muitos arquivos abertos"},
    {25, "Não é um terminal"},
    {26, "Arquivo executável ocupado"},
    {27, "Arquivo muito grande"},
    {28, "Faltou espaço no dispositivo"},
    {29, "Posicionamento ilegal"},
    {30, "Sistema de arquivo só de leitura"},
    {31, "Excesso de ligações"},
    {32, "Quebrou duto"},
    {33, "Argumento matemático fora do domínio da função"},
    {34, "Resultado matemático nao representável"},
    {35, "Operação deseja bloquear"},
    {36, "Operação em andamento"},
    {37, "Operação já em andamento"},
    {38, "Operação de soquete sobre algo que não é soquete"},
    {39, "Endereço de destino requerido"},
    {40, "Mensagem muito longa"},
    {41, "Tipo de protocolo errado para o soquete"},
    {42, "Protocolo não disponível"},
    {43, "Protocolo não suportado"},
    {44, "Tipo de soquete não suportado"},
    {45, "Operação não suportada"},
    {46, "Família de protocolos não suportada"},
    {47, "Família de endereços não suportada pelo protocolo"},
    {48, "Endereço já em uso"},
    {49, "Não consegue atribuir o endereço pedido"},
    {50, "Rede fora do ar"},
    {51, "Rede inalcançável"},
    {52, "Rede desfez a conexão ao reiniciar"},
    {53, "Programa causou o fim da conexão"},
    {54, "Conexão reiniciada pelo parceiro"},
    {55, "Não há espaço de buffer disponível"},
    {56, "Soquete já está conectado"},
    {57, "Soquete não está conectado"},
    {58, "Não consegue enviar depois do fim do soquete"},
    {59, "Muitas referências"},
    {60, "Tempo de conexão esgotado"},
    {61, "Conexão recusada"},
    {62, "Muitos níveis de ligações simbólicas"},
    {63, "Nome de arquivo muito longo"},
    {64, "Máquina fora do ar"},
    {65, "Não há rota para a máquina"},
    {66, "Diretório não está vazio"},
    {68, "Muitos usuários"},
    {69, "Cota de disco excedida"},
    {70, "Referência remota obsoleta"},
    {71, "Muitos níveis de remoto no caminho"},
    {91, "ASYSNOTREADY"},
    {92, "AVERNOTSUPPORTED"},
    {93, "ANOTINITIALISED"},
    {101, "EDISCON"},
    {102, "ENOMORE"},
    {103, "ECANCELLED"},
    {104, "EINVALIDPROCTABLE"},
    {105, "EINVALIDPROVIDER"},
    {106, "EPROVIDERFAILEDINIT"},
    {107, "SYSCALLFAILURE"},
    {108, "SERVICE_NOT_FOUND"},
    {109, "TYPE_NOT_FOUND"},
    {110, "E_NO_MORE"},
    {111, "E_CANCELLED"},
    {112, "EREFUSED"},
};

// Linux error numbers whose meaning the table holds under another number.
constexpr struct {
  // A Linux error number paired with the table number that holds its meaning.
  int numeroLinux;
  int tabela;
} kEquivalentes[] = {
    {EINPROGRESS, 36},  {EALREADY, 37},     {ENOTSOCK, 38},        {EDESTADDRREQ, 39},    {EMSGSIZE, 40},
    {EPROTOTYPE, 41},   {ENOPROTOOPT, 42},  {EPROTONOSUPPORT, 43}, {ESOCKTNOSUPPORT, 44}, {EOPNOTSUPP, 45},
    {EPFNOSUPPORT, 46}, {EAFNOSUPPORT, 47}, {EADDRINUSE, 48},      {EADDRNOTAVAIL, 49},   {ENETDOWN, 50},
    {ENETUNREACH, 51},  {ENETRESET, 52},    {ECONNABORTED, 53},    {ECONNRESET, 54},      {ENOBUFS, 55},
    {EISCONN, 56},      {ENOTCONN, 57},     {ESHUTDOWN, 58},       {ETOOMANYREFS, 59},    {ETIMEDOUT, 60},
    {ECONNREFUSED, 61}, {ELOOP, 62},        {ENAMETOOLONG, 63},    {EHOSTDOWN, 64},       {EHOSTUNREACH, 65},
    {ENOTEMPTY, 66},    {EUSERS, 68},       {EDQUOT, 69},          {ESTALE, 70},          {EREMOTE, 71},
};

// Linux-only numbers that the table has no place for.
constexpr Entrada kSoLinux[] = {
    {EDEADLK, "Impasse de recurso evitado"}, {ENOLCK, "Não há travas disponíveis"},
    {ENOSYS, "Função não implementada"},     {EOVERFLOW, "Valor muito grande para o tipo de dado"},
    {EILSEQ, "Sequência de bytes ilegal"},   {ECANCELED, "Operação cancelada"},
};

// An example: 2 gives "Erro 002: " followed by its description converted to Windows-1252; a null
// description leaves only the prefix.
std::string Texto(int numero, const char* descricao) {
  char cabeca[32];
  std::snprintf(cabeca, sizeof cabeca, "Erro %03d: ", numero);
  return std::string(cabeca) + (descricao != nullptr ? tessivar::ToWindows1252(descricao) : std::string());
}

// Texts are prepared for numbers 0..255; any other number is formatted when asked for.
constexpr int kNumerosFixos = 256;

struct Textos {
  std::string porNumero[kNumerosFixos];
  Textos() {
    // Zero-initialized, so numbers absent from kDescricoes keep a null description.
    const char* descricoes[kNumerosFixos] = {};
    for (const Entrada& e : kDescricoes) descricoes[e.numero] = e.descricao;
    const char* deLinux[kNumerosFixos] = {};
    // Up to 34 the numbers agree; above, Linux means other things than the
    // table does, so those are looked up by meaning.
    for (int i = 0; i <= 34; ++i) deLinux[i] = descricoes[i];
    // On Linux, for example, EINPROGRESS is 115 and gets entry 36's text; the range check keeps
    // any value outside 0..255 out of the array.
    for (const auto& q : kEquivalentes) {
      if (q.numeroLinux >= 0 && q.numeroLinux < kNumerosFixos) deLinux[q.numeroLinux] = descricoes[q.tabela];
    }
    // These entries are applied last, so they win over an equivalence that lands on the same
    // number.
    for (const Entrada& e : kSoLinux) {
      if (e.numero >= 0 && e.numero < kNumerosFixos) deLinux[e.numero] = e.descricao;
    }
    // Every number from 0 to 255 gets a text; one without a description gets only its prefix.
    for (int i = 0; i < kNumerosFixos; ++i) porNumero[i] = Texto(i, deLinux[i]);
  }
};

}  // namespace

const char* TextoErroSistema(int errnum) {
  // The table is built once, on first use, and its strings live until the process ends, so the
  // returned pointers stay valid.
  static const Textos textos;
  if (errnum >= 0 && errnum < kNumerosFixos) return textos.porNumero[errnum].c_str();
  // Out of the table's reach: the number alone, as for the table's unnamed entries.
  thread_local std::string fora;
  fora = Texto(errnum, nullptr);
  return fora.c_str();
}

}  // namespace lumadex
