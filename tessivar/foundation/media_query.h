#pragma once
// The additional information of one transmission medium, as the media list
// shows it, read through the media reader library.
#include <string>
#include <string_view>
#include <vector>

namespace tessivar {

// Characters 192 to 512 of the medium's information area (321 bytes, as
// stored, blanks and NULs kept), or "" when the library refuses the medium
// or cannot be reached. `textoErro` always receives the library's message
// (trimmed, in UTF-8) or the binding failure's description; nothing is shown
// or logged.
std::string ObterDadosMidia(const std::string& caminho, std::string& textoErro);

// A media library's message in UTF-8: its own words are Windows-1252, but
// the paths it quotes are passed through as the file system's bytes.
std::string LibraryMessageToUtf8(std::string_view bytes, const std::vector<std::string>& quotedPaths);

}  // namespace tessivar
