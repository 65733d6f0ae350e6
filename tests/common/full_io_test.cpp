#include "io/full_io.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

namespace tessivar {
namespace {

using namespace std::chrono_literals;

// Both ends of a pipe, closed with the test unless closed before.
class Pipe {
 public:
  Pipe() { EXPECT_EQ(::pipe(fds_), 0); }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  int ReadEnd() const { return fds_[0]; }
  int WriteEnd() const { return fds_[1]; }
  void CloseRead() { Close(fds_[0]); }
  void CloseWrite() { Close(fds_[1]); }

 private:
  static void Close(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  int fds_[2] = {-1, -1};
};

std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 131 + i / 65536);
  return bytes;
}

// Sends SIGUSR1 to one thread every millisecond, with a handler installed
// without SA_RESTART: its blocked reads and writes return early, with EINTR
// or with part of the bytes. Stop it before joining the thread: a joined
// thread's handle names no thread any more.
class Interrupter {
 public:
  explicit Interrupter(pthread_t target) {
    struct sigaction action {};
    action.sa_handler = [](int) { handled.fetch_add(1); };
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    ::sigaction(SIGUSR1, &action, &previous_);
    handled = 0;
    sender_ = std::thread([this, target] {
      while (!stop_) {
        ::pthread_kill(target, SIGUSR1);
        std::this_thread::sleep_for(1ms);
      }
    });
  }
  ~Interrupter() {
    Stop();
    ::sigaction(SIGUSR1, &previous_, nullptr);
  }

  // Waits, however slow the machine, until `count` more signals were
  // handled; false after a minute without them.
  bool AwaitHandled(int count) {
    const int until = handled.load() + count;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (handled.load() < until) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(100us);
    }
    return true;
  }
  void Stop() {
    stop_ = true;
    if (sender_.joinable()) sender_.join();
  }

  static inline std::atomic<int> handled{0};

 private:
  std::atomic<bool> stop_{false};
  std::thread sender_;
  struct sigaction previous_ {};
};

// Waits until the pipe holds as many bytes as it can take, its writer then
// waiting inside write() with part of its bytes written, and two signals
// have come since: that write has ended early. False when the writer closed
// its end first.
bool AwaitWriterInterrupted(int readEnd) {
  const int capacity = ::fcntl(readEnd, F_GETPIPE_SZ);
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  int handledWhenFull = -1;
  for (;;) {
    struct pollfd end {
      readEnd, POLLIN, 0
    };
    if (::poll(&end, 1, 0) == 1 && (end.revents & POLLHUP) != 0) return false;
    int held = 0;
    if (capacity <= 0 || ::ioctl(readEnd, FIONREAD, &held) != 0) return false;
    if (handledWhenFull < 0 && held >= capacity) handledWhenFull = Interrupter::handled.load();
    if (handledWhenFull >= 0 && Interrupter::handled.load() >= handledWhenFull + 2) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(100us);
  }
}

