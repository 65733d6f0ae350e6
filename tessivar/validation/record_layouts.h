#pragma once
// The fixed knowledge that drives a validation: the record layouts, the
// allowed values of coded fields, the critique message texts, and the two
// header records kept as fixed-width text.
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "validation/critique_kind.h"
#include "validation/record_type.h"
#include "validation/text_fields.h"

namespace tessivar::validation {

// One field of one record layout. Texts are UTF-8.
struct tCampoTR {
  std::string TR;        // "10", "11", "65", "66" or "90"
  std::string Campo;     // field name shown to the user
  std::string Conteudo;  // fixed content, empty when none
  int16_t Tamanho = 0;
  int16_t Inicio = 0;  // 1-based first column
  int16_t Fim = 0;     // 1-based last column
  int32_t Tipo = 0;    // 1 numeric, 2 alphanumeric, 3 date AAAAMMDD, 4 CNPJ/CPF, 5 state registration
  bool TemDominio = false;
  bool Obrigatorio = false;
  bool SoRegra = false;  // only the record rules look at it
  CritiqueKind Gravidade = CritiqueKind::None;
};

// One allowed value of a coded field.
struct DominioReg {
  int16_t Indice = 0;  // layout entry
  std::string Valor;
};

inline constexpr int kLayoutEntries = 52;  // entries 1..52; entry 0 stays empty
inline constexpr int kDomainValues = 77;
inline constexpr int kFixedMessages = 53;  // texts 0..52
inline constexpr int16_t kOverflowMessage = 32766;
inline constexpr const char* kOverflowNotice =
    "Foram encontrados mais de 32.766 erros no arquivo! Verifique os erros reportados e valide o "
    "arquivo novamente para ver os demais erros.";

// Entry range of a record type: first and last layout entry.
struct EntryRange {
  int first = 0, last = -1;
};
constexpr EntryRange EntriesOf(RecordType t) {
  switch (t) {
    case RecordType::R10:
      return {1, 13};
    case RecordType::R11:
      return {14, 21};
    case RecordType::R65:
      return {22, 36};
    case RecordType::R66:
      return {37, 42};
    case RecordType::R90:
      return {43, 52};
  }
  return {};
}

// One entry of the record layouts as written down: record type, field
// name, fixed content, size, first column, type (as tCampoTR), whether it
// is coded, compulsory or looked at by the record rules only, and the kind
// of its critiques.
struct LayoutRow {
  const char* tr;
  const char* campo;
  const char* conteudo;
  int16_t tamanho, inicio;
  int32_t tipo;
  bool dominio, obrigatorio, soRegra;
  CritiqueKind gravidade;
};

namespace layout_detail {
using enum CritiqueKind;
inline constexpr LayoutRow kRows[kLayoutEntries] = {
    {"10", "Tipo do Registro", "10", 2, 1, 1, false, true, true, Rejection},
    {"10", "CNPJ/MF", "", 14, 3, 4, false, true, false, Rejection},
    {"10", "IE", "", 14, 17, 2, false, false, false, Rejection},
    {"10", "Nome da Administradora", "", 33, 31, 2, false, true, false, Rejection},
    {"10", "Versão do Layout", "02", 2, 64, 1, false, true, false, Rejection},
    {"10", "Município", "", 30, 66, 2, false, true, false, Rejection},
    {"10", "Unidade da Federação", "", 2, 96, 2, true, true, false, Rejection},
    {"10", "Fax", "", 10, 98, 1, false, false, false, Rejection},
    {"10", "Data Inicial", "", 8, 108, 3, false, true, false, Rejection},
    {"10", "Data Final", "", 8, 116, 3, false, true, false, Rejection},
    {"10", "Código Identificação do Convênio", "2", 1, 124, 2, false, true, false, Rejection},
    {"10", "Código Natureza das Operações", "", 1, 125, 2, true, true, false, Rejection},
    {"10", "Código Finalidade do Arquivo", "", 1, 126, 2, true, true, false, Rejection},
    {"11", "Tipo do Registro", "11", 2, 1, 1, false, true, true, Rejection},
    {"11", "Logradouro", "", 34, 3, 2, false, true, false, Rejection},
    {"11", "Número", "", 5, 37, 1, false, false, false, Rejection},
    {"11", "Complemento do Logradouro", "", 22, 42, 2, false, false, true, Rejection},
    {"11", "Bairro", "", 15, 64, 2, false, false, true, Rejection},
    {"11", "CEP", "", 8, 79, 1, false, true, false, Rejection},
    {"11", "Nome do Contato", "", 28, 87, 2, false, true, false, Rejection},
    {"11", "Telefone", "", 12, 115, 1, false, true, false, Rejection},
    {"65", "Tipo do Registro", "65", 2, 1, 1, false, true, true, Rejection},
    {"65", "CNPJ/CPF", "", 14, 3, 4, false, true, false, Rejection},
    {"65", "IE", "", 14, 17, 2, false, false, false, Rejection},
    {"65", "Data da Operação", "", 8, 31, 3, false, true, false, Rejection},
    {"65", "Número do Documento", "", 18, 39, 2, false, true, false, Warning},
    {"65", "Natureza da Operação", "", 1, 57, 2, true, true, false, Rejection},
    {"65", "Tipo da Operação", "", 1, 58, 2, true, true, false, Rejection},
    {"65", "Valor da Operação", "", 13, 59, 1, false, true, false, Rejection},
    {"65", "Modelo de Documento Fiscal", "", 2, 72, 1, true, false, false, Warning},
    {"65", "Número do Documento Fiscal", "", 10, 74, 1, false, true, false, Warning},
    {"65", "CEP", "", 8, 84, 1, false, true, false, Rejection},
    {"65", "Número Lógico do Ponto de Venda", "", 8, 92, 2, false, false, false, Rejection},
    {"65", "Brancos", "", 4, 100, 2, false, false, false, Warning},
    {"65", "UF do contribuinte", "", 2, 104, 2, true, false, false, Rejection},
    {"65", "Municipio IBGE", "", 7, 106, 2, false, false, false, Rejection},
    {"66", "Tipo do Registro", "66", 2, 1, 1, false, false, true, Rejection},
    {"66", "CNPJ/CPF", "", 14, 3, 4, false, true, false, Rejection},
    {"66", "IE", "", 14, 17, 2, false, false, false, Rejection},
    {"66", "Período de Referência", "", 6, 31, 1, false, true, false, Rejection},
    {"66", "Montante de Cartão de Crédito", "", 18, 37, 1, false, false, false, Rejection},
    {"66", "Montante de Cartão de Débito", "", 18, 55, 1, false, false, false, Rejection},
    {"90", "Tipo do Registro", "90", 2, 1, 1, false, false, true, Rejection},
    {"90", "CNPJ/MF", "", 14, 3, 4, false, true, true, Rejection},
    {"90", "IE", "", 14, 17, 5, false, false, true, Rejection},
    {"90", "Tipo Registro Totalizado", "65", 2, 31, 1, false, false, false, Rejection},
    {"90", "Total de Registros 65", "", 8, 33, 1, false, false, false, Rejection},
    {"90", "Tipo Registro Totalizado", "66", 2, 41, 1, false, false, false, Rejection},
    {"90", "Total de Registros 66", "", 8, 43, 1, false, false, false, Rejection},
    {"90", "Total Geral", "99", 2, 51, 1, false, false, false, Rejection},
    {"90", "Total de Registros", "", 8, 53, 1, false, false, false, Rejection},
    {"90", "Total de Registros 90", "1", 1, 126, 1, false, false, false, Rejection},
};
}  // namespace layout_detail

// Entries 1..52, in order.
inline constexpr const LayoutRow (&kLayoutRows)[kLayoutEntries] = layout_detail::kRows;

// The domain values of the coded fields: layout entry and value, in the
// order the tables list them.
struct DomainRow {
  int16_t entry;
  const char* value;
};
inline constexpr DomainRow kDomainRows[kDomainValues] = {
    {12, "4"},  {12, "5"},  {13, "1"},  {13, "2"},  {13, "3"},  {13, "4"},  {27, "1"},  {27, "2"},  {28, "1"},
    {28, "2"},  {30, "14"}, {30, "15"}, {30, "16"}, {30, "13"}, {30, "01"}, {30, "21"}, {30, "07"}, {30, "02"},
    {30, "52"}, {30, "00"}, {7, "RS"},  {7, "AL"},  {7, "AM"},  {7, "AP"},  {7, "BA"},  {7, "CE"},  {7, "DF"},
    {7, "GO"},  {7, "MA"},  {7, "MG"},  {7, "MS"},  {7, "MT"},  {7, "PA"},  {7, "PB"},  {7, "PE"},  {7, "PI"},
    {7, "PR"},  {7, "RJ"},  {7, "RN"},  {7, "RO"},  {7, "RR"},  {7, "SC"},  {7, "SE"},  {7, "SP"},  {7, "TO"},
    {7, "ES"},  {35, "RR"}, {35, "SC"}, {35, "SE"}, {35, "SP"}, {35, "RS"}, {35, "AL"}, {35, "AM"}, {35, "AP"},
    {35, "BA"}, {35, "CE"}, {35, "DF"}, {35, "GO"}, {35, "MA"}, {35, "MG"}, {35, "MS"}, {35, "MT"}, {35, "PA"},
    {35, "PB"}, {35, "PE"}, {35, "PI"}, {35, "PR"}, {35, "RJ"}, {35, "RN"}, {35, "RO"}, {35, "TO"}, {35, "ES"},
    {7, "AC"},  {35, "AC"}, {28, "3"},  {28, "4"},  {28, "5"},
};

// An entry of the layout reduced to what the per-line checks read.
struct FieldPlan {
  uint8_t inicio = 0, tamanho = 0;
  uint8_t tipo = 0;
  bool soRegra = false, obrigatorio = false, temDominio = false;
  bool gravidade2 = false;
  bool fixed = false;    // has fixed content
  bool blankIe = false;  // the "IE" of record 66, which must stay blank
  CritiqueKind gravidade = CritiqueKind::None;
  std::string_view conteudo;
  ColumnSet columns;  // the field's columns
};

// A list of at most N items, for plans built while compiling.
template <typename T, size_t N>
struct FixedList {
  std::array<T, N> items{};
  size_t size = 0;
  // False when full: the plan that needed more is not usable.
  constexpr bool Add(const T& item) {
    if (size == N) return false;
    items[size++] = item;
    return true;
  }
  constexpr const T* begin() const { return items.data(); }
  constexpr const T* end() const { return items.data() + size; }
  bool operator==(const FixedList&) const = default;
};

// What a line of one record type must show for the field checks to find
// nothing at all, built from the layout. Every condition is at least as
// strict as the check it stands for, so a line that meets them all gets no
// critique; a line that does not is checked entry by entry. Records 65 and
// 66, nearly every line of a file, are mostly clean.
struct CleanPlan {
  bool usable = false;              // false when some entry cannot be judged here
  ColumnSet digits;                 // numeric, date and CNPJ fields: digits only
  ColumnSet firstNotBlank;          // compulsory text fields: no leading blank
  ColumnSet blank;                  // fields that must stay blank
  FixedList<ColumnSet, 8> nonZero;  // compulsory numbers, dates, CNPJs
  struct Text {
    ColumnSet field, first;
    bool operator==(const Text&) const = default;
  };
  FixedList<Text, 8> optionalText;  // left-aligned or all blank
  // Coded fields of one or two columns: the lookup key comes straight from
  // the line's bytes.
  struct Coded {
    uint8_t entry = 0, offset = 0;  // offset: 0-based first column
    bool pair = false;              // two columns, not one
    bool operator==(const Coded&) const = default;
  };
  FixedList<Coded, 8> domain;
  // Where a field stands in the line: 0-based first column and width.
  struct Span {
    uint8_t offset = 0, size = 0;
    bool operator==(const Span&) const = default;
  };
  FixedList<Span, 4> date;
  struct Fixed {
    Span at;
    std::string_view text;  // what it must hold
    bool operator==(const Fixed&) const = default;
  };
  FixedList<Fixed, 8> fixed;
  // Compulsory CNPJ/CPF fields: fourteen digits (a CNPJ), or three blanks
  // and eleven digits (a CPF, about a third of the detail records).
  struct Id {
    uint8_t offset = 0;
    ColumnSet all, head, tail;  // head: the three blanks of a CPF
    bool operator==(const Id&) const = default;
  };
  FixedList<Id, 2> ids;
  bool operator==(const CleanPlan&) const = default;
};

// The entry of the layout as the field checks read it.
constexpr FieldPlan PlanOf(const LayoutRow& r) {
  FieldPlan p;
  p.inicio = static_cast<uint8_t>(r.inicio);
  p.tamanho = static_cast<uint8_t>(r.tamanho);
  p.tipo = static_cast<uint8_t>(r.tipo);
  p.soRegra = r.soRegra;
  p.obrigatorio = r.obrigatorio;
  p.temDominio = r.dominio;
  p.gravidade = r.gravidade;
  p.gravidade2 = r.gravidade == CritiqueKind::Rejection;
  p.conteudo = r.conteudo;
  p.fixed = p.conteudo.find_first_not_of(' ') != std::string_view::npos;
  p.blankIe = std::string_view(r.campo) == "IE" && std::string_view(r.tr) == "66";
  p.columns = ColumnSet::Range(static_cast<size_t>(p.inicio), p.tamanho);
  return p;
}

// The clean plan of a record type, from the layout; worked out while
// compiling for the checks of every line.
constexpr CleanPlan CleanPlanOf(RecordType t) {
  CleanPlan c;
  c.usable = true;
  const EntryRange range = EntriesOf(t);
  auto span = [](const FieldPlan& f) { return CleanPlan::Span{static_cast<uint8_t>(f.inicio - 1), f.tamanho}; };
  // A coded field joins the plan's lookups; one wider than two columns
  // never holds a domain value, so such a line is never clean.
  auto coded = [&](const FieldPlan& f, uint8_t entry) {
    if (f.tamanho > 2 || !c.domain.Add({entry, static_cast<uint8_t>(f.inicio - 1), f.tamanho == 2})) c.usable = false;
  };
  auto need = [&](bool added) {
    if (!added) c.usable = false;
  };
  for (int i = range.first; i <= range.last; ++i) {
    const FieldPlan f = PlanOf(kLayoutRows[i - 1]);
    const uint8_t entry = static_cast<uint8_t>(i);
    if (f.soRegra) continue;
    if (f.tamanho == 0 || f.inicio < 1 || f.inicio + f.tamanho - 1 > 126) {
      c.usable = false;
      continue;
    }
    if (f.fixed) {
      need(c.fixed.Add({span(f), f.conteudo}));
      continue;
    }
    const ColumnSet first = ColumnSet::Range(f.inicio, 1);
    switch (f.tipo) {
      case 1:
        c.digits = c.digits | f.columns;
        if (f.obrigatorio) need(c.nonZero.Add(f.columns));
        if (f.temDominio) coded(f, entry);
        break;
      case 2:
        if (f.obrigatorio) {
          c.firstNotBlank = c.firstNotBlank | first;
          if (f.blankIe && !f.temDominio) c.usable = false;  // can never be clean
        } else if (f.blankIe && !f.temDominio) {
          c.blank = c.blank | f.columns;
        } else {
          need(c.optionalText.Add({f.columns, first}));
        }
        if (f.temDominio) coded(f, entry);
        break;
      case 3:
        if (!f.obrigatorio) c.usable = false;
        c.digits = c.digits | f.columns;
        need(c.nonZero.Add(f.columns));
        need(c.date.Add(span(f)));
        break;
      case 4:
        // Either form is judged here, so the field's columns stay out of
        // the digits-only set.
        if (!f.obrigatorio || f.tamanho != 14) c.usable = false;
        need(
            c.ids.Add({span(f).offset, f.columns, ColumnSet::Range(f.inicio, 3), ColumnSet::Range(f.inicio + 3u, 11)}));
        break;
      case 5:
        c.usable = false;  // only the outside library can tell
        break;
      default:
        break;
    }
  }
  return c;
}

// The layout, domain and message tables. Built whole by the constructor
// (LoadTR, LoadDomains, LoadErrTable in that order).
class ValidationTables {
 public:
  ValidationTables();
  // The plan points into the layout's own texts.
  ValidationTables(const ValidationTables&) = delete;
  ValidationTables& operator=(const ValidationTables&) = delete;

