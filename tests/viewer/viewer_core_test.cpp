// The record viewer's core: the field under a column, the texts of the
// status panels, the line model of the text, saving back, closing over
// unsaved edits, when a file is read again or asked about, and the memory
// a file costs.
#include "viewer/record_viewer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <random>

#include "qem_builder.h"
#include "foundation/failure.h"
#include "foundation/file_access.h"
#include "foundation/file_changes.h"
#include "foundation/line_reader.h"
#include "test_support.h"

// Every allocation of this program is counted, so that a test can read the
// memory a step holds and its peak.
namespace {
std::atomic<int64_t> gHeld{0}, gPeak{0};
constexpr size_t kHeader = alignof(std::max_align_t);

void* Counted(size_t size) {
  auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
  if (block == nullptr) throw std::bad_alloc();
  *reinterpret_cast<size_t*>(block) = size;
  const int64_t held = gHeld.fetch_add(static_cast<int64_t>(size)) + static_cast<int64_t>(size);
  int64_t peak = gPeak.load();
  while (held > peak && !gPeak.compare_exchange_weak(peak, held)) {
  }
  return block + kHeader;
}
void Uncounted(void* p) noexcept {
  if (p == nullptr) return;
  auto* block = static_cast<unsigned char*>(p) - kHeader;
  gHeld.fetch_sub(static_cast<int64_t>(*reinterpret_cast<size_t*>(block)));
  std::free(block);
}
}  // namespace