TEST(FullIo, ReadFullGathersPiecesUntilTheSizeOrTheEndOfFile) {
  struct Case {
    const char* name;
    std::vector<std::string> pieces;  // written with pauses between them, then the pipe is closed
    std::size_t asked;
    std::string expected;
  };
  const Case cases[] = {
      {"one piece", {"abcdef"}, 6, "abcdef"},
      {"pieces with pauses", {"ab", "cd", "ef"}, 6, "abcdef"},
      {"stops at the size asked", {"abc", "defgh"}, 5, "abcde"},
      {"end of file first", {"ab", "c"}, 6, "abc"},
      {"empty file", {}, 4, ""},
      {"nothing asked", {"abc"}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pipe pipe;
    std::thread writer([&] {
      for (const std::string& piece : c.pieces) {
        std::this_thread::sleep_for(5ms);
        EXPECT_EQ(::write(pipe.WriteEnd(), piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));
      }
      pipe.CloseWrite();
    });
    std::string buffer(c.asked + 1, '#');
    const ssize_t got = ReadFull(pipe.ReadEnd(), buffer.data(), c.asked);
    writer.join();
    ASSERT_EQ(got, static_cast<ssize_t>(c.expected.size()));
    EXPECT_EQ(buffer.substr(0, c.expected.size()), c.expected);
    EXPECT_EQ(buffer[c.expected.size()], '#');  // nothing past what was read
  }
}

TEST(FullIo, FailsWithTheErrorOfTheCall) {
  char byte = 'x';
  errno = 0;
  EXPECT_EQ(ReadFull(-1, &byte, 1), -1);
  EXPECT_EQ(errno, EBADF);
  errno = 0;
  EXPECT_FALSE(WriteFull(-1, &byte, 1));
  EXPECT_EQ(errno, EBADF);

  // A pipe nobody reads any more.
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &previous);
  Pipe pipe;
  pipe.CloseRead();
  errno = 0;
  EXPECT_FALSE(WriteFull(pipe.WriteEnd(), "abc", 3));
  EXPECT_EQ(errno, EPIPE);
  ::sigaction(SIGPIPE, &previous, nullptr);
}

// 4 MiB through a pipe of 64 KiB while a signal keeps interrupting the
// side under test: every byte arrives once and in order.
constexpr std::size_t kLarge = std::size_t{4} << 20;

TEST(FullIo, WriteFullContinuesAfterSignalsAndPartialWrites) {
  const std::string sent = Pattern(kLarge);
  Pipe pipe;
  bool written = false;
  std::thread writer([&] {
    written = WriteFull(pipe.WriteEnd(), sent.data(), sent.size());
    pipe.CloseWrite();
  });
  std::string received;
  {
    Interrupter interrupter(writer.native_handle());
    // Signals that come while the writer waits on the full pipe end its
    // write with part of the bytes, whatever the machine's pace.
    EXPECT_TRUE(AwaitWriterInterrupted(pipe.ReadEnd()));
    std::vector<char> chunk(65536);
    for (;;) {
      const ssize_t n = ::read(pipe.ReadEnd(), chunk.data(), chunk.size());
      if (n < 0 && errno == EINTR) continue;
      EXPECT_GE(n, 0);
      if (n <= 0) break;
      received.append(chunk.data(), static_cast<std::size_t>(n));
      std::this_thread::sleep_for(1ms);  // the writer waits on a full pipe
    }
    interrupter.Stop();
    writer.join();
  }
  EXPECT_TRUE(written);
  EXPECT_TRUE(received == sent);
}

TEST(FullIo, ReadFullContinuesAfterSignals) {
  const std::string sent = Pattern(kLarge);
  Pipe pipe;
  std::string received(kLarge, '\0');
  ssize_t got = 0;
  std::thread reader([&] {
    got = ReadFull(pipe.ReadEnd(), received.data(), received.size());
    // Whatever a failed read left in the pipe, so that the writing side ends.
    char rest[4096];
    ssize_t n;
    while ((n = ::read(pipe.ReadEnd(), rest, sizeof rest)) > 0 || (n < 0 && errno == EINTR)) {
    }
  });
  {
    Interrupter interrupter(reader.native_handle());
    // The reader waits on the empty pipe while signals come.
    EXPECT_TRUE(interrupter.AwaitHandled(2));
    for (std::size_t at = 0; at < sent.size(); at += 65536) {
      std::this_thread::sleep_for(1ms);  // the reader waits on an empty pipe
      if (!WriteFull(pipe.WriteEnd(), sent.data() + at, 65536)) break;
    }
    pipe.CloseWrite();
    interrupter.Stop();
    reader.join();
  }
  EXPECT_EQ(got, static_cast<ssize_t>(kLarge));
  EXPECT_TRUE(received == sent);
}

}  // namespace
}  // namespace tessivar
