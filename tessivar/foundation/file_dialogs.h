#pragma once
// The folder, open and save dialogs as the program's windows ask for them:
// a title, a filter text, and the chosen path back ("" for a cancel). The
// dialogs themselves are the file-dialog service's.
#include <string>
#include <vector>

#include "foundation/services.h"

namespace tessivar {

// The filter used when a caller gives none.
inline constexpr const char* kDefaultDialogFilter = "Text Files (*.txt)|*.txt|All Files (*.*)|*.*|";

// Pairs of a description and a pattern from a filter text whose items are
// separated by "|" (a trailing "|" ends the list). A description without a
// pattern is dropped; an empty text gives no pairs.
std::vector<FileFilter> ParseDialogFilter(const std::string& filter);

// The chosen folder, or "".
std::string BrowseForFolder(const std::string& title);
// The chosen file's full path without surrounding blanks, or "". An empty
// filter offers the default one; the first pair is selected. The open dialog
// accepts a name that does not exist.
std::string ShowOpenDialog(const std::string& title, const std::string& filter);
std::string ShowSaveDialog(const std::string& title, const std::string& filter);

}  // namespace tessivar
