// Every writer writes aside and renames in, and that must not cost the file
// it replaces its mode or its link: a link at the target's name keeps
// pointing at the file it names, which gets the new content.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "io/full_io.h"
#include "mainwindow/media_tab.h"
#include "media_window_fake.h"
#include "reports/critique_export.h"
#include "reports/report_file.h"
#include "test_support.h"
#include "validation/record_layouts.h"
#include "validation/validation_session.h"
#include "viewer/record_viewer.h"

namespace tessivar {
namespace {

using testing::FakeEnvironment;
using testing::FolderNames;
using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

constexpr std::string_view kPdf =
    "%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\nxref\n0 2\n0000000000 65535 f \n0000000009 00000 n \n"
    "trailer\n<< /Size 2 /Root 1 0 R >>\nstartxref\n45\n%%EOF\n";

// The name written to and the file it stands for, as the writer left them.
struct Look {
  bool nameIsLink = false;
  unsigned mode = 0;
  std::string content;
  std::vector<std::string> hidden;  // hidden files beside the name
};

Look LookAt(const std::string& named, const std::string& file) {
  Look look;
  struct stat st {};
  look.nameIsLink = ::lstat(named.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  if (::stat(file.c_str(), &st) == 0) look.mode = st.st_mode & 07777;
  look.content = ReadFileBytes(file);
  const std::string folder = named.substr(0, named.rfind('/'));
  for (const std::string& name : FolderNames(folder))
    if (name[0] == '.') look.hidden.push_back(name);
  return look;
}

// What the medium's generator saw of its receipt while it ran: the receipt
// is removed once the medium is made.
std::optional<Look> gReceiptSeen;
std::string gReceiptFile;

int32_t LookingGenerator(char*, char*, char* receipt, char*, char*, char*, char*, char*, char*, char*, char*, char*,
                         char*, char*, char*, int32_t) {
  gReceiptSeen = LookAt(receipt, gReceiptFile);
  return 0;
}

// Each writer: the name it writes (in `dir`, or where the program decides)
// and the write, which gives what it left there.
struct Writer {
  const char* name;
  std::function<std::string(const std::string& dir)> target;
  std::function<std::optional<Look>(const std::string& named, const std::string& file)> write;
};

TEST(Writers, KeepTheModeAndTheLinkOfWhatTheyReplace) {
  FakeEnvironment env;
  validation::ValidationSession session;
  validation::ValidationTables tables;
  TempDir data, media;
  auto in = [](const char* name) { return [name](const std::string& dir) { return dir + "/" + name; }; };
  const Writer writers[] = {
      {"export", in("criticas.txt"),
       [&](const std::string& named, const std::string& file) -> std::optional<Look> {
         reports::ExportCritiquesToFile(named, session, {2004, 3, 5, 14, 7, 9, 0});
         return LookAt(named, file);
       }},
      {"PDF", in("relatorio.pdf"),
       [](const std::string& named, const std::string& file) -> std::optional<Look> {
         reports::WritePrintFile(named, "", [](int fd) { return WriteFull(fd, kPdf.data(), kPdf.size()) ? 0 : errno; });
         return LookAt(named, file);
       }},
      {"viewer save", in("dados.txt"),
       [&](const std::string& named, const std::string& file) -> std::optional<Look> {
         viewer::RecordViewerCore core{tables};
         core.SetQEMFileName(named);
         core.Activate();
         core.Text().Insert({0, 0}, "novo ");
         if (!core.Save()) return std::nullopt;
         return LookAt(named, file);
       }},
      {"medium receipt",
       // The second clock reading and the medium's number name it.
       [&](const std::string&) { return env.folder() + "/RS_12345678000195_0503200414071000042.cte"; },
       [&](const std::string&, const std::string& file) -> std::optional<Look> {
         env.clock.ticks = true;
         env.clock.now = {2004, 3, 5, 14, 7, 9, 0};
         env.clock.randoms = {0.000415};
         testing::RecordingMediaWindow window;
         window.mediaFolder = media.path();
         window.fileMode = false;
         mainwindow::MediaState state;
         testing::PrepareValidatedFile(session, data.File("dados.txt"), "RS");
         gReceiptSeen.reset();
         gReceiptFile = file;
         if (!mainwindow::MidiaGerar(session, window, state, LookingGenerator)) return std::nullopt;
         session.file.gsArquivoAtual.clear();
         return gReceiptSeen;
       }},
  };
  for (const Writer& w : writers) {
    for (bool throughLink : {false, true}) {
      SCOPED_TRACE(std::string(w.name) + (throughLink ? " through a link" : ""));
      TempDir dir, elsewhere;
      const std::string named = w.target(dir.path());
      const std::string file = throughLink ? elsewhere.File("alvo") : named;
      WriteFileBytes(file, "old\r\n");
      ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
      if (throughLink) ASSERT_EQ(::symlink(file.c_str(), named.c_str()), 0);
      const std::optional<Look> look = w.write(named, file);
      ASSERT_TRUE(look.has_value()) << "written";
      EXPECT_EQ(look->nameIsLink, throughLink) << "a link stays a link";
      EXPECT_EQ(look->mode, 0600u) << "the mode stays";
      EXPECT_NE(look->content, "old\r\n") << "the file named was written";
      EXPECT_TRUE(look->hidden.empty()) << "nothing left aside: " << look->hidden[0];
      if (throughLink) {
        EXPECT_EQ(FolderNames(elsewhere.path()), std::vector<std::string>{"alvo"});
      }
      ::unlink(named.c_str());
    }
  }
}

}  // namespace
}  // namespace tessivar
