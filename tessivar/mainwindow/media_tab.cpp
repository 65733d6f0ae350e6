/*
 * Builds, lists, removes and transmits the transmission media of the "Midias" tab. MidiaGerar runs
 * one MediumGeneration, which works in this order: it checks the validated file again, picks the
 * media folder, computes the file's CRC and draws a free medium name. It then writes a receipt in
 * the program folder, hands everything to the ForvaskEx generator, removes the receipts and
 * updates the window. The session's current file, UF and CNPJ feed the names, and MediaState
 * carries the medium's path and CRC on to transmission. ListarMidias turns each medium's
 * information into a row read from fixed columns, and failures thrown in the actions are shown and
 * logged with a step number while the program goes on.
 */
#include "mainwindow/media_tab.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "codepage/windows1252.h"
#include "foundation/ascii_text.h"
#include "foundation/cnpj_cpf_checks.h"
#include "foundation/crc32.h"
#include "foundation/date_checks.h"
#include "foundation/error_report.h"
#include "foundation/file_access.h"
#include "foundation/folder_walk.h"
#include "foundation/library_binding.h"
#include "foundation/media_query.h"
#include "foundation/program_folder.h"
#include "foundation/wildcards.h"
#include "mainwindow/main_settings.h"
#include "tessivar_version.h"

namespace tessivar::mainwindow {
namespace {

constexpr const char* kModule = "frmMain";
// These are the names of the receipts the generation writes to the program folder; KillFiles
// removes every match there after the generator answers or a step fails.
constexpr const char* kReceiptPattern = "*.cte";
constexpr const char* kPassword = "q2v8T)r#B4";
constexpr const char* kSecondKey = "k471wmd62pa9";
// This is the room the generator's failure text is given; its buffer holds one byte more, for the
// closing NUL.
constexpr int32_t kErrorBufferSize = 1000;
// Names are drawn again while one exists; past this many draws something
// else is wrong with the folder.
constexpr int kMaxNameDraws = 1000;

// Where a failure of one of the tab's actions is shown and logged; the
// program goes on.
ReportSite Site(const char* procedure, std::string params = {}, std::string message = {}) {
  return {kModule, procedure, ReportMode::Recoverable, std::move(params), std::move(message)};
}

std::string Trimmed(std::string_view s) { return std::string(TrimBlanks(s)); }

// Any entry of that name: a file, a folder, a link.
bool ExistsAtAll(const std::string& path) {
  struct stat st {};
  // lstat does not follow a link, so a dangling link still counts as a taken name.
  return ::lstat(path.c_str(), &st) == 0;
}

// Media and receipts are named as on the platform they come from.
constexpr WildcardRules kMediaNames{.ignoreAsciiCase = true, .utf8 = true};

std::string Digits(int value, int width) {
  std::string s = std::to_string(value);
  // Pads with zeros up to width and never cuts: Digits(42, 5) gives "00042", and Digits(123456, 5)
  // stays "123456".
  if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<size_t>(width) - s.size(), '0');
  return s;
}

std::string HexUpper(uint32_t value) {
  char text[9];
  // %X gives uppercase hex without leading zeros, so 255 gives "FF"; nine bytes hold the eight
  // digits of any 32-bit value plus the NUL.
  std::snprintf(text, sizeof text, "%X", value);
  return text;
}

// A writable, NUL-ended copy of a text for the generator.
std::vector<char> Buffer(const std::string& text, size_t room = 0) {
  // At least room + 1 bytes, all NUL past the text, so the generator can write back a longer
  // answer and the copy stays NUL-ended.
  std::vector<char> b(std::max(text.size(), room) + 1, '\0');
  std::memcpy(b.data(), text.data(), text.size());
  return b;
}

// Reads up to the first NUL, or the whole buffer when the generator left none.
std::string BufferText(const std::vector<char>& b) { return std::string(b.data(), ::strnlen(b.data(), b.size())); }

ForvaskExFunction* BoundGenerator() {
  // Bound on the first call that needs the library, then reused.
  static LibraryFunction<ForvaskExFunction> forvaskEx(kMediaGeneratorLibrary, "ForvaskEx");
  return forvaskEx.Get();
}

// A run of a display column: NULs show as blanks, trailing blanks go.
std::string Column(std::string_view info, size_t from, size_t count) {
  // A column starting past the end gives an empty text instead of throwing out_of_range; one
  // running past the end is cut there.
  std::string text(from < info.size() ? info.substr(from, count) : std::string_view());
  for (char& c : text)
    if (c == '\0') c = ' ';
  // For an all-blank run find_last_not_of gives npos, and npos + 1 wraps to 0, emptying the text.
  text.erase(text.find_last_not_of(' ') + 1);
  return FromWindows1252(text);
}

// A walk's failure, named by the call that failed.
void ThrowIfFailed(const FolderWalk& walk) {
  // opened says whether the folder was opened, so an earlier failure names opendir and a later one
  // readdir.
  if (walk.error != 0) throw FailureFromErrno(walk.error, walk.opened ? "readdir" : "opendir");
}

}  // namespace

