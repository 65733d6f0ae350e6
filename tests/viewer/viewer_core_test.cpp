// The record viewer's core: the field under a column, the texts of the
// status panels, the line model of the text, saving back, and when a file
// is read again.
#include "viewer/record_viewer.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "../validation/qem_builder.h"
#include "foundation/line_reader.h"
#include "test_support.h"

namespace tessivar::viewer {
namespace {

using testing::FakeEnvironment;
using testing::FolderNames;
using testing::QemFile;
using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

constexpr const char* kNotDefined = "Desc: Critério não definido para esta posição";

class ViewerCoreTest : public ::testing::Test {
 protected:
  // Loads bytes as the viewer's file; the load must succeed.
  void Open(const std::string& bytes, const std::string& name = "dados.txt") {
    path = dir.File(name);
    WriteFileBytes(path, bytes);
    core.SetQEMFileName(path);
    ASSERT_TRUE(core.Activate());
    ASSERT_TRUE(core.Loaded());
  }
  std::vector<std::string> Prompts() {
    std::vector<std::string> out;
    for (const auto& p : env.prompts.shown) out.push_back(p.title + ": " + p.text);
    env.prompts.shown.clear();
    return out;
  }

  FakeEnvironment env;
  TempDir dir;
  std::string path;
  validation::ValidationTables tables;
  RecordViewerCore core{tables};
};

TEST_F(ViewerCoreTest, AClickShowsTheFieldUnderItsColumn) {
  QemFile f = QemFile::Valid();  // 10, 11, 65, 65, 66, 90
  f.lines.push_back(";" + std::string(125, '-'));
  Open(f.Bytes());
  ASSERT_FALSE(core.Invalid());
  struct Case {
    int64_t line, column;
    const char *type, *pos, *desc;
  };
  const Case cases[] = {
      {0, 1, "Tipo: 10", "Pos: 1 a 2", "Desc: 10"},  // fixed content instead of the name
      {0, 16, "Tipo: 10", "Pos: 3 a 16", "Desc: CNPJ/MF"},
      {0, 126, "Tipo: 10", "Pos: 126 a 126", "Desc: Código Finalidade do Arquivo"},
      {1, 126, "Tipo: 11", "Pos: 115 a 126", "Desc: Telefone"},
      {2, 112, "Tipo: 65", "Pos: 106 a 112", "Desc: Municipio IBGE"},
      {2, 113, "Tipo: ", "Pos: ", kNotDefined},
      {4, 31, "Tipo: 66", "Pos: 31 a 36", "Desc: Período de Referência"},
      {4, 73, "Tipo: ", "Pos: ", kNotDefined},
      {5, 41, "Tipo: 90", "Pos: 41 a 42", "Desc: 66"},
      {5, 126, "Tipo: 90", "Pos: 126 a 126", "Desc: 1"},
      {5, 61, "Tipo: ", "Pos: ", kNotDefined},
      {0, 127, "Tipo: ", "Pos: ", kNotDefined},  // after the last character
      {6, 1, "Tipo: ", "Pos: ", kNotDefined},    // a comment line
      {9, 1, "Tipo: ", "Pos: ", kNotDefined},    // beyond the file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.line) + ":" + std::to_string(c.column));
    ClickAnswer a = core.Click(c.line, c.column);
    EXPECT_EQ(a.panel1, "Lin: " + std::to_string(c.line + 1) + "   Col: " + std::to_string(c.column));
    EXPECT_TRUE(a.fieldPanels);
    EXPECT_EQ(a.panel2, c.type);
    EXPECT_EQ(a.panel3, c.pos);
    EXPECT_EQ(a.panel4, c.desc);
    EXPECT_EQ(a.select, a.panel4 != kNotDefined);
  }
  ClickAnswer cnpj = core.Click(0, 5);
  EXPECT_EQ(cnpj.line, 0);
  EXPECT_EQ(cnpj.firstColumn, 2);
  EXPECT_EQ(cnpj.length, 14);
  EXPECT_EQ(core.GetLine(1), f.lines[1] + "\r\n");
}

TEST_F(ViewerCoreTest, FilesThatAreNotWholeRecordsShowOnlyArquivoInvalido) {
  const std::string good = QemFile::Valid().Bytes();
  std::string lfOnly;  // 128 lines of 126 bytes and LF: a multiple of 128 bytes
  for (int i = 0; i < 128; ++i) lfOnly += std::string(testing::R65()) + "\n";
  ASSERT_EQ(lfOnly.size() % 128, 0u);
  std::string shifted = good;  // a short comment line made up by a long one
  shifted.insert(0, ";x\r\n");
  shifted.insert(shifted.size() - 2, std::string(124, ' '));
  ASSERT_EQ(shifted.size() % 128, 0u);
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"one byte more", good + "1"},
      {"last line without its end", good.substr(0, good.size() - 2)},
      {"LF line ends", lfOnly},
      {"lines of other lengths", shifted},
      {"binary", std::string("10\0\x01\xff", 5) + std::string(123, '\0')},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(c.bytes);
    EXPECT_TRUE(core.Invalid());
    ClickAnswer a = core.Click(0, 1);
    EXPECT_EQ(a.panel1, "Arquivo Inválido!");
    EXPECT_FALSE(a.fieldPanels);
    EXPECT_FALSE(a.select);
  }
  EXPECT_EQ(core.Text().LineCount(), 1);  // an empty file is one empty line
  Open(good);
  EXPECT_FALSE(core.Invalid());
}

