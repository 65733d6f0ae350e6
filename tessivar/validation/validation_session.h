#pragma once
// The state of validations in one program run: the tables, the critique
// list, the file under validation and the run flags, grouped so that a test
// can start from a fresh one. The windows learn of progress and results
// through the observer.
#include <array>
#include <cstdint>
#include <string>

#include "validation/critique_list.h"
#include "validation/record_layouts.h"

namespace tessivar::validation {

// A file's last-modified time, to tell whether it changed after validation.
struct FileStamp {
  int64_t seconds = 0;
  int64_t nanoseconds = 0;
  bool operator==(const FileStamp&) const = default;
};

// The file under validation (or validated last).
struct CurrentFile {
  std::string gsArquivoAtual;
  tRegistro10 gtRegistro10;
  tRegistro11 gtRegistro11;
  double gdTamanhoArquivo = 0;
  FileStamp gdtModificacao;
  char gsUF[2] = {' ', ' '};
};

// What the windows show of a validation. Every hook does nothing by
// default; the run window and the main window implement the ones they show.
class ValidationObserver {
 public:
  virtual ~ValidationObserver() = default;

  // Run window.
  virtual void SetStatusText(const std::string& /*lblValidando*/) {}
  virtual void SetLineCounter(const std::string& /*lblNumRegs*/) {}
  virtual void SetLineProgress(int /*pbrRegistro*/) {}
  virtual void EnableClose() {}
  virtual void SetBusy(bool /*hourglass*/) {}
  virtual void StopAnimation() {}
  virtual void Repaint() {}

  // Main window.
  virtual void HideResults(const std::string& /*fileName*/) {}
  virtual void ShowRecord10(const std::array<std::string, 13>& /*lblVl*/) {}
  virtual void SetVerdict(const std::string& /*lblMsg*/, const std::string& /*lblMsg2*/) {}
  virtual void VerificaOpcao() {}
  virtual void MontaResultado() {}
  virtual void Reseta() {}
  virtual void ShowTab(int /*index*/) {}
  virtual void RestoreFromTray() {}
};

// The answer of the last check-digit test of a 14-character field: detail
// records of one business repeat the same number line after line.
struct CnpjCheckCache {
  char value[14] = {};
  bool valid = false;
  bool set = false;
};

class ValidationSession {
 public:
  ValidationSession() : critiques(run) { critiques.gsArquivoAtual = &file.gsArquivoAtual; }
  ValidationSession(const ValidationSession&) = delete;
  ValidationSession& operator=(const ValidationSession&) = delete;

  ValidationObserver& Observer() { return observer ? *observer : noObserver_; }

  ValidationTables tables;
  RunFlags run;
  CritiqueList critiques;
  CurrentFile file;
  int32_t lTotalLinhas = 0;
  bool singleFileMode = true;  // the main window's "Validar um Arquivo" option
  // The data file could not be opened or read during the run.
  bool bFalhaArquivo = false;
  ValidationObserver* observer = nullptr;
  CnpjCheckCache cnpjCache;

 private:
  ValidationObserver noObserver_;
};

}  // namespace tessivar::validation