std::string MediumName(std::string_view uf, std::string_view cnpj, const LocalDateTime& when, int32_t number,
                       std::string_view extension) {
  // After the fourteen digits of day, month, year, hour, minute and second comes the number in
  // five digits: 42 becomes "00042". A two-letter UF and a 14-digit CNPJ then give a name
  // IsMediumFileName accepts.
  return FromWindows1252(uf) + "_" + FromWindows1252(cnpj) + "_" + Digits(when.day, 2) + Digits(when.month, 2) +
         Digits(when.year, 4) + Digits(when.hour, 2) + Digits(when.minute, 2) + Digits(when.second, 2) +
         Digits(number, 5) + std::string(extension);
}

bool IsMediumFileName(std::string_view name) {
  // Two characters, underscore, fourteen, underscore, at least fourteen more, then ".ZIP" in any
  // case; this is the layout MediumName builds.
  return WildcardMatch("??_??????????????_??????????????*.ZIP", name, kMediaNames);
}

std::vector<std::string> ReceiptLines(std::string_view uf, std::string_view cnpj, const std::string& crcText) {
  // The CNPJ's first eight characters form the root and its last six the branch part; a CNPJ
  // shorter than six characters is used whole as the branch.
  std::vector<std::string> lines = {"  CNPJ: " + CnpjRootText(cnpj.substr(0, 8)) + "/" +
                                        CnpjBranchText(cnpj.substr(cnpj.size() >= 6 ? cnpj.size() - 6 : 0)),
                                    "  CRC do arquivo: " + crcText, ""};
  // The UF is compared without ASCII case, so "rs" also gets the longer wording.
  if (EqualsIgnoringAsciiCase(FromWindows1252(uf), "RS")) {
    lines.insert(lines.end(), {"    Apontamos o recebimento do arquivo descrito acima. Para sua",
                               "  maior segurança quanto à entrega de seus documentos, recomendamos",
                               "  verificar na sua caixa postal que V.Sa. escolheu quando da trans-",
                               "  missão do arquivo, os recibos definitivos dos documentos remetidos.", "",
                               "    Comprovante de transmissão representativo de documentos (sem",
                               "  valor fiscal). Este comprovante será substituído pelo recibo",
                               "  definitivo após o processamento das informações."});
  } else {
    lines.insert(lines.end(), {"    Apontamos o recebimento do arquivo descrito acima.", "",
                               "    O arquivo recepcionado está sujeito a verificações posteriores."});
  }
  return lines;
}

