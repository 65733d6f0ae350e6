#pragma once
// What the record viewer decides but does not draw: which file it shows and
// when it reads it again, the texts of the status panels for a click, the
// field to select, and saving the text back over the file it came from.
#include <cstdint>
#include <optional>
#include <string>

#include "foundation/own_files.h"
#include "foundation/services.h"
#include "validation/record_layouts.h"
#include "viewer/record_text.h"

namespace tessivar::viewer {

// The first texts of the four status panels.
inline constexpr const char* kPanelStart[4] = {"", "Tipo: ", "Pos:", "Desc.:"};

// The panels after a click, and the field to select.
struct ClickAnswer {
  std::string panel1;
  bool fieldPanels = false;  // false: panels 2 to 4 and the selection stay as they are
  std::string panel2, panel3, panel4;
  bool select = false;      // select the field, else collapse the selection at the caret
  int64_t line = 0;         // the field's place: its line,
  int64_t firstColumn = 0;  // its first column (0-based)
  int64_t length = 0;       // and its width
};

// A file's identity on disk, to tell when it changed; none when it is gone.
using DiskStamp = std::optional<OwnFileStamp>;

class RecordViewerCore {
 public:
  explicit RecordViewerCore(const validation::ValidationTables& tables) : tables_(tables) {}

  // The file to show; only stored: the next activation loads it.
  void SetQEMFileName(const std::string& path);
  const std::string& QEMFileName() const { return requested_; }

  // The window became active. Loads the chosen file when it is new, or when
  // the file shown changed on disk and the text holds no edits; with edits,
  // asks once for each change on disk whether to read it again and drop
  // them. Asks before edits of another file are left. True when the text
  // was replaced.
  bool Activate();

  // The text shown, the file it came from, and whether that file was read.
  RecordText& Text() { return text_; }
  const RecordText& Text() const { return text_; }
  const std::string& ShownFile() const { return shown_; }
  bool Loaded() const { return loaded_; }
  // The shown file is not a whole number of 126-byte records ended by CR LF.
  bool Invalid() const { return invalid_; }

  // A click with the caret at a line (0-based) and column (1-based).
  ClickAnswer Click(int64_t line, int64_t column) const;
  // The field of the layout at a line and column of the file on disk.
  ClickAnswer SelTextField(int32_t pRow, int32_t pCol) const;
  // Record pRow (0-based) of the shown file as it is on disk: 128 bytes, or
  // fewer (none) when it cannot be read.
  std::string GetLine(int32_t pRow) const;

  // Writes the text over the file it came from (never over another one),
  // asking first when that file changed on disk since it was read, and
  // again when it changes while the text is written; shows "Ocorreu um
  // Erro" on a failure. Nothing is written when no file was read. True
  // when written.
  bool Save();
  // The window is being closed. Unsaved edits are never dropped without
  // asking: "Sim" saves them (and the window closes only when that
  // succeeded), "Não" drops them, "Cancelar" keeps the window open with
  // them. True when the window closes; the text is then unloaded.
  bool Close();
  // The window closed: the text goes.
  void Unload();

 private:
  // Reads a file whatever the state; shows "Load File" on a failure and
  // leaves an empty text that cannot be saved.
  void LoadFile(const std::string& path);
  // Asks whether to save the edits of the shown file before they are left.
  PromptAnswer AskToSaveEdits(PromptButtons buttons) const;
  // Takes the shown file's stamp as that of the bytes the text holds.
  void TakeStamp();
  // The file on disk (stamped `now`) is not the one the text was read from.
  bool ChangedOnDisk(const DiskStamp& now) const;
  // Asks whether to write the text over the file changed on disk; true: yes.
  bool AskToReplace(const DiskStamp& now);

  const validation::ValidationTables& tables_;
  std::string requested_;
  bool requestPending_ = false;
  RecordText text_;
  std::string shown_;        // the file the text belongs to
  DiskStamp readStamp_;      // that file as it was when last read or written
  bool stampTells_ = false;  // a later change shows in the stamp; else the bytes tell
  DiskStamp askedStamp_;     // a change on disk already asked about at activation
  bool loaded_ = false;
  bool invalid_ = false;
};

}  // namespace tessivar::viewer