void* operator new(size_t size) { return Counted(size); }
void* operator new[](size_t size) { return Counted(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  try {
    return Counted(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](size_t size, const std::nothrow_t& t) noexcept { return operator new(size, t); }
void operator delete(void* p) noexcept { Uncounted(p); }
void operator delete[](void* p) noexcept { Uncounted(p); }
void operator delete(void* p, size_t) noexcept { Uncounted(p); }
void operator delete[](void* p, size_t) noexcept { Uncounted(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Uncounted(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Uncounted(p); }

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
      "",        "A", "A\r\nB\r\n", "A\rB\r\n\r\nC", "A\nB\nC\n", "\r\n\r\n", "A\r", std::string("\0\x01\r\n\xe7\n", 6),
      "A\r\n\n",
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

TEST(RecordText, EditsAcrossManyBlocksAgreeWithTheTextReadAfresh) {
  // Lines of every length and both ends, over many blocks of the index;
  // random edits, each checked against the same bytes read as a new text.
  std::mt19937 random(17);
  std::string bytes;
  for (int i = 0; i < 3000; ++i) {
    bytes += std::string(static_cast<size_t>(random() % 3 == 0 ? random() % 5000 : random() % 4), 'a' + i % 26);
    bytes += random() % 2 ? "\r\n" : "\r";
  }
  RecordText t;
  t.Adopt(bytes);
  const char* inserts[] = {"x", "\r\n", "yy\rzz", "\r", "1\r\n2\r\n3"};
  for (int step = 0; step < 300; ++step) {
    SCOPED_TRACE(step);
    auto place = [&] {
      const auto line = static_cast<int64_t>(random() % static_cast<uint64_t>(t.LineCount()));
      return TextPos{line, static_cast<int64_t>(random() % (t.Line(line).size() + 1))};
    };
    const TextPos a = place();
    if (random() % 2) {
      t.Insert(a, inserts[random() % 5]);
    } else {
      TextPos b = a;
      if (random() % 3 == 0)
        b = place();
      else
        b.column = std::min<int64_t>(b.column + 3, static_cast<int64_t>(t.Line(b.line).size()));
      t.Erase(a, b);
    }
    RecordText fresh;
    fresh.Adopt(t.Content());
    ASSERT_EQ(t.LineCount(), fresh.LineCount());
    for (int64_t i = 0; i < t.LineCount(); i += 1 + static_cast<int64_t>(random() % 20)) {
      ASSERT_EQ(t.Line(i), fresh.Line(i)) << i;
      ASSERT_EQ(t.End(i), fresh.End(i)) << i;
    }
  }
  // Saving gives the same bytes as the text.
  testing::TempDir dir;
  const std::string path = dir.File("t.txt");
  ASSERT_EQ(ReplaceFileWith(path, [&](int fd) { return t.WriteTo(fd); }), 0);
  EXPECT_EQ(ReadFileBytes(path), t.Content());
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
  EXPECT_TRUE(core.Invalid());    // no longer whole records
  EXPECT_FALSE(core.Activate());  // its own save is no change to read again
  EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{"dados.txt"});
  EXPECT_TRUE(Prompts().empty());
}

// Another program changes the file while it is shown: renames a new one
// over it, or rewrites it in place at the same size so that only the
// modification time's nanoseconds tell, or so that only the bytes tell (the
// same second on a file system of whole seconds); or removes it.
enum class Change { None, RenamedOver, SameSizeInPlace, SameStampInPlace, Removed };

void ChangeOnDisk(const std::string& path, Change how) {
  const std::string bytes = ReadFileBytes(path);
  if (how == Change::RenamedOver) {
    WriteFileBytes(path + ".novo", bytes + bytes);
    std::filesystem::rename(path + ".novo", path);
  } else if (how == Change::SameSizeInPlace || how == Change::SameStampInPlace) {
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    std::string other = bytes;
    other[0] = other[0] == 'Z' ? 'Y' : 'Z';
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, other.data(), other.size(), 0), static_cast<ssize_t>(other.size()));
    timespec times[2] = {before.st_atim, before.st_mtim};
    if (how == Change::SameSizeInPlace) times[1].tv_nsec += times[1].tv_nsec > 0 ? -1 : 1;
    ASSERT_EQ(::futimens(fd, times), 0);
    ::close(fd);
  } else if (how == Change::Removed) {
    std::filesystem::remove(path);
  }
}

TEST_F(ViewerCoreTest, AFileChangedOnDiskIsReadAgainOrAskedAboutNeverOverwrittenSilently) {
  enum class Ask { Nothing, Reload, Replace };
  enum class Is { Read, Edited, New };  // the text as read, with the edit, or the file's new content
  struct Case {
    bool edited, changed, save;
    PromptAnswer answer;  // to the question, when one is asked
    Ask ask;
    bool result;  // of Activate (text replaced) or Save (written)
    Is disk, text;
    bool modified;  // the text after
  };
  using enum PromptAnswer;
  const Case cases[] = {
      // edited, changed, save
      {false, false, false, Ok, Ask::Nothing, false, Is::Read, Is::Read, false},
      {false, true, false, Ok, Ask::Nothing, true, Is::New, Is::New, false},
      {true, false, false, Ok, Ask::Nothing, false, Is::Read, Is::Edited, true},
      {true, true, false, No, Ask::Reload, false, Is::New, Is::Edited, true},
      {true, true, false, Yes, Ask::Reload, true, Is::New, Is::New, false},
      {false, false, true, Ok, Ask::Nothing, true, Is::Read, Is::Read, false},
      {false, true, true, No, Ask::Replace, false, Is::New, Is::Read, false},
      {false, true, true, Yes, Ask::Replace, true, Is::Read, Is::Read, false},
      {true, false, true, Ok, Ask::Nothing, true, Is::Edited, Is::Edited, false},
      {true, true, true, No, Ask::Replace, false, Is::New, Is::Edited, true},
      {true, true, true, Yes, Ask::Replace, true, Is::Edited, Is::Edited, false},
  };
  const std::string read = QemFile::Valid().Bytes();
  for (const Case& c : cases) {
    for (Change how : {Change::RenamedOver, Change::SameSizeInPlace}) {
      if (!c.changed && how == Change::SameSizeInPlace) continue;
      SCOPED_TRACE(std::string(c.save ? "save" : "activate") + (c.edited ? ", edited" : "") +
                   (c.changed ? how == Change::RenamedOver ? ", renamed over" : ", rewritten in place" : "") +
                   ", answer " + std::to_string(static_cast<int>(c.answer)));
      core.Unload();
      Open(read);
      if (c.edited) core.Text().Insert({6, 0}, "X");
      const std::string edited = read + (c.edited ? "X" : "");
      ChangeOnDisk(path, c.changed ? how : Change::None);
      const std::string newer = ReadFileBytes(path);
      auto bytes = [&](Is is) { return is == Is::Read ? read : is == Is::Edited ? edited : newer; };
      if (c.ask != Ask::Nothing) env.prompts.Script(c.answer);

      EXPECT_EQ(c.save ? core.Save() : core.Activate(), c.result);
      const std::vector<std::string> shown = Prompts();
      if (c.ask == Ask::Nothing) {
        EXPECT_TRUE(shown.empty());
      } else {
        EXPECT_EQ(
            shown,
            std::vector<std::string>{
                "Visualiza Registros: O arquivo " + path + " foi alterado no disco depois de aberto nesta janela. " +
                (c.ask == Ask::Reload ? "Deseja lê-lo de novo e descartar as alterações feitas nesta janela ?"
                                      : "Deseja substituí-lo pelo texto desta janela ?")});
      }
      EXPECT_EQ(ReadFileBytes(path), bytes(c.disk));
      EXPECT_EQ(core.Text().Content(), bytes(c.text));
      EXPECT_EQ(core.Text().Modified(), c.modified);
      if (!c.save || core.Text().Modified()) {
        EXPECT_FALSE(core.Activate());  // one question for one change on disk
        EXPECT_TRUE(Prompts().empty());
      }
      EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{"dados.txt"});
    }
  }

  // A second change after "Não" is asked about again; a file that is gone
  // has nothing to read again, and saving asks before writing it anew.
  core.Unload();
  Open(read);
  core.Text().Insert({6, 0}, "X");
  ChangeOnDisk(path, Change::RenamedOver);
  env.prompts.Script(PromptAnswer::No);
  EXPECT_FALSE(core.Activate());
  ChangeOnDisk(path, Change::SameSizeInPlace);
  env.prompts.Script(PromptAnswer::No);
  EXPECT_FALSE(core.Activate());
  EXPECT_EQ(Prompts().size(), 2u);
  std::filesystem::remove(path);
  EXPECT_FALSE(core.Activate());
  EXPECT_TRUE(Prompts().empty());
  env.prompts.Script(PromptAnswer::Yes);
  EXPECT_TRUE(core.Save());
  EXPECT_EQ(Prompts(), std::vector<std::string>{"Visualiza Registros: O arquivo " + path +
                                                " foi removido ou renomeado depois de aberto nesta janela. "
                                                "Deseja gravá-lo com o texto desta janela ?"});
  EXPECT_EQ(ReadFileBytes(path), read + "X");
}

// A save takes a while: another program's change that lands before it
// writes, or while it writes, is kept and asked about, and the text goes
// over it only on "Sim". Where the stamp cannot tell a change (the same
// second on a file system of coarse times), the bytes read are compared
// with those on disk.
TEST_F(ViewerCoreTest, ASaveNeverWritesOverAChangeMadeBeforeOrWhileItWrites) {
  enum class When { BeforeTheSave, WhileTheTextIsWritten };
  struct Case {
    When when;
    Change how;
    bool edited;
    PromptAnswer answer;
  };
  std::vector<Case> cases;
  for (When when : {When::BeforeTheSave, When::WhileTheTextIsWritten})
    for (Change how : {Change::RenamedOver, Change::SameStampInPlace, Change::Removed})
      for (bool edited : {false, true})
        for (PromptAnswer answer : {PromptAnswer::No, PromptAnswer::Yes}) cases.push_back({when, how, edited, answer});
  // The stamp cannot tell here, whatever the clock.
  SetStampTellsHook([](const OwnFileStamp&) { return false; });
  struct Restore {
    ~Restore() {
      SetStampTellsHook({});
      SetReplaceBeforeRenameHook({});
    }
  } restore;
  const std::string read = QemFile::Valid().Bytes();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.when == When::BeforeTheSave ? "before" : "while writing") + ", change " +
                 std::to_string(static_cast<int>(c.how)) + (c.edited ? ", edited" : "") + ", answer " +
                 (c.answer == PromptAnswer::Yes ? "Sim" : "Não"));
    core.Unload();
    Open(read);
    if (c.edited) core.Text().Insert({6, 0}, "X");
    const std::string text = core.Text().Content();
    int writes = 0;
    std::string newer;
    auto change = [&] {
      ChangeOnDisk(path, c.how);
      newer = c.how == Change::Removed ? "" : ReadFileBytes(path);
    };
    if (c.when == When::BeforeTheSave) change();
    SetReplaceBeforeRenameHook([&] {
      if (++writes == 1 && c.when == When::WhileTheTextIsWritten) change();
    });
    env.prompts.Script(c.answer);

    EXPECT_EQ(core.Save(), c.answer == PromptAnswer::Yes);

    EXPECT_EQ(Prompts(), std::vector<std::string>{
                             "Visualiza Registros: O arquivo " + path +
                             (c.how == Change::Removed
                                  ? " foi removido ou renomeado depois de aberto nesta janela. Deseja gravá-lo com o "
                                    "texto desta janela ?"
                                  : " foi alterado no disco depois de aberto nesta janela. Deseja substituí-lo pelo "
                                    "texto desta janela ?")});
    if (c.answer == PromptAnswer::Yes) {
      EXPECT_EQ(ReadFileBytes(path), text);
      EXPECT_FALSE(core.Text().Modified());
      EXPECT_EQ(writes, c.when == When::BeforeTheSave ? 1 : 2);
    } else {
      EXPECT_EQ(std::filesystem::exists(path), c.how != Change::Removed);
      if (c.how != Change::Removed) EXPECT_EQ(ReadFileBytes(path), newer);
      EXPECT_EQ(core.Text().Content(), text);
      EXPECT_EQ(core.Text().Modified(), c.edited);
    }
    EXPECT_EQ(FolderNames(dir.path()).size(), c.answer == PromptAnswer::No && c.how == Change::Removed ? 0u : 1u);
    SetReplaceBeforeRenameHook({});
  }

  // Nothing changed: written at once, without a question.
  core.Unload();
  Open(read);
  core.Text().Insert({6, 0}, "X");
  EXPECT_TRUE(core.Save());
  EXPECT_TRUE(Prompts().empty());
  EXPECT_EQ(ReadFileBytes(path), read + "X");
}

