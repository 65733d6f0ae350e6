/*
 * Checks each field of one fixed-width record line against its layout entries and adds a critique
 * for each failure. ValidaLinha first asks the record type's clean plan whether the line passes as
 * it stands. Only if it does not does the function walk the type's entries, skipping those left to
 * the record rules, and hand each field to the Checker method chosen by its field type. The
 * Checker raises critiques tagged with the current entry, and its failed flag, together with the
 * entry's own severity, decides the line's result. State registrations go through an outside
 * library that is bound on first use.
 */
#include "validation/field_validation.h"

#include <cstring>
#include <utility>

#include "codepage/windows1252.h"
#include "foundation/cnpj_cpf_checks.h"
#include "foundation/date_checks.h"
#include "foundation/error_report.h"
#include "foundation/library_binding.h"
#include "interfaces/dllinsce32.h"
#include "validation/clean_plan_checks.h"
#include "validation/text_fields.h"

namespace tessivar::validation {

// Copies at most 14 bytes of ie and the two state bytes into zeroed buffers, so the library sees
// terminated texts. It then copies both back: ieBack is padded with blanks to 14 bytes, and uf is
// filled from the first two characters, or with blanks where the library shortened it.
int16_t ConsisteInscricaoEstadual(std::string_view ie, char (&uf)[2], char (&ieBack)[14]) {
  static LibraryFunction<decltype(::ConsisteInscricaoEstadual)> fn("libDllInscE32.so", "ConsisteInscricaoEstadual");
  // Room beyond the texts, so a library that writes a little past them
  // cannot reach anything of ours.
  char ieBuf[64] = {};
  char ufBuf[16] = {};
  std::memcpy(ieBuf, ie.data(), ie.size() < 14 ? ie.size() : 14);
  ufBuf[0] = uf[0];
  ufBuf[1] = uf[1];
  int16_t result = fn(ieBuf, ufBuf);
  // Forces a terminator at the last byte, so strlen stops inside the buffer whatever the library
  // wrote.
  ieBuf[sizeof ieBuf - 1] = '\0';
  ufBuf[sizeof ufBuf - 1] = '\0';
  size_t ieLen = std::strlen(ieBuf);
  std::memset(ieBack, ' ', sizeof ieBack);
  std::memcpy(ieBack, ieBuf, ieLen < 14 ? ieLen : 14);
  size_t ufLen = std::strlen(ufBuf);
  uf[0] = ufLen > 0 ? ufBuf[0] : ' ';
  uf[1] = ufLen > 1 ? ufBuf[1] : ' ';
  return result;
}

namespace {

using clean_plan::PlainlyClean;
using clean_plan::Remembered;

constexpr CritiqueKind kRejection = CritiqueKind::Rejection, kWarning = CritiqueKind::Warning;

// A value whose size equals the cache's value buffer goes through Remembered with the session's
// cnpjCache; other lengths are checked each time. With cpf set, the check skips the three leading
// blanks.
bool ValidCnpj(ValidationSession& s, std::string_view v, bool cpf = false) {
  auto check = [&] { return cpf ? CheckCPF(v.substr(3)) : CheckCNPJ(v); };
  if (v.size() == sizeof s.cnpjCache.value) return Remembered(s.cnpjCache, v.data(), check);
  return check();
}

// The same for a line of type t, when its plan may be used.
bool PlainlyClean(ValidationSession& s, RecordType t, std::string_view row, const LineClasses& cls) {
  // Only 126-byte lines whose type has a usable plan are judged here; false only means the line is
  // checked entry by entry.
  if (row.size() != 126 || !s.tables.clean[SummaryIndex(t)].usable) return false;
  switch (t) {
    case RecordType::R10:
      return PlainlyClean<RecordType::R10>(s, row, cls);
    case RecordType::R11:
      return PlainlyClean<RecordType::R11>(s, row, cls);
    case RecordType::R65:
      return PlainlyClean<RecordType::R65>(s, row, cls);
    case RecordType::R66:
      return PlainlyClean<RecordType::R66>(s, row, cls);
    case RecordType::R90:
      return PlainlyClean<RecordType::R90>(s, row, cls);
  }
  return false;
}

// Per-line state for the field checks. ValidaLinha sets entry and clears failed before each field.
struct Checker {
  ValidationSession& s;
  std::string_view row;
  std::string_view tr;
  int32_t line;
  const LineClasses& cls;
  uint8_t entry = 0;
  bool failed = false;

  // Every critique is added at field index 0 with the current entry. fails=false records a
  // critique that does not count against the entry, as for an optional date or CPF that fails its
  // check.
  void Raise(int16_t message, CritiqueKind kind, bool fails = true) {
    s.critiques.AddErr(line, 0, kind, message, tr, row, entry);
    if (fails) failed = true;
  }

  // The format tests below ask only "digits throughout?": a blank is no
  // digit, so the blank test and the numeric test are one.
  void Numeric(const FieldPlan& f, std::string_view v) {
    // Order matters: a field with a non-digit gets only critique 52, always a rejection. A
    // compulsory all-zero field gets 17 at the entry's severity. Only after both is the domain
    // checked.
    if (!cls.Digits(f.columns)) return Raise(52, kRejection);
    if (f.obrigatorio && cls.ZeroDigits(f.columns)) return Raise(17, f.gravidade);
    if (f.temDominio && !s.tables.CheckDomain(entry, v)) return Raise(38, f.gravidade);
  }

