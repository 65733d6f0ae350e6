#include "validation/record_pass.h"

#include <array>
#include <cstring>
#include <optional>
#include <limits>
#include <memory>

#include "codepage/windows1252.h"
#include "foundation/error_report.h"
#include "foundation/file_version_utils.h"
#include "foundation/line_reader.h"
#include "foundation/services.h"
#include "municipalities/municipality_registry.h"
#include "validation/clean_plan_checks.h"
#include "validation/field_validation.h"
#include "validation/text_fields.h"

namespace tessivar::validation {

// ---- period table ----------------------------------------------------------

void SomaPeriodo::Reset() {
  entries_.clear();
  if (!index_.empty()) index_.clear();
  last_ = 0;
}

size_t SomaPeriodo::FindIndexed(int32_t periodo) const {
  auto it = index_.find(periodo);
  return it != index_.end() ? it->second : entries_.size();
}

void SomaPeriodo::AddToNew(int32_t periodo, char natureza, int64_t valor) {
  const size_t k = Find(periodo);
  if (k == entries_.size()) {
    entries_.push_back(tSomaPeriodo{periodo, 0, 0, false});
    if (!index_.empty()) {
      index_.emplace(periodo, k);
    } else if (entries_.size() > kScanLimit) {
      for (size_t j = 0; j < entries_.size(); ++j) index_.emplace(entries_[j].Periodo, j);
    }
  }
  last_ = k;
  AddTo(entries_[k], natureza, valor);
}

int64_t SomaPeriodo::GetSum(int32_t lKey, uint8_t bType) {
  const tSomaPeriodo* e = Use(lKey);
  if (!e) return -1;
  return bType != 0 ? e->Credito : e->Debito;
}

const tSomaPeriodo* SomaPeriodo::Use(int32_t periodo) {
  size_t k = last_;
  if (k >= entries_.size() || entries_[k].Periodo != periodo) k = Find(periodo);
  if (k == entries_.size()) return nullptr;
  tSomaPeriodo& e = entries_[k];
  e.Usado = true;
  return &e;
}

void CheckSum(ValidationSession& s, SomaPeriodo& table, int32_t lRow, RecordType sTR) {
  for (const tSomaPeriodo& e : table.Entries()) {
    if (e.Usado || e.Periodo == 0) continue;
    int16_t msg = s.tables.AddErrTable("Registro tipo 66 não encontrado para o período " + std::to_string(e.Periodo));
    s.critiques.AddErr(lRow, 0, CritiqueKind::Rejection, msg, RecordCode(sTR), "", 0);
  }
}

int16_t LastDayOfMonth(SerialDate pDate) { return static_cast<int16_t>(LastDayOfMonthOf(pDate)); }

// ---- the pass ----------------------------------------------------------------

namespace {

using enum RecordType;

constexpr ColumnSet kAmountColumns = ColumnSet::Range(59, 13);
constexpr ColumnSet kPeriodColumns = ColumnSet::Range(31, 6);
constexpr ColumnSet kDocumentColumns = ColumnSet::Range(39, 18);
constexpr ColumnSet kDocumentFirst = ColumnSet::Range(39, 1);
constexpr ColumnSet kDocumentLast = ColumnSet::Range(56, 1);
constexpr ColumnSet kMunicipioColumns = ColumnSet::Range(106, 7);
constexpr ColumnSet kIeColumns = ColumnSet::Range(17, 14);
constexpr ColumnSet kCreditColumns = ColumnSet::Range(37, 18);
constexpr ColumnSet kDebitColumns = ColumnSet::Range(55, 18);

// The last line that became the previous one: its head, full length and hash.
class PreviousLine {
 public:
  PreviousLine() : buf_(std::make_unique_for_overwrite<char[]>(LineReader::kMaxLineKept)) {}
  void Set(const TextLine& l, std::optional<RecordType> type) {
    type_ = type;
    size_ = l.text.size();
    // Record lines, nearly all, are copied by a few moves in line.
    if (size_ == 126)
      std::memcpy(buf_.get(), l.text.data(), 126);
    else
      std::memcpy(buf_.get(), l.text.data(), size_);
    length_ = l.length;
    hash_ = l.hash;
  }
  // diff: FirstDifference of l's text and Text().
  bool Equals(const TextLine& l, size_t diff) const {
    if (l.length != length_ || l.text.size() != size_) return false;
    if (l.Truncated() && l.hash != hash_) return false;
    return diff == size_;
  }
  std::string_view Text() const { return {buf_.get(), size_}; }
  // Its record type; none for another type and before the first line.
  std::optional<RecordType> Type() const { return type_; }