TEST_F(ViewerCoreTest, ClosingAsksOnceAboutUnsavedEditsAndKeepsThemUnlessDropped) {
  enum class Disk { Same, ChangedOver, BecameFolder };
  struct Case {
    const char* name;
    bool edited;
    Disk disk;                          // what another program did meanwhile
    std::vector<PromptAnswer> answers;  // to the close question, then what saving asks
    bool closes;
    bool saved;  // the edits reached the file
  };
  using enum PromptAnswer;
  const Case cases[] = {
      {"no edits", false, Disk::Same, {}, true, false},
      {"Sim", true, Disk::Same, {Yes}, true, true},
      {"Não", true, Disk::Same, {No}, true, false},
      {"Cancelar", true, Disk::Same, {Cancel}, false, false},
      {"Sim over a newer file, replaced", true, Disk::ChangedOver, {Yes, Yes}, true, true},
      {"Sim over a newer file, kept", true, Disk::ChangedOver, {Yes, No}, false, false},
      {"Sim, the save fails", true, Disk::BecameFolder, {Yes, Yes, Ok}, false, false},
  };
  const std::string read = QemFile::Valid().Bytes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    core.Unload();
    std::filesystem::remove_all(dir.File("dados.txt"));
    Open(read);
    if (c.edited) core.Text().Insert({6, 0}, "X");
    if (c.disk == Disk::ChangedOver) ChangeOnDisk(path, Change::RenamedOver);
    if (c.disk == Disk::BecameFolder) {
      std::filesystem::remove(path);
      std::filesystem::create_directory(path);
    }
    const std::string before = c.disk == Disk::BecameFolder ? "" : ReadFileBytes(path);
    for (PromptAnswer a : c.answers) env.prompts.Script(a);

    EXPECT_EQ(core.Close(), c.closes);
    ASSERT_EQ(env.prompts.shown.size(), c.answers.size());
    if (c.edited) {
      const testing::ShownPrompt& asked = env.prompts.shown[0];
      EXPECT_EQ(asked.icon, PromptIcon::Question);
      EXPECT_EQ(asked.buttons, PromptButtons::YesNoCancel);
      EXPECT_EQ(asked.title + ": " + asked.text,
                "Visualiza Registros: O arquivo " + path + " foi alterado. Deseja salvar as alterações ?");
    }
    env.prompts.shown.clear();
    if (c.disk != Disk::BecameFolder) {
      EXPECT_EQ(ReadFileBytes(path), c.saved ? read + "X" : before);
    }
    if (c.closes) {
      EXPECT_FALSE(core.Loaded());  // unloaded: the next showing reads the file afresh
      EXPECT_EQ(core.Text().Content(), "");
    } else {
      EXPECT_EQ(core.Text().Content(), read + "X");  // the edits stay, with their file
      EXPECT_TRUE(core.Text().Modified());
      EXPECT_EQ(core.ShownFile(), path);
    }
  }
}

