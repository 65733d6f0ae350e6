#pragma once
// The program folder: the folder of the running executable, where the
// program keeps "Config.ini", "QEM_ERROS.txt", the receipts and its libraries.
#include <string>

namespace tessivar {

// The folder, without a trailing separator.
const std::string& ProgramFolder();
// Tests point the program at a folder of their own.
void SetProgramFolder(const std::string& folder);
// Folder and name joined with one separator.
std::string BuildPath(const std::string& folder, const std::string& name);
// The last part of a path: the file's name without its folder.
std::string FileNameOf(const std::string& path);
// The folder of a path, without a trailing separator: "." for a bare name,
// "/" for a name at the root.
std::string FolderOf(const std::string& path);

}  // namespace tessivar
