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
EntryRange EntriesOf(RecordType t);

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

// What a line of one record type must show for the field checks to find
// nothing at all, built from the layout. Every condition is at least as
// strict as the check it stands for, so a line that meets them all gets no
// critique; a line that does not is checked entry by entry. Records 65 and
// 66, nearly every line of a file, are mostly clean.
struct CleanPlan {
  bool usable = false;             // false when some entry cannot be judged here
  ColumnSet digits;                // numeric, date and CNPJ fields: digits only
  ColumnSet firstNotBlank;         // compulsory text fields: no leading blank
  ColumnSet blank;                 // fields that must stay blank
  std::vector<ColumnSet> nonZero;  // compulsory numbers, dates, CNPJs
  struct Text {
    ColumnSet field, first;
  };
  std::vector<Text> optionalText;  // left-aligned or all blank
  // Coded fields of one or two columns: the lookup key comes straight from
  // the line's bytes.
  struct Coded {
    uint8_t entry, offset;  // offset: 0-based first column
    bool pair;              // two columns, not one
  };
  std::vector<Coded> domain;
  // Where a field stands in the line: 0-based first column and width.
  struct Span {
    uint8_t offset, size;
  };
  std::vector<Span> date;
  struct Fixed {
    Span at;
    std::string_view text;  // what it must hold
  };
  std::vector<Fixed> fixed;
  // Compulsory CNPJ/CPF fields: fourteen digits (a CNPJ), or three blanks
  // and eleven digits (a CPF, about a third of the detail records).
  struct Id {
    uint8_t offset;
    ColumnSet all, head, tail;  // head: the three blanks of a CPF
  };
  std::vector<Id> ids;
};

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
