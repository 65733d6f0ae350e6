#pragma once
// The path box: a one-line text box with a browse button at its right end.
// What its browse asks of the dialogs, and where its two parts go.
#include <cstdint>
#include <string>

namespace tessivar::controls {

inline constexpr const char* kBrowseButtonTip = "Pressione Alt+KeyDown para acionar";
inline constexpr const char* kFolderDialogTitle = "Selecione uma Pasta";
inline constexpr const char* kFileDialogTitle = "Open File";
// The file dialog always starts at the root, whatever the box holds.
inline constexpr const char* kFileDialogStartFolder = "/";

// Runs the dialog of the box: the folder dialog for dialog type 0, the
// open-file dialog for any other. An empty filter is replaced by the default
// one in `filter` itself before the file dialog opens. Returns the chosen
// path, or "" when the user cancelled.
std::string BrowseForPath(int32_t dialogType, std::string& filter);

// Geometry of the two parts, in pixels of the control's inside.
struct PathBoxGeometry {
  int textLeft, textTop, textWidth, textHeight;
  int buttonLeft, buttonTop, buttonWidth, buttonHeight;
  bool operator==(const PathBoxGeometry&) const = default;
};

// The button fills the height at the right end; the text box starts one
// pixel from the left and top edges, ends two pixels before the button and
// at the bottom edge.
// A control too narrow for that leaves the text box 0 wide.
PathBoxGeometry LayOutPathBox(int innerWidth, int innerHeight, int buttonWidth);

}  // namespace tessivar::controls
