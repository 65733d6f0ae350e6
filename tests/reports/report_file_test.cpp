// A printed file replaces the chosen name only when the file on disk holds
// the whole document: the PDF output reports no write errors of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

#include "foundation/failure.h"
#include "io/full_io.h"
#include "reports/report_file.h"
#include "test_support.h"

namespace tessivar::reports {
namespace {

using testing::FolderNames;
using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

// A small PDF whose trailer points at its cross-reference table.
std::string WholePdf(int xrefShift = 0) {
  std::string pdf = "%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\n";
  const size_t xref = pdf.size();
  pdf += "xref\n0 2\n0000000000 65535 f \n0000000009 00000 n \ntrailer\n<< /Size 2 /Root 1 0 R >>\nstartxref\n";
  pdf += std::to_string(xref + static_cast<size_t>(xrefShift)) + "\n%%EOF\n";
  return pdf;
}

std::function<int(int)> Writes(const std::string& bytes, int error = 0) {
  return [bytes, error](int fd) {
    if (!WriteFull(fd, bytes.data(), bytes.size())) return errno;
    return error;
  };
}

struct PrintCase {
  const char* name;
  std::function<int(int)> write;
  const char* says;  // nullptr: printed
};

TEST(PrintFile, ReplacesTheTargetOnlyWithAWholeDocument) {
  const std::string whole = WholePdf();
  const PrintCase cases[] = {
      {"whole", Writes(whole), nullptr},
      {"cut short", Writes(whole.substr(0, whole.size() / 2)), "não pôde ser gravado inteiro"},
      {"nothing written", Writes(""), "não pôde ser gravado inteiro"},
      {"a trailer that misses its table", Writes(WholePdf(1)), "não pôde ser gravado inteiro"},
      {"a write that failed", Writes(whole, ENOSPC), "Disco cheio"},
  };
  for (const PrintCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string target = dir.File("r.pdf");
    WriteFileBytes(target, "older");
    try {
      WritePrintFile(target, dir.File("qem.txt"), c.write);
      EXPECT_EQ(c.says, nullptr) << "printed";
      EXPECT_EQ(ReadFileBytes(target), whole);
    } catch (const Failure& f) {
      ASSERT_NE(c.says, nullptr) << f.Description();
      EXPECT_NE(f.Description().find(c.says), std::string::npos) << f.Description();
      EXPECT_NE(f.Description().find(target), std::string::npos) << f.Description();
      EXPECT_EQ(ReadFileBytes(target), "older");
    }
    EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{"r.pdf"});
  }
}

// A target in a place that takes no file says what is wrong with it, never
// that an existing folder is missing.
TEST(PrintFile, ATargetThatCannotBeWrittenSaysWhy) {
  struct Case {
    std::string target;
    const char* says;
  };
  const Case cases[] = {
      {"/proc/version", ::geteuid() == 0 ? "não aceita arquivos novos" : "Sem permissão"},
      {"/proc/tessivar-nada.pdf", ::geteuid() == 0 ? "não aceita arquivos novos" : "Sem permissão"},
      {"/sem/essa/pasta/r.pdf", "não existe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    try {
      WritePrintFile(c.target, "", Writes(WholePdf()));
      ADD_FAILURE() << "printed";
    } catch (const Failure& f) {
      EXPECT_NE(f.Description().find(c.says), std::string::npos) << f.Description();
      EXPECT_NE(f.Description().find(c.target), std::string::npos) << f.Description();
    }
  }
}

}  // namespace
}  // namespace tessivar::reports