bool KillFiles(const std::string& pPath, const std::string& pFile) {
  // Only the first failure is reported, giving one message per call, while the walk goes on
  // removing the other matches.
  bool reported = false;
  // A receipt left behind does no harm: the program goes on.
  auto report = [&](const Failure& f, const std::string& file) {
    if (reported) return;
    reported = true;
    ReportFailure(Site("KillFiles", "pPath=" + pPath + "\r\npFile=" + pFile, file), f, 10);
  };
  Caught(
      [&] {
        ThrowIfFailed(WalkFolder(pPath, [&](const FolderEntry& entry) {
          if (!WildcardMatch(pFile, entry.Name(), kMediaNames)) return true;
          struct stat st {};
          // Matching folders are left alone, and an entry whose status cannot be read is skipped.
          if (!entry.StatItself(st) || S_ISDIR(st.st_mode)) return true;
          const std::string path = BuildPath(pPath, std::string(entry.Name()));
          // An entry that vanished between the listing and the unlink (ENOENT) is no failure.
          if (::unlink(path.c_str()) != 0 && errno != ENOENT) report(FailureFromErrno(errno, "unlink"), path);
          return true;
        }));
      },
      [&](const Failure& f) { report(f, ""); });
  // True when every match was removed or was already gone.
  return !reported;
}

namespace {

// What the generator answered.
struct GeneratorAnswer {
  int32_t result = 0;
  std::string failureText;  // UTF-8, without the blanks around it
};

// One generation, step by step; `step` is the failing line a failure
// reports.
class MediumGeneration {
 public:
  MediumGeneration(validation::ValidationSession& s, MediaWindow& window, MediaState& state,
                   ForvaskExFunction* generator)
      : s_(s),
        window_(window),
        state_(state),
        generator_(generator),
        path_(s.file.gsArquivoAtual),
        uf_(s.file.gsUF, sizeof s.file.gsUF),
        cnpj_(validation::FieldText(s.file.gtRegistro10.CNPJ)) {}

  bool Run();
  // Set before each stage, so a Failure thrown later is reported with the stage it came from: 40
  // for the media folder, 60 for the name draw, 70 for the receipt, and so on.
  int step = 10;

 private:
  bool FileStillAsValidated();
  std::string MediaFolder();
  int32_t DrawMediumName(const std::string& folder);
  std::string WriteReceipt(int32_t number);
  GeneratorAnswer CallGenerator(const std::string& receipt);
  void Generated();