TEST(RecordText, LinesFollowTheProgramsLineModelAndGiveBackEveryByte) {
  TempDir dir;
  const std::string cases[] = {
      "",          "A",        "A\r\nB\r\n",     "A\rB\r\n\r\nC", "A\nB\nC\n",
      "\r\n\r\n",  "A\r",      std::string("\0\x01\r\n\xe7\n", 6), "A\r\n\n",
  };
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(::testing::PrintToString(bytes));
    const std::string path = dir.File("t.txt");
    WriteFileBytes(path, bytes);
    RecordText t;
    t.Load(path);
    EXPECT_EQ(t.Content(), bytes);
    EXPECT_FALSE(t.Modified());
    // The program's reader sees the same lines; the text adds the empty
    // line after a last line end, where a caret can stand.
    LineReader reader;
    reader.Open(path);
    TextLine line;
    int64_t n = 0;
    while (reader.Next(line)) {
      ASSERT_LT(n, t.LineCount());
      EXPECT_EQ(t.Line(n), line.text);
      ++n;
    }
    const bool endsWithEnd = !bytes.empty() && (bytes.back() == '\r' || bytes.ends_with("\r\n"));
    EXPECT_EQ(t.LineCount(), n + (endsWithEnd || bytes.empty() ? 1 : 0));
  }
}

TEST(RecordText, EditsSplitAndJoinLines) {
  RecordText t;
  t.Adopt("AB\r\nCD\rEF");
  EXPECT_EQ(t.Insert({0, 1}, "x\r\ny"), (TextPos{1, 1}));
  EXPECT_EQ(t.Content(), "Ax\r\nyB\r\nCD\rEF");
  EXPECT_EQ(t.Erase({2, 1}, {1, 1}), (TextPos{1, 1}));  // either order
  EXPECT_EQ(t.Content(), "Ax\r\nyD\rEF");
  EXPECT_EQ(t.Slice({0, 1}, {2, 1}), "x\r\nyD\rE");
  t.Insert({9, 99}, "!");  // clamped to the end
  EXPECT_EQ(t.Content(), "Ax\r\nyD\rEF!");
  EXPECT_TRUE(t.Modified());
  EXPECT_EQ(t.WidestLine(), 3);
}

TEST_F(ViewerCoreTest, SaveWritesTheTextBackThroughARename) {
  const std::string bytes = QemFile::Valid().Bytes();
  Open(bytes);
  ASSERT_TRUE(core.Save());
  EXPECT_EQ(ReadFileBytes(path), bytes);  // unchanged text, same bytes

  core.Text().Erase({0, 0}, {0, 2});
  core.Text().Insert({0, 0}, "10");
  core.Text().Insert({6, 0}, "NOVA\r\n");
  ASSERT_TRUE(core.Save());
  EXPECT_EQ(ReadFileBytes(path), bytes + "NOVA\r\n");
  EXPECT_FALSE(core.Text().Modified());
  EXPECT_TRUE(core.Invalid());  // no longer whole records
  EXPECT_FALSE(core.Activate());  // its own save is no change to read again
  EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{"dados.txt"});
  EXPECT_TRUE(Prompts().empty());
}

