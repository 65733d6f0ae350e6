// Where the line counter cuts a long line: xcontalinha reads with a buffer of
// 200 characters, so a chunk holds at most 199 (the line end counting as one).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interfaces/conta.h"
#include "test_support.h"

namespace {

using tessivar::testing::BuiltProgramFolder;
using tessivar::testing::TempDir;
using tessivar::testing::WriteFileBytes;

class ChunkEdges : public ::testing::Test {
 protected:
  void SetUp() override {
    handle_ = dlopen((BuiltProgramFolder() + "/libconta.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
    xcontalinha_ = reinterpret_cast<conta_xcontalinha_fn>(dlsym(handle_, "_Z11xcontalinhaPKcPi"));
    retornalinhatam_ = reinterpret_cast<conta_retornalinhatam_fn>(dlsym(handle_, "_Z15retornalinhatamPKcPcll"));
    ASSERT_NE(xcontalinha_, nullptr);
    ASSERT_NE(retornalinhatam_, nullptr);
  }
  void TearDown() override {
    if (handle_) dlclose(handle_);
  }
  int Count(const std::string& bytes) {
    const std::string path = dir_.File("f.txt");
    WriteFileBytes(path, bytes);
    int n = -7;
    xcontalinha_(path.c_str(), &n);
    return n;
  }

  void* handle_ = nullptr;
  TempDir dir_;
  conta_xcontalinha_fn xcontalinha_ = nullptr;
  conta_retornalinhatam_fn retornalinhatam_ = nullptr;
};

TEST_F(ChunkEdges, LinesAroundTheChunkSize) {
  struct Case {
    size_t length;
    int withEnd;   // chunks of the line followed by LF or CR LF
    int lastLine;  // chunks of the line ending the file without a line end
  };
  const Case cases[] = {{1, 1, 1},   {198, 1, 1}, {199, 2, 1}, {200, 2, 2},
                        {397, 2, 2}, {398, 3, 2}, {399, 3, 3}, {597, 4, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE("a line of " + std::to_string(c.length));
    const std::string line(c.length, 'x');
    EXPECT_EQ(Count(line + "\n"), c.withEnd);
    EXPECT_EQ(Count(line + "\r\n"), c.withEnd);
    EXPECT_EQ(Count(line), c.lastLine);
    EXPECT_EQ(Count("um\r\n" + line + "\r\ndois\r\n"), c.withEnd + 2);
  }
}

// The same cuts, chunk by chunk, through the line fetch with the same buffer.
TEST_F(ChunkEdges, ChunksOfLinesAroundTheSize) {
  const std::string path = dir_.File("g.txt");
  WriteFileBytes(path, std::string(198, 'a') + "\r\n" + std::string(199, 'b') + "\r\n" + std::string(200, 'c') +
                           "\r\n" + std::string(397, 'd') + "\r\n");
  int n = 0;
  xcontalinha_(path.c_str(), &n);
  EXPECT_EQ(n, 7);
  const std::vector<std::string> chunks = {
      std::string(198, 'a') + "\n", std::string(199, 'b'),       "\n", std::string(199, 'c'), "c\n",
      std::string(199, 'd'),        std::string(198, 'd') + "\n"};
  for (size_t k = 0; k < chunks.size(); ++k) {
    std::vector<char> buffer(201, '#');
    EXPECT_EQ(retornalinhatam_(path.c_str(), buffer.data(), 200, static_cast<long>(k + 1)), static_cast<long>(k + 1));
    EXPECT_EQ(std::string(buffer.data()), chunks[k]) << "chunk " << k + 1;
  }
  std::vector<char> buffer(201, '#');
  buffer[0] = '\0';
  EXPECT_EQ(retornalinhatam_(path.c_str(), buffer.data(), 200, 8), 7);
  EXPECT_EQ(std::string(buffer.data()), "");
}

}  // namespace
