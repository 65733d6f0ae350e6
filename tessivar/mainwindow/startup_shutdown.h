#pragma once
// What the main window does at start-up and at shut-down beyond its widgets:
// version texts, the settings file, the recent-path lists, the default path
// of the transmission program, and saving them all again at the end. All
// files live in the program folder.
#include <cstdint>
#include <string>
#include <vector>

#include "mainwindow/main_settings.h"

namespace tessivar::mainwindow {

struct StartupOptions {
  // The transmission program proposed when the settings name none and this
  // file exists.
  std::string defaultHovPath = kDefaultHovPath;
};

// Everything the window applies to its widgets after loading.
struct StartupState {
  std::string buildText;              // "Sobre" tab build label
  std::string versionText;            // the six version labels
  std::string mediaFolder;            // program folder + "/Midias"
  std::string gsArqConfig;            // program folder + "/Config.ini"
  // As read; hovPath holds the default when the file named none and the
  // default exists. The critique tab lists errors only whatever listOption
  // holds, with its options disabled.
  Settings settings;
  int32_t glLimiteCriticas = kDefaultLimiteCriticas;
  std::vector<std::string> recentFiles;    // path bytes, most recent first
  std::vector<std::string> recentFolders;  // path bytes, most recent first
  int selectedRecentFolder = -1;           // entry to select, -1 for none
};

// Reads the settings (creating the file with defaults when it is missing or
// incomplete) and the recent lists. An unexpected failure is reported
// (shown, logged) and ends the program.
StartupState LoadStartupState(const StartupOptions& options = {});

// The window's state when it closes.
struct ShutdownState {
  Settings settings;
  std::vector<std::string> recentFiles;    // path bytes, entry 0 first
  std::vector<std::string> recentFolders;  // path bytes, entry 0 first
};

// Saves the settings and the recent lists. The transmission program's path
// is saved only when valid (and representable in the file's code page), the
// limit only when it is a whole number 1..30000, so the file keeps its
// previous value otherwise; a refused save of the path, the limit or the list
// option shows its message. Recent entries whose file or folder no longer
// exists are dropped. An unexpected failure (the file cannot be created, a
// recent list cannot be written) is shown and logged and ends the saving;
// files are replaced whole, so none is left half-written. Always returns:
// the window ends the program afterwards.
void SaveAtShutdown(const ShutdownState& state);

}  // namespace tessivar::mainwindow