TEST_F(ViewerCoreTest, MemoryStaysNearTheFileSizeForAnyLineLengths) {
  constexpr size_t kSize = size_t{4} << 20;
  auto repeat = [](const std::string& unit) {
    std::string out;
    while (out.size() < kSize) out += unit;
    return out;
  };
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"records", repeat(QemFile::Valid().Bytes())},
      {"lone CRs", std::string(kSize, '\r')},
      {"one-byte lines", repeat("A\r")},
      {"empty lines", repeat("\r\n")},
      {"short and long lines", repeat("A\r" + std::string(300, 'B') + "\r\nC\n")},
      {"one line", std::string(kSize, 'A')},
  };
  // What a viewer holds beyond the text, whatever the file's size.
  constexpr int64_t kConstant = 256 * 1024;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto size = static_cast<int64_t>(c.bytes.size());
    core.Unload();
    int64_t base = gHeld.load();
    gPeak = base;
    Open(c.bytes);
    EXPECT_LE(gPeak.load() - base, 2 * size + kConstant);
    // An edit in the middle, saved: streamed to the file, not built as
    // one more copy of the text.
    const int64_t middle = core.Text().LineCount() / 2;
    core.Text().Insert({middle, 0}, "X");
    base = gHeld.load();
    gPeak = base;
    ASSERT_TRUE(core.Save());
    EXPECT_LE(gPeak.load() - base, size / 2 + kConstant);
    EXPECT_EQ(core.Text().Line(middle).substr(0, 1), "X");
    EXPECT_EQ(std::filesystem::file_size(path), c.bytes.size() + 1);
  }
}

