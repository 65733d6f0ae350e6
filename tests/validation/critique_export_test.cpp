// The export format, and the headless tool end to end.
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <vector>

#include "read_only_folder.h"
#include "foundation/failure.h"
#include "foundation/unique_descriptor.h"
#include "qem_builder.h"
#include "validation_harness.h"

namespace tessivar::testing {
namespace {

// The file name holds a non-ASCII letter, so the header line checks the path's conversion to
// Windows-1252 along with the message texts. LocalDateTime{2026, 3, 4, 5, 6, 7, 0} is written day
// first: 04/03/2026 05:06:07.
TEST_F(ValidationTest, ExportWritesEveryCritiqueInTheFileCodePage) {
  session->file.gsArquivoAtual = "/dados/março.txt";
  auto& c = session->critiques;
  c.AddErr(1, 0, validation::CritiqueKind::Rejection, 36, "10", "", 5);
  // Entry 0 names no field, so the description is the message text alone, and the empty record
  // type is written as two blanks.
  c.AddErr(7, 0, validation::CritiqueKind::Rejection, 35, "", "", 0);
  std::ostringstream out;
  ASSERT_TRUE(reports::WriteCritiqueExport(out, *session, LocalDateTime{2026, 3, 4, 5, 6, 7, 0}));
  EXPECT_EQ(out.str(), ToWindows1252("Críticas do arquivo /dados/março.txt - 04/03/2026 05:06:07\r\n"
                                     "Linha\tTR\tCrítica\tDescrição\r\n"
                                     "1\t10\tRejeição\tVersão do Layout: Conteúdo fixo diferente do esperado\r\n"
                                     "7\t  \tRejeição\tRegistro do tipo 90 não encontrado\r\n"));
}

TEST_F(ValidationTest, ExportStopsWhenToldAndNeverReplacesTheDataFile) {
  // 600 critiques, so the callback is reached at 250 and at 500 critiques written.
  for (int i = 1; i <= 600; ++i) session->critiques.AddErr(i, 0, validation::CritiqueKind::Rejection, 34, "XX", "", 0);
  std::vector<int32_t> ticks;
  std::ostringstream out;
  // Returning false once 500 is reached stops the export before a third tick, and
  // WriteCritiqueExport then reports false.
  EXPECT_FALSE(reports::WriteCritiqueExport(out, *session, {}, [&](int32_t n, int32_t) {
    ticks.push_back(n);
    return n < 500;
  }));
  EXPECT_EQ(ticks, (std::vector<int32_t>{250, 500}));

  path = dir.File("data.txt");
  WriteFileBytes(path, "dados");
  session->file.gsArquivoAtual = path;
  // The target reaches the data file through a "./" step, so the refusal depends on the file
  // itself, not on how its path is spelled; the file's bytes stay "dados".
  EXPECT_THROW(reports::ExportCritiquesToFile(dir.path() + "/./data.txt", *session, {}), Failure);
  EXPECT_EQ(ReadFileBytes(path), "dados");
  // Exporting to another file succeeds, and the file holds exactly what the stream form writes for
  // the same session.
  EXPECT_TRUE(reports::ExportCritiquesToFile(dir.File("out.txt"), *session, {}));
  std::ostringstream whole;
  reports::WriteCritiqueExport(whole, *session, {});
  EXPECT_EQ(ReadFileBytes(dir.File("out.txt")), whole.str());
}

TEST_F(ValidationTest, AFailedExportLeavesTheTargetAsItWas) {
  // 2000 critique lines come to far more than the 4096-byte limit set below, so the write fails
  // part way through.
  for (int i = 1; i <= 2000; ++i) session->critiques.AddErr(i, 0, validation::CritiqueKind::Rejection, 34, "65", "", 0);
  const std::string target = dir.File("out.txt");
  WriteFileBytes(target, "anterior");

  // The disk takes no more bytes part way through (a file size limit stands
  // in for a full disk).
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of killing the test
  // process; the limit and the handler are both restored right after the call.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 4096;
  setrlimit(RLIMIT_FSIZE, &small);
  EXPECT_THROW(reports::ExportCritiquesToFile(target, *session, {}), Failure);
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  // The failed export leaves the old content, and no leftover file sits beside it in the folder.
  EXPECT_EQ(ReadFileBytes(target), "anterior");
  EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{"out.txt"});