  validation::ValidationSession& s_;
  MediaWindow& window_;
  MediaState& state_;
  ForvaskExFunction* generator_;
  // A reference into the session, not a copy, so the session must outlive the generation.
  const std::string& path_;
  // Views the whole fixed-width gsUF field, blanks included, not a NUL-ended text.
  const std::string_view uf_;
  const std::string_view cnpj_;
};

bool MediumGeneration::Run() {
  if (!FileStillAsValidated()) return false;

  step = 40;
  const std::string folder = MediaFolder();

  step = 50;
  double crc = 0;
  try {
    crc = cCRC32().GetLongFileCrc32(path_, path_, s_.file.gdTamanhoArquivo);
  } catch (const Failure&) {
    // Already shown and logged by the CRC itself.
    KillFiles(ProgramFolder(), kReceiptPattern);
    return false;
  }
  // The CRC comes as a double and goes through int32 to uint32, so -1 shows as "FFFFFFFF".
  state_.gsCRCArquivo = HexUpper(static_cast<uint32_t>(static_cast<int32_t>(crc)));

  step = 60;
  const int32_t number = DrawMediumName(folder);

  step = 70;
  const std::string receipt = WriteReceipt(number);

  step = 80;
  const GeneratorAnswer answer = CallGenerator(receipt);

  step = 90;
  // Runs whatever the generator answered, because the receipt was written only for it.
  KillFiles(ProgramFolder(), kReceiptPattern);

  step = 100;
  // A result of 1 means failure and its text is shown; any other result counts as a generated
  // medium.
  if (answer.result == 1) {
    Prompt(PromptIcon::Critical, "Gerar Midia",
           "Ocorreu o seguinte erro ao Gerar a Midia de Transmissão: \n" + answer.failureText);
    return false;
  }

  step = 110;
  Generated();
  return true;
}

// The file exists, has no rejection and is unchanged since its validation
// (steps 10 to 30); a refusal is told to the user.
bool MediumGeneration::FileStillAsValidated() {
  if (!IsRegularFile(path_)) {
    Prompt(PromptIcon::Critical, kAppTitle, "O Aquivo " + path_ + " não foi encontrado!");
    return false;
  }
  step = 20;
  if (s_.critiques.QtdRejeicoes() >= 1) {
    Prompt(PromptIcon::Critical, kAppTitle, "O Aquivo " + path_ + " contém erros! Este processo não poderá continuar");
    return false;
  }
  step = 30;
  struct stat st {};
  if (::stat(path_.c_str(), &st) != 0) {
    // Gone since the first look: the same answer as a missing file.
    Prompt(PromptIcon::Critical, kAppTitle, "O Aquivo " + path_ + " não foi encontrado!");
    return false;
  }
  // The stamp of the file now must equal the one kept at validation; otherwise the user is sent
  // back to validate it again.
  if (OwnFileStampOf(st) != s_.file.gdtModificacao) {
    Prompt(PromptIcon::Critical, kAppTitle, "O arquivo foi modificado! Voce deverá validá-lo novamente.");
    window_.ShowTab(validation::MainTab::Validar);
    return false;
  }
  return true;
}

// The folder of the media box, or else the program's "Midias", made when
// missing.
std::string MediumGeneration::MediaFolder() {
  // The trimmed text is written back so the box shows the folder actually used.
  std::string folder = Trimmed(window_.MediaFolderText());
  window_.SetMediaFolderText(folder);
  if (IsFolder(folder)) return folder;
  // When the box names no folder, the program's Midias is used instead and shown in the box.
  folder = BuildPath(ProgramFolder(), "Midias");
  window_.SetMediaFolderText(folder);
  if (!IsFolder(folder)) {
    // A mkdir failure throws and is reported by MidiaGerar at step 40.
    if (::mkdir(folder.c_str(), 0777) != 0) throw FailureFromErrno(errno, "mkdir");
  } else {
    // An existing Midias folder has its media listed again; a folder just made is empty.
    window_.ListMedia();
  }
  return folder;
}

// Draws numbers until the medium's name is free; the name goes to
// gsArquivoMidia.
int32_t MediumGeneration::DrawMediumName(const std::string& folder) {
  ClockService& clock = *CurrentServices().clock;
  // Seeded once per generation, before any draw.
  clock.Randomize();
  for (int draw = 0;; ++draw) {
    if (draw == kMaxNameDraws) {
      // The message carries the last name drawn, which was taken.
      throw Failure(err::kFileAlreadyExists,
                    StandardDescription(err::kFileAlreadyExists) + ": " + state_.gsArquivoMidia, "MidiaGerar");
    }
    // A Random of 0.5 gives 50000 (49999.5 + 1, truncated).
    const auto number = static_cast<int32_t>(clock.Random() * 99999 + 1);
    // The clock is read again on each draw, so a later draw may also differ in its time part.
    state_.gsArquivoMidia = BuildPath(folder, MediumName(uf_, cnpj_, clock.Now(), number, ".ZIP"));
    if (!ExistsAtAll(state_.gsArquivoMidia)) return number;
  }
}

// The receipt in the program folder; its path.
std::string MediumGeneration::WriteReceipt(int32_t number) {
  // Named like the medium but ending in ".cte", with the clock read again, so its time part may
  // differ from the medium's.
  const std::string receipt =
      BuildPath(ProgramFolder(), MediumName(uf_, cnpj_, CurrentServices().clock->Now(), number, ".cte"));
  std::string content;
  // Each line ends with CR LF, and the whole text is stored in Windows-1252.
  for (const std::string& line : ReceiptLines(uf_, cnpj_, state_.gsCRCArquivo)) content += line + "\r\n";
  // ReplaceFileContent answers an errno value; a non-zero one becomes a Failure reported at step
  // 70.
  if (int e = ReplaceFileContent(receipt, ToWindows1252(content)); e != 0) throw FailureFromErrno(e, "receipt");
  return receipt;
}

// Calls the generator; the medium's path, the CRC and the state come back
// from its buffers.
GeneratorAnswer MediumGeneration::CallGenerator(const std::string& receipt) {
  // A generator passed in is used as given; otherwise the library's ForvaskEx is bound.
  ForvaskExFunction* forvaskEx = generator_ != nullptr ? generator_ : BoundGenerator();
  std::vector<char> arquivos = Buffer(path_ + ",TXT,1;");
  std::vector<char> midia = Buffer(state_.gsArquivoMidia);
  std::vector<char> comprovante = Buffer(receipt);
  std::vector<char> classe = Buffer("CL_PADRAO"), documento = Buffer("QEM"), texto = Buffer("ECF/QEM");
  std::vector<char> senha = Buffer(kPassword), codigo = Buffer("11");
  std::vector<char> maior = Buffer(std::to_string(kVersionMajor));
  std::vector<char> menor = Buffer(std::to_string(kVersionMinor));
  std::vector<char> revisao = Buffer(std::to_string(kVersionRevision));
  std::vector<char> estado = Buffer(std::string(uf_)), crcText = Buffer(state_.gsCRCArquivo);
  std::vector<char> chave = Buffer(kSecondKey);
  // kErrorBufferSize + 1 bytes, all NUL, with kErrorBufferSize passed to the generator as its
  // size.
  std::vector<char> erro = Buffer("", kErrorBufferSize);
  GeneratorAnswer answer;
  answer.result = forvaskEx(arquivos.data(), midia.data(), comprovante.data(), classe.data(), documento.data(),
                            texto.data(), senha.data(), codigo.data(), maior.data(), menor.data(), revisao.data(),
                            estado.data(), crcText.data(), chave.data(), erro.data(), kErrorBufferSize);
  // The generator may rewrite the medium's path, the CRC and the UF in its buffers, and they are
  // read back whatever the result.
  state_.gsArquivoMidia = BufferText(midia);
  state_.gsCRCArquivo = BufferText(crcText);
  const std::string ufBack = BufferText(estado);
  // Copies the UF answer back into the fixed-width field: a shorter answer is padded with blanks
  // and a longer one is cut to the field's size.
  for (size_t k = 0; k < sizeof s_.file.gsUF; ++k) s_.file.gsUF[k] = k < ufBack.size() ? ufBack[k] : ' ';
  answer.failureText =
      LibraryMessageToUtf8(Trimmed(BufferText(erro)), {path_, state_.gsArquivoMidia, BufferText(comprovante)});
  return answer;
}

// The buttons change; in file mode the user may transmit at once.
void MediumGeneration::Generated() {
  window_.MediumGenerated();
  // In folder mode only the buttons change, and the current tab stays.
  if (!window_.FileMode()) return;
  if (Prompt(PromptIcon::Question, "Transmitir Arquivo", "Mídia gerada com sucesso. Deseja transmitir agora ?",
             PromptButtons::YesNo) == PromptAnswer::Yes) {
    TransmiteArq(state_.gsArquivoMidia, window_);
  }
  // Reached whether or not the user chose to transmit.
  window_.ShowTab(validation::MainTab::Midias);
}

}  // namespace

