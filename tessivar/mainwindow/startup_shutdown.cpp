#include "mainwindow/startup_shutdown.h"

#include <cerrno>
#include <chrono>
#include <optional>
#include <string_view>

#include "foundation/error_report.h"
#include "foundation/file_access.h"
#include "foundation/file_version_utils.h"
#include "foundation/ini_files.h"
#include "foundation/own_files.h"
#include "foundation/program_folder.h"
#include "codepage/windows1252.h"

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

// Leaves the list's file as start-up found it when it must (the user was
// told then), or when it is now a link or changed on disk since start-up,
// which the user is told now. A failed write throws Failure.
void SaveRecentList(const std::string& path, const std::vector<std::string>& entries, const RecentFileState& file,
                    std::vector<std::string>& notes) {
  if (file.keep) return;
  const OwnFileExpectation expected =
      file.known ? OwnFileExpectation::Exactly(file.stamp) : OwnFileExpectation::Anything();
  switch (WriteRecentList(path, entries, expected)) {
    case OwnFileWrite::NotOurs:
      notes.push_back(NotOursText(path));
      break;
    case OwnFileWrite::Changed:
      notes.push_back(ChangedOnDiskText(path));
      break;
    default:
      break;
  }
}

}  // namespace

StartupState LoadStartupState(const StartupOptions& options) {
  StartupState s;
  int step = 0;
  Reported({"frmMain", "Form_Load", ReportMode::Fatal}, step, [&] {
    const std::string folder = ProgramFolder();
    step = 60;
    s.buildText = BuildText();
    s.versionText = VersionText();
    step = 70;
    s.mediaFolder = BuildPath(folder, kMediaFolderName);
    step = 80;
    s.gsArqConfig = BuildPath(folder, kConfigFileName);
    // A settings file that cannot be written (a read-only program folder,
    // a link) does not keep the program from starting: what it lacks comes
    // from the defaults.
    std::vector<std::string> notes;
    const OwnFileKind configKind = LookAtOwnFile(s.gsArqConfig).kind;
    LoadedConfig config;
    if (configKind == OwnFileKind::NotOurs) {
      s.files.configNotOurs = true;
      notes.push_back(NotOursText(s.gsArqConfig));
      config = WithDefaults(LoadConfig(s.gsArqConfig));
    } else if (IniFileInOtherEncoding(s.gsArqConfig)) {
      // Read as it is, it would give nothing; written, it would be spoilt.
      s.files.configOtherEncoding = true;
      notes.push_back(OtherEncodingText(s.gsArqConfig));
      config = WithDefaults(LoadConfig(s.gsArqConfig));
    } else {
      const bool present = FileExists(s.gsArqConfig) || CreateFileConfig(s.gsArqConfig, false);
      config = LoadConfig(s.gsArqConfig);
      // Only what is missing is written: the rest of the file stays as it is.
      if (!config.complete)
        config = WithDefaults(present && CompleteFileConfig(s.gsArqConfig) ? LoadConfig(s.gsArqConfig) : config);
    }
    s.settings = config.settings;
    step = 90;
    s.glLimiteCriticas = LimitFromText(s.settings.limitText);
    step = 100;
    RecentList files = LoadCombo(BuildPath(folder, kRecentFilesFileName));
    RecentList folders = LoadCombo(BuildPath(folder, kRecentFoldersFileName));
    s.recentFiles = std::move(files.entries);
    s.recentFolders = std::move(folders.entries);
    s.files.recentFiles = files.file;
    s.files.recentFolders = folders.file;
    for (const std::string* problem : {&files.problem, &folders.problem})
      if (!problem->empty()) notes.push_back(*problem);
    // Said once, together.
    ShowFileNotes(notes);
    step = 110;
    if (!s.settings.fileMode && !s.recentFolders.empty()) s.selectedRecentFolder = 0;
    step = 120;
    if (BlankText(s.settings.hovPath) && FileExists(options.defaultHovPath))
      s.settings.hovPath = options.defaultHovPath;
    s.files.loaded = s.settings;
    // The critique tab lists errors only, whatever the file holds: that is
    // no change of the user's.
    s.files.loaded->listOption = ListOption::Erros;
  });
  return s;
}

void SaveAtShutdown(const ShutdownState& state) {
  int step = 0;
  std::vector<std::string> notes;
  // The program ends after this whatever happens, so a report whose box
  // cannot be shown goes no further.
  Guarded({"frmMain", "Form_Unload", ReportMode::Recoverable}, step, [&] {
    const std::string folder = ProgramFolder();
    const std::string config = BuildPath(folder, kConfigFileName);
    step = 10;
    const OwnFileKind configKind = LookAtOwnFile(config).kind;
    // A link or other non-regular file is left as it is: the settings are
    // not saved, and the user is told once.
    const bool saveSettings = configKind != OwnFileKind::NotOurs;
    if (!saveSettings && !state.files.configNotOurs) notes.push_back(NotOursText(config));
    // A settings file that cannot be made (reported there) ends the save.
    if (saveSettings && configKind == OwnFileKind::Missing && !CreateFileConfig(config, false)) return;

    const Settings& settings = state.settings;
    if (saveSettings && !state.files.configOtherEncoding) {
      // Only what changed in this session is written: what another program
      // wrote to the file meanwhile stays. Another program holding the
      // settings delays the close about 2 s in all, then is said once.
      const std::optional<Settings>& loaded = state.files.loaded;
      const IniLockWaitLimit wait(std::chrono::seconds(2));
      bool held = false;
      auto save = [&](const char* section, const char* key, const std::string& value,
                      const std::optional<Notice>& refused) {
        if (held) return;
        const int e = SetIniValue(config, section, key, value);
        if (e == EWOULDBLOCK) {
          held = true;
          notes.push_back(SettingsHeldText(config));
        } else if (e != 0 && refused) {
          ShowNotice(*refused);
        }
      };
      step = 20;
      if ((!loaded || settings.hovPath != loaded->hovPath) && HovPathIsValid(settings.hovPath)) {
        // A path the file's code page cannot hold would read back as another
        // path: that is a refused save, not a silent change.
        const std::string bytes = ToWindows1252(settings.hovPath);
        if (FromWindows1252(bytes) != settings.hovPath)
          ShowNotice(kHovPathNotSaved);
        else
          save("PATH", "FilePath", bytes, kHovPathNotSaved);
      }

      step = 30;
      if ((!loaded || settings.limitText != loaded->limitText) &&
          ReadLimit(settings.limitText).verdict == LimitVerdict::Valid)
        save("CRITICAS", "Num", std::string(TrimBlanks(settings.limitText)), kLimitNotSaved);

      step = 40;
      if (!loaded || settings.listOption != loaded->listOption)
        save("LISTAR", "Opcao", ListOptionText(settings.listOption), kListOptionNotSaved);

      step = 50;
      if (!loaded || settings.fileMode != loaded->fileMode)
        save("TIPO VALIDACAO", "Value", settings.fileMode ? "1" : "0", std::nullopt);
    }

    step = 60;
    SaveRecentList(BuildPath(folder, kRecentFilesFileName), StillThere(state.recentFiles, IsRegularFile),
                   state.files.recentFiles, notes);
    step = 70;
    SaveRecentList(BuildPath(folder, kRecentFoldersFileName), StillThere(state.recentFolders, IsFolder),
                   state.files.recentFolders, notes);
  });
  try {
    ShowFileNotes(notes);
  } catch (const Failure&) {
  }
}

}  // namespace tessivar::mainwindow