  void LoadTR();
  void LoadDomains();
  void LoadErrTable();

  // True when a domain value of entry pIndex equals the upper-cased pValue.
  bool CheckDomain(uint8_t pIndex, std::string_view pValue) const {
    // Values longer than two characters never match any domain value.
    if (pValue.size() > 2) return false;
    return HasDomainKey(pIndex, Key(pValue));
  }
  // The same for the text whose Key is `key`.
  bool HasDomainKey(uint8_t pIndex, size_t key) const {
    if (pIndex > kLayoutEntries) return false;
    int8_t slot = domainSlot_[pIndex];
    if (slot < 0) return false;
    return (domainBits_[static_cast<size_t>(slot) * kDomainWords + key / 64] >> (key % 64) & 1) != 0;
  }
  // Every text of up to two bytes has its own key.
  static size_t Key(std::string_view value) {
    if (value.empty()) return 0;
    if (value.size() == 1) return Key(value[0]);
    return Key(value[0], value[1]);
  }
  static size_t Key(char a) { return 1 + static_cast<unsigned char>(a); }
  static size_t Key(char a, char b) {
    return 257 + (size_t{static_cast<unsigned char>(a)} << 8 | static_cast<unsigned char>(b));
  }

  // Appends a run-time message text; returns its number (32766, the
  // overflow notice, once the table is full).
  int16_t AddErrTable(const std::string& sValue);

