#pragma once
// The additional information of one transmission medium, as the media list
// shows it, read through the media reader library.
#include <string>

namespace tessivar {

// Characters 192 to 512 of the medium's information area (321 bytes, as
// stored, blanks and NULs kept), or "" when the library refuses the medium
// or cannot be reached. `textoErro` always receives the library's message
// (trimmed, in UTF-8) or the binding failure's description; nothing is shown
// or logged.
std::string ObterDadosMidia(const std::string& caminho, std::string& textoErro);

}  // namespace tessivar
