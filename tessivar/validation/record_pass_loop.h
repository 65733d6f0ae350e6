#pragma once
// The record pass's driving loop: the lines read one by one, each judged in
// one look or checked by its type, with the progress told to the run window
// and the line count awaited when it is still under way. See
// record_pass_parts.h.
#include <limits>
#include <optional>
#include <string>

#include "codepage/windows1252.h"
#include "foundation/error_report.h"
#include "validation/record_pass_parts.h"

namespace tessivar::validation {
namespace {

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

}  // namespace
}  // namespace tessivar::validation