  void Alphanumeric(const FieldPlan& f, std::string_view v) {
    bool raised = false;
    bool blank = cls.AllBlank(f.columns);
    // A field that starts with a blank but is not all blank is not left-aligned: " AB" raises 43,
    // while an all-blank field does not.
    if (!v.empty() && v[0] == ' ' && !blank) {
      Raise(43, f.gravidade);
      raised = true;
    }
    if (f.obrigatorio && blank) {
      Raise(17, f.gravidade);
      raised = true;
    }
    // The domain is tested only when nothing was raised above, and then the record-66 IE blank
    // test is not reached.
    if (!raised && f.temDominio) {
      if (!s.tables.CheckDomain(entry, v)) Raise(38, f.gravidade);
      return;
    }
    if (f.blankIe && !blank) Raise(47, f.gravidade);
  }

  void Date(const FieldPlan& f, std::string_view v) {
    // Non-digits are a rejection whatever the entry's severity. An optional date may be all zeros,
    // and an invalid one only warns.
    if (!cls.Digits(f.columns)) return Raise(37, kRejection);
    bool zero = cls.ZeroDigits(f.columns);
    if (f.obrigatorio) {
      if (zero) return Raise(17, kRejection);
      if (!CheckDateYmd(v)) return Raise(39, kRejection);
    } else if (!zero && !CheckDateYmd(v)) {
      Raise(39, kWarning, false);
    }
  }

  void CnpjCpf(const FieldPlan& f, std::string_view v) {
    // Three leading blanks mark the CPF form, whose trimmed value must be at least 11 digits. Any
    // other value is taken as a CNPJ over all its columns.
    if (v.size() >= 3 && v.substr(0, 3) == "   ") {  // CPF form
      std::string_view t = TrimSpaces(v);
      if (!IsDigits(t) || t.size() < 11) return Raise(37, kRejection);
      if (f.obrigatorio) {
        if (IsZeroValue(v)) return Raise(17, kRejection);
        if (!CheckCPF(t)) return Raise(40, kRejection);
      } else if (!IsZeroValue(v) && !CheckCPF(v)) {
        Raise(40, kWarning, false);
      }
      return;
    }
    if (!cls.Digits(f.columns)) return Raise(37, kRejection);
    bool zero = cls.ZeroDigits(f.columns);
    if (f.obrigatorio) {
      if (zero) return Raise(17, kRejection);
      if (!ValidCnpj(s, v)) return Raise(40, kRejection);
    } else if (!zero && !ValidCnpj(s, v)) {
      Raise(40, kWarning, false);
    }
  }

  void StateRegistration(const FieldPlan& f, std::string_view v) {
    bool blank = cls.AllBlank(f.columns);
    if (f.obrigatorio && blank) return Raise(17, kRejection);
    if (!f.obrigatorio && blank) return;
    char back[14];
    // The state passed is the file's gsUF, which the header check takes from the first record 65;
    // the library may rewrite the value and the state.
    int16_t r = ConsisteInscricaoEstadual(v, s.file.gsUF, back);
    // The field checked on is the value as the library left it.
    std::string_view after(back, v.size() < 14 ? v.size() : 14);
    bool zero = IsZeroValue(after);
    if (f.obrigatorio) {
      // Result 1 means not valid for the state. A compulsory field is rejected on 1 unless the
      // returned value is all zeros; a non-blank optional one is rejected on 1 or on an all-zero
      // value.
      if (r == 1 && !zero) Raise(7, kRejection);
    } else if (r == 1 || zero) {
      Raise(7, kRejection);
    }
  }
};

}  // namespace

bool ValidaLinha(ValidationSession& s, std::string_view pRow, RecordType pTR, int32_t pRegistro) {
  return ValidaLinha(s, pRow, pTR, pRegistro, LineClasses(pRow));
}

bool ValidaLinha(ValidationSession& s, std::string_view pRow, RecordType pTR, int32_t pRegistro,
                 const LineClasses& classes) {
  // The shortcut adds no critique and answers true.
  if (PlainlyClean(s, pTR, pRow, classes)) return true;
  const std::string_view code = RecordCode(pTR);
  bool result = true;
  try {
    EntryRange range = EntriesOf(pTR);
    Checker c{s, pRow, code, pRegistro, classes};
    // Entry i is read from plan[i]; entry 0 is the empty slot.
    for (int i = range.first; i <= range.last; ++i) {
      const FieldPlan& f = s.tables.plan[static_cast<size_t>(i)];
      if (f.soRegra) continue;
      std::string_view v = Mid(pRow, f.inicio, f.tamanho);
      c.entry = static_cast<uint8_t>(i);
      // Cleared for each entry, so one field's failure is never charged to the next entry's
      // severity.
      c.failed = false;
      if (f.fixed) {
        // Fixed content is compared byte for byte and never reaches the type checks; e.g. record
        // 90's last column must hold "1".
        if (v != f.conteudo) c.Raise(36, kRejection);
      } else {
        switch (f.tipo) {
          case FieldType::Numeric:
            c.Numeric(f, v);
            break;
          case FieldType::Alphanumeric:
            c.Alphanumeric(f, v);
            break;
          case FieldType::Date:
            c.Date(f, v);
            break;
          case FieldType::CnpjCpf:
            c.CnpjCpf(f, v);
            break;
          case FieldType::StateRegistration:
            c.StateRegistration(f, v);
            break;
          case FieldType::Unfilled:
            break;
        }
      }
      // The critique's kind may differ; the entry's own decides the line.
      if (c.failed && f.gravidade == kRejection) result = false;
    }
  } catch (const Failure& f) {
    // Any Failure during the checks, such as a missing state-registration library, is reported in
    // Fatal mode with the line, its type and its number, and the line counts as failed.
    ReportFailure(
        "modDec", "ValidaLinha",
        "Value=" + FromWindows1252(pRow) + "\r\nTipo=" + FromWindows1252(code) + "\r\nRec=" + std::to_string(pRegistro),
        f, 0, ReportMode::Fatal);
    return false;
  }
  return result;
}

}  // namespace tessivar::validation
