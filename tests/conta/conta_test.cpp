/*
 * Tests the line-counting library, loaded at run time with dlopen. Each export is found by its
 * mangled and its plain name, and its counts and returned lines are checked against fixed files
 * and against ModelChunks, which turns CR LF into LF and cuts chunks of at most size - 1
 * characters. The library is opened once per suite and shared through a static handle. SetUp then
 * looks up the four function pointers before each test, and File writes each test's input into
 * that test's own temporary folder. The chunk scan from chunk_count.h is also called directly, and
 * readelf checks which libraries the build needs.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "chunk_count.h"
#include "conta_model.h"
#include "interfaces/conta.h"
#include "test_support.h"

namespace {

using tessivar::testing::ModelChunks;

using tessivar::testing::BuiltProgramFolder;
using tessivar::testing::TempDir;
using tessivar::testing::WriteFileBytes;

class Conta : public ::testing::Test {
 protected:
  // RTLD_NOW resolves every symbol at open time, so a missing dependency fails here rather than at
  // a first call; RTLD_LOCAL keeps the library's symbols out of the global namespace.
  static void SetUpTestSuite() {
    std::string path = BuiltProgramFolder() + "/libconta.so";
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
  }
  static void TearDownTestSuite() {
    if (handle_) dlclose(handle_);
    handle_ = nullptr;
  }
  // A missing name is recorded as a failure, but null is still returned, so the caller decides
  // whether to go on.
  static void* Sym(const char* name) {
    void* p = dlsym(handle_, name);
    EXPECT_NE(p, nullptr) << name;
    return p;
  }
  void SetUp() override {
    // Checked again per test because an assertion that fails in SetUpTestSuite leaves handle_ null
    // without stopping the tests.
    ASSERT_NE(handle_, nullptr);
    contalinha_ = reinterpret_cast<conta_contalinha_fn>(Sym("_Z10contalinhaPKc"));
    retornalinha_ = reinterpret_cast<conta_retornalinha_fn>(Sym("_Z12retornalinhaPKcPcl"));
    retornalinhatam_ = reinterpret_cast<conta_retornalinhatam_fn>(Sym("_Z15retornalinhatamPKcPcll"));
    xcontalinha_ = reinterpret_cast<conta_xcontalinha_fn>(Sym("_Z11xcontalinhaPKcPi"));
  }
  std::string File(const std::string& bytes, const std::string& name = "f.txt") {
    std::string path = dir_.File(name);
    WriteFileBytes(path, bytes);
    return path;
  }
  // The buffer holds tamanho + 1 bytes of '#', and at least two bytes when tamanho is zero or
  // negative. `line` takes the text up to the first NUL. The return value is the number of the
  // line reached: the line asked for, or the total count when the number is 0 or past the end.
  long Tam(const std::string& path, long tamanho, long numero, std::string* line = nullptr) {
    std::vector<char> buf(static_cast<size_t>(tamanho > 0 ? tamanho : 1) + 1, '#');
    long r = retornalinhatam_(path.c_str(), buf.data(), tamanho, numero);
    if (line) *line = buf.data();
    return r;
  }

  static inline void* handle_ = nullptr;
  TempDir dir_;
  conta_contalinha_fn contalinha_ = nullptr;
  conta_retornalinha_fn retornalinha_ = nullptr;
  conta_retornalinhatam_fn retornalinhatam_ = nullptr;
  conta_xcontalinha_fn xcontalinha_ = nullptr;
};

TEST_F(Conta, EveryExportWorksUnderBothNames) {
  std::string path = File("um\r\ndois\r\ntres");
  struct Pair {
    const char* mangled;
    const char* plain;
  };
  for (Pair p : {Pair{"_Z10contalinhaPKc", "contalinha"}, Pair{"_Z12retornalinhaPKcPcl", "retornalinha"},
                 Pair{"_Z15retornalinhatamPKcPcll", "retornalinhatam"}, Pair{"_Z11xcontalinhaPKcPi", "xcontalinha"}}) {
    // Both names must resolve to the same address, not merely to code that behaves the same.
    EXPECT_EQ(Sym(p.mangled), Sym(p.plain)) << p.plain;
  }
  auto plainCount = reinterpret_cast<conta_contalinha_fn>(Sym("contalinha"));
  auto plainLine = reinterpret_cast<conta_retornalinha_fn>(Sym("retornalinha"));
  auto plainTam = reinterpret_cast<conta_retornalinhatam_fn>(Sym("retornalinhatam"));
  auto plainX = reinterpret_cast<conta_xcontalinha_fn>(Sym("xcontalinha"));
  EXPECT_EQ(contalinha_(path.c_str()), 3);
  EXPECT_EQ(plainCount(path.c_str()), 3);
  char line[1024] = {};
  EXPECT_EQ(retornalinha_(path.c_str(), line, 2), 2);
  EXPECT_STREQ(line, "dois\n");
  EXPECT_EQ(plainLine(path.c_str(), line, 3), 3);
  EXPECT_STREQ(line, "tres");  // a last line without LF counts, as it stands
  EXPECT_EQ(plainTam(path.c_str(), line, 4, 1), 1);
  EXPECT_STREQ(line, "um\n");
  int n = -5;
  xcontalinha_(path.c_str(), &n);
  EXPECT_EQ(n, 3);
  n = -5;
  plainX(path.c_str(), &n);
  EXPECT_EQ(n, 3);
}

TEST_F(Conta, LongLinesCountAsOneLinePerChunk) {
  std::string path = File(std::string(2000, 'x') + "\r\n" + "fim\r\n");
  // contalinha cuts at 1023 characters, so the 2000 x's give two chunks (1023, then 977 plus LF),
  // and "fim" gives a third.
  EXPECT_EQ(contalinha_(path.c_str()), 3);
  int n = 0;
  xcontalinha_(path.c_str(), &n);
  EXPECT_EQ(n, 12);
  EXPECT_EQ(Tam(path, 200, 99), 12);
  std::string line;
  EXPECT_EQ(Tam(path, 200, 11, &line), 11);
  EXPECT_EQ(line, std::string(10, 'x') + "\n");
  char buf[1024];
  EXPECT_EQ(retornalinha_(path.c_str(), buf, 1), 1);
  EXPECT_EQ(std::string(buf), std::string(1023, 'x'));
  EXPECT_EQ(retornalinha_(path.c_str(), buf, 2), 2);
  EXPECT_EQ(std::string(buf), std::string(977, 'x') + "\n");
  // A line of exactly size - 1 characters leaves its LF as a line of its own.
  path = File("abc\n", "g.txt");
  // With size 4 a chunk holds 3 characters, so "abc" fills chunk 1. With size 2 each of a, b, c
  // and LF is a chunk of its own, 4 in all.
  EXPECT_EQ(Tam(path, 4, 2, &line), 2);
  EXPECT_EQ(line, "\n");
  EXPECT_EQ(Tam(path, 2, 9), 4);
}

TEST_F(Conta, EmptyFileAndLinesBeyondTheEndLeaveTheBufferAlone) {
  std::string empty = File("", "empty.txt");
  EXPECT_EQ(contalinha_(empty.c_str()), 0);
  char buf[1024];
  // The buffer is filled with '#' and cut at ten characters, so any byte the call writes shows up
  // in the string comparison.
  std::memset(buf, '#', sizeof buf);
  buf[10] = '\0';
  EXPECT_EQ(retornalinha_(empty.c_str(), buf, 1), 0);
  EXPECT_STREQ(buf, "##########");
  std::string path = File("a\r\nb\r\n");
  EXPECT_EQ(retornalinha_(path.c_str(), buf, 3), 2);
  EXPECT_EQ(retornalinha_(path.c_str(), buf, 0), 2);
  EXPECT_EQ(retornalinha_(path.c_str(), buf, -7), 2);
  EXPECT_STREQ(buf, "##########");
}

TEST_F(Conta, RefusesWhatCannotBeReadWithoutHanging) {
  std::string path = File("a\n");
  std::string fifo = dir_.File("fifo");
  // Opening a FIFO that has no writer for reading blocks under POSIX, so a library that opened it
  // that way would hang this test instead of failing it.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  char buf[16];
  for (const std::string& bad : {dir_.File("missing"), dir_.path(), fifo}) {
    EXPECT_EQ(contalinha_(bad.c_str()), -1) << bad;
    EXPECT_EQ(retornalinha_(bad.c_str(), buf, 1), -1) << bad;
    EXPECT_EQ(retornalinhatam_(bad.c_str(), buf, 16, 1), -1) << bad;
    int n = 7;
    xcontalinha_(bad.c_str(), &n);
    // On failure xcontalinha stores 0, not -1.
    EXPECT_EQ(n, 0) << bad;
  }
  EXPECT_EQ(contalinha_(nullptr), -1);
  EXPECT_EQ(retornalinha_(path.c_str(), nullptr, 1), -1);
  EXPECT_EQ(retornalinhatam_(path.c_str(), nullptr, 16, 1), -1);
  // A size of 1 leaves no room for a character beside the closing NUL.
  for (long tamanho : {1L, 0L, -5L}) EXPECT_EQ(retornalinhatam_(path.c_str(), buf, tamanho, 1), -1) << tamanho;
  xcontalinha_(path.c_str(), nullptr);  // nothing to store into: no crash
}

TEST_F(Conta, CrLfSplitAcrossReadBlocksReadsAsLf) {
  // A CR just before each power-of-two offset, followed by LF in one file and
  // by another byte in a second: whatever block size the reader uses, pairs
  // and lone CRs meet its block ends.
  for (char after : {'\n', 'z'}) {
    // 1100000 bytes reach past the last offset used, 1 << 20 = 1048576.
    std::string raw(1100000, 'a');
    for (size_t b = 512; b <= (size_t{1} << 20); b *= 2) {
      raw[b - 1] = '\r';
      raw[b] = after;
    }
    raw += "\r";  // a CR that ends the file stays a character
    std::string path = File(raw);
    for (long size : {1024L, 200L, 70000L}) {
      std::vector<std::string> model = ModelChunks(raw, size);
      EXPECT_EQ(Tam(path, size, 0), static_cast<long>(model.size())) << size;
      // With more than 50 chunks only every 97th is fetched, which keeps the run short while still
      // sampling across the file; the last chunk is checked separately after the loop.
      for (size_t i = 0; i < model.size(); i += (model.size() > 50 ? 97 : 1)) {
        std::string line;
        ASSERT_EQ(Tam(path, size, static_cast<long>(i + 1), &line), static_cast<long>(i + 1));
        EXPECT_EQ(line, model[i]) << "size " << size << " line " << i + 1;
      }
      std::string last;
      EXPECT_EQ(Tam(path, size, static_cast<long>(model.size()), &last), static_cast<long>(model.size()));
      EXPECT_EQ(last, model.back());
    }
    // Every line that holds a split pair ends with LF alone.
    if (after == '\n') {
      for (long i = 1; i <= contalinha_(path.c_str()); ++i) {
        char buf[1024];
        ASSERT_EQ(retornalinha_(path.c_str(), buf, i), i);
        EXPECT_EQ(std::strstr(buf, "\r\n"), nullptr) << i;
      }
    }
  }
}

// A last line that ends exactly at a read block's end, or whose CR LF spans
// two blocks, for chunks narrower and wider than the block.
TEST_F(Conta, LastLineAtAReadBlockEdge) {
  // The chunk sizes fall below and above these block sizes, so a chunk may end before the block
  // edge or reach across it.
  for (size_t edge : {size_t{64} << 10, size_t{256} << 10, size_t{1} << 20}) {
    // In order: a CR LF split across the edge, a CR LF that ends exactly at the edge, a line with
    // no line end that fills the block exactly, and a lone CR as the block's last byte.
    const std::string cases[] = {
        std::string(edge - 1, 'a') + "\r\n",
        std::string(edge - 2, 'a') + "\r\n",
        std::string(edge, 'a'),
        std::string(edge - 1, 'a') + "\r",
    };
    for (const std::string& raw : cases) {
      const std::string path = File(raw);
      for (long size : {70000L, 300000L, 2000000L}) {
        SCOPED_TRACE("edge " + std::to_string(edge) + ", " + std::to_string(raw.size()) + " bytes, size " +
                     std::to_string(size));
        const std::vector<std::string> model = ModelChunks(raw, size);
        ASSERT_EQ(Tam(path, size, 0), static_cast<long>(model.size()));
        std::string last;
        EXPECT_EQ(Tam(path, size, static_cast<long>(model.size()), &last), static_cast<long>(model.size()));
        EXPECT_TRUE(last == model.back());
      }
    }
  }
}

TEST_F(Conta, MatchesTheLineModelOnRandomText) {
  // The fixed seed makes every run draw the same text and sizes.
  std::mt19937 rng(12345);
  const char alphabet[] = {'a', 'b', '\r', '\n', '\r', '\0'};
  for (int round = 0; round < 6; ++round) {
    std::string raw(rng() % 700000, 'a');
    // Odd rounds add lone CRs and NUL bytes.
    for (char& c : raw) c = alphabet[rng() % (round % 2 ? 6 : 4)];
    std::string path = File(raw);
    // Narrow chunks and chunks wide enough for the bulk count.
    long size = round < 3 ? 2 + static_cast<long>(rng() % 40) : 65 + static_cast<long>(rng() % 300);
    std::vector<std::string> model = ModelChunks(raw, size);
    ASSERT_EQ(Tam(path, size, 0), static_cast<long>(model.size()));
    for (int k = 0; k < 30 && !model.empty(); ++k) {
      size_t i = rng() % model.size();
      // The buffer is exactly `size` bytes: the longest chunk, size - 1 bytes, and its NUL just
      // fit, so any write past them goes beyond the buffer.
      std::vector<char> buf(static_cast<size_t>(size), '#');
      ASSERT_EQ(retornalinhatam_(path.c_str(), buf.data(), size, static_cast<long>(i + 1)), static_cast<long>(i + 1));
      // Bytes as read, NUL bytes of the text included, then the closing NUL.
      EXPECT_EQ(std::string(buf.data(), model[i].size()), model[i]);
      EXPECT_EQ(buf[model[i].size()], '\0');
    }
  }
}

// A count past what the caller's type holds is refused, never wrapped; a
// small limit stands in for an int's.
TEST_F(Conta, ACountPastItsLimitIsRefusedNotWrapped) {
  struct Case {
    const char* name;
    long lines, size, limit, expected;
  } cases[] = {
      {"bulk count at its limit", 4, 200, 4, 4},
      {"bulk count past its limit", 4, 200, 3, conta::kTooMany},
      {"narrow count at its limit", 4, 8, 4, 4},
      {"narrow count past its limit", 4, 8, 3, conta::kTooMany},
      {"past the limit within the first of many blocks", 300000, 200, 1000, conta::kTooMany},
      {"many blocks within the limit", 300000, 200, 300000, 300000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text;
    // 4 lines with 200 as the size exercise the bulk count and with 8 the narrow one; 300000 lines
    // make a file of 600000 bytes, which spans many read blocks.
    for (long k = 0; k < c.lines; ++k) text += "x\n";
    text.pop_back();  // a last line without LF counts too
    const std::string path = File(text);
    EXPECT_EQ(conta::ScanChunks(path.c_str(), c.size, 0, nullptr, c.limit), c.expected);
    int n = 7;
    conta::CountInto(path.c_str(), c.size, c.limit, &n);
    // CountInto reports a count past the limit as -1, where ScanChunks returns kTooMany.
    EXPECT_EQ(n, c.expected == conta::kTooMany ? -1 : c.expected);
  }
}

TEST_F(Conta, DllClassLivesWithoutTheCxxLibrary) {
  using Ctor = void (*)(void*);
  auto ctor = reinterpret_cast<Ctor>(Sym("_ZN8DllClassC1Ev"));
  auto deleting = reinterpret_cast<Ctor>(Sym("_ZN8DllClassD0Ev"));
  auto vtable = static_cast<char*>(Sym("_ZTV8DllClass"));
  ASSERT_TRUE(ctor && deleting && vtable);
  for (const char* name : {"_ZN8DllClassC2Ev", "_ZN8DllClassD1Ev", "_ZN8DllClassD2Ev"}) Sym(name);
  // Only one pointer is allocated, so the test relies on the object holding nothing but its vtable
  // pointer.
  void* object = std::malloc(sizeof(void*));
  ctor(object);
  // Under the Itanium C++ ABI a vtable starts with the offset-to-top and the type-info pointer, so
  // an object's vtable pointer lies two pointer sizes past the vtable symbol.
  EXPECT_EQ(*static_cast<void**>(object), vtable + 2 * sizeof(void*));
  deleting(object);  // released with free()
}

TEST_F(Conta, NeedsOnlyTheCLibrary) {
  // readelf -d lists the NEEDED entries, the shared libraries the loader must bring in alongside
  // this one.
  std::string command = "readelf -d '" + BuiltProgramFolder() + "/libconta.so' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buf[512];
  while (fgets(buf, sizeof buf, pipe)) out += buf;
  int status = pclose(pipe);
  // A missing or failing readelf skips the test rather than failing it.
  if (status != 0 || out.empty()) GTEST_SKIP() << "readelf not available";
  EXPECT_NE(out.find("libc.so"), std::string::npos) << out;
  EXPECT_EQ(out.find("libstdc++"), std::string::npos) << out;
  EXPECT_EQ(out.find("libgcc_s"), std::string::npos) << out;
}

}  // namespace
