#pragma once
// The main window's media work beyond its widgets: generating the medium of
// a validated file, starting the transmission program, and the rows and the
// removal of the media list.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/services.h"
#include "interfaces/forvask.h"
#include "validation/validation_session.h"

namespace tessivar::mainwindow {

// What the media procedures need of the main window; the window implements it.
class MediaWindow {
 public:
  virtual ~MediaWindow() = default;
  // The media folder box ("Mídias" tab), UTF-8.
  virtual std::string MediaFolderText() = 0;
  virtual void SetMediaFolderText(const std::string& text) = 0;
  // Lists the media of the folder again (the "Listar" button).
  virtual void ListMedia() = 0;
  // A medium was generated: "Gerar Mídia..." off, "Transmitir..." on.
  virtual void MediumGenerated() = 0;
  virtual void ShowTab(validation::MainTab tab) = 0;
  // The transmission program's path box ("Configurar" tab), and its focus.
  virtual std::string HovPathText() = 0;
  virtual void FocusHovPath() = 0;
  // True when the window validates one file ("Validar um Arquivo"), false
  // for a folder.
  virtual bool FileMode() = 0;
};

// The medium last generated ("" until then) and the CRC of its data file.
struct MediaState {
  std::string gsArquivoMidia;
  std::string gsCRCArquivo;
};

using ForvaskExFunction = decltype(ForvaskEx);

// The media generator's library, bound by name at the first generation.
inline constexpr const char* kMediaGeneratorLibrary = "libForvask.so";

// Generates the medium of the session's current file into the media folder;
// true on success. Every refusal and failure has been told to the user, and
// no receipt is left in the program folder. `generator` replaces the bound
// library's function (tests).
bool MidiaGerar(validation::ValidationSession& s, MediaWindow& window, MediaState& state,
                ForvaskExFunction* generator = nullptr);

// Deletes every file of `pPath` whose name matches `pFile`. A file that
// cannot be deleted is reported (shown and logged) and the others still go;
// false then.
bool KillFiles(const std::string& pPath, const std::string& pFile);

// Starts the transmission program for the medium `sArq`, without waiting;
// without a usable program path the user is sent to the "Configurar" tab.
void TransmiteArq(const std::string& sArq, MediaWindow& window);

// "Transmitir..." of the "Resumo" tab: transmits the medium last generated.
void TransmiteMidiaGerada(const MediaState& state, MediaWindow& window);

// The medium's name: state, CNPJ, date and time of `when`, number, extension
// (".ZIP" for the medium, ".cte" for its receipt).
std::string MediumName(std::string_view uf, std::string_view cnpj, const LocalDateTime& when, int32_t number,
                       std::string_view extension);

// True for a name of the media list: "??_??????????????_??????????????*.ZIP",
// letters of any case.
bool IsMediumFileName(std::string_view name);

// The receipt's lines for the state and the CNPJ field (UTF-8, without line ends).
std::vector<std::string> ReceiptLines(std::string_view uf, std::string_view cnpj, const std::string& crcText);

// One row of the media list, UTF-8. `fileName` keeps the name's own bytes.
struct MediaRow {
  std::string fileName;
  std::string protocolo;
  std::string dataTransmissao;
  std::string destino;
  bool operator==(const MediaRow&) const = default;
};

// The row of a medium from what the media query returned for it.
MediaRow MediaRowFromInfo(const std::string& fileName, const std::string& info, const std::string& errorText);

// The rows of the media in `folder`, in the order the folder lists them;
// nothing when the folder does not exist. A failure is reported (shown and
// logged) and the rows found so far are kept.
std::optional<std::vector<MediaRow>> ListarMidias(const std::string& folder);

// Asks, then deletes the medium `fileName` of `folder`; true when it was
// deleted. A medium that no longer exists is left alone without a question;
// a failure is reported (shown and logged).
bool RemoverMidia(const std::string& folder, const std::string& fileName);

}  // namespace tessivar::mainwindow