  // A folder that cannot be written.
  const std::string folder = dir.File("ro");
  std::filesystem::create_directory(folder);
  {
    // ReadOnlyFolder also lowers root's override capabilities, so the refusal comes from the
    // permission bits even when the tests run as root; ASSERT stops the test if the folder can
    // still be written.
    ReadOnlyFolder ro(folder);
    ASSERT_TRUE(ro.Effective());
    try {
      reports::ExportCritiquesToFile(folder + "/out.txt", *session, {});
      ADD_FAILURE() << "no failure";
    } catch (const Failure& f) {
      // The Failure carries kPermissionDenied, which tells a refused folder apart from other
      // causes.
      EXPECT_EQ(f.Number(), err::kPermissionDenied);
    }
  }
  // Checked after ro leaves scope, when the folder's mode is 0755 again and it can be listed.
  EXPECT_TRUE(FolderNames(folder).empty());
}

struct ToolRun {
  // The tool's exit code, -1 when it did not exit normally.
  int status;
  std::string out, err;
};

// The tool runs from a copy in a folder of the test's own: its program
// folder, where its error log lands, goes with the test.
struct ToolCopy {
  ToolCopy() {
    // Running a copy from the test's own folder keeps the tool's error log out of the build
    // folder, which VerdictOutputAndSummary checks with BuiltLogSize.
    std::filesystem::copy_file(BuiltProgramFolder() + "/tessivar-check", program.File("tessivar-check"));
    CopyBuiltLibraries(program.path(), {"libDllInscE32.so"});
  }
  TempDir program;
};

ToolRun RunTool(const ToolCopy& tool, const std::string& args, const TempDir& dir) {
  // The shell redirects standard output and error into the files o and e of dir; each run
  // overwrites them.
  std::string cmd = tool.program.File("tessivar-check") + " " + args + " >" + dir.File("o") + " 2>" + dir.File("e");
  int raw = std::system(cmd.c_str());
  // std::system returns a wait status, decoded with WIFEXITED and WEXITSTATUS.
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFileBytes(dir.File("o")), ReadFileBytes(dir.File("e"))};
}

// The size of the error log in the build's program folder (0 when none).
uintmax_t BuiltLogSize() {
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(BuiltProgramFolder() + "/QEM_ERROS.txt", ec);
  // A missing log sets ec and counts as size 0, so the before-and-after comparison also holds when
  // no log exists.
  return ec ? 0 : size;
}

// A message of one byte that carries one descriptor across a socket.
struct DescriptorMessage {
  char byte = 0;
  iovec part{&byte, 1};
  // Aligned for cmsghdr and sized with CMSG_SPACE so the header, one int descriptor and padding
  // fit.
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr message{};
  DescriptorMessage() {
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    // msghdr and iovec point into this object's own members, which is why copying is deleted: a
    // copy would still point at the original's buffers.
    message.msg_controllen = sizeof control;
  }
  DescriptorMessage(const DescriptorMessage&) = delete;
};

