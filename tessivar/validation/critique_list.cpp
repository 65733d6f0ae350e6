/*
 * Stores a validation's rejections in a vector indexed from 1, with element 0 as an empty entry
 * whose Registro is 0, and keeps the counters beside it. AddErr filters entries and stores them
 * through Store; an allocation failure there becomes a question that breaks the run or ends the
 * program. CalculaResumo walks the stored entries and adds one count per record to gaResumo
 * through AcumulaTR.
 */
#include "validation/critique_list.h"

#include <new>

#include "codepage/windows1252.h"
#include "foundation/error_report.h"
#include "foundation/file_version_utils.h"
#include "foundation/services.h"
#include "validation/record_layouts.h"
#include "validation/text_fields.h"

namespace tessivar::validation {

CritiqueList::CritiqueList(RunFlags& flags) : flags_(flags) { Recreate(); }

void CritiqueList::Recreate() {
  // A list that still has the first capacity keeps its memory; a grown one
  // is given back. Reserving leaves the pages untouched until used.
  const size_t initial = static_cast<size_t>(kCritiqueBlock) + 1;
  if (gaCriticas.capacity() != initial) {
    std::vector<tCritica>().swap(gaCriticas);
    gaCriticas.reserve(initial);
  }
  gaCriticas.assign(1, tCritica{});  // element 0: never used, its Registro is 0
}

void CritiqueList::SetQtdCriticas(int32_t count) {
  glQtdCriticas = count;
  // A zero count also clears the rejection and warning counters; any other count leaves them as
  // they are.
  if (count == 0) {
    glQtdAdvertencias = 0;
    glQtdRejeicoes = 0;
  }
}

void CritiqueList::SetBreak() {
  // With rejections found, the run is interrupted and they are kept; without any, it is cancelled.
  if (QtdRejeicoes() > 0)
    flags_.bInterromper = true;
  else
    flags_.bCancelado = true;
}

void CritiqueList::Store(int32_t pRegistro, CritiqueKind pTipo, int16_t pDescricao, std::string_view pTR,
                         uint8_t pIndex) {
  if (pTipo == CritiqueKind::Rejection) {
    AddToTotal(glQtdRejeicoes, 1);
    // Every rejection is counted, but from the 30001st on it is not stored: glQtdRejeicoes reaches
    // 30001 and the call returns.
    if (glQtdRejeicoes > kMaxStoredRejections) return;
  }
  int32_t n = glQtdCriticas + 1;
  // At each block boundary the reservation grows by one block: n = 175000 reserves room for 350001
  // entries.
  if (n % kCritiqueBlock == 0) gaCriticas.reserve(static_cast<size_t>(n) + kCritiqueBlock + 1);
  // Within the reserved capacity this only clears the new entry (and any
  // skipped by a count set from outside).
  if (static_cast<size_t>(n) >= gaCriticas.size()) gaCriticas.resize(static_cast<size_t>(n) + 1);
  glQtdCriticas = n;
  tCritica& c = gaCriticas[static_cast<size_t>(n)];
  c.Registro = pRegistro;
  c.Tipo = pTipo;
  c.Descricao = pDescricao;
  c.TR[0] = pTR.size() > 0 ? pTR[0] : ' ';
  c.TR[1] = pTR.size() > 1 ? pTR[1] : ' ';
  c.Indice = pIndex;
  // Entries are expected in line order. The first entry is compared with element 0, whose Registro
  // is 0.
  if (pRegistro < gaCriticas[static_cast<size_t>(n - 1)].Registro) {
    Prompt(PromptIcon::Information, kAppTitle,
           "Erro AddErr!\r\nRecord:" + std::to_string(pRegistro) +
               "\r\nErr:\r\nPonteiro:" + std::to_string(glQtdCriticas));
  }
}

void CritiqueList::AddErr(int32_t pRegistro, int16_t pNumero, CritiqueKind pTipo, int16_t pDescricao,
                          std::string_view pTR, std::string_view pRow, uint8_t pIndex) {
  if (pTipo == CritiqueKind::Warning) return;
  if (Break()) return;
  try {
    Store(pRegistro, pTipo, pDescricao, pTR, pIndex);
  } catch (const std::bad_alloc&) {
    Failure f(err::kOutOfMemory, StandardDescription(err::kOutOfMemory), "AddErr");
    std::string params = "pRegistro=" + std::to_string(pRegistro) + "\r\npNumero=" + std::to_string(pNumero) +
                         "\r\npTipo=" + std::to_string(static_cast<int32_t>(pTipo)) +
                         "\r\npDescricao=" + std::to_string(pDescricao) + "\r\npTR=" + FromWindows1252(pTR) +
                         "\r\npRow=" + FromWindows1252(pRow) + "\r\npIndex=" + std::to_string(pIndex);
    ReportFailure("modDec", "AddErr", params, f, 0, ReportMode::LogOnly);
    std::string path = gsArquivoAtual ? *gsArquivoAtual : std::string();
    std::string text = "Ocorreu um erro no processo de validação do arquivo " + path +
                       ".\r\nÉ provavel que o seu sistema esteja com pouca memória disponivel para armazenar os erros "
                       "de validação. Aumente o tamanho do arquivo de paginação ou prossiga em um computador com "
                       "quantidade maior de memória disponível. \r\n\r\nDeseja visualizar os erros encontrados ?";
    // Yes keeps the critiques found so far by breaking the run, or cancels it when none is a
    // rejection. No ends the program with code 1.
    if (Prompt(PromptIcon::Question, f.Description().substr(0, 35), text, PromptButtons::YesNo) == PromptAnswer::Yes) {
      SetBreak();
    } else {
      CurrentServices().programEnd->End(1);
    }
  }
}

void CritiqueList::AcumulaTR(std::string_view pTR, CritiqueKind pType) {
  try {
    // A stored code is exactly two characters.
    std::optional<RecordType> t = pTR.size() == 2 ? RecordTypeOf(pTR) : std::nullopt;
    if (!t) return;
    // Slot 0 of a type's three counters is for warned records and slot 1 for rejected ones. A code
    // that is not two characters, or names no known type, adds nothing.
    AddToTotal(gaResumo[3 * SummaryIndex(*t) + (pType == CritiqueKind::Warning ? 0 : 1)], 1);
  } catch (const Failure& f) {
    ReportFailure("modDec", "AcumulaTR",
                  "pTR=" + std::string(pTR) + "\r\npType=" + std::to_string(static_cast<int32_t>(pType)), f, 10,
                  ReportMode::Fatal);
  }
}

void CritiqueList::CalculaResumo() {
  ProgressSink& bar = *CurrentServices().mainProgress;
  bar.SetVisible(true);
  int32_t n = GetQtdCriticas();
  bool bRejeitado = false;
  for (int32_t i = 1; i <= n; ++i) {
    const tCritica& c = (*this)[i];
    if (c.Tipo == CritiqueKind::Rejection) bRejeitado = true;
    // Consecutive entries of one record form a group. The group counts once, as rejected if any of
    // its entries is a rejection, under the type of its last entry.
    if (i == n) {
      AcumulaTR(c.TRText(), bRejeitado ? CritiqueKind::Rejection : CritiqueKind::Warning);
    } else if ((*this)[i + 1].Registro != c.Registro) {
      AcumulaTR(c.TRText(), bRejeitado ? CritiqueKind::Rejection : CritiqueKind::Warning);
      bRejeitado = false;
    }
    // Every 3000 entries the bar shows the share done (3000 of 12000 gives 25), and pending input
    // is served.
    if (i % 3000 == 0) {
      bar.SetValue(static_cast<int>(RoundHalfEven(static_cast<double>(i) / n * 100.0)));
      if (CurrentServices().yield->InputPending()) CurrentServices().yield->Yield();
    }
  }
  bar.SetValue(100);
  bar.SetVisible(false);
}

}  // namespace tessivar::validation