bool MidiaGerar(validation::ValidationSession& s, MediaWindow& window, MediaState& state,
                ForvaskExFunction* generator) {
  MediumGeneration generation(s, window, state, generator);
  bool generated = false;
  // A Failure from Run is shown and logged with the step reached, the receipts in the program
  // folder are removed, and the result stays false.
  Caught([&] { generated = generation.Run(); },
         [&](const Failure& f) {
           ReportFailure(Site("MidiaGerar"), f, generation.step);
           KillFiles(ProgramFolder(), kReceiptPattern);
         });
  return generated;
}

void TransmiteArq(const std::string& sArq, MediaWindow& window) {
  int step = 10;
  // step is captured by reference, so a failure reports the last stage reached.
  Reported(Site("TransmiteArq", "sArq=" + sArq), step, [&] {
    const std::string hov = window.HovPathText();
    // A blank path sends the user to the path box of Configurar instead of starting anything.
    if (TrimBlanks(hov).empty()) {
      Prompt(PromptIcon::Information, kAppTitle,
             "Para fazer a transmissão é preciso configurar o caminho completo\ndo HOV na página Configurar.");
      window.ShowTab(validation::MainTab::Configurar);
      window.FocusHovPath();
      return;
    }
    step = 20;
    if (!IsRegularFile(hov)) {
      Prompt(PromptIcon::Information, kAppTitle, "Caminho completo do HOV inválido. Configure novamente.");
      window.ShowTab(validation::MainTab::Configurar);
      window.FocusHovPath();
      return;
    }
    step = 30;
    // A program that cannot be started is reported as a file not found, at step 30.
    if (!CurrentServices().processes->Start(hov, {sArq})) {
      throw Failure(err::kFileNotFound, StandardDescription(err::kFileNotFound), "TransmiteArq");
    }
  });
}

