// Every writer of a file the user names writes aside and renames in, and
// that must not cost the file its mode or its link: a link named as the
// target keeps pointing at the file it names, which gets the new content.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/file_access.h"
#include "foundation/services.h"
#include "io/full_io.h"
#include "reports/critique_export.h"
#include "reports/report_file.h"
#include "test_support.h"
#include "validation/validation_session.h"
#include "validation/record_layouts.h"
#include "viewer/record_viewer.h"

namespace tessivar {
namespace {

using testing::FakeEnvironment;
using testing::FolderNames;
using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

constexpr const char* kPdf =
    "%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\nxref\n0 2\n0000000000 65535 f \n0000000009 00000 n \n"
    "trailer\n<< /Size 2 /Root 1 0 R >>\nstartxref\n45\n%%EOF\n";

// Each writer writes `path` whole; false when it failed. What it writes
// differs from "old".
struct Writer {
  const char* name;
  std::function<bool(const std::string& path)> write;
};

TEST(Writers, KeepTheModeAndTheLinkOfWhatTheyReplace) {
  FakeEnvironment env;
  validation::ValidationSession session;
  validation::ValidationTables tables;
  const Writer writers[] = {
      {"export",
       [&](const std::string& p) {
         return reports::ExportCritiquesToFile(p, session, {2004, 3, 5, 14, 7, 9, 0});
       }},
      {"PDF",
       [](const std::string& p) {
         reports::WritePrintFile(
             p, "", [](int fd) { return WriteFull(fd, kPdf, std::char_traits<char>::length(kPdf)) ? 0 : errno; });
         return true;
       }},
      {"viewer save",
       [&](const std::string& p) {
         viewer::RecordViewerCore core{tables};
         core.SetQEMFileName(p);
         core.Activate();
         core.Text().Insert({0, 0}, "novo ");
         return core.Save();
       }},
      {"whole-file rewrite, as of the medium's receipt",
       [](const std::string& p) { return ReplaceFileContent(p, "novo") == 0; }},
  };
  for (const Writer& w : writers) {
    for (bool throughLink : {false, true}) {
      SCOPED_TRACE(std::string(w.name) + (throughLink ? " through a link" : ""));
      TempDir dir, elsewhere;
      const std::string file = (throughLink ? elsewhere : dir).File("alvo.txt");
      const std::string named = dir.File(throughLink ? "link.txt" : "alvo.txt");
      WriteFileBytes(file, "old\r\n");
      ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
      if (throughLink) ASSERT_EQ(::symlink(file.c_str(), named.c_str()), 0);
      ASSERT_TRUE(w.write(named));
      struct stat st {};
      ASSERT_EQ(::lstat(named.c_str(), &st), 0);
      EXPECT_EQ(S_ISLNK(st.st_mode), throughLink) << "the link stays a link";
      ASSERT_EQ(::stat(file.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0600u) << "the mode stays";
      EXPECT_NE(ReadFileBytes(file), "old\r\n") << "the file named was written";
      EXPECT_EQ(FolderNames(dir.path()).size(), 1u) << "nothing left aside";
      if (throughLink) {
        EXPECT_EQ(FolderNames(elsewhere.path()), std::vector<std::string>{"alvo.txt"});
      }
    }
  }
  EXPECT_TRUE(env.prompts.shown.empty());
}

}  // namespace
}  // namespace tessivar