 private:
  std::unique_ptr<char[]> buf_;
  std::optional<RecordType> type_;
  size_t size_ = 0;
  uint64_t length_ = 0;
  uint64_t hash_ = 0;
};

// A date as the number its YYYYMMDD digits spell: ordered as the dates are.
uint64_t YmdOf(SerialDate date) {
  int y, m, d;
  SplitDate(date, y, m, d);
  return static_cast<uint64_t>(y) * 10000 + static_cast<uint64_t>(m) * 100 + static_cast<uint64_t>(d);
}

SerialDate Today() {
  LocalDateTime now = Now();
  return DateSerial(now.year, now.month, now.day);
}

// What the pass adds to the session, as it stood before the pass: a pass
// whose line count failed or was cancelled is taken back to it.
struct SessionMark {
  explicit SessionMark(ValidationSession& s)
      : critiques(s.critiques.gaCriticas.size()),
        qtdCriticas(s.critiques.glQtdCriticas),
        rejeicoes(s.critiques.glQtdRejeicoes),
        advertencias(s.critiques.glQtdAdvertencias),
        resumo(s.critiques.gaResumo),
        mensagens(s.tables.gaMensagens.size()) {}
  void Restore(ValidationSession& s) const {
    if (s.critiques.gaCriticas.size() > critiques) s.critiques.gaCriticas.resize(critiques);
    s.critiques.glQtdCriticas = qtdCriticas;
    s.critiques.glQtdRejeicoes = rejeicoes;
    s.critiques.glQtdAdvertencias = advertencias;
    s.critiques.gaResumo = resumo;
    if (s.tables.gaMensagens.size() > mensagens) s.tables.gaMensagens.resize(mensagens);
  }
  size_t critiques;
  int32_t qtdCriticas, rejeicoes, advertencias;
  std::array<int32_t, 15> resumo;
  size_t mensagens;
};

// The run window is told the progress every this many lines, and the user
// interface is served as often.
constexpr int32_t kProgressEvery = 775;

// The count failed or the run was cancelled while it was under way.
struct Abandoned {};
// The run was interrupted while the lines were counted.
struct ReadNothing {};

class Pass {
 public:
  Pass(ValidationSession& s) : s_(s), crit_(s.critiques), r10_(s.file.gtRegistro10), today_(Today()) {}

  // The line count is still under way: awaitCount brings it, countKnown
  // (when given) tells without waiting whether it would wait (see ValidaRegs).
  void AwaitCountWith(const std::function<bool()>& awaitCount, const std::function<bool()>& countKnown) {
    await_ = &awaitCount;
    known_ = countKnown ? &countKnown : nullptr;
    counted_ = false;
  }
  void Run(const std::string& path);

 private:
  // Before anything that needs lTotalLinhas. Throws Abandoned when the pass
  // must leave no trace; a pass interrupted while the lines were counted is
  // one that read no line.
  void NeedCount();
  bool AwaitCount();  // as NeedCount, false instead of Abandoned
  // The end of the pass: the last progress text, the missing record 90.
  void Finish();

  void Critique(int16_t message, uint8_t entry, CritiqueKind kind = CritiqueKind::Rejection) {
    crit_.AddErr(i_, 0, kind, message, tr_, row_, entry);
  }
  void Count(RecordType type) {
    // Lines are fewer than the largest count, so only the tally's own
    // limit is left to the shared addition.
    int32_t& n = crit_.Lidos(type);
    if (n < std::numeric_limits<int32_t>::max())
      ++n;
    else
      AddToTotal(n, 1);
  }
  void Progress(bool bar = true);
  void ShowProgress(int32_t line, bool bar);