void TransmiteMidiaGerada(const MediaState& state, MediaWindow& window) {
  // Nothing happens until a generation has kept a medium's path in the state.
  if (!TrimBlanks(state.gsArquivoMidia).empty()) TransmiteArq(state.gsArquivoMidia, window);
}

MediaRow MediaRowFromInfo(const std::string& fileName, const std::string& info, const std::string& errorText) {
  MediaRow row;
  row.fileName = fileName;
  // NULs count as blanks, both for the emptiness test and in the columns.
  std::string shown = info;
  for (char& c : shown)
    if (c == '\0') c = ' ';
  // An all-blank answer holds no information, so the row shows the error text in the protocol
  // column.
  if (TrimBlanks(shown).empty()) {
    row.protocolo = errorText;
    return row;
  }
  const std::string_view t = shown;
  // The answer is read at fixed columns: the protocol at 23 (7 characters), the date at 38 as
  // yyyymmdd and the time at 46 as hhmmss. The destination is at 205 (55 characters), with its
  // two-character prefix at 285.
  row.protocolo = Column(t, 23, 7);
  // Both substr calls are clamped, so a short answer gives an empty or shorter part instead of
  // throwing.
  const std::string_view ymd = t.substr(std::min<size_t>(38, t.size())).substr(0, 8);
  const std::string_view hms = t.substr(std::min<size_t>(46, t.size())).substr(0, 6);
  // Trimmed so that a missing date or time leaves no stray blank.
  row.dataTransmissao = Trimmed(ShortDateText(MatchDate(ymd, "yyyymmdd")) + " " + TimeText(hms));
  const std::string destination = Column(t, 205, 55);
  row.destino = Column(t, 285, 2) + " - " + destination;
  return row;
}

std::optional<std::vector<MediaRow>> ListarMidias(const std::string& folder) {
  // nullopt tells the window the folder is missing, which an empty list would not.
  if (!IsFolder(folder)) return std::nullopt;
  std::vector<MediaRow> rows;
  // A failing walk is reported at step 20, and the rows gathered until then are still returned.
  Reported(Site("cmdListar_Click"), 20, [&] {
    ThrowIfFailed(WalkFolder(folder, [&](const FolderEntry& entry) {
      // Only regular files (a link to one too); one gone meanwhile is skipped.
      if (!IsMediumFileName(entry.Name()) || !entry.IsRegularFile()) return true;
      const std::string name(entry.Name());
      std::string errorText;
      // errorText is kept for the row and shown when the answer holds no information.
      const std::string info = ObterDadosMidia(BuildPath(folder, name), errorText);
      rows.push_back(MediaRowFromInfo(name, info, errorText));
      return true;
    }));
  });
  return rows;
}

bool RemoverMidia(const std::string& folder, const std::string& fileName) {
  const std::string path = BuildPath(folder, fileName);
  bool removed = false;
  Reported(Site("cmdDel_Click"), 10, [&] {
    // A missing path, or one that is not a regular file, gives false without a message.
    if (!IsRegularFile(path)) return;
    if (Prompt(PromptIcon::Question, "Remover Mídia",
               "Você tem certeza que deseja remover o arquivo de mídia\n" + path + " ?",
               PromptButtons::YesNo) != PromptAnswer::Yes) {
      return;
    }
    // An unlink failure is reported at step 10 and the result stays false.
    if (::unlink(path.c_str()) != 0) throw FailureFromErrno(errno, "unlink");
    removed = true;
  });
  return removed;
}

}  // namespace tessivar::mainwindow
