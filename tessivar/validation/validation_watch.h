#pragma once
// The run of the run window: one file, or a folder watched for files that
// arrive in it; the moving aside and renaming of processed files; and what
// the window's "Cancelar" button decides.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "foundation/own_files.h"
#include "validation/validation_session.h"

namespace tessivar::validation {

// What a run validates: one file, or the files that arrive in a folder. The
// path was checked when the run was asked for; a file or folder gone since
// is reported by the run, which the program outlives.
struct ValidationTarget {
  enum class Kind { None, File, Folder };
  Kind kind = Kind::None;
  std::string path;

  static ValidationTarget ForFile(const std::string& path) { return {Kind::File, path}; }
  static ValidationTarget ForFolder(const std::string& path) { return {Kind::Folder, path}; }
};

// Runs the validation of the target to its end: a file once, a folder until
// the watch stops (the user, a refused file, a failed medium or rename). A
// cancelled run ends with a critique count of 0.
void IniciarValidacao(ValidationSession& s, const ValidationTarget& target);

// The "Cancelar" button and the window's close box during a run: asks what
// the situation calls for and sets the run flags; the loops see them later.
void cmdClose_Click(ValidationSession& s);

// Moves a file named sPathArq, if there is one, aside to its base name with
// ".OLD1", ".OLD2", ... the first name that is free. Throws a Failure when
// the move fails.
void RenomearArqExistentes(const std::string& sPathArq);

// Moves `from` to `to` unless something named `to` exists: 0, or the C
// library's error number (EEXIST when `to` exists).
int MoveNoReplace(const std::string& from, const std::string& to);
// The same through a hard link and an unlink, for file systems that cannot
// refuse a replacing rename.
int MoveByLink(const std::string& from, const std::string& to);

// A ".txt" name (any case) that does not begin with "MIDIA_GERADA_" (any case).
bool IsCandidateName(const std::string& name);

// How long a file's size and modification time must hold still, seen at two
// passes at least, before the watch takes it: a slow copy may pause for a
// while between two writes.
inline constexpr int kSecondsHeldStill = 3;

// The files of a watched folder that are ready to be taken.
class WatchedFolder {
 public:
  struct Entry {
    std::string name;
    OwnFileStamp identity;
  };

  explicit WatchedFolder(std::string folder) : folder_(std::move(folder)) {}
  const std::string& folder() const { return folder_; }

  // Lists the folder anew: the regular files with a candidate name that
  // were listed unchanged before, have held still for kSecondsHeldStill by
  // the clock and that no process has open for writing, in name order. A
  // file still being written waits until it holds still and is closed.
  // Throws a Failure when the folder cannot be read.
  std::vector<Entry> StableCandidates();

 private:
  struct Sighting {
    OwnFileStamp identity;
    int64_t since = 0;  // when this identity was first listed, in milliseconds
  };
  std::string folder_;
  std::map<std::string, Sighting> previous_;
};

}  // namespace tessivar::validation
