#pragma once
// The state of validations in one program run: the tables, the critique
// list, the file under validation and the run flags, grouped so that a test
// can start from a fresh one. The windows learn of progress and results
// through the views attached to it.
#include <cstdint>
#include <string>

#include "foundation/own_files.h"
#include "validation/critique_list.h"
#include "validation/record_layouts.h"
#include "validation/validation_views.h"

namespace tessivar::validation {

// The file under validation (or validated last).
struct CurrentFile {
  std::string gsArquivoAtual;
  tRegistro10 gtRegistro10;
  tRegistro11 gtRegistro11;
  double gdTamanhoArquivo = 0;
  OwnFileStamp gdtModificacao;  // to tell whether it changed after validation
  char gsUF[2] = {' ', ' '};
};

// The answer of the last check-digit test of a 14-character field: detail
// records of one business repeat the same number line after line.
struct CnpjCheckCache {
  char value[14] = {};
  bool valid = false;
  bool set = false;
};

template <typename View>
class ScopedView;

class ValidationSession {
 public:
  ValidationSession() : critiques(run) { critiques.gsArquivoAtual = &file.gsArquivoAtual; }
  ValidationSession(const ValidationSession&) = delete;
  ValidationSession& operator=(const ValidationSession&) = delete;

  // The attached views, or ones that show nothing. Looked up at each call
  // and never kept: a window may close while the engine yields.
  RunView& RunWindow() { return runView_ ? *runView_ : noRunView_; }
  MainView& MainWindow() { return mainView_ ? *mainView_ : noMainView_; }
  // A run window shows what the run tells it (else its texts go nowhere).
  bool RunWindowAttached() const { return runView_ != nullptr; }

  ValidationTables tables;
  RunFlags run;
  CritiqueList critiques;
  CurrentFile file;
  int32_t lTotalLinhas = 0;
  bool singleFileMode = true;  // the main window's "Validar um Arquivo" option
  // The data file could not be opened or read during the run.
  bool bFalhaArquivo = false;
  // The data file was replaced, removed or written to during the run: what
  // was read is not the file, and no verdict was given.
  bool bArquivoAlterado = false;
  CnpjCheckCache cnpjCache;

 private:
  template <typename View>
  friend class ScopedView;
  // Set only by the guards below, so a view is never called after its guard ends.
  RunView*& Slot(RunView*) { return runView_; }
  MainView*& Slot(MainView*) { return mainView_; }
  RunView* runView_ = nullptr;
  MainView* mainView_ = nullptr;
  RunView noRunView_;
  MainView noMainView_;
};

// Attaches a view to a session for the guard's lifetime; a window holds one
// while it is open. The session must outlive the guard. A guard that ends
// detaches its own view only, leaving one attached later in place.
template <typename View>
class ScopedView {
 public:
  ScopedView(ValidationSession& s, View& view) : slot_(s.Slot(static_cast<View*>(nullptr))), view_(&view) {
    slot_ = view_;
  }
  ~ScopedView() {
    if (slot_ == view_) slot_ = nullptr;
  }
  ScopedView(const ScopedView&) = delete;
  ScopedView& operator=(const ScopedView&) = delete;

 private:
  View*& slot_;
  View* view_;
};

using ScopedRunView = ScopedView<RunView>;
using ScopedMainView = ScopedView<MainView>;

}  // namespace tessivar::validation