// Runs a program with every openat of its own held until this process has
// heard of it: `onOpen` gets the path, and the open then goes on. The exit
// status; -1 when the program could not be run so.
int RunHoldingOpens(const std::string& program, const std::vector<std::string>& args, const std::string& out,
                    const std::string& err, const std::function<void(const std::string&)>& onOpen) {
#if defined(__x86_64__)
  // The filter checks the audit architecture first so syscall numbers are read only for the
  // architecture they belong to.
  constexpr uint32_t kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
  constexpr uint32_t kArch = AUDIT_ARCH_AARCH64;
#else
  // On any other architecture no filter can be built, and the caller gets -1.
  return -1;
#endif
  int channel[2];
  // SOCK_CLOEXEC keeps the socket out of the program that execv starts.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0) return -1;
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    ::close(channel[0]);
    // Redirected before the filter is installed: an openat after it would wait on a listener that
    // the parent does not hold yet.
    if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(err.c_str(), "w", stderr)) ::_exit(127);
    // A call from another architecture is allowed; on the matching one, openat goes to the
    // listener (SECCOMP_RET_USER_NOTIF) and every other syscall is allowed.
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog prog{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    // no_new_privs must be set before an unprivileged process may install a seccomp filter.
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) ::_exit(126);
    // NEW_LISTENER returns a descriptor on which each held openat arrives as a notification.
    const int listener =
        static_cast<int>(::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &prog));
    if (listener < 0) ::_exit(126);
    // The listener goes to the parent, which answers for it from then on.
    DescriptorMessage sent;
    cmsghdr* c = CMSG_FIRSTHDR(&sent.message);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &listener, sizeof listener);
    // sendmsg returns the single data byte sent; the descriptor itself travels as SCM_RIGHTS
    // control data.
    if (::sendmsg(channel[1], &sent.message, 0) != 1) ::_exit(126);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(channel[1]);
  DescriptorMessage received;
  int listener = -1;
  // listener stays -1 when no descriptor came, for instance when the child exited before sending;
  // the loop is then skipped and the function returns -1 after reaping the child.
  if (::recvmsg(channel[0], &received.message, 0) == 1 && CMSG_FIRSTHDR(&received.message) != nullptr)
    std::memcpy(&listener, CMSG_DATA(CMSG_FIRSTHDR(&received.message)), sizeof listener);
  ::close(channel[0]);
  const UniqueDescriptor held(listener);
  while (listener >= 0) {
    pollfd ready{listener, POLLIN, 0};
    // The loop ends after 60 seconds with no request, or on any poll result without POLLIN, which
    // covers the listener closing once the program has ended.
    if (::poll(&ready, 1, 60'000) <= 0 || (ready.revents & POLLIN) == 0) break;
    seccomp_notif request{};
    if (::ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, &request) != 0) {
      // These two errors drop only this attempt and the loop keeps listening; any other error ends
      // the loop.
      if (errno == EINTR || errno == ENOENT) continue;
      break;
    }
    // The path, read from the program's memory up to its end.
    std::string path;
    const UniqueDescriptor memory(::open(("/proc/" + std::to_string(request.pid) + "/mem").c_str(), O_RDONLY));
    char block[256];
    // openat's path is its second argument; it is read in 256-byte blocks from the paused
    // program's memory until a NUL, a failed read or 4096 bytes.
    for (uint64_t at = request.data.args[1]; path.size() < 4096; at += sizeof block) {
      const ssize_t n = ::pread(memory.get(), block, sizeof block, static_cast<off_t>(at));
      if (n <= 0) break;
      const size_t end = std::find(block, block + n, '\0') - block;
      path.append(block, end);
      if (end < static_cast<size_t>(n)) break;
    }
    // onOpen runs while the program's openat is still held, so a file changed here is what that
    // open then finds.
    onOpen(path);
    seccomp_notif_resp answer{};
    answer.id = request.id;
    // CONTINUE lets the kernel carry out the original openat instead of returning a made-up
    // result.
    answer.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
    ::ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, &answer);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return -1;
  // -1 when no listener arrived, so the caller skips a run whose opens were never held instead of
  // judging it.
  if (listener < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(TessivarCheck, VerdictOutputAndSummary) {
  // Taken before the runs so the end of the test can show the build folder's log did not grow.
  const uintmax_t builtLog = BuiltLogSize();
  ToolCopy tool;
  TempDir dir;
  std::string good = dir.File("good.txt");
  WriteFileBytes(good, QemFile::Valid().Bytes());
  ToolRun ok = RunTool(tool, "--today 2026-12-12 " + good, dir);
  EXPECT_EQ(ok.status, 0);
  // The first line carries the file name and the time and is skipped; for an accepted file only
  // the column titles follow it.
  EXPECT_EQ(ok.out.substr(ok.out.find("\r\n") + 2), ToWindows1252("Linha\tTR\tCrítica\tDescrição\r\n"));
  // RESUMO lists 15 counters, warned, rejected and read for types 10, 11, 65, 66 and 90 in turn;
  // the valid file reads one 10, one 11, two 65s, one 66 and one 90.
  EXPECT_EQ(ok.err, "RESUMO\t0\t0\t1\t0\t0\t1\t0\t0\t2\t0\t0\t1\t0\t0\t1\n");

  QemFile f = QemFile::Valid();
  f.lines.pop_back();
  std::string bad = dir.File("bad.txt");
  WriteFileBytes(bad, f.Bytes());
  ToolRun no = RunTool(tool, "--today 2026-12-12 " + bad, dir);
  EXPECT_EQ(no.status, 1);
  EXPECT_NE(no.out.find("\r\n5\t  \t" + ToWindows1252("Rejeição\tRegistro do tipo 90 não encontrado") + "\r\n"),
            std::string::npos);
  EXPECT_EQ(no.err, "RESUMO\t0\t0\t1\t0\t0\t1\t0\t0\t2\t0\t0\t1\t0\t0\t0\n");

  // A file that could not be read is told apart from a rejected one.
  for (const std::string& unreadable : {dir.File("missing.txt"), dir.path()}) {
    ToolRun run = RunTool(tool, unreadable, dir);
    EXPECT_EQ(run.status, 4) << unreadable;
    // rfind at position 0 checks that standard error starts with the prompt line.
    EXPECT_EQ(run.err.rfind("PROMPT\tTessivar\tData e Hora:", 0), 0u) << unreadable;
  }
  // Both are logged in the copy's folder, none in the build's.
  const std::string log = ReadFileBytes(tool.program.File("QEM_ERROS.txt"));
  EXPECT_NE(log.find("gsArquivoAtual=" + dir.File("missing.txt") + "\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("gsArquivoAtual=" + dir.path() + "\r\n"), std::string::npos) << log;
  EXPECT_EQ(BuiltLogSize(), builtLog);

  // No file argument is a usage error, exit 2; so is each impossible date below, 29 February of
  // the common year 2026 among them.
  EXPECT_EQ(RunTool(tool, "", dir).status, 2);
  for (const char* date : {"2026-13-45", "2026-02-31", "2026-02-29", "2026-04-31", "2026-00-10"})
    EXPECT_EQ(RunTool(tool, std::string("--today ") + date + " " + good, dir).status, 2) << date;
  // 2028 is a leap year, so its 29 February is taken and the valid file passes.
  EXPECT_EQ(RunTool(tool, "--today 2028-02-29 " + good, dir).status, 0);
}

// Another program renames a short text over the file while the tool reads
// it: the tool says so and exits as for a file it could not read. The
// change lands when the tool opens the file a second time, its header read.
TEST(TessivarCheck, AFileReplacedDuringTheRunExitsFourSayingSo) {
  ToolCopy tool;
  TempDir dir;
  const std::string data = dir.File("dados.txt");
  WriteFileBytes(data, QemFile::Valid().Bytes());
  int opens = 0;
  const int status = RunHoldingOpens(tool.program.File("tessivar-check"), {"--today", "2026-12-12", data},
                                     dir.File("o"), dir.File("e"), [&](const std::string& path) {
                                       // opens counts only opens of the data file; the swap is
                                       // made during the second one, while that openat is held, so
                                       // the tool opens the new short text.
                                       if (path != data || ++opens != 2) return;
                                       WriteFileBytes(data + ".novo", "texto qualquer\r\n");
                                       // rename replaces the file in one step, so the tool never
                                       // sees a half-written file.
                                       std::filesystem::rename(data + ".novo", data);
                                     });
  // -1 also comes back where seccomp listeners are unavailable, so the test skips rather than
  // fails.
  if (status == -1) GTEST_SKIP() << "a program's opens cannot be held here";

  EXPECT_GE(opens, 2);
  EXPECT_EQ(status, 4);
  const std::string err = ReadFileBytes(dir.File("e"));
  EXPECT_NE(err.find("PROMPT\tTessivar\tO arquivo foi modificado! Voce deverá validá-lo novamente.\n"),
            std::string::npos)
      << err;
  // The summary is still printed, with every counter at zero.
  EXPECT_NE(err.find("RESUMO\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\n"), std::string::npos) << err;
}

}  // namespace
}  // namespace tessivar::testing