TEST_F(ViewerCoreTest, AFileAboveTheSizeLimitIsRefusedNamingItsSize) {
  path = dir.File("grande.txt");
  {  // a sparse file: nothing is written but its size
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kMaxFileBytes + 1)), 0);
    ::close(fd);
  }
  core.SetQEMFileName(path);
  env.prompts.Script(PromptAnswer::Ok);
  EXPECT_TRUE(core.Activate());
  EXPECT_EQ(Prompts(), std::vector<std::string>{"Load File: Ocorreu um erro: O arquivo tem 1.073.741.825 bytes, mais "
                                                "que o limite de 1.073.741.824 bytes (1 GiB) do visualizador."});
  EXPECT_FALSE(core.Loaded());
  EXPECT_EQ(core.Text().LineCount(), 1);
}

TEST_F(ViewerCoreTest, ASaveThatFindsTheDiskFullLeavesTheFileAndTheEdits) {
  const std::string bytes = QemFile::Operations(500).Bytes();
  Open(bytes);
  core.Text().Insert({3, 0}, "X");
  // In a child process, a file size limit stands in for a full disk.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit small{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &small);
    env.prompts.Script(PromptAnswer::Ok);
    const bool saved = core.Save();
    const bool reported = env.prompts.shown.size() == 1 && env.prompts.shown[0].title == "Ocorreu um Erro" &&
                          env.prompts.shown[0].text == FailureFromErrno(EFBIG).Description();
    env.prompts.shown.clear();
    ::_exit(saved ? 1 : !reported ? 2 : !core.Text().Modified() ? 3 : 0);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: reported as saved, 2: not reported, 3: edits dropped";
  EXPECT_EQ(ReadFileBytes(path), bytes);
  EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{"dados.txt"});
  ASSERT_TRUE(core.Save());  // with room again
  EXPECT_EQ(ReadFileBytes(path).substr(3 * 128, 2), "X6");
}

