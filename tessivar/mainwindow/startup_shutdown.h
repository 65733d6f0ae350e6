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
  std::string buildText;    // "Sobre" tab build label
  std::string versionText;  // the six version labels
  std::string mediaFolder;  // program folder + "/Midias"
  std::string gsArqConfig;  // program folder + "/Config.ini"
  // As read; hovPath holds the default when the file named none and the
  // default exists. The critique tab lists errors only whatever listOption
  // holds, with its options disabled.
  Settings settings;
  int32_t glLimiteCriticas = kDefaultLimiteCriticas;
  std::vector<std::string> recentFiles;    // path bytes, most recent first
  std::vector<std::string> recentFolders;  // path bytes, most recent first
  int selectedRecentFolder = -1;           // entry to select, -1 for none
  // For shut-down: which of the program's own files it leaves as they are.
  SettingsFilesState files;
};

// Reads the settings (creating the file with defaults when it is missing,
// adding the missing keys when it is incomplete) and the recent lists. What
// the user must know of the program's own files (a link in place of one, a
// list that could not be read) is said once, in one message. An unexpected
// failure is reported (shown, logged) and ends the program.
StartupState LoadStartupState(const StartupOptions& options = {});

// The window's state when it closes.
struct ShutdownState {
  Settings settings;
  std::vector<std::string> recentFiles;    // path bytes, entry 0 first
  std::vector<std::string> recentFolders;  // path bytes, entry 0 first
  SettingsFilesState files;                // as start-up found them
};

// Saves the settings and the recent lists. Only the settings that differ
// from what start-up gave the window (files.loaded) are written, so what
// another program wrote meanwhile stays; a "Config.ini" in another encoding
// is left as it is. Another program holding the settings' lock delays this
// about 2 s in all, and is then said in the one message. The transmission
// program's path is saved only when valid (and representable in the file's code page), the
// limit only when it is a whole number 1..30000, so the file keeps its
// previous value otherwise; a refused save of the path, the limit or the list
// option shows its message. Recent entries whose file or folder no longer
// exists are dropped. An unexpected failure (the file cannot be created, a
// recent list cannot be written) is shown and logged and ends the saving;
// files are replaced whole, so none is left half-written. The program's own
// files are never written through a link or over anything but a regular
// file; a recent list whose file start-up could not read whole, or which
// changed on disk since start-up, is left as it is. What was not saved for
// those reasons is said once, in one message, unless start-up said it.
// Always returns: the window ends the program afterwards.
void SaveAtShutdown(const ShutdownState& state);

}  // namespace tessivar::mainwindow
