#include "mainwindow/startup_shutdown.h"

#include <new>
#include <string_view>

#include "foundation/error_report.h"
#include "foundation/file_access.h"
#include "foundation/file_version_utils.h"
#include "foundation/ini_files.h"
#include "foundation/program_folder.h"
#include "codepage/windows1252.h"
#include "mainwindow/handler_support.h"

namespace tessivar::mainwindow {
namespace {

bool BlankText(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

// The entries that still name something `exists` accepts, in order. A path
// with a NUL would be looked up as the part before it, so it names nothing.
template <typename Exists>
std::vector<std::string> StillThere(const std::vector<std::string>& entries, Exists exists) {
  std::vector<std::string> kept;
  for (const std::string& e : entries)
    if (!e.empty() && e.find('\0') == std::string::npos && exists(e)) kept.push_back(e);
  return kept;
}

// The settings of the default file, for when it cannot be written.
LoadedConfig DefaultConfig() {
  LoadedConfig config;
  config.settings.limitText = std::to_string(kDefaultLimiteCriticas);
  config.settings.listOption = ListOption::Tudo;
  config.settings.fileMode = false;
  return config;
}

}  // namespace

StartupState LoadStartupState(const StartupOptions& options) {
  StartupState s;
  int32_t step = 0;
  auto report = [&](const Failure& f) { ReportFailure("frmMain", "Form_Load", "", f, step, true, true, true); };
  try {
    const std::string folder = ProgramFolder();
    step = 60;
    s.buildText = BuildText();
    s.versionText = VersionText();
    step = 70;
    s.mediaFolder = BuildPath(folder, kMediaFolderName);
    step = 80;
    s.gsArqConfig = BuildPath(folder, kConfigFileName);
    // A settings file that cannot be written (a read-only program folder)
    // does not keep the program from starting: it runs on the defaults.
    bool present = FileExists(s.gsArqConfig) || CreateFileConfig(s.gsArqConfig, false);
    LoadedConfig config = present ? LoadConfig(s.gsArqConfig) : DefaultConfig();
    if (!config.complete) config = CreateFileConfig(s.gsArqConfig, false) ? LoadConfig(s.gsArqConfig) : DefaultConfig();
    s.settings = config.settings;
    step = 90;
    s.glLimiteCriticas = LimitFromText(s.settings.limitText);
    step = 100;
    s.recentFiles = LoadCombo(BuildPath(folder, kRecentFilesFileName));
    s.recentFolders = LoadCombo(BuildPath(folder, kRecentFoldersFileName));
    step = 110;
    if (!s.settings.fileMode && !s.recentFolders.empty()) s.selectedRecentFolder = 0;
    step = 120;
    if (BlankText(s.settings.hovPath) && FileExists(options.defaultHovPath))
      s.settings.hovPath = options.defaultHovPath;
  } catch (const Failure& f) {
    report(f);
  } catch (const std::bad_alloc&) {
    report(OutOfMemoryFailure());
  }
  return s;
}

void SaveAtShutdown(const ShutdownState& state) {
  int32_t step = 0;
  // The program ends after this whatever happens, so a log that cannot be
  // written either is not passed on.
  auto report = [&](const Failure& f) {
    try {
      ReportFailure("frmMain", "Form_Unload", "", f, step, false, true, true);
    } catch (const Failure&) {
    }
  };
  try {
    const std::string folder = ProgramFolder();
    const std::string config = BuildPath(folder, kConfigFileName);
    IniFiles ini;
    step = 10;
    if (!FileExists(config) && !CreateFileConfig(config, false)) return;

    step = 20;
    const Settings& settings = state.settings;
    if (HovPathIsValid(settings.hovPath)) {
      // A path the file's code page cannot hold would read back as another
      // path: that is a refused save, not a silent change.
      const std::string bytes = ToWindows1252(settings.hovPath);
      if (FromWindows1252(bytes) != settings.hovPath || !ini.AddToIni(config, "PATH", "FilePath", bytes))
        ShowNotice(kHovPathNotSaved);
    }

    step = 30;
    if (ReadLimit(settings.limitText).verdict == LimitVerdict::Valid &&
        !ini.AddToIni(config, "CRITICAS", "Num", std::string(TrimBlanks(settings.limitText))))
      ShowNotice(kLimitNotSaved);

    step = 40;
    if (!ini.AddToIni(config, "LISTAR", "Opcao", ListOptionText(settings.listOption))) ShowNotice(kListOptionNotSaved);

    step = 50;
    ini.AddToIni(config, "TIPO VALIDACAO", "Value", settings.fileMode ? "1" : "0");

    step = 60;
    WriteRecentList(BuildPath(folder, kRecentFilesFileName), StillThere(state.recentFiles, IsRegularFile));
    step = 70;
    WriteRecentList(BuildPath(folder, kRecentFoldersFileName), StillThere(state.recentFolders, IsFolder));
  } catch (const Failure& f) {
    report(f);
  } catch (const std::bad_alloc&) {
    report(OutOfMemoryFailure());
  }
}

}  // namespace tessivar::mainwindow