  // Drops the texts appended during earlier runs (back to texts 0..52).
  void DropRunMessages() { gaMensagens.resize(kFixedMessages); }

  // The text of a message number, or "" for a number the table lacks.
  const std::string& Message(int32_t number) const;

  std::array<tCampoTR, kLayoutEntries + 1> gaCamposTR{};
  // gaCamposTR as the field checks read it; rebuilt by LoadTR.
  std::array<FieldPlan, kLayoutEntries + 1> plan{};
  // By record type, at its SummaryIndex.
  std::array<CleanPlan, 5> clean{};
  std::array<DominioReg, kDomainValues> aDominio{};
  std::vector<std::string> gaMensagens;

 private:
  void BuildCleanPlans();
  // The domain values of each entry as a bit set over every text of up to
  // two bytes, so the per-line check is one lookup. A value is compared
  // with the text upper-cased, so the set holds every text that upper-cases
  // to a value: both cases of its letters.
  static constexpr size_t kDomainKeys = 1 + 256 + 65536;
  static constexpr size_t kDomainWords = (kDomainKeys + 63) / 64;
  std::array<int8_t, kLayoutEntries + 1> domainSlot_{};  // -1: no domain values
  std::vector<uint64_t> domainBits_;
};

// A header line as fixed-width fields, 126 bytes in all. Starts as blanks.
struct tRegistro10 {
  char TR[2], CNPJ[14], IE[14], Nome[33], Versao[2], Municipio[30], UF[2], Fax[10], DataInicial[8], DataFinal[8],
      Convenio[1], Natureza[1], Finalidade[1];
  tRegistro10() { std::memset(this, ' ', sizeof *this); }
  void Assign(std::string_view line) {
    std::memset(this, ' ', sizeof *this);
    std::memcpy(this, line.data(), line.size() < sizeof *this ? line.size() : sizeof *this);
  }
  std::string_view Line() const { return {reinterpret_cast<const char*>(this), sizeof *this}; }
};
static_assert(sizeof(tRegistro10) == 126);

struct tRegistro11 {
  char TR[2], Logradouro[34], Numero[5], Complemento[22], Bairro[15], CEP[8], Contato[28], Telefone[12];
  tRegistro11() { std::memset(this, ' ', sizeof *this); }
  void Assign(std::string_view line) {
    std::memset(this, ' ', sizeof *this);
    std::memcpy(this, line.data(), line.size() < sizeof *this ? line.size() : sizeof *this);
  }
  std::string_view Line() const { return {reinterpret_cast<const char*>(this), sizeof *this}; }
};
static_assert(sizeof(tRegistro11) == 126);

template <size_t N>
inline std::string_view FieldText(const char (&field)[N]) {
  return {field, N};
}

}  // namespace tessivar::validation
