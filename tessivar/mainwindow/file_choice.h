#pragma once
// What the "Validar" tab decides about the chosen file or folder: whether it
// can be validated, the recent lists, and when the header is checked.
#include <optional>
#include <string>
#include <vector>

#include "mainwindow/main_settings.h"
#include "validation/validation_session.h"

namespace tessivar::mainwindow {

inline constexpr Notice kFileNotFound{
    PromptIcon::Information,
    "O Aquivo informado não foi encontrado. Informe o caminho de um arquivo válido e tente novamente."};
inline constexpr Notice kFileUnavailable{
    PromptIcon::Information,
    "O Aquivo informado não está disponível. Verifique se ele está sendo copiado ou está em uso."};
inline constexpr Notice kFolderNotFound{
    PromptIcon::Information, "O Diretório informado não existe. Informe um diretório válido e tente novamente."};

inline constexpr Notice kNothingToView{PromptIcon::Information,
                                       "Não há arquivos abertos para visualização. Neste modo de validação só é "
                                       "possível visualizar arquivos após serem validados."};

inline constexpr const char* kOpenQemTitle = "Abrir Arquivo QEM";
inline constexpr const char* kOpenQemFilter = "Arquivos Texto|*.txt|Arquivos QEM|*.qem|Todos os Arquivos|*.*|";
inline constexpr const char* kChooseFolderTitle = "Selecione uma Pasta";

// True when something other than a folder exists at `path` (a FIFO too:
// it exists, it just cannot be read as a text file).
bool FileExistsAt(const std::string& path);

// Why the file cannot be validated, if it cannot: missing (or a folder), or
// present but not readable as a regular file.
std::optional<Notice> CheckFileToValidate(const std::string& path);
// Why the folder cannot be watched, if it cannot.
std::optional<Notice> CheckFolderToWatch(const std::string& path);

// The file the record viewer opens for "Vi&sualizar": the file box's file,
// else the file validated last (in folder mode the last one the watch
// took); trimmed. Otherwise the notice to show, by the mode.
struct FileToView {
  std::string path;
  std::optional<Notice> notice;
};
FileToView ChooseFileToView(const std::string& boxText, const std::string& gsArquivoAtual, bool fileMode);

// Puts `text` at the top of a recent list, dropping the first entry equal to
// it ignoring letter case; the new letter case wins.
void AddItemTopo(std::vector<std::string>& list, const std::string& text);

// The file box lost the focus with `text` in it. Returns the notice to show
// when no such file exists. Otherwise pre-validates the file from an empty
// critique list and zero counters, unless it is the file already checked
// (the box did not change since: every change empties gsArquivoAtual).
std::optional<Notice> CheckChosenFile(validation::ValidationSession& s, const std::string& text);

}  // namespace tessivar::mainwindow