TEST_F(ViewerCoreTest, AFailedLoadOrSaveWritesNothing) {
  path = dir.File("falta.txt");
  core.SetQEMFileName(path);
  env.prompts.Script(PromptAnswer::Ok);
  EXPECT_TRUE(core.Activate());
  EXPECT_EQ(Prompts(), std::vector<std::string>{"Load File: Ocorreu um erro: Arquivo não encontrado"});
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
  EXPECT_EQ(Prompts(), std::vector<std::string>{"Load File: Ocorreu um erro: Erro de acesso ao caminho/arquivo"});

  Open("10");
  std::filesystem::remove(path);
  std::filesystem::create_directory(path);  // the target is now a folder
  core.Text().Insert({0, 0}, "x");
  env.prompts.Script(PromptAnswer::Yes);  // replace what is there now
  env.prompts.Script(PromptAnswer::Ok);
  EXPECT_FALSE(core.Save());
  const std::vector<std::string> shown = Prompts();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1], "Ocorreu um Erro: Erro de acesso ao caminho/arquivo");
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
  // Edited: kept.
  core.Text().Insert({0, 0}, "X");
  EXPECT_FALSE(core.Activate());
  EXPECT_TRUE(core.Text().Modified());
  WriteFileBytes(pathA, a);
  env.prompts.Script(PromptAnswer::No);  // changed on disk: asked, edits kept
  EXPECT_FALSE(core.Activate());
  Prompts();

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

TEST_F(ViewerCoreTest, ASwitchRefusedByAFailedSaveIsAskedAboutOnceForEachChoice) {
  const std::string a = QemFile::Valid().Bytes();
  Open(a, "a.txt");
  const std::string pathA = path;
  core.Text().Insert({0, 0}, "X");
  WriteFileBytes(pathA, a + a);  // changed on disk: saving over it asks first
  const std::string pathB = dir.File("b.txt");
  WriteFileBytes(pathB, "B");

  // Another file chosen: "Sim" to saving, "Não" to writing over the newer
  // file. The edits stay with their file, and coming back to the window
  // does not ask again.
  core.SetQEMFileName(pathB);
  env.prompts.Script(PromptAnswer::Yes);
  env.prompts.Script(PromptAnswer::No);
  EXPECT_FALSE(core.Activate());
  EXPECT_EQ(Prompts().size(), 2u);
  for (int k = 0; k < 3; ++k) EXPECT_FALSE(core.Activate());
  EXPECT_EQ(Prompts(), std::vector<std::string>{});
  EXPECT_EQ(core.ShownFile(), pathA);
  EXPECT_TRUE(core.Text().Modified());
  EXPECT_EQ(ReadFileBytes(pathA), a + a);

  // Choosing it again asks again; "Não" drops the edits and shows it.
  core.SetQEMFileName(pathB);
  env.prompts.Script(PromptAnswer::No);
  EXPECT_TRUE(core.Activate());
  EXPECT_EQ(Prompts().size(), 1u);
  EXPECT_EQ(core.ShownFile(), pathB);
  EXPECT_EQ(ReadFileBytes(pathA), a + a);
}

}  // namespace
}  // namespace tessivar::viewer
