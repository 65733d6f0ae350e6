/*
 * Carries out the path box's browse through the program's dialog service, and lays out its text
 * box and button from the control's inner size.
 */
#include "controls/path_box.h"

#include <algorithm>

#include "foundation/file_dialogs.h"
#include "foundation/services.h"

namespace tessivar::controls {

std::string BrowseForPath(int32_t dialogType, std::string& filter) {
  FileDialogService& dialogs = *CurrentServices().fileDialogs;
  if (dialogType == 0) return dialogs.ChooseFolder(kFolderDialogTitle);
  if (filter.empty()) filter = kDefaultDialogFilter;
  return dialogs.ChooseFileToOpen(kFileDialogTitle, ParseDialogFilter(filter), kFileDialogStartFolder);
}

PathBoxGeometry LayOutPathBox(int innerWidth, int innerHeight, int buttonWidth) {
  PathBoxGeometry g{};
  g.buttonLeft = innerWidth - buttonWidth;
  g.buttonTop = 0;
  g.buttonWidth = buttonWidth;
  g.buttonHeight = innerHeight;
  g.textLeft = 1;
  g.textTop = 1;
  // With an inside 100 wide and a button 20 wide, the button starts at 80 and the text box runs 77
  // pixels from 1, ending at 78, two pixels short of the button.
  g.textWidth = std::max(0, innerWidth - (3 + buttonWidth));
  // One pixel down from the top, so one shorter: its bottom border stays
  // inside the control.
  g.textHeight = std::max(0, innerHeight - 1);
  return g;
}

}  // namespace tessivar::controls