  void Record10();
  void Record11();
  void Record90();
  void Record65();
  void Record66();
  // The usual detail line of 126 columns, judged in one look: true when its
  // own checks pass it whole and it is counted and summed. False, with
  // nothing changed that a second look would not find again, when it needs
  // the checks one by one of Record65 or Record66.
  bool Clean65();
  bool Clean66();
  // The period of a record 66 as PeriodP1P2 takes it, without critiques.
  bool PeriodInRange(uint64_t value) const {
    const uint64_t month = value % 100;
    return value / 100 >= 1900 && month >= 1 && month <= 12 && value >= periodFrom_ && value <= periodTo_;
  }
  // value: the value of period; digits: period is six digits.
  bool PeriodP1P2(std::string_view period, uint64_t value, bool digits);
  // CompareText(Mid(row_, start, len), Mid(previous line, start, len)),
  // mostly answered by the first difference of the two lines.
  [[gnu::always_inline]] int ComparePrevious(size_t start, size_t len) const {
    if (FieldFitsWords126(start, len) && row_.size() == 126 && prev_.Text().size() == 126)
      return CompareMid126(row_.data(), prev_.Text().data(), diff_, start, len);
    return CompareMid(row_, prev_.Text(), diff_, start, len);
  }

  ValidationSession& s_;
  CritiqueList& crit_;
  tRegistro10& r10_;
  SerialDate today_;
  int32_t i_ = 0;
  std::string_view row_;  // current line (its head when longer than kept)
  uint64_t rowLength_ = 0;
  size_t diff_ = 0;  // FirstDifference of row_ and the previous line
  char trBuf_[2] = {' ', ' '};
  std::string_view tr_{trBuf_, 2};
  bool skip_ = false;
  PreviousLine prev_;
  SerialDate di_ = kZeroDate, df_ = kZeroDate;
  // The months of the header's period as numbers (YYYYMM), for record 66.
  uint64_t periodFrom_ = 0, periodTo_ = 0;
  uint64_t diYmd_ = YmdOf(kZeroDate), dfYmd_ = YmdOf(kZeroDate);  // the same as YYYYMMDD numbers
  char uf_[2] = {' ', ' '};                                       // the file's state, upper case
  // The lines of a type may be judged in one look (the clean plans of 65
  // and 66 are in use).
  bool clean65_ = false, clean66_ = false;
  SomaPeriodo soma_;
  munIbge registry_;
  const LineReader* reader_ = nullptr;  // while Run reads
  const RecordLineScans& scans_ = RecordLines();
  // The run window's counter text and its " de N" part for N.
  std::string counterText_, counterTail_;
  int32_t counterTotal_ = 0;
  const std::function<bool()>* await_ = nullptr;
  const std::function<bool()>* known_ = nullptr;
  bool counted_ = true;
  int32_t heldTo_ = 0;               // the last progress point passed before the count was known
  bool readNothing_ = false;         // see AwaitCount
  std::optional<SessionMark> mark_;  // while the count is awaited
};

bool Pass::AwaitCount() {
  if (counted_) return true;
  counted_ = true;
  if (!(*await_)()) {
    mark_->Restore(s_);
    return false;
  }
  // Stopped while the lines were counted: the pass reads nothing, as it
  // would have after the count.
  if (s_.run.bInterromper && i_ > 0) {
    mark_->Restore(s_);
    i_ = 0;
    row_ = {};
    heldTo_ = 0;
    readNothing_ = true;
  }
  return true;
}

void Pass::NeedCount() {
  const bool first = !counted_;
  if (!AwaitCount()) throw Abandoned{};
  if (first && readNothing_) throw ReadNothing{};
}

void Pass::Progress(bool bar) {
  // Texts nobody sees need no count.
  if (!s_.RunWindowAttached()) return;
  // The count is still under way: the lines are read on, and the texts of
  // the points passed meanwhile are shown, in their order, once it is
  // known, after its own "0 de N".
  if (!counted_ && known_ && !(*known_)()) {
    heldTo_ = i_;
    return;
  }
  NeedCount();
  // Every point held is told with its bar, the last one too when the pass
  // ends on it, as if the count had been known there.
  for (int32_t k = kProgressEvery; k <= heldTo_; k += kProgressEvery) ShowProgress(k, true);
  heldTo_ = 0;
  ShowProgress(i_, bar);
}

void Pass::ShowProgress(int32_t line, bool bar) {
  int32_t total = s_.lTotalLinhas;
  // Thousands of texts a second: written into one buffer, the count's
  // part once.
  if (counterTotal_ != total || counterTail_.empty()) {
    counterTotal_ = total;
    counterTail_ = " de ";
    AppendThousands(counterTail_, total);
  }
  counterText_.clear();
  AppendThousands(counterText_, line);
  counterText_ += counterTail_;
  s_.RunWindow().SetLineCounter(counterText_);
  if (!bar) return;
  int percent = 100;
  if (total > 0) {
    int64_t p = RoundHalfEven(static_cast<double>(line) / total * 100.0);
    percent = p > 100 ? 100 : static_cast<int>(p);
  }
  s_.RunWindow().SetLineProgress(percent);
}

void Pass::Run(const std::string& path) {
  LineReader reader;
  reader_ = &reader;
  bool reading = true;
  if (!counted_) mark_.emplace(s_);
  // The header was read before the pass and stays as it is during it.
  periodFrom_ = ValueOf(Mid(FieldText(r10_.DataInicial), 1, 6));
  periodTo_ = ValueOf(Mid(FieldText(r10_.DataFinal), 1, 6));
  uf_[0] = UpperAscii(s_.file.gsUF[0]);
  uf_[1] = UpperAscii(s_.file.gsUF[1]);
  clean65_ = s_.tables.clean[SummaryIndex(R65)].usable;
  clean66_ = s_.tables.clean[SummaryIndex(R66)].usable;
  try {
    reader.Open(path);
    soma_.Reset();
    TextLine line;
    try {
      for (;;) {
        if (s_.run.bCancelado || s_.run.bInterromper) break;
        reading = true;
        if (!reader.Next(line)) break;
        if (i_ == std::numeric_limits<int32_t>::max())
          throw Failure(err::kOverflow, StandardDescription(err::kOverflow), "ValidaRegs");
        reading = false;
        ++i_;
        if (line.text.empty() || line.text[0] != ';') {
          // Word by word: the reader has just stored these words one at a
          // time, and a wider load of them would wait for both stores.
          row_ = std::string_view(line.text.data(), line.text.size());
          rowLength_ = line.length;
          // The type is decided on the two characters in registers; trBuf_
          // only carries them into critiques.
          const char c0 = row_.size() > 0 ? row_[0] : ' ';
          const char c1 = row_.size() > 1 ? row_[1] : ' ';
          trBuf_[0] = c0;
          trBuf_[1] = c1;
          const std::optional<RecordType> type = RecordTypeOf(c0, c1);
          skip_ = false;
          diff_ = row_.size() == 126 && prev_.Text().size() == 126
                      ? scans_.firstDifference(row_.data(), prev_.Text().data())
                      : FirstDifference(row_, prev_.Text());
          bool same = prev_.Equals(line, diff_);
          if (same && type != R65) {
            Critique(42, 0);
            if (type) Count(*type);
          } else {
            if (same) Critique(42, 0, CritiqueKind::Warning);
            if (!type) {
              Critique(34, 0);
            } else {
              switch (*type) {
                case R10:
                  Record10();
                  break;
                case R11:
                  Record11();
                  break;
                case R90:
                  Record90();
                  break;
                case R65:
                  if (same || !clean65_ || rowLength_ != 126 || !Clean65()) Record65();
                  break;
                case R66:
                  if (same || !clean66_ || rowLength_ != 126 || !Clean66()) Record66();
                  break;
              }
            }
            if (!skip_) prev_.Set(line, type);
          }
        }
        if (i_ % kProgressEvery == 0) {
          Progress();
          CurrentServices().yield->Yield();
        }
        if (crit_.glQtdRejeicoes > kMaxStoredRejections) break;
      }
      reading = false;
      NeedCount();
    } catch (const ReadNothing&) {
    }
    reading = false;
    Finish();
  } catch (const Abandoned&) {
  } catch (const Failure& f) {
    // The count comes first: its failure is reported alone.
    if (!AwaitCount()) return;
    if (readNothing_) return Finish();
    std::string params = "pFilePath=" + path + "\r\nsRow=" + FromWindows1252(row_) + "\r\ni=" + std::to_string(i_);
    if (reading || f.Number() == err::kOverflow) {
      // The file itself failed us: say so and do not accept it.
      s_.bFalhaArquivo = true;
      ReportFailure("frmStatus", "ValidaRegs", params, f, 20, ReportMode::Recoverable);
    } else {
      ReportFailure("frmStatus", "ValidaRegs", params, f, 30, ReportMode::Fatal);
    }
  }
}

void Pass::Finish() {
  Progress(false);
  if (crit_.Lidos(R90) == 0 && crit_.glQtdRejeicoes <= kMaxStoredRejections) {
    crit_.AddErr(i_, 0, CritiqueKind::Rejection, 35, "", "", 0);
  }
}

void Pass::Record10() {
  Count(R10);
  if (rowLength_ != 126) return Critique(1, 0);
  if (crit_.Lidos(R10) >= 2) return Critique(2, 0);
  di_ = MatchDateYmd(Mid(row_, 108, 8));
  df_ = MatchDateYmd(Mid(row_, 116, 8));
  diYmd_ = YmdOf(di_);
  dfYmd_ = YmdOf(df_);
  int y, m, d;
  SplitDate(di_, y, m, d);
  if (d != 1) Critique(3, 9);
  if (di_ > today_) Critique(4, 9);
  SplitDate(df_, y, m, d);
  if (d != LastDayOfMonth(df_)) Critique(5, 10);
  if (df_ > today_) Critique(4, 10);
  if (di_ > df_) Critique(6, 10);
  std::string_view ie = TrimSpaces(FieldText(r10_.IE));
  if (ie.empty()) {
    Critique(17, 3, CritiqueKind::Warning);
  } else {
    char back[14];
    int16_t r = ConsisteInscricaoEstadual(ie, r10_.UF, back);
    if (r == 1 || IsZeroValue(ie)) Critique(7, 3);
  }
}

void Pass::Record11() {
  Count(R11);
  if (rowLength_ != 126) return Critique(1, 0);
  if (crit_.Lidos(R11) >= 2) return Critique(8, 0);
  const tRegistro11& r11 = s_.file.gtRegistro11;
  if (ValidaLinha(s_, row_, R11, i_) && IsZeroValue(FieldText(r11.Numero)) && AllBlank(FieldText(r11.Complemento)))
    Critique(9, 16);
}

void Pass::Record90() {
  Count(R90);
  if (crit_.Lidos(R90) >= 2) {
    skip_ = true;
    return Critique(27, 0);
  }
  NeedCount();
  if (i_ != s_.lTotalLinhas) {
    skip_ = true;
    return Critique(28, 0);
  }
  CheckSum(s_, soma_, i_, R90);
  soma_.Reset();
  if (prev_.Type() == R65) return;
  if (rowLength_ != 126) {
    skip_ = true;
    return Critique(1, 0);
  }
  if (Mid(row_, 3, 14) != FieldText(r10_.CNPJ)) Critique(29, 44);
  if (Mid(row_, 17, 14) != FieldText(r10_.IE)) Critique(30, 45);
  ValidaLinha(s_, row_, R90, i_);
  if (ValueOf(Mid(row_, 33, 8)) != static_cast<uint64_t>(crit_.Lidos(R65))) Critique(31, 47);
  if (ValueOf(Mid(row_, 43, 8)) != static_cast<uint64_t>(crit_.Lidos(R66))) Critique(32, 49);
  if (s_.lTotalLinhas < 0 || ValueOf(Mid(row_, 53, 8)) != static_cast<uint64_t>(s_.lTotalLinhas)) Critique(33, 51);
}

void Pass::Record65() {
  Count(R65);
  if (rowLength_ != 126) return Critique(1, 0);
  const LineClasses cls(row_);

  // 1. One state per file.
  std::string_view uf = Mid(row_, 104, 2);
  if (UpperAscii(uf[0]) != UpperAscii(s_.file.gsUF[0]) || UpperAscii(uf[1]) != UpperAscii(s_.file.gsUF[1])) {
    Critique(45, 35);
    skip_ = true;
  }
  // 2. Municipality. Seven digits, the usual case, need no trimming; seven
  // characters that are not all digits are not numeric.
  const bool sevenDigits = cls.AllDigitColumns(kMunicipioColumns);
  std::string_view t = sevenDigits ? Mid(row_, 106, 7) : TrimSpaces(Mid(row_, 106, 7));
  if (!t.empty()) {
    if (t.size() < 7) {
      Critique(49, 36);
      skip_ = true;
    } else if (sevenDigits) {
      uint64_t code = DigitsValueAfter8(t.data(), 7);
      if (code != 0 && !registry_.ValidaMunIBGE(static_cast<int32_t>(code))) {
        Critique(38, 36);
        skip_ = true;
      }
    } else {
      Critique(51, 36);
      skip_ = true;
    }
  }
  // 3. Order against the previous line.
  const std::optional<RecordType> pt = prev_.Type();
  if (pt == R10 || pt == R11) {
  } else if (pt == R65) {
    int c = ComparePrevious(3, 28);
    if (c > 0) {
      if (ComparePrevious(3, 14) != 0) {
        CheckSum(s_, soma_, i_, R65);
        soma_.Reset();
      }
    } else if (c < 0) {
      Critique(10, 0);
      skip_ = true;
    } else if (ComparePrevious(31, 26) < 0) {
      Critique(11, 0);
      skip_ = true;
    }
  } else if (pt == R66) {
    if (ComparePrevious(3, 14) <= 0) {
      Critique(12, 0);
      skip_ = true;
    }
    if (!skip_) {
      CheckSum(s_, soma_, i_, R65);
      soma_.Reset();
    }
  } else {
    Critique(13, 0);
    skip_ = true;
  }
  // 4. Amount.
  std::string_view v = Mid(row_, 59, 13);
  if (!cls.Digits(kAmountColumns)) {
    Critique(37, 29);
    skip_ = true;
  }
  if (skip_) return;
  // 5. Fields, then the sums whatever the fields said.
  uint64_t period;
  if (ValidaLinha(s_, row_, R65, i_, cls)) {
    // A line of 126 columns holds both fields whole.
    if (Same14(row_.data() + 2, r10_.CNPJ)) Critique(14, 23);
    if (!cls.AllBlankColumns(kIeColumns) && Same14(row_.data() + 16, r10_.IE)) Critique(15, 24);
    // The line passed its field checks, so its date is a real day, and its
    // digits compare as the date does.
    const uint64_t ymd = DigitsValueAfter8(row_.data() + 30, 8);
    if (ymd < diYmd_ || ymd > dfYmd_) Critique(16, 25);
    period = ymd / 100;  // the date's year and month
    // The document number is "0" alone, left, right or zero-filled.
    if (cls.AllZeroColumns(kDocumentColumns) ||
        (cls.AllBlankColumns(kDocumentColumns & ~kDocumentFirst) && cls.AllZeroColumns(kDocumentFirst)) ||
        (cls.AllBlankColumns(kDocumentColumns & ~kDocumentLast) && cls.AllZeroColumns(kDocumentLast)))
      Critique(17, 26);
  } else {
    period = cls.AllDigitColumns(kPeriodColumns) ? DigitsValueAfter8(row_.data() + 30, 6) : ValueOf(Mid(row_, 31, 6));
  }
  soma_.Add(static_cast<int32_t>(period), row_[56], static_cast<int64_t>(DigitsValue(v)));
}

bool Pass::Clean65() {
  const char* p = row_.data();
  const LineClasses cls = scans_.classes(p);
  // The line alone: state, municipality, the fields by the plan, the
  // header's own CNPJ and IE, the header's dates, the document number.
  if (UpperAscii(p[103]) != uf_[0] || UpperAscii(p[104]) != uf_[1]) return false;
  if (cls.AllDigitColumns(kMunicipioColumns)) {
    const uint64_t code = DigitsValueAfter8(p + 105, 7);
    // The next line's municipality is on its way while this one is judged.
    if (const char* next = reader_->PeekRecord())
      registry_.Prefetch(static_cast<uint32_t>(DigitsValueAfter8(next + 105, 7)));
    if (code != 0 && !registry_.ValidaMunIBGE(static_cast<int32_t>(code))) return false;
  } else if (!cls.AllBlankColumns(kMunicipioColumns)) {
    return false;
  }
  // The plan holds the amount to digits and the document number to no
  // leading blank, so neither needs a test of its own here.
  static_assert(CleanPlanOf(R65).digits.Contains(kAmountColumns));
  static_assert(CleanPlanOf(R65).firstNotBlank.Contains(kDocumentFirst));
  if (!clean_plan::PlainlyClean<R65>(s_, row_, cls)) return false;
  if (Same14(p + 2, r10_.CNPJ)) return false;
  if (!cls.AllBlankColumns(kIeColumns) && Same14(p + 16, r10_.IE)) return false;
  const uint64_t ymd = DigitsValueAfter8(p + 30, 8);
  if (ymd < diYmd_ || ymd > dfYmd_) return false;
  // No document number "0", zero-filled or alone on the left.
  if (cls.AllZeroColumns(kDocumentColumns) ||
      (cls.AllBlankColumns(kDocumentColumns & ~kDocumentFirst) && cls.AllZeroColumns(kDocumentFirst)))
    return false;
  // The order against the previous line: a new group closes the last one.
  bool newGroup = false;
  const std::optional<RecordType> pt = prev_.Type();
  if (pt == R65) {
    const int c = ComparePrevious(3, 28);
    if (c < 0 || (c == 0 && ComparePrevious(31, 26) < 0)) return false;
    newGroup = c > 0 && ComparePrevious(3, 14) != 0;
  } else if (pt == R66) {
    if (ComparePrevious(3, 14) <= 0) return false;
    newGroup = true;
  } else if (pt != R10 && pt != R11) {
    return false;
  }
  Count(R65);
  if (newGroup) {
    CheckSum(s_, soma_, i_, R65);
    soma_.Reset();
  }
  soma_.Add(static_cast<int32_t>(ymd / 100), p[56], static_cast<int64_t>(FieldDigitsValue<13>(p + 58)));
  return true;
}

bool Pass::Clean66() {
  const char* p = row_.data();
  const LineClasses cls = scans_.classes(p);
  // The plan holds the period and both amounts to digits, the IE to blanks.
  if (!clean_plan::PlainlyClean<R66>(s_, row_, cls)) return false;
  const uint64_t period = DigitsValueAfter8(p + 30, 6);
  const uint64_t credito = FieldDigitsValue<18>(p + 36);
  const uint64_t debito = FieldDigitsValue<18>(p + 54);
  // The sums of the period's records 65, or none and no amount. Use marks
  // the period as asked for, as the one-by-one checks would again.
  auto sumsAgree = [&] {
    if (!PeriodInRange(period)) return false;
    const tSomaPeriodo* sums = soma_.Use(static_cast<int32_t>(period));
    if (!sums) return credito == 0 && debito == 0;
    return static_cast<uint64_t>(sums->Credito) == credito && static_cast<uint64_t>(sums->Debito) == debito;
  };
  bool newGroup = false;
  const std::optional<RecordType> pt = prev_.Type();
  if (pt == R11) {
    if (credito != 0 || debito != 0) return false;
  } else if (pt == R65) {
    if (ComparePrevious(3, 14) != 0 || !sumsAgree()) return false;
  } else if (pt == R66) {
    const int c = ComparePrevious(3, 14);
    if (c < 0) return false;
    if (c == 0) {
      if (ComparePrevious(31, 6) <= 0 || !sumsAgree()) return false;
    } else {
      if (!PeriodInRange(period) || credito != 0 || debito != 0) return false;
      newGroup = true;
    }
  } else {
    return false;
  }
  Count(R66);
  if (newGroup) {
    CheckSum(s_, soma_, i_, R66);
    soma_.Reset();
  }
  return true;
}

bool Pass::PeriodP1P2(std::string_view period, uint64_t value, bool digits) {
  // The period with the day 01 added is a date. Six digits make one when
  // the year is 1900 or later and the month a month: every month has a
  // first day.
  bool date;
  if (digits) {
    const uint64_t month = value % 100;
    date = value / 100 >= 1900 && month >= 1 && month <= 12;
  } else {
    char text[8] = {' ', ' ', ' ', ' ', ' ', ' ', '0', '1'};
    size_t n = period.size() < 6 ? period.size() : 6;
    std::memcpy(text, period.data(), n);
    date = CheckDateYmd(std::string_view(text, n + 2));
  }
  if (!date) {
    Critique(20, 40);
    skip_ = true;
    return false;
  }
  if (value < periodFrom_ || value > periodTo_) {
    Critique(21, 40);
    skip_ = true;
    return false;
  }
  return true;
}

void Pass::Record66() {
  Count(R66);
  if (rowLength_ != 126) return Critique(1, 0);
  const std::optional<RecordType> pt = prev_.Type();
  const LineClasses cls(row_);
  std::string_view period = Mid(row_, 31, 6);
  const bool periodDigits = cls.AllDigitColumns(kPeriodColumns);
  const uint64_t periodValue = periodDigits ? DigitsValueAfter8(row_.data() + 30, 6) : ValueOf(period);
  // Amounts of digits only, the usual case, are read eight digits at a time.
  auto amount = [&](size_t start, ColumnSet columns) {
    std::string_view v = Mid(row_, start, 18);
    return cls.AllDigitColumns(columns) ? DigitsValue(v) : ValueOf(v);
  };
  uint64_t credito = amount(37, kCreditColumns);
  uint64_t debito = amount(55, kDebitColumns);

  auto periodCheck = [&] {
    if (!PeriodP1P2(period, periodValue, periodDigits)) return;
    const tSomaPeriodo* sums = soma_.Use(static_cast<int32_t>(periodValue));
    if (sums) {
      if (static_cast<uint64_t>(sums->Credito) != credito) Critique(22, 41);
      if (static_cast<uint64_t>(sums->Debito) != debito) Critique(22, 42);
    } else if (!IsZeroValue(Mid(row_, 37, 36))) {
      Critique(23, 40);
    }
  };

  if (pt == R11) {
    if (credito != 0 || debito != 0) Critique(18, 40);
  } else if (pt == R65) {
    if (ComparePrevious(3, 14) != 0) {
      Critique(19, 0);
      skip_ = true;
    } else {
      periodCheck();
    }
  } else if (pt == R66) {
    int c = ComparePrevious(3, 14);
    if (c < 0) {
      Critique(24, 0);
      skip_ = true;
    } else if (c == 0) {
      int p = ComparePrevious(31, 6);
      if (p == 0) {
        Critique(25, 40);
        skip_ = true;
      } else if (p < 0) {
        Critique(46, 40);
        skip_ = true;
      } else {
        periodCheck();
      }
    } else {
      CheckSum(s_, soma_, i_, R66);
      soma_.Reset();
      if (PeriodP1P2(period, periodValue, periodDigits) && (credito != 0 || debito != 0)) Critique(23, 40);
    }
  } else {
    Critique(26, 0);
    skip_ = true;
  }
  if (!skip_) ValidaLinha(s_, row_, R66, i_, cls);
}

}  // namespace

void ValidaRegs(ValidationSession& s, const std::string& pFilePath) {
  // The pass keeps a 64 KiB previous-line buffer and the municipality list.
  auto pass = std::make_unique<Pass>(s);
  pass->Run(pFilePath);
}

void ValidaRegs(ValidationSession& s, const std::string& pFilePath, const std::function<bool()>& awaitCount,
                const std::function<bool()>& countKnown) {
  auto pass = std::make_unique<Pass>(s);
  pass->AwaitCountWith(awaitCount, countKnown);
  pass->Run(pFilePath);
}

}  // namespace tessivar::validation
