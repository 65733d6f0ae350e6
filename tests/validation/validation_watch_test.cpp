// The run over a watched folder: which files are taken and when, the names
// they get afterwards, what happens when a file changes or cannot be moved,
// and the decisions of the "Cancelar" button.
#include "validation/validation_watch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>

#include "foundation/failure.h"
#include "foundation/unique_descriptor.h"
#include "held_open.h"
#include "read_only_folder.h"
#include "qem_builder.h"
#include "stored_critiques.h"
#include "validation_harness.h"

namespace tessivar::testing {
namespace {

using validation::ValidationTarget;

// The text after the last '/', or the whole path when there is none, since npos + 1 wraps to 0.
std::string NameOf(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// The main window as the watch drives it.
struct RecordingMain : validation::MainView {
  // Keeps a reference to the session so MidiaGerar can read which file is current.
  explicit RecordingMain(validation::ValidationSession& session) : s(session) {}
  void MontaResultado() override { calls.push_back("MontaResultado"); }
  void Reseta() override { calls.push_back("Reseta"); }
  // Logs the base name of the current file, lets a test act at that moment through `onMedium`, and
  // reports success or failure as `mediumSucceeds` says.
  bool MidiaGerar() override {
    const std::string name = NameOf(s.file.gsArquivoAtual);
    calls.push_back("MidiaGerar " + name);
    if (onMedium) onMedium(name);
    return mediumSucceeds;
  }
  // Fixed medium path; the prompt texts are checked for it.
  std::string MidiaGerada() override { return "/midias/SP11222333000181.ZIP"; }
  // The names of the files that got a medium, in order; the prefix "MidiaGerar " is 11 characters
  // long, hence substr(11), and rfind from position 0 is a starts-with test.
  std::vector<std::string> Media() const {
    std::vector<std::string> out;
    for (const std::string& c : calls)
      if (c.rfind("MidiaGerar ", 0) == 0) out.push_back(c.substr(11));
    return out;
  }

  validation::ValidationSession& s;
  std::vector<std::string> calls;
  bool mediumSucceeds = true;
  std::function<void(const std::string&)> onMedium;
};

// Keeps every status text the run shows, in order.
struct RecordingRun : validation::RunView {
  void SetStatusText(const std::string& text) override { texts.push_back(text); }
  std::vector<std::string> texts;
};

// The valid file with an unknown record type "XX" after it and totals refreshed; its bytes also
// differ from `valid`, which the change tests rely on.
std::string Rejected() {
  QemFile f = QemFile::Valid();
  f.lines.push_back("XX");
  f.RefreshTotals();
  return f.Bytes();
}

// lstat does not follow links, so a link gets its own inode; 0 means the path is gone. The inodes
// show which arrival ended under which name.
uint64_t InodeOf(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Moves the fake clock on (or back) within its day.
void Advance(FakeClock& clock, int seconds) {
  // Seconds since midnight plus the shift: 10:30:45 + 1 gives 37846, i.e. 10:30:46. The date never
  // changes and the hour is not wrapped, so shifts must stay within the day.
  const int t = clock.now.hour * 3600 + clock.now.minute * 60 + clock.now.second + seconds;
  clock.now.hour = t / 3600;
  clock.now.minute = t / 60 % 60;
  clock.now.second = t % 60;
}

class WatchTest : public ValidationTest {
 protected:
  // Watch mode, and any question not scripted is answered with its default "no".
  WatchTest() {
    env.prompts.answerDefault = false;
    session->singleFileMode = false;
  }

  // Runs the watch over `dir`; `between(n)` runs at the n-th yield between
  // passes, after the clock moved on the second that the watch slept. The
  // watch is stopped after `passes` passes at the latest.
  void Watch(int passes, std::function<void(int)> between = {}) { WatchFolder(dir.path(), passes, std::move(between)); }
  // Watches `folder` for nine passes, `afterPass(n)` acting after the n-th:
  // the pass in which the one file there got its medium (0: none).
  int PassTakenIn(const std::string& folder, const std::function<void(int)>& afterPass) {
    // Counts from pass 1; after pass n ends, `pass` becomes n + 1, so a medium made during pass n
    // records n.
    main.calls.clear();
    int pass = 1;
    int takenAtPass = 0;
    main.onMedium = [&](const std::string&) { takenAtPass = pass; };
    WatchFolder(folder, 9, [&](int ended) {
      pass = ended + 1;
      afterPass(ended);
    });
    return takenAtPass;
  }
  void WatchFolder(const std::string& folder, int passes, std::function<void(int)> between = {}) {
    int pass = 0;
    // Yields while `bProcessando` is set come from inside a file's record pass and go to
    // `duringPass`; every other yield ends a pass, moves the clock one second, runs `between` and,
    // once `passes` is reached, asks the watch to stop.
    env.yield.onYield = [&] {
      // Yields inside the record pass are not between passes.
      if (session->run.bProcessando) {
        if (duringPass) duringPass();
        return;
      }
      ++pass;
      Advance(env.clock, 1);
      if (between) between(pass);
      if (pass >= passes) session->run.gbPararMonitor = true;
    };
    // The scoped views put the recording windows in place for this run only.
    validation::ScopedMainView m(*session, main);
    validation::ScopedRunView r(*session, run);
    validation::IniciarValidacao(*session, ValidationTarget::ForFolder(folder));
    // The hook captures the local `pass` by reference, so it must be gone before WatchFolder
    // returns.
    env.yield.onYield = nullptr;
  }

  // Base-class members are built before derived ones, so `*session` already exists here.
  RecordingMain main{*session};
  RecordingRun run;
  std::string valid = QemFile::Valid().Bytes();
  // Runs at each yield of a record pass.
  std::function<void()> duringPass;
};

// Only a ".txt" extension, in any case, makes a candidate; names starting with "MIDIA_GERADA_" in
// any case are left alone, but "midia_gerada.txt", which lacks the trailing '_', is taken.
TEST(WatchNames, CandidatesByName) {
  struct Case {
    const char* name;
    bool candidate;
  };
  const Case cases[] = {{"a.txt", true},
                        {"a.TXT", true},
                        {"vendas.Txt", true},
                        {"midia_gerada.txt", true},
                        {"Midia_Gerada_a.txt", false},
                        {"MIDIA_GERADA_.txt", false},
                        {"b.csv", false},
                        {"a.txt.part", false},
                        {"txt", false}};
  for (const Case& c : cases) EXPECT_EQ(validation::IsCandidateName(c.name), c.candidate) << c.name;
}

// A FIFO, a folder and a link named ".txt" are all skipped. Opening a FIFO for reading waits for a
// writer, so reaching the checks below at all shows the watch never opened it.
TEST_F(WatchTest, TakesOnlyRegularTxtFilesAndIsNotBlockedByOthers) {
  WriteFileBytes(dir.File("a.TXT"), valid);
  WriteFileBytes(dir.File("Midia_Gerada_b.txt"), valid);
  WriteFileBytes(dir.File("c.csv"), valid);
  WriteFileBytes(dir.File("real.dat"), valid);
  ASSERT_EQ(::mkfifo(dir.File("x.txt").c_str(), 0644), 0);
  ASSERT_EQ(::mkdir(dir.File("y.txt").c_str(), 0755), 0);
  ASSERT_EQ(::symlink("real.dat", dir.File("z.txt").c_str()), 0);

  Watch(5);

  EXPECT_EQ(main.Media(), std::vector<std::string>{"a.TXT"});
  // Only a.TXT is renamed, with the prefix added and the case of its extension kept; all else
  // stays as written.
  EXPECT_EQ(FolderNames(dir.path()), (std::vector<std::string>{"MIDIA_GERADA_a.TXT", "Midia_Gerada_b.txt", "c.csv",
                                                               "real.dat", "x.txt", "y.txt", "z.txt"}));
  EXPECT_EQ(session->file.gsArquivoAtual, dir.File("MIDIA_GERADA_a.TXT"));
  // An accepted file in watch mode gets its medium and a reset, and no result window.
  EXPECT_EQ(main.calls, (std::vector<std::string>{"MidiaGerar a.TXT", "Reseta"}));
  // One second slept before each of the five passes.
  EXPECT_EQ(env.clock.slept, 5000);
  EXPECT_TRUE(run.texts.size() >= 2 && run.texts.front() == "Aguardando arquivos para validar...");
  EXPECT_NE(std::find(run.texts.begin(), run.texts.end(), "Gerando Mídia, Aguarde..."), run.texts.end());
}

// The number of passes a file must wait depends on how it changes between passes.
TEST_F(WatchTest, AFileIsTakenOnlyOnceItHeldStillLongEnough) {
  // What happens between one pass and the next, besides the second slept.
  enum class Change { None, Grows, NewerTime };
  struct Gap {
    int afterPass;
    int extraSeconds;
    Change change;
  };
  struct Case {
    const char* name;
    std::vector<Gap> gaps;
    int takenAtPass;
  };
  // The expected pass numbers all depend on a three-second hold.
  ASSERT_EQ(validation::kSecondsHeldStill, 3);
  // Still from the start: listed at pass 1, taken at pass 4. Grown after pass 3: the change is
  // seen at 4, so it is taken at 7. Newer time after pass 2: seen at 3, taken at 6. Four extra
  // seconds after pass 1: five seconds have passed by pass 2, so it is taken then. Clock set back
  // after pass 1: the hold starts again at pass 2 and ends at 5.
  const Case cases[] = {
      {"still from the start", {}, 4},
      // A slow copy that pauses two seconds, then writes the rest.
      {"writer pauses", {{3, 0, Change::Grows}}, 7},
      {"same size, newer time", {{2, 0, Change::NewerTime}}, 6},
      // Another file was validated meanwhile: two passes, far enough apart.
      {"one long pass", {{1, 4, Change::None}}, 2},
      {"clock set back an hour", {{1, -3601, Change::None}}, 5},
  };
  const std::string whole = valid;
  // The first 256 bytes of the file, a partly finished copy.
  const std::string head = whole.substr(0, 2 * 128);
  const LocalDateTime start = env.clock.now;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir folder;
    const std::string path = folder.File("a.txt");
    const bool grows =
        std::any_of(c.gaps.begin(), c.gaps.end(), [](const Gap& g) { return g.change == Change::Grows; });
    WriteFileBytes(path, grows ? head : whole);
    const int takenAtPass = PassTakenIn(folder.path(), [&](int ended) {
      for (const Gap& g : c.gaps) {
        if (g.afterPass != ended) continue;
        Advance(env.clock, g.extraSeconds);
        if (g.change == Change::Grows) WriteFileBytes(path, whole);
        if (g.change == Change::NewerTime) {
          struct stat st {};
          ASSERT_EQ(::stat(path.c_str(), &st), 0);
          // UTIME_OMIT leaves the access time alone; only the change time moves one second on,
          // with the size unchanged.
          const timespec times[2] = {{0, UTIME_OMIT}, {st.st_mtim.tv_sec + 1, st.st_mtim.tv_nsec}};
          ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        }
      }
    });

    EXPECT_EQ(main.Media(), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(takenAtPass, c.takenAtPass);
    // Whatever was taken was taken whole, under its new name.
    EXPECT_EQ(ReadFileBytes(folder.File("MIDIA_GERADA_a.txt")), whole);
    // Each case starts at the same hour.
    env.clock.now = start;
  }
}

// A writer that pauses longer than the hold: a file that a process, this
// one or another, still has open for writing waits for the pass after it
// was closed; one only read by others is taken as usual.
TEST_F(WatchTest, AFileStillOpenForWritingIsTakenOnlyOnceClosed) {
  struct Case {
    const char* name;
    bool child;
    int flags;
    int takenAtPass;
  };
  // Closed after pass 6, a file held for writing is taken at pass 7, without three more passes of
  // hold; one held only for reading is taken at 4, like a file that nobody holds.
  const Case cases[] = {
      {"written here", false, O_WRONLY, 7},
      {"read and written here", false, O_RDWR, 7},
      {"appended to by another process", true, O_WRONLY | O_APPEND, 7},
      {"read by another process", true, O_RDONLY, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir folder;
    const std::string path = folder.File("a.txt");
    WriteFileBytes(path, valid);
    UniqueDescriptor mine;
    std::optional<HeldOpenElsewhere> other;
    if (c.child) {
      other.emplace(path, c.flags);
      ASSERT_TRUE(other->Held());
    } else {
      // O_CLOEXEC keeps this descriptor out of any process started later, so only the case's own
      // holder has the file open.
      mine.Reset(::open(path.c_str(), c.flags | O_CLOEXEC));
      ASSERT_GE(mine.get(), 0);
    }
    // The writer closes the file after the sixth pass, writing nothing more.
    const int takenAtPass = PassTakenIn(folder.path(), [&](int ended) {
      // Only one of the two holders exists in each case; closing or resetting the other does
      // nothing.
      if (ended != 6) return;
      mine.Close();
      other.reset();
    });

    EXPECT_EQ(main.Media(), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(takenAtPass, c.takenAtPass);
    // Waiting on a writer is silent.
    EXPECT_TRUE(env.prompts.shown.empty());
  }
}

// What is read is no longer the file: the run gives no verdict, the file
// gets no medium and keeps its name, the user hears it, and the watch ends.
TEST_F(WatchTest, AFileChangedDuringItsValidationGetsNoMediumAndStopsTheWatch) {
  // A file of 1000 operations, so its record pass yields and `duringPass` runs while it is being
  // read.
  WriteFileBytes(dir.File("a.txt"), QemFile::Operations(1000).Bytes());
  WriteFileBytes(dir.File("b.txt"), valid);
  bool replaced = false;
  // Replaces a.txt once, by rename, while its records are being read.
  duringPass = [&] {
    if (replaced) return;
    replaced = true;
    WriteFileBytes(dir.File("a.txt.novo"), "texto qualquer\r\n");
    ::rename(dir.File("a.txt.novo").c_str(), dir.File("a.txt").c_str());
  };
  env.prompts.Script(PromptAnswer::Ok);

  Watch(6);

  EXPECT_TRUE(replaced);
  // No result window and no medium, only the reset; b.txt is never reached because the watch
  // stops.
  EXPECT_EQ(main.calls, std::vector<std::string>{"Reseta"});
  EXPECT_EQ(FolderNames(dir.path()), (std::vector<std::string>{"a.txt", "b.txt"}));
  ASSERT_EQ(env.prompts.shown.size(), 1u);
  EXPECT_EQ(env.prompts.shown[0].icon, PromptIcon::Critical);
  EXPECT_EQ(env.prompts.shown[0].text, "O arquivo foi modificado! Voce deverá validá-lo novamente.");
  EXPECT_TRUE(session->run.gbPararMonitor);
  EXPECT_FALSE(session->run.bProcessando);
}

// Written out of order, taken in name order; b.txt is removed while a.txt gets its medium and is
// skipped without any message.
TEST_F(WatchTest, FilesAreTakenInNameOrderAndOneThatVanishedIsSkipped) {
  for (const char* name : {"c.txt", "a.txt", "b.txt", "d.txt"}) WriteFileBytes(dir.File(name), valid);
  main.onMedium = [&](const std::string& name) {
    if (name == "a.txt") ::unlink(dir.File("b.txt").c_str());
  };

  Watch(4);

  EXPECT_EQ(main.Media(), (std::vector<std::string>{"a.txt", "c.txt", "d.txt"}));
  EXPECT_TRUE(env.prompts.shown.empty());
}

TEST_F(WatchTest, EarlierProcessedFilesAreMovedAsideNeverReplaced) {
  // Names already in use (even by a folder or a link) are passed over.
  ASSERT_EQ(::mkdir(dir.File("MIDIA_GERADA_a.OLD2").c_str(), 0755), 0);
  // A link that points nowhere still holds its name.
  ASSERT_EQ(::symlink("nowhere", dir.File("MIDIA_GERADA_a.OLD3").c_str()), 0);
  std::vector<uint64_t> arrived;
  auto arrive = [&] {
    // Writes under another name and renames, so a.txt appears whole at once.
    WriteFileBytes(dir.File("a.txt.tmp"), valid);
    ::rename(dir.File("a.txt.tmp").c_str(), dir.File("a.txt").c_str());
    arrived.push_back(InodeOf(dir.File("a.txt")));
  };
  arrive();
  // Each a.txt is listed at one pass and taken three passes later.
  Watch(12, [&](int pass) {
    if (pass == 4 || pass == 8) arrive();
  });

  ASSERT_EQ(main.Media(), (std::vector<std::string>{"a.txt", "a.txt", "a.txt"}));
  EXPECT_EQ(FolderNames(dir.path()),
            (std::vector<std::string>{"MIDIA_GERADA_a.OLD1", "MIDIA_GERADA_a.OLD2", "MIDIA_GERADA_a.OLD3",
                                      "MIDIA_GERADA_a.OLD4", "MIDIA_GERADA_a.txt"}));
  // The inodes show that each file was moved, never copied over or replaced.
  EXPECT_EQ(InodeOf(dir.File("MIDIA_GERADA_a.OLD1")), arrived[0]);
  EXPECT_EQ(InodeOf(dir.File("MIDIA_GERADA_a.OLD4")), arrived[1]);
  EXPECT_EQ(InodeOf(dir.File("MIDIA_GERADA_a.txt")), arrived[2]);
}

// Only the name's last extension gives way to ".OLDn"; dots earlier in the
// name, or in the folder's, stay.
TEST(MoveAside, ReplacesOnlyTheLastExtension) {
  struct Case {
    const char* folder;  // under the test's folder, "" for none
    const char* name;
    const char* aside;
  };
  // A name with no dot gets ".OLD1" appended; ".txt", whose only dot comes first, counts as having
  // no extension.
  const Case cases[] = {
      {"", "MIDIA_GERADA_a.txt", "MIDIA_GERADA_a.OLD1"},
      {"", "MIDIA_GERADA_X.2026.txt", "MIDIA_GERADA_X.2026.OLD1"},
      {"", "X.2026.05.TXT", "X.2026.05.OLD1"},
      {"", "lote", "lote.OLD1"},
      {"", ".txt", ".txt.OLD1"},
      {"lotes.2026", "lote", "lote.OLD1"},
      {"lotes.2026", "lote.v2.txt", "lote.v2.OLD1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + "/" + c.name);
    TempDir dir;
    std::string folder = dir.path();
    if (*c.folder) {
      folder = dir.File(c.folder);
      ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    }
    WriteFileBytes(folder + "/" + c.name, "x");
    validation::RenomearArqExistentes(folder + "/" + c.name);
    EXPECT_EQ(FolderNames(folder), std::vector<std::string>{c.aside});
  }
}

// A change made while the medium is being made: the file is replaced by rename, rewritten in
// place, or swapped for a link. In each case it keeps its name and the user is warned.
TEST_F(WatchTest, AFileChangedAfterValidationKeepsItsNameAndStopsTheWatch) {
  TempDir elsewhere;
  struct Case {
    const char* name;
    std::function<void(const std::string&)> change;
  };
  const Case cases[] = {
      {"replaced",
       [](const std::string& path) {
         WriteFileBytes(path + ".new", Rejected());
         ::rename((path + ".new").c_str(), path.c_str());
       }},
      {"written again", [](const std::string& path) { WriteFileBytes(path, Rejected()); }},
      {"replaced by a link",
       [&elsewhere](const std::string& path) {
         WriteFileBytes(elsewhere.File("a.txt"), Rejected());
         ::symlink(elsewhere.File("a.txt").c_str(), (path + ".new").c_str());
         ::rename((path + ".new").c_str(), path.c_str());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir folder;
    WriteFileBytes(folder.File("a.txt"), valid);
    WriteFileBytes(folder.File("b.txt"), valid);
    main.calls.clear();
    env.prompts.shown.clear();
    // Every case changes a.txt at its medium; b.txt is never taken.
    main.onMedium = [&](const std::string&) { c.change(folder.File("a.txt")); };
    env.prompts.Script(PromptAnswer::Ok);

    WatchFolder(folder.path(), 6);

    EXPECT_EQ(main.Media(), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(FolderNames(folder.path()), (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(ReadFileBytes(folder.File("a.txt")), Rejected());
    ASSERT_EQ(env.prompts.shown.size(), 1u);
    const ShownPrompt& p = env.prompts.shown[0];
    EXPECT_EQ(p.icon, PromptIcon::Exclamation);
    EXPECT_EQ(p.title, "Tessivar");
    EXPECT_NE(p.text.find(folder.File("a.txt")), std::string::npos) << p.text;
    EXPECT_NE(p.text.find("/midias/SP11222333000181.ZIP"), std::string::npos) << p.text;
    EXPECT_NE(p.text.find("alterado ou substituído depois de validado e não foi renomeado"), std::string::npos);
    // The watch ended at once, at the pass that took the file.
    EXPECT_EQ(env.clock.slept, 3000);
    env.clock.slept = 0;
  }
}

// The folder turns read-only while the medium is made, so the rename fails: either the new name,
// or first the moving aside of an earlier processed file of the same name.
TEST_F(WatchTest, AFailedMoveIsReportedAndStopsTheWatchWithoutEndingTheProgram) {
  struct Case {
    const char* name;
    bool earlierProcessed;  // a processed file of the same name is in the way
    const char* procedure;
  };
  const Case cases[] = {{"the new name", false, "IniciarValidacao"},
                        {"the earlier file", true, "RenomearArqExistentes"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir folder;
    WriteFileBytes(folder.File("a.txt"), valid);
    WriteFileBytes(folder.File("b.txt"), valid);
    if (c.earlierProcessed) WriteFileBytes(folder.File("MIDIA_GERADA_a.txt"), "old");
    const std::vector<std::string> before = FolderNames(folder.path());
    main.calls.clear();
    env.prompts.shown.clear();
    std::unique_ptr<ReadOnlyFolder> readOnly;
    main.onMedium = [&](const std::string&) { readOnly = std::make_unique<ReadOnlyFolder>(folder.path()); };
    env.prompts.Script(PromptAnswer::Ok);

    WatchFolder(folder.path(), 6);
    // Checked before the folder is made writable again, which `reset` does so the folder can be
    // removed.
    const bool effective = readOnly && readOnly->Effective();
    readOnly.reset();
    // Permission bits may not bind the user running the test, in which case nothing here can be
    // checked.
    if (!effective) GTEST_SKIP() << "the folder stays writable here";

    EXPECT_EQ(main.Media(), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(FolderNames(folder.path()), before);
    ASSERT_EQ(env.prompts.shown.size(), 1u);
    const std::string& text = env.prompts.shown[0].text;
    EXPECT_EQ(env.prompts.shown[0].icon, PromptIcon::Critical);
    for (const std::string& part :
         {std::string("Rotina:Tessivar.frmStatus.") + c.procedure,
          "A mídia \"/midias/SP11222333000181.ZIP\" do arquivo \"" + folder.File("a.txt") +
              "\" foi gerada, mas o arquivo não pôde ser renomeado para \"" + folder.File("MIDIA_GERADA_a.txt") + "\"",
          std::string("Erro Nro:70")})
      EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    // The failure is also written to QEM_ERROS.txt in the program folder.
    EXPECT_NE(ReadFileBytes(env.folder() + "/QEM_ERROS.txt").find("ser renomeado para"), std::string::npos);
    // The current file keeps its old path, since the rename failed.
    EXPECT_EQ(session->file.gsArquivoAtual, folder.File("a.txt"));
  }
}

TEST_F(WatchTest, ARefusedFileOrMediumStopsTheWatchAndTheFileKeepsItsName) {
  struct Case {
    const char* name;
    std::string bytes;
    bool mediumSucceeds;
    std::vector<std::string> calls;
  };
  // A rejected file shows its result and gets no medium; a failed medium gets no reset. Both stop
  // the watch before b.txt.
  const Case cases[] = {
      {"rejected", Rejected(), true, {"MontaResultado"}},
      {"medium failed", valid, false, {"MidiaGerar a.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir folder;
    WriteFileBytes(folder.File("a.txt"), c.bytes);
    WriteFileBytes(folder.File("b.txt"), valid);
    main.calls.clear();
    main.mediumSucceeds = c.mediumSucceeds;

    WatchFolder(folder.path(), 6);

    EXPECT_EQ(main.calls, c.calls);
    EXPECT_EQ(FolderNames(folder.path()), (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_TRUE(session->run.gbPararMonitor);
    EXPECT_FALSE(session->run.bProcessando);
  }
  // The rejected file's findings stay for the main window.
  EXPECT_TRUE(env.prompts.shown.empty());
}

TEST_F(WatchTest, CancelDuringAFileAsksWhetherToFinishIt) {
  struct Case {
    const char* name;
    PromptAnswer answer;
    std::vector<std::string> calls;
    std::vector<std::string> listing;
  };
  // "Yes" finishes a.txt (result, medium, rename) and ends the watch; "No" drops it and ends the
  // watch; "Cancel" goes on as if nothing happened, so both files are taken.
  const Case cases[] = {
      {"finish it", PromptAnswer::Yes, {"MontaResultado", "MidiaGerar a.txt"}, {"MIDIA_GERADA_a.txt", "b.txt"}},
      {"drop it", PromptAnswer::No, {"Reseta"}, {"a.txt", "b.txt"}},
      {"go on",
       PromptAnswer::Cancel,
       {"MidiaGerar a.txt", "Reseta", "MidiaGerar b.txt", "Reseta"},
       {"MIDIA_GERADA_a.txt", "MIDIA_GERADA_b.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir folder;
    WriteFileBytes(folder.File("a.txt"), QemFile::Operations(1000).Bytes());
    WriteFileBytes(folder.File("b.txt"), valid);
    main.calls.clear();
    env.prompts.shown.clear();
    bool asked = false;
    // The user presses "Cancelar" while the record pass of a.txt yields.
    env.yield.onYield = nullptr;
    int pass = 0;
    // This hook replaces WatchFolder's: the first yield inside the record pass clicks "Cancelar"
    // once, and yields between passes move the clock and stop after six passes.
    env.yield.onYield = [&] {
      if (session->run.bProcessando) {
        if (!asked) {
          asked = true;
          env.prompts.Script(c.answer);
          validation::cmdClose_Click(*session);
        }
        return;
      }
      Advance(env.clock, 1);
      if (++pass >= 6) session->run.gbPararMonitor = true;
    };
    validation::ScopedMainView m(*session, main);
    validation::IniciarValidacao(*session, ValidationTarget::ForFolder(folder.path()));

    EXPECT_TRUE(asked);
    ASSERT_EQ(env.prompts.shown.size(), 1u);
    EXPECT_EQ(env.prompts.shown[0].text,
              "Deseja terminar a validação que está em curso antes de encerrar o processamento?");
    EXPECT_EQ(env.prompts.shown[0].buttons, PromptButtons::YesNoCancel);
    EXPECT_EQ(main.calls, c.calls);
    EXPECT_EQ(FolderNames(folder.path()), c.listing);
  }
}

TEST_F(WatchTest, CancelWhileTheWatchWaitsLeavesNoCritiques) {
  // One stored critique, to show that cancelling clears it.
  StoreCritique(*session, 1, 2, 5, "10", 0);
  ASSERT_EQ(session->critiques.GetQtdCriticas(), 1);

  // The click comes between passes, when no file is in progress.
  Watch(5, [&](int) { validation::cmdClose_Click(*session); });

  EXPECT_TRUE(env.prompts.shown.empty());
  EXPECT_TRUE(session->run.bCancelado);
  // Cancelling while waiting discards the earlier critiques and rejections without asking.
  EXPECT_EQ(session->critiques.GetQtdCriticas(), 0);
  EXPECT_EQ(session->critiques.QtdRejeicoes(), 0);
}

TEST_F(WatchTest, AFolderThatGoesAwayEndsTheWatchNotTheProgram) {
  TempDir outer;
  const std::string folder = outer.File("entrada");
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  env.prompts.Script(PromptAnswer::Ok);

  // The watched folder is deleted after the first pass.
  WatchFolder(folder, 5, [&](int) { std::filesystem::remove_all(folder); });

  ASSERT_EQ(env.prompts.shown.size(), 1u);
  EXPECT_EQ(env.prompts.shown[0].icon, PromptIcon::Critical);
  EXPECT_NE(env.prompts.shown[0].text.find("Rotina:Tessivar.frmStatus.IniciarValidacao"), std::string::npos)
      << env.prompts.shown[0].text;
  EXPECT_TRUE(session->run.gbPararMonitor);
  // One second slept: the next pass finds no folder and ends the watch with an error message.
  EXPECT_EQ(env.clock.slept, 1000);
}

TEST(CancelButton, AsksWhatTheSituationCallsFor) {
  struct Case {
    const char* name;
    bool singleFile;
    bool processing;
    std::optional<PromptAnswer> answer;  // none: no question
    bool cancelled;
    bool watchStopped;
  };
  const char* kFileQuestion = "Deseja realmente cancelar a validação do arquivo?";
  const char* kWatchQuestion = "Deseja terminar a validação que está em curso antes de encerrar o processamento?";
  // One file: "Yes" cancels and "No" does nothing. Watch busy: "Yes" finishes the file and then
  // stops; "No" cancels and stops; "Cancel" changes nothing. Idle watch: cancels and stops without
  // asking.
  const Case cases[] = {
      {"one file, yes", true, false, PromptAnswer::Yes, true, false},
      {"one file, no", true, false, PromptAnswer::No, false, false},
      {"watch busy, yes", false, true, PromptAnswer::Yes, false, true},
      {"watch busy, no", false, true, PromptAnswer::No, true, true},
      {"watch busy, cancel", false, true, PromptAnswer::Cancel, false, false},
      {"watch idle", false, false, std::nullopt, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeEnvironment env;
    validation::ValidationSession s;
    s.singleFileMode = c.singleFile;
    s.run.bProcessando = c.processing;
    s.run.gbPararMonitor = false;
    // Nothing is scripted when no question is expected, and the count of shown prompts checks that
    // none is asked.
    if (c.answer) env.prompts.Script(*c.answer);

    validation::cmdClose_Click(s);

    EXPECT_EQ(s.run.bCancelado, c.cancelled);
    EXPECT_EQ(s.run.gbPararMonitor, c.watchStopped);
    ASSERT_EQ(env.prompts.shown.size(), c.answer ? 1u : 0u);
    if (c.answer) {
      const ShownPrompt& p = env.prompts.shown[0];
      EXPECT_EQ(p.icon, PromptIcon::Question);
      EXPECT_EQ(p.title, "Tessivar");
      EXPECT_EQ(p.text, c.singleFile ? kFileQuestion : kWatchQuestion);
      EXPECT_EQ(p.buttons, c.singleFile ? PromptButtons::YesNo : PromptButtons::YesNoCancel);
    }
  }
}

TEST(Moves, NeverReplaceWhatIsThere) {
  using Move = int (*)(const std::string&, const std::string&);
  // Both moves return an errno-style code: EEXIST when the target exists, leaving both files as
  // they were, and 0 on success, after which the source name is gone.
  const std::pair<const char*, Move> moves[] = {{"rename", validation::MoveNoReplace},
                                                {"link", validation::MoveByLink}};
  for (const auto& [name, move] : moves) {
    SCOPED_TRACE(name);
    TempDir d;
    WriteFileBytes(d.File("from"), "new");
    WriteFileBytes(d.File("to"), "old");
    EXPECT_EQ(move(d.File("from"), d.File("to")), EEXIST);
    EXPECT_EQ(ReadFileBytes(d.File("from")), "new");
    EXPECT_EQ(ReadFileBytes(d.File("to")), "old");
    EXPECT_EQ(move(d.File("from"), d.File("free")), 0);
    EXPECT_EQ(FolderNames(d.path()), (std::vector<std::string>{"free", "to"}));
    EXPECT_EQ(ReadFileBytes(d.File("free")), "new");
  }
}

}  // namespace
}  // namespace tessivar::testing
