#pragma once
// The record pass's own pieces: the pass, the line it compares with, the
// columns its checks read. Included by record_pass.cpp alone, with the
// pass's driving loop (record_pass_loop.h), the checks of each record type
// (record_pass_records.h) and the one-look judges of the usual detail
// lines (record_pass_one_look.h): the pass is one translation unit, private
// to it, so that the loop takes in the pieces it runs on nearly every line.
#include <array>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "foundation/date_checks.h"
#include "foundation/file_version_utils.h"
#include "foundation/line_reader.h"
#include "foundation/services.h"
#include "municipalities/municipality_registry.h"
#include "validation/clean_plan_checks.h"
#include "validation/record_pass.h"
#include "validation/text_fields.h"

namespace tessivar::validation {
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

}  // namespace
}  // namespace tessivar::validation
