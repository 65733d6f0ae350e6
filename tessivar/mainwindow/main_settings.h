#pragma once
// The main window's settings file ("Config.ini"), its recent-path lists
// ("Rol.dat", "Rol2.dat") and the checks of the settings the user types.
// Plain C++: the window shows the results and the messages.
//
// Texts of the settings are UTF-8 here and Windows-1252 in the file. Paths of
// the recent lists are bytes, as the file system gives them, and are stored
// scrambled byte for byte.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/own_files.h"
#include "foundation/services.h"

namespace tessivar::mainwindow {

inline constexpr const char* kConfigFileName = "Config.ini";
inline constexpr const char* kRecentFilesFileName = "Rol.dat";
inline constexpr const char* kRecentFoldersFileName = "Rol2.dat";
inline constexpr const char* kRecentPathKey = "WfK3";
inline constexpr const char* kMediaFolderName = "Midias";
// Where the transmission program usually lives; proposed when none is set.
inline constexpr const char* kDefaultHovPath = "/opt/Kolvane/Hov.exe";

// The critique list's limit when the settings hold no usable one.
inline constexpr int32_t kDefaultLimiteCriticas = 3000;
inline constexpr int32_t kMinLimiteCriticas = 1;
inline constexpr int32_t kMaxLimiteCriticas = 30000;

// A message for the window to show: title "Tessivar", one "OK" button.
struct Notice {
  PromptIcon icon;
  std::string_view text;
  bool operator==(const Notice&) const = default;
};
void ShowNotice(const Notice& notice);

inline constexpr Notice kSecondInstanceNotice{PromptIcon::Information,
                                              "Só é permitida a execução de uma instância do Tessivar."};
// No private folder could hold the single-instance lock: the program runs,
// but says that it cannot keep a second one from starting.
inline constexpr Notice kInstanceLockUnavailable{
    PromptIcon::Exclamation,
    "Não foi possível criar a trava que impede a execução de duas instâncias do Tessivar: nenhuma pasta "
    "particular do usuário está disponível para ela. O Tessivar continua, mas não poderá impedir que outra "
    "instância seja aberta."};
inline constexpr Notice kLimitNotNumeric{PromptIcon::Exclamation, "Número de críticas inválido. Digite um número."};
inline constexpr Notice kLimitNotInteger{PromptIcon::Exclamation, "Número de críticas deve ser um valor inteiro."};
inline constexpr Notice kLimitOutOfRange{PromptIcon::Exclamation, "Número de críticas deve estar entre 1 e 30000."};
inline constexpr Notice kHovNameMissing{PromptIcon::Exclamation,
                                        "O caminho completo do HOV deve incluir o nome do programa (hov.exe)"};
inline constexpr Notice kHovNotFound{PromptIcon::Exclamation, "O HOV não foi encontrado no lugar especificado!"};
inline constexpr Notice kHovPathNotSaved{PromptIcon::Critical, "Não foi possível salvar o caminho do HOV!"};
inline constexpr Notice kLimitNotSaved{PromptIcon::Critical, "Não foi possível salvar o número de críticas!"};
inline constexpr Notice kListOptionNotSaved{PromptIcon::Critical, "Não foi possível salvar a opção de Listar!"};

// The "Listar" choice of the critique tab.
enum class ListOption { None, Tudo, Advertencias, Erros };
// Its text in the settings file ("TUDO", ...); "" for None.
const char* ListOptionText(ListOption option);

// The settings the window shows and saves.
struct Settings {
  std::string hovPath;                       // [PATH] FilePath: the transmission program
  std::string limitText;                     // [CRITICAS] Num: the critique list limit, as typed
  ListOption listOption = ListOption::None;  // [LISTAR] Opcao
  bool fileMode = false;                     // [TIPO VALIDACAO] Value "1"; otherwise folder mode
  bool operator==(const Settings&) const = default;
};

struct LoadedConfig {
  Settings settings;
  // False when the limit or the list option is missing or empty: the
  // caller then writes the missing defaults and reads them again.
  bool complete = true;
  bool optionMissing = false;  // [LISTAR] Opcao missing or empty
};

// Writes the default settings file where there is none. A link or anything
// but a regular file at the path is left as it is, as is a file that
// appeared meanwhile; a file that cannot be written is left as it was. A
// failure is reported (shown, logged) and ends the program unless the
// caller goes on without the file (start-up in a read-only program folder,
// shut-down); then the result is false.
bool CreateFileConfig(const std::string& gsArqConfig, bool endOnFailure = true);

// Gives the keys of the default settings that the file lacks or holds empty
// their default values, in place: every other line stays as it was, the
// transmission program's path and other sections included. A missing file
// gets the whole default file. A failure is reported (shown, logged) without
// ending the program, and the result is false.
bool CompleteFileConfig(const std::string& gsArqConfig);

// Reads the settings file. An unexpected failure is reported (shown, logged)
// and what was read so far is returned.
LoadedConfig LoadConfig(const std::string& gsArqConfig);

// The settings with the defaults in place of a missing or empty limit and
// list option, for when the file cannot be completed.
LoadedConfig WithDefaults(LoadedConfig config);

// What start-up found in a recent-path file, for shut-down.
struct RecentFileState {
  // Shut-down leaves the file as it is: it could not be read whole (it was
  // unreadable, or held a line that could not be decoded), or it is not the
  // program's to write (a link, or not a regular file). The user was told.
  bool keep = false;
  // Start-up read the file: shut-down leaves it as it is when it changed on
  // disk since (another program wrote it), saying so.
  bool known = false;
  std::optional<OwnFileStamp> stamp;  // the file as read; none: there was none
};

// What start-up found in the program's own files.
struct SettingsFilesState {
  // "Config.ini" is a link or not a regular file, and the user was told.
  bool configNotOurs = false;
  // "Config.ini" is in another encoding (UTF-16), and the user was told.
  bool configOtherEncoding = false;
  // The settings as start-up gave them to the window: shut-down writes only
  // those that differ. None: all of them.
  std::optional<Settings> loaded;
  RecentFileState recentFiles, recentFolders;
};

// A recent-path file as read.
struct RecentList {
  std::vector<std::string> entries;  // decoded, in file order
  RecentFileState file;
  std::string problem;  // what the user is told about the file; "" if none
};

// The decoded entries of a recent-path file in file order; a missing file
// gives none. Lines end at CR, LF or CR LF; empty lines are skipped. A line
// decodes when it is pairs of hexadecimal digits whose bytes hold no NUL:
// any other line, a line longer than kMaxRecentLineLength (no path the
// system accepts is that long) and whatever lies beyond kMaxRecentFileBytes
// are left out, and the file is then kept as it is at shut-down. A file that
// cannot be read gives no entries and is kept too; nothing ends the program.
// A link there is read (the file it names), but never written.
inline constexpr size_t kMaxRecentFileBytes = size_t{4} << 20;
inline constexpr size_t kMaxRecentLineLength = 2 * 4096;
RecentList LoadCombo(const std::string& pFilePath);

// Replaces a recent-path file with the entries given, one scrambled line
// each, CR LF after each, unless the path holds a link or a non-regular file
// (NotOurs) or a file other than `expected` (Changed); those are left as
// they are. A failed write throws Failure and leaves the old file.
OwnFileWrite WriteRecentList(const std::string& pFilePath, const std::vector<std::string>& entries,
                             const OwnFileExpectation& expected = OwnFileExpectation::Anything());

// What the user is told about one of the program's own files (Portuguese,
// naming the file).
std::string NotOursText(const std::string& path);
std::string ChangedOnDiskText(const std::string& path);
std::string OtherEncodingText(const std::string& path);
std::string SettingsHeldText(const std::string& path);
// Shows the texts, one paragraph each, in one message; nothing when none.
void ShowFileNotes(const std::vector<std::string>& notes);

// A typed setting without the blanks and tabs around it.
std::string_view TrimBlanks(std::string_view s);

// ---- the critique list limit ----------------------------------------------
// The limit box accepts blanks around its text, a sign, digits and the
// separators "," and "."; a text with at least one digit and nothing else is
// a number ("-5" is one and is out of range, "1.000" is one and is not whole),
// anything else (letters, an exponent as in "1e3", inner blanks) is not.
enum class LimitVerdict { Valid, NotNumeric, NotInteger, OutOfRange };
struct LimitReading {
  LimitVerdict verdict;
  int32_t value;  // meaningful when Valid
};
LimitReading ReadLimit(const std::string& limitText);
// The limit in force: the text's value when valid, else 3000.
int32_t LimitFromText(const std::string& limitText);
// The message for the limit box when it loses the focus; nothing when valid.
// After a message the window shows the "Configurar" tab and focuses the box.
std::optional<Notice> CheckLimitText(const std::string& limitText);

// ---- the transmission program's path --------------------------------------
// The message when the user leaves the "Configurar" tab; nothing for an
// empty path or an existing file whose path holds "hov.exe" (any case).
std::optional<Notice> CheckHovPath(const std::string& hovPath);
// What shut-down saves: an empty path, or one that passes the check.
bool HovPathIsValid(const std::string& hovPath);

}  // namespace tessivar::mainwindow
