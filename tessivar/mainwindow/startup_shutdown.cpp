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

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

const char* ListOptionText(ListOption option) {
  switch (option) {
    case ListOption::Tudo:
      return "TUDO";
    case ListOption::Advertencias:
      return "ADVERTENCIAS";
    case ListOption::Erros:
      return "ERROS";
    case ListOption::None:
      break;
  }
  return "";
}

// The entries that still name something `exists` accepts, in order. A path
// with a NUL would be looked up as the part before it, so it names nothing.
template <typename Exists>
std::vector<std::string> StillThere(const std::vector<std::string>& entries, Exists exists) {
  std::vector<std::string> kept;
  for (const std::string& e : entries)
    if (!e.empty() && e.find('\0') == std::string::npos && exists(e)) kept.push_back(e);
  return kept;
}

}  // namespace

namespace {

// Writes the default settings file at start-up. One that cannot be written
// (a read-only program folder) does not keep the program from starting: the
// failure is shown and logged where the log can be written, and the caller
// goes on with the defaults.
bool CreateAtStartup(const std::string& gsArqConfig) {
  try {
    WriteDefaultConfig(gsArqConfig);
    return true;
  } catch (const Failure& f) {
    try {
      ReportFailure("frmMain", "CreateFileConfig", "", f, 10, false, true, true);
    } catch (const Failure&) {
    }
  }
  return false;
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
    s.mediaGeneratorVersion = MediaGeneratorVersion();
    step = 70;
    s.mediaFolder = BuildPath(folder, kMediaFolderName);
    step = 80;
    s.gsArqConfig = BuildPath(folder, kConfigFileName);
    bool present = FileExists(s.gsArqConfig) || CreateAtStartup(s.gsArqConfig);
    LoadedConfig config = present ? LoadConfig(s.gsArqConfig) : DefaultConfig();
    if (!config.complete) config = CreateAtStartup(s.gsArqConfig) ? LoadConfig(s.gsArqConfig) : DefaultConfig();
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
  auto report = [&](const char* procedure, const Failure& f) {
    try {
      ReportFailure("frmMain", procedure, "", f, step, false, true, true);
    } catch (const Failure&) {
    }
  };
  try {
    const std::string folder = ProgramFolder();
    const std::string config = BuildPath(folder, kConfigFileName);
    IniFiles ini;
    step = 10;
    if (!FileExists(config)) {
      try {
        WriteDefaultConfig(config);
      } catch (const Failure& f) {
        report("CreateFileConfig", f);
        return;
      }
    }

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
    report("Form_Unload", f);
  } catch (const std::bad_alloc&) {
    report("Form_Unload", OutOfMemoryFailure());
  }
}

}  // namespace tessivar::mainwindow