TEST_F(ViewerCoreTest, AFailedLoadOrSaveWritesNothing) {
  path = dir.File("falta.txt");
  core.SetQEMFileName(path);
  env.prompts.Script(PromptAnswer::Ok);
  EXPECT_TRUE(core.Activate());
  EXPECT_EQ(Prompts(), std::vector<std::string>{"Load File: Ocorreu um erro: File not found"});
  EXPECT_FALSE(core.Loaded());
  EXPECT_FALSE(core.Activate());  // not asked again at every activation
  EXPECT_TRUE(Prompts().empty());
  // The file appears: saving the empty text over it would lose it.
  WriteFileBytes(path, "dados");
  EXPECT_FALSE(core.Save());
  EXPECT_EQ(ReadFileBytes(path), "dados");

  std::filesystem::create_directory(dir.File("pasta"));
  core.SetQEMFileName(dir.File("pasta"));
  env.prompts.Script(PromptAnswer::Ok);
  core.Activate();
  EXPECT_EQ(Prompts(), std::vector<std::string>{"Load File: Ocorreu um erro: Path/File access error"});

  Open("10");
  std::filesystem::remove(path);
  std::filesystem::create_directory(path);  // the target is now a folder
  core.Text().Insert({0, 0}, "x");
  env.prompts.Script(PromptAnswer::Ok);
  EXPECT_FALSE(core.Save());
  EXPECT_EQ(Prompts(), std::vector<std::string>{"Ocorreu um Erro: Path/File access error"});
  EXPECT_TRUE(core.Text().Modified());
}

TEST_F(ViewerCoreTest, ActivationKeepsEditsAndNeverWritesThemOverAnotherFile) {
  const std::string a = QemFile::Valid().Bytes();
  Open(a, "a.txt");
  const std::string pathA = path;
  // Unchanged on disk: not read again. Changed: read again.
  EXPECT_FALSE(core.Activate());
  WriteFileBytes(pathA, a + a);
  EXPECT_TRUE(core.Activate());
  EXPECT_EQ(core.Text().LineCount(), 13);
  // Edited: kept, whatever happens on disk.
  core.Text().Insert({0, 0}, "X");
  WriteFileBytes(pathA, a);
  EXPECT_FALSE(core.Activate());
  EXPECT_TRUE(core.Text().Modified());

  // Another file is chosen: asked first; "Não" leaves both files as they are.
  const std::string pathB = dir.File("b.txt");
  WriteFileBytes(pathB, "B");
  core.SetQEMFileName(pathB);
  env.prompts.Script(PromptAnswer::No);
  EXPECT_TRUE(core.Activate());
  EXPECT_EQ(Prompts(), std::vector<std::string>{"Visualiza Registros: O arquivo " + pathA +
                                                " foi alterado. Deseja salvar as alterações ?"});
  EXPECT_EQ(core.ShownFile(), pathB);
  EXPECT_EQ(core.Text().Content(), "B");
  EXPECT_EQ(ReadFileBytes(pathA), a);

  // "Sim" saves the edits over their own file, then shows the new one.
  core.Text().Insert({0, 1}, "Y");
  core.SetQEMFileName(pathA);
  env.prompts.Script(PromptAnswer::Yes);
  EXPECT_TRUE(core.Activate());
  Prompts();
  EXPECT_EQ(ReadFileBytes(pathB), "BY");
  EXPECT_EQ(core.Text().Content(), a);
  ASSERT_TRUE(core.Save());
  EXPECT_EQ(ReadFileBytes(pathB), "BY");
  EXPECT_EQ(ReadFileBytes(pathA), a);
}

}  // namespace
}  // namespace tessivar::viewer
