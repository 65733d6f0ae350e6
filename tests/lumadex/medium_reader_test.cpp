// The media reader against media from the generator, from Info-ZIP and
// from hand-made, damaged and hostile archives.
#include <dirent.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "interfaces/forvask.h"
#include "interfaces/lumadex.h"
#include "medium_fixtures.h"
#include "test_support.h"

// Free space as the library sees it: it asks fstatvfs, which this program
// answers first, so a case can shrink a folder to a few bytes.
namespace {
// Shared by the FreeSpace guard and the fstatvfs override below; -1 leaves the real answer
// untouched. It is atomic because library code on any thread may read it while a test sets or
// clears it.
std::atomic<long long> gFreeBytes{-1};  // -1: the real answer
}  // namespace

// Calls the real fstatvfs first and changes nothing when that call fails or no limit is set.
// Otherwise it rewrites only the free-block count. Example: a 2000-byte limit on a filesystem with
// 4096-byte fragments gives 2000 / 4096 = 0 blocks, so the folder looks full. A limit of 1 GiB on
// the same filesystem gives 262144 blocks.
extern "C" int fstatvfs(int fd, struct statvfs* buf) {
  using Real = int (*)(int, struct statvfs*);
  // RTLD_NEXT finds the next definition after this program's own, the C library's. Calling
  // fstatvfs by name here would call this function again and recurse without end. The static local
  // is resolved once, and its initialisation is thread-safe.
  static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "fstatvfs"));
  const int r = real(fd, buf);
  const long long free = gFreeBytes.load();
  if (r == 0 && free >= 0) {
    // POSIX counts f_bavail in units of f_frsize. Falling back to f_bsize when that is 0 avoids a
    // division by zero.
    const unsigned long unit = buf->f_frsize != 0 ? buf->f_frsize : buf->f_bsize;
    // Only f_bavail is replaced; f_bfree and the other counts stay real. So only a reader of
    // f_bavail sees the limit.
    buf->f_bavail = static_cast<fsblkcnt_t>(static_cast<unsigned long long>(free) / unit);
  }
  return r;
}

namespace {

// Limits the free space of every folder while it lives.
class FreeSpace {
 public:
  // The destructor sets -1 and does not restore an earlier value, so guards must not be nested. A
  // second guard ending early would lift the outer limit.
  explicit FreeSpace(long long bytes) { gFreeBytes = bytes; }
  ~FreeSpace() { gFreeBytes = -1; }
};

using fixtures::Entry;
using fixtures::Medium;
using tessivar::testing::ReadFileBytes;
using tessivar::testing::TempDir;
using tessivar::testing::WriteFileBytes;

using fixtures::List;

// The C exports take char*. The pointer lives as long as the string, and a temporary such as `data
// + ",TXT,1;"` lasts to the end of the full call expression, which is long enough.
char* C(const std::string& s) { return const_cast<char*>(s.c_str()); }

// lstat rather than stat, so a dangling symbolic link or a planted link counts as present without
// being followed.
bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// The log goes to a folder of its own for the whole test program.
class LogFolder {
 public:
  // DIRLOG must be set before the library first opens its log, because the log's file name is
  // fixed at that first opening for the life of the process.
  LogFolder() { ::setenv("DIRLOG", dir_.path().c_str(), 1); }
  // Reads the first name ending in ".LOG" in sorted order, or gives "" before anything has been
  // logged. Each call reads the whole file again.
  std::string Text() const {
    for (const std::string& n : List(dir_.path())) {
      if (n.size() > 4 && n.substr(n.size() - 4) == ".LOG") return ReadFileBytes(dir_.File(n));
    }
    return "";
  }

 private:
  TempDir dir_;
};
// A function-local static, built on first use and destroyed at program exit, so every test shares
// one log folder.
LogFolder& Log() {
  static LogFolder log;
  return log;
}
// Forces the static above to be built during static initialisation, before any test calls the
// library. The bool itself is never read.
const bool kLogReady = (Log(), true);

// What a call appended to the log.
class LogWatch {
 public:
  // Remembers the log's length so Added can return only what came after. The log must not shrink
  // in between: substr with a start past the end throws std::out_of_range.
  LogWatch() : start_(Log().Text().size()) {}
  std::string Added() const { return Log().Text().substr(start_); }

 private:
  std::size_t start_;
};

// The log level passed to every main call. Lines of this level or lower reach the log, which is
// why most codes are expected as ".1]:".
constexpr int kLevel = 1;

// The sixteen arguments of DescompactaMidiaHovEx with defaults that ask for the least: no output
// folder, key, password, envelope, parameter area or member. Each case sets only what it needs.
struct Call {
  std::string medium;
  const char* dir = nullptr;
  const char* classe = "CL_PADRAO";
  const char* documento = "QEM";
  const char* chave = nullptr;
  const char* senha = nullptr;
  int envelope = 0;
  char** area = nullptr;
  int32_t* areaSize = nullptr;
  const char* member = nullptr;
  char* dest = nullptr;
  int32_t* destSize = nullptr;
  char* info = nullptr;
  char* version = nullptr;
  // It is 400 bytes, more than the 300 the library may write, so a test can look past that bound.
  char msg[400];

  // Asks for `wanted` in `buffer`, whose room `*room` gives.
  void ToMemory(const char* wanted, char* buffer, int32_t* room) {
    // A member name together with a destination and its room selects extraction to memory instead
    // of to a folder.
    member = wanted;
    dest = buffer;
    destSize = room;
  }

  int32_t Run() {
    // Filling with 'Z' first makes any byte the library did not write visible.
    // MessagesAreBoundedAt300Bytes relies on msg[300] staying 'Z'.
    std::memset(msg, 'Z', sizeof msg);
    // The null defaults are passed through as null pointers. Only `medium` is always a real
    // string, "" when a case empties it.
    return DescompactaMidiaHovEx(C(medium), const_cast<char*>(dir), const_cast<char*>(classe),
                                 const_cast<char*>(documento), const_cast<char*>(chave), const_cast<char*>(senha),
                                 envelope, area, areaSize, const_cast<char*>(member), dest, destSize, info, version,
                                 kLevel, msg);
  }
};

// It mixes CR LF with a lone LF, so any line-end conversion shows in a byte-for-byte comparison.
// It is 47 bytes: 16 + 15 + 16.
const std::string kData = "10QEM line one\r\n65 second line\nwith a lone LF\r\n";

class MediumTest : public ::testing::Test {
 protected:
  // Each TEST_F gets a new fixture, so every test has its own folder and "medium.ZIP" never
  // carries over between tests.
  TempDir tmp;
  // A well-formed medium holding "dados.txt" (and whatever else is given).
  Medium Base(std::vector<Entry> extra = {}, const std::string& password = "segredo") {
    Medium m;
    // "dados.txt" always comes first. Cases that read entries[0] or the area below depend on that
    // order.
    std::vector<Entry> entries{{"dados.txt", kData}};
    entries.insert(entries.end(), extra.begin(), extra.end());
    // One password both encrypts the archive and is stored in the header, so the header check and
    // the archive decryption agree.
    m.zip = fixtures::MakeZip(entries, password, tmp.File("scratch.zip"));
    m.header.senha = password;
    // The area names the file with a drive and folder, and the reader matches it by base name
    // against the archive's "dados.txt". The trailing CR is required: without it the area is
    // refused with code 2231.
    m.areaPlain = "C:\\QEM\\dados.txt,TXT,1;\r";
    return m;
  }
  // Writing under the default name matters to EachCheckFailsWithItsCodeAndMessage, which puts
  // tmp's "medium.ZIP" path in place of %N%.
  std::string Write(const std::string& bytes, const std::string& name = "medium.ZIP") {
    WriteFileBytes(tmp.File(name), bytes);
    return tmp.File(name);
  }
};

// ---- the medium format ---------------------------------------------------------

TEST(MediumFormat, CipherAndCheckValueAreFixed) {
  // Golden vector: pins the starting key and the two constants that the
  // generator and the reader share.
  const std::string plain = "Tessivar 0123";
  std::string s = plain;
  auto* p = reinterpret_cast<unsigned char*>(s.data());
  // Scrambles in place: the same pointer is given as source and destination.
  medium::Scramble(p, p, s.size());
  std::string hex;
  for (unsigned char c : s) {
    char b[3];
    std::snprintf(b, sizeof b, "%02x", c);
    // Two lowercase hex digits per byte, so 13 input bytes give 26 characters.
    hex += b;
  }
  EXPECT_EQ(hex, "09c8cbc9ec8dbb6677564878fb");
  // Descramble must undo Scramble exactly, in place as well.
  medium::Descramble(p, p, s.size());
  EXPECT_EQ(s, plain);

  const unsigned char abc[] = {'a', 'b', 'c'};
  // Pins the CRC routine's result for a three-byte input and that start value.
  EXPECT_EQ(medium::RegistroCrc32(abc, 3, 0xFFFFFFFFu), 0xcadbbe3du);
  // What the two sides build from those pieces is pinned too: the check text
  // of a header, and a digest as the header holds it.
  const std::string blank(medium::kTamanhoCabecalho, ' ');
  // TextoVerificacao reads a whole header of kTamanhoCabecalho bytes and gives 8 hex characters.
  // Here it runs over a header of blanks only.
  EXPECT_EQ(medium::TextoVerificacao(reinterpret_cast<const unsigned char*>(blank.data())), "6b1fb13b");
  EXPECT_EQ(medium::Md5Hex("abc", 3), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(MediumFormat, HeaderRoundTripsThroughScrambling) {
  medium::Cabecalho c;
  c.classe = "CL_PADRAO";
  c.documento = "QEM";
  c.tamanhoParametros = 42;
  c.tamanhoComprovante = 7;
  c.senha = "pw";
  const std::string plain = medium::MontarCabecalhoPlano(c);
  // 895 bytes: 887 of fields followed by the 8-character check text that the last assertion
  // compares.
  ASSERT_EQ(plain.size(), 895u);
  std::string stored = medium::EmbaralharCabecalho(plain);
  // The first 91 bytes stay readable after EmbaralharCabecalho; everything after them is
  // scrambled.
  EXPECT_EQ(stored.substr(0, 91), plain.substr(0, 91));
  EXPECT_NE(stored.substr(91), plain.substr(91));
  // Unscrambles in place and must give back the plain header byte for byte.
  medium::DesembaralharCabecalho(reinterpret_cast<unsigned char*>(stored.data()));
  EXPECT_EQ(stored, plain);
  const auto back = medium::LerCabecalhoPlano(reinterpret_cast<const unsigned char*>(plain.data()));
  EXPECT_EQ(back.tamanhoParametros, 42);
  EXPECT_EQ(back.tamanhoComprovante, 7);
  // Fields come back at their full width, padded with blanks: "CL_PADRAO" plus three blanks.
  EXPECT_EQ(back.classe, "CL_PADRAO   ");
  EXPECT_EQ(plain.substr(887), medium::TextoVerificacao(reinterpret_cast<const unsigned char*>(plain.data())));
}

// ---- generator and reader together --------------------------------------------

TEST_F(MediumTest, GeneratedMediumReadsBack) {
  const std::string data = tmp.File("QEM_12345678000195.txt");
  WriteFileBytes(data, kData);
  const std::string receipt = tmp.File("recibo.cte");
  WriteFileBytes(receipt, "  CNPJ: 12.345.678/0001-95\r\n  CRC do arquivo: ABC\r\n");
  const std::string mediumPath = tmp.File("SP_12345678000195_121220261030450001.ZIP");
  char err[1000];
  // ForvaskEx writes the medium from the data file, the receipt and the header fields. Its version
  // arguments "1", "0" and "7" come back below as "1.0.7".
  ASSERT_EQ(
      ForvaskEx(C(data + ",TXT,1;"), C(mediumPath), C(receipt), C("CL_PADRAO"), C("QEM"), C("ECF/QEM"), C("q2v8T)r#B4"),
                C("11"), C("1"), C("0"), C("7"), C("SP"), C("ABC"), C("k471wmd62pa9"), err, 1000),
      0)
      << err;
  EXPECT_STREQ(err, "");
  // The data file, the receipt and the medium: three names, so nothing else was left in the
  // folder.
  EXPECT_EQ(List(tmp.path()).size(), 3u);  // no temporary left beside the medium

  // The information call: 512 bytes and a NUL, the state at its place.
  char info[513 + 8];
  // 'Z' in every byte shows how far the call writes. info[513], one past the NUL, must stay 'Z'.
  std::memset(info, 'Z', sizeof info);
  char version[10];
  char msg[300];
  ASSERT_EQ(Lumadex_ObterInfoAdicionais(C(mediumPath), C("CL_PADRAO"), C("QEM"), info, version, msg), 0) << msg;
  EXPECT_STREQ(version, "1.0.7");
  EXPECT_EQ(std::strlen(info), 512u);
  // 747 - 271 = 476: the two characters at that offset of the returned block must be the "SP"
  // passed to the generator.
  EXPECT_EQ(std::string(info + 747 - 271, 2), "SP");
  EXPECT_EQ(info[513], 'Z');

  // Test of the member list.
  ArquivosEntrada table[2] = {};
  // The table names the file with a drive and folder, and the archive member is matched by its
  // base name.
  std::strcpy(table[0].nome, "C:\\QEM\\QEM_12345678000195.txt");
  table[0].tamanhoEsperado = static_cast<int32_t>(kData.size());
  EXPECT_EQ(TestaMidiaHov(C(mediumPath), C("CL_PADRAO"), C("QEM"), table, kLevel, msg), 0) << msg;
  EXPECT_EQ(table[0].encontrado, 1);
  EXPECT_EQ(table[0].tamanhoNoZip, static_cast<int32_t>(kData.size()));

  // Extraction to a folder, byte for byte.
  TempDir out;
  Call call;
  call.medium = mediumPath;
  call.dir = out.path().c_str();
  call.senha = "q2v8T)r#B4";
  char* area = nullptr;
  // It starts at -1 so the assertion below proves the call wrote the real size.
  int32_t areaSize = -1;
  call.area = &area;
  call.areaSize = &areaSize;
  ASSERT_EQ(call.Run(), 0) << call.msg;
  EXPECT_EQ(ReadFileBytes(out.File("QEM_12345678000195.txt")), kData);
  EXPECT_EQ(List(out.path()).size(), 1u);
  // The area comes back in plain after the archive steps.
  EXPECT_EQ(std::string(area, static_cast<std::size_t>(areaSize)), data + ",TXT,1;\r");

  // Extraction to memory: size query, then the bytes with a NUL.
  Call mem;
  mem.medium = mediumPath;
  mem.senha = "q2v8T)r#B4";
  mem.member = "QEM_12345678000195.txt";
  int32_t size = 0;
  // With no destination, only the size is asked for: the call sets it to the member's 47 bytes.
  mem.destSize = &size;
  ASSERT_EQ(mem.Run(), 0) << mem.msg;
  EXPECT_EQ(size, static_cast<int32_t>(kData.size()));
  std::vector<char> buffer(kData.size() + 1, 'Z');
  mem.dest = buffer.data();
  // 48 bytes of room. On success the call writes the data and a NUL and sets size to 48, counting
  // the NUL.
  size = static_cast<int32_t>(buffer.size());
  ASSERT_EQ(mem.Run(), 0) << mem.msg;
  EXPECT_EQ(std::string(buffer.data()), kData);
  EXPECT_EQ(size, static_cast<int32_t>(kData.size() + 1));

  // One member to a file: written byte for byte, with no line-end change.
  const std::string target = tmp.File("copia.txt");
  EXPECT_EQ(Lumadex_ObterArquivo(C(mediumPath), C("CL_PADRAO"), C("QEM"), nullptr, C("q2v8T)r#B4"),
                                 C("QEM_12345678000195.txt"), C(target), msg),
            0)
      << msg;
  EXPECT_EQ(ReadFileBytes(target), kData);
}

TEST_F(MediumTest, GeneratorFailuresLeaveNoMedium) {
  // Only 40 bytes, so the message must be cut to 39 characters plus the NUL.
  char err[40];
  const std::string mediumPath = tmp.File("m.ZIP");
  EXPECT_EQ(ForvaskEx(C(tmp.File("missing.txt") + ",TXT,1;"), C(mediumPath), C(""), C("CL_PADRAO"), C("QEM"), C(""),
                      C("pw"), C(""), C("1"), C("0"), C("0"), C("SP"), C(""), C(""), err, sizeof err),
            1);
  EXPECT_EQ(std::strlen(err), sizeof err - 1);  // bounded by the size given
  EXPECT_EQ(std::string(err, 10),
            "N\xE3"
            "o achou ");
  // A failed generation must not leave a partial medium behind.
  EXPECT_FALSE(Exists(mediumPath));

  WriteFileBytes(tmp.File("d.txt"), "x");
  char err2[1000];
  EXPECT_EQ(ForvaskEx(C(tmp.File("d.txt") + ",TXT,1;"), C(tmp.File("no/such/folder/m.ZIP")), C(""), C("CL_PADRAO"),
                      C("QEM"), C(""), C("pw"), C(""), C("1"), C("0"), C("0"), C("SP"), C(""), C(""), err2, 1000),
            1);
  EXPECT_NE(std::strlen(err2), 0u);

  char version[3];
  // A bound of 2 gives two characters, and the NUL takes the third byte of the buffer.
  EXPECT_EQ(VersaoForvask(version, C(""), 2), 0);
  EXPECT_STREQ(version, "1.");
}

TEST_F(MediumTest, InfoZipArchiveWithPasswordReads) {
  const std::string data = tmp.File("dados.txt");
  WriteFileBytes(data, kData + std::string(5000, 'x'));
  const std::string zipPath = tmp.File("infozip.zip");
  // Needs the Info-ZIP `zip` command on PATH. The password is single-quoted because it holds shell
  // characters.
  const std::string cmd = "cd '" + tmp.path() + "' && zip -q -P 'q2v8T)r#B4' infozip.zip dados.txt";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  Medium m;
  m.zip = ReadFileBytes(zipPath);
  m.header.senha = "q2v8T)r#B4";
  m.areaPlain = "dados.txt,TXT,1;\r";
  const std::string path = Write(fixtures::Assemble(m));

  TempDir out;
  Call call;
  call.medium = path;
  call.dir = out.path().c_str();
  call.senha = "q2v8T)r#B4";
  ASSERT_EQ(call.Run(), 0) << call.msg;
  EXPECT_EQ(ReadFileBytes(out.File("dados.txt")), kData + std::string(5000, 'x'));
}

TEST_F(MediumTest, EnvelopeCarriesThePlainHeader) {
  Medium m = Base();
  const std::string plain = fixtures::PlainHeader(m);
  std::string broken = medium::EmbaralharCabecalho(plain);
  // 900 - 895 + 100 = 105. One bit of the stored header is flipped there, so a success proves the
  // reader used the envelope's copy of the header.
  broken[900 - 895 + 100] ^= 1;  // the header after the envelope is not checked
  const std::string bytes = medium::MontarEnvelope(plain) + broken + fixtures::Scrambled(m.areaPlain) +
                            fixtures::Scrambled(m.receipt) + m.zip;
  Call call;
  call.medium = Write(bytes);
  // 1572 is the envelope size the reader expects; the "bad envelope size" case shows any other
  // value refused with code 2203.
  call.envelope = 1572;
  call.member = "dados.txt";  // no password comparison with an envelope
  int32_t size = 0;
  call.destSize = &size;
  ASSERT_EQ(call.Run(), 0) << call.msg;
  EXPECT_EQ(size, static_cast<int32_t>(kData.size()));
}

// ---- every check of the sequence ----------------------------------------------

struct CheckCase {
  const char* what;
  // The code expected in the log as "E#Cnnnn: ". result is what the call returns, 1 in every case
  // here.
  int code;
  int result;
  std::string message;                            // empty: only its code is checked
  // The three hooks run in order: on the medium's pieces before Assemble, on its bytes, then on
  // the call. Any of them may be null.
  std::function<void(Medium&)> mutateMedium;      // on a well-formed medium
  std::function<void(std::string&)> mutateBytes;  // on its bytes
  std::function<void(Call&)> mutateCall;
};

TEST_F(MediumTest, EachCheckFailsWithItsCodeAndMessage) {
  // Only the first occurrence is replaced with the medium's path, so a message may name it once.
  const std::string n = "%N%";  // stands for the medium's path in the messages
  auto uppercaseCheck = [](std::string& b) {
    // Takes the stored header, unscrambles it, upper-cases bytes 887 to 894 (the check text) and
    // scrambles it again. Expecting code 2228 shows the check text is compared with its case.
    std::string h = b.substr(0, 895);
    medium::DesembaralharCabecalho(reinterpret_cast<unsigned char*>(h.data()));
    const std::string before = h.substr(887, 8);
    for (std::size_t i = 887; i < 895; ++i) h[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(h[i])));
    // A check value of digits alone has no case: change its last digit, so
    // the case still shows a check value that differs from the computed one.
    if (h.compare(887, 8, before) == 0) h[894] = h[894] == '0' ? '1' : '0';
    b.replace(0, 895, medium::EmbaralharCabecalho(h));
  };
  // A digest that differs from the right one in its last hex digit only.
  auto lastDigitOff = [](std::string hex) {
    // Changes only the last hex digit: '0' becomes '1' and any other digit becomes '0'. The digest
    // stays well-formed and differs by one character, so a comparison of only a prefix would let
    // it pass.
    hex.back() = hex.back() == '0' ? '1' : '0';
    return hex;
  };
  const std::vector<CheckCase> cases = {
      {"no name", 2200, 1, "Faltou informar o nome do arquivo HOV!", nullptr, nullptr, [](Call& c) { c.medium = ""; }},
      {"missing file", 2206, 1,
       "N\xE3"
       "o achou " +
           n + "x !",
       nullptr, nullptr, [](Call& c) { c.medium += "x"; }},
      {"stat fails", 2207, 1,
       "Deu erro em stat(" + n +
           "/x)\nErro 020: N\xE3"
           "o \xE9"
           " um diret\xF3"
           "rio",
       nullptr, nullptr, [](Call& c) { c.medium += "/x"; }},
      {"bad envelope size", 2203, 1,
       "Problemas de vers\xE3"
       "o da DLL Lumadex.\nDiferen\xE7"
       "as no tamanho do envelope (1 x 1572)!",
       nullptr, nullptr, [](Call& c) { c.envelope = 1; }},
      {"short envelope", 2210, 1, "Envelope incompleto no arquivo " + n, nullptr,
       [](std::string& b) { b.resize(1000); }, [](Call& c) { c.envelope = 1572; }},
      {"short header", 2212, 1,
       "Cabe\xE7"
       "alho incompleto no arquivo " +
           n,
       nullptr, [](std::string& b) { b.resize(894); }, nullptr},
      {"header changed", 2228, 1,
       "Cabe\xE7"
       "alho com erro de CRC no arquivo " +
           n,
       nullptr, [](std::string& b) { b[5] = 'X'; }, nullptr},
      {"check value in upper case", 2228, 1, "", nullptr, uppercaseCheck, nullptr},
      {"no password", 2239, 1,
       "Faltou fornecer a senha da m\xED"
       "dia",
       nullptr, nullptr,
       [](Call& c) {
         // A password of blanks only counts as none given, so code 2239, the same as no password
         // at all.
         c.member = "dados.txt";
         c.senha = "   ";
       }},
      {"wrong password", 2240, 1,
       "Senha da m\xED"
       "dia \xE9"
       " inv\xE1"
       "lida",
       nullptr, nullptr,
       [](Call& c) {
         c.member = "dados.txt";
         c.senha = "segredoX";
       }},
      {"leading part of the password", 2240, 1, "", nullptr, nullptr,
       [](Call& c) {
         c.member = "dados.txt";
         // "segr" is a leading part of "segredo". It is refused, so the password is compared whole
         // and not as a prefix.
         c.senha = "segr";
       }},
      {"password for a medium without one", 2241, 1,
       "Senha da m\xED"
       "dia \xE9"
       " inv\xE1"
       "lida",
       [](Medium& m) { m.header.senha = ""; }, nullptr,
       [](Call& c) {
         c.member = "dados.txt";
         c.senha = "x";
       }},
      {"class", 2238, 1,
       "Arquivo " + n +
           " n\xE3"
           "o \xE9"
           " da classe CL_PADRAO ",
       nullptr, nullptr, [](Call& c) { c.classe = "CL_PADRAO "; }},
      {"document", 2229, 1,
       "Arquivo " + n +
           " n\xE3"
           "o possui o documento GIA",
       nullptr, nullptr, [](Call& c) { c.documento = "GIA"; }},
      {"security key", 2230, 1,
       "Arquivo " + n +
           " com chave de seguran\xE7"
           "a incorreta",
       [](Medium& m) { m.header.chaveSeguranca = "chave"; }, nullptr, [](Call& c) { c.chave = "chav"; }},
      {"area pointer without size", 2205, 1,
       "Faltou informar ponteiro para tamanho da \xE1"
       "rea de par\xE2"
       "metros!",
       nullptr, nullptr,
       [](Call& c) {
         // Static because Call keeps only a pointer to it and the lambda returns before Run. The
         // same holds for the other static buffers below.
         static char* area = nullptr;
         c.area = &area;
       }},
      {"area larger than the file", 2214, 1,
       "Cabe\xE7"
       "alho incompleto no arquivo " +
           n,
       [](Medium& m) { m.header.tamanhoParametros = 999999999; }, nullptr, nullptr},
      {"negative area", 2214, 1, "", [](Medium& m) { m.header.tamanhoParametros = -5; }, nullptr, nullptr},
      {"area digest", 2215, 1,
       "Assinatura do cabe\xE7"
       "alho no arquivo " +
           n +
           " est\xE1"
           " incorreta!",
       [](Medium& m) { m.header.digestoParametros = std::string(32, '0'); }, nullptr, nullptr},
      {"area digest off in its last digit", 2215, 1, "",
       [&](Medium& m) {
         const std::string area = fixtures::Scrambled(m.areaPlain);
         m.header.digestoParametros = lastDigitOff(medium::Md5Hex(area.data(), area.size()));
       },
       nullptr, nullptr},
      {"receipt larger than the file", 2217, 1,
       "Cabe\xE7"
       "alho incompleto no arquivo " +
           n,
       [](Medium& m) { m.header.tamanhoComprovante = 99999999; }, nullptr, nullptr},
      {"receipt digest", 2218, 1,
       "Assinatura do comprovante no arquivo " + n +
           " est\xE1"
           " incorreta!",
       [](Medium& m) { m.header.digestoComprovante = std::string(32, 'f'); }, nullptr, nullptr},
      {"receipt digest off in its last digit", 2218, 1, "",
       [&](Medium& m) {
         m.header.digestoComprovante = lastDigitOff(medium::Md5Hex(m.receipt.data(), m.receipt.size()));
       },
       nullptr, nullptr},
      {"archive digest off in its last digit", 2221, 1, "",
       [&](Medium& m) { m.header.digestoArquivo = lastDigitOff(medium::Md5Hex(m.zip.data(), m.zip.size())); }, nullptr,
       nullptr},
      {"archive digest", 2221, 1, "Erro na assinatura do arquivo " + n, nullptr,
       [](std::string& b) { b[b.size() - 30] ^= 1; }, nullptr},
      {"not an archive", 2226, 1,
       "Erro na verifica\xE7\xE3"
       "o de " +
           n +
           " !\nErro: 9 - n\xE3"
           "o achou o arquivo zip",
       [](Medium& m) { m.zip = "this is no zip archive at all, just text"; }, nullptr, nullptr},
      {"area without CR", 2231, 1,
       "\xC1"
       "rea de par\xE2"
       "metros incorreta!",
       [](Medium& m) { m.areaPlain = "dados.txt,TXT,1;"; }, nullptr, nullptr},
      {"entry without extension", 2232, 1,
       "Faltou a extens\xE3"
       "o para o arquivo dados.txt;!",
       [](Medium& m) { m.areaPlain = "dados.txt;\r"; }, nullptr, nullptr},
      {"area lists a file not in the archive", 2233, 1,
       "Inconsist\xEA"
       "ncia nos arquivos dos par\xE2"
       "metros com os arquivos do ZIP " +
           n + " (2 x 1)!",
       [](Medium& m) { m.areaPlain = "dados.txt,TXT,1;outro.txt,TXT,1;\r"; }, nullptr, nullptr},
      {"member not in the archive", 2202, 1,
       "Erro na descompacta\xE7\xE3"
       "o do " +
           n +
           "\nErro 11: n\xE3"
           "o achou arquivos\n",
       nullptr, nullptr,
       [](Call& c) {
         // "ados.txt" is a trailing part of "dados.txt" and does not match, which gives "Erro 11"
         // under code 2202.
         c.member = "ados.txt";
         c.senha = "segredo";
       }},
      {"no size for the member", 2235, 1,
       "N\xE3"
       "o foi definido tamanho da \xE1"
       "rea para o arquivo dados.txt",
       nullptr, nullptr,
       [](Call& c) {
         static char buf[10];
         c.member = "dados.txt";
         c.senha = "segredo";
         // A destination without a size pointer is refused with code 2235 before anything is
         // extracted.
         c.dest = buf;
       }},
      {"area one byte short", 2234, 1,
       "\xC1"
       "rea insuficiente para o arquivo dados.txt",
       nullptr, nullptr,
       [](Call& c) {
         static std::vector<char> buf(kData.size());
         static int32_t size;
         // 47 bytes of room for a 47-byte member: one short, because extraction to memory also
         // needs room for the NUL.
         size = static_cast<int32_t>(kData.size());
         c.member = "dados.txt";
         c.senha = "segredo";
         c.dest = buf.data();
         c.destSize = &size;
       }},
  };
  for (const CheckCase& k : cases) {
    SCOPED_TRACE(k.what);
    Medium m = Base();
    if (k.mutateMedium) k.mutateMedium(m);
    std::string bytes = fixtures::Assemble(m);
    if (k.mutateBytes) k.mutateBytes(bytes);
    Call call;
    call.medium = Write(bytes);
    if (k.mutateCall) k.mutateCall(call);
    // Started after the medium is written and the call is set, so only what Run logs is counted.
    LogWatch log;
    EXPECT_EQ(call.Run(), k.result);
    char code[16];
    // For example, code 2200 becomes "E#C2200: ".
    std::snprintf(code, sizeof code, "E#C%04d: ", k.code);
    const std::string added = log.Added();
    EXPECT_NE(added.find(std::string(code)), std::string::npos) << added;
    if (!k.message.empty()) {
      std::string expected = k.message;
      const std::size_t at = expected.find(n);
      // tmp's "medium.ZIP" is the name Write gave the bytes above.
      if (at != std::string::npos) expected.replace(at, n.size(), tmp.File("medium.ZIP"));
      EXPECT_EQ(std::string(call.msg), expected);
      // Logged with the same text, at level 0 for the parameter-area codes.
      // The log is written as text: each line end is CR LF.
      std::string logged;
      // For example, "stat(...)\nErro 020" is expected in the log as "stat(...)\r\nErro 020".
      for (char ch : expected) logged += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
      // Codes 2231 to 2233, the parameter-area checks, are logged at level 0 while every other
      // check is logged at kLevel.
      const char* level = (k.code >= 2231 && k.code <= 2233) ? ".0]:" : ".1]:";
      EXPECT_NE(added.find(level + std::string(code) + logged), std::string::npos) << added;
    }
  }
}

// The medium's identity (class, document, security key, password) beside
// what the caller gives: the right values are accepted as surely as wrong
// ones are refused, and a value not given is not compared. The same through
// the call that extracts to memory and the one that extracts to a file.
TEST_F(MediumTest, IdentityChecksAcceptTheRightValuesAndRefuseOthers) {
  struct Case {
    const char* what;
    // The password stored in the medium; every medium here also stores the security key "chave".
    const char* stored;  // the medium's password
    const char* classe;
    const char* documento;
    const char* chave;
    const char* senha;
    int code;  // 0: read
  };
  const Case cases[] = {
      {"every value right", "segredo", "CL_PADRAO", "QEM", "chave", "segredo", 0},
      {"no security key given", "segredo", "CL_PADRAO", "QEM", nullptr, "segredo", 0},
      {"empty security key", "segredo", "CL_PADRAO", "QEM", "", "segredo", 0},
      {"no class nor document given", "segredo", nullptr, nullptr, "chave", "segredo", 0},
      {"other class", "segredo", "CL_ESPECIAL", "QEM", "chave", "segredo", 2238},
      {"other document", "segredo", "CL_PADRAO", "GIA", "chave", "segredo", 2229},
      {"document of the right start", "segredo", "CL_PADRAO", "QE", "chave", "segredo", 2229},
      {"security key of the right start", "segredo", "CL_PADRAO", "QEM", "chav", "segredo", 2230},
      {"longer security key", "segredo", "CL_PADRAO", "QEM", "chaves", "segredo", 2230},
      {"the document as the security key", "segredo", "CL_PADRAO", "QEM", "QEM", "segredo", 2230},
      {"no password for a medium with one", "segredo", "CL_PADRAO", "QEM", "chave", nullptr, 2239},
      {"wrong password", "segredo", "CL_PADRAO", "QEM", "chave", "segredx", 2240},
      {"medium without password, none given", "", "CL_PADRAO", "QEM", "chave", nullptr, 0},
      {"medium without password, empty one given", "", "CL_PADRAO", "QEM", "chave", "", 0},
      {"medium without password, blanks given", "", "CL_PADRAO", "QEM", "chave", "    ", 0},
      {"medium without password, one given", "", "CL_PADRAO", "QEM", "chave", "segredo", 2241},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Medium m = Base({}, c.stored);
    m.header.chaveSeguranca = "chave";
    const std::string path = Write(fixtures::Assemble(m));
    char code[16];
    std::snprintf(code, sizeof code, "E#C%04d: ", c.code);

    Call call;
    call.medium = path;
    call.classe = c.classe;
    call.documento = c.documento;
    call.chave = c.chave;
    call.senha = c.senha;
    // 48 bytes: room for the 47 data bytes and the NUL.
    std::vector<char> buffer(kData.size() + 1, 'Z');
    int32_t room = static_cast<int32_t>(buffer.size());
    call.ToMemory("dados.txt", buffer.data(), &room);
    LogWatch log;
    // The main call answers 1 for a refusal while Lumadex_ObterArquivo below answers -1.
    EXPECT_EQ(call.Run(), c.code == 0 ? 0 : 1) << call.msg;
    if (c.code == 0) {
      EXPECT_EQ(std::string(buffer.data()), kData);
    } else {
      EXPECT_NE(log.Added().find(code), std::string::npos) << log.Added();
    }

    if (c.classe == nullptr) continue;  // the call to a file asks for a class
    const std::string target = tmp.File("copia.txt");
    // Removing the target first means a refusal cannot pass on a file left by an earlier case.
    std::remove(target.c_str());
    char msg[300];
    LogWatch fileLog;
    EXPECT_EQ(Lumadex_ObterArquivo(C(path), C(c.classe), const_cast<char*>(c.documento), const_cast<char*>(c.chave),
                                   const_cast<char*>(c.senha), C("dados.txt"), C(target), msg),
              c.code == 0 ? 0 : -1)
        << msg;
    if (c.code == 0) {
      EXPECT_EQ(ReadFileBytes(target), kData);
    } else {
      EXPECT_NE(fileLog.Added().find(code), std::string::npos) << fileLog.Added();
      // A refused call must not create the target, not even an empty one.
      EXPECT_FALSE(std::filesystem::exists(target));
    }
  }
}

// The parts before the archive may end exactly at the end of the file: an
// information call reads them and never the (absent) archive.
TEST_F(MediumTest, AreaOrReceiptEndingTheFileIsComplete) {
  struct Case {
    const char* what;
    bool receipt;
  };
  for (const Case& c : {Case{"area ends the file", false}, Case{"receipt ends the file", true}}) {
    SCOPED_TRACE(c.what);
    Medium m = Base();
    // With no archive, the receipt ends the file. When the receipt is also cleared, the parameter
    // area ends it.
    m.zip.clear();
    if (!c.receipt) m.receipt.clear();
    const std::string path = Write(fixtures::Assemble(m));
    char info[513], version[10], msg[300];
    EXPECT_EQ(Lumadex_ObterInfoAdicionais(C(path), C("CL_PADRAO"), C("QEM"), info, version, msg), 0) << msg;
    // The fixture's version fields "1", "0" and "3" come back joined with dots.
    EXPECT_STREQ(version, "1.0.3");
  }
}

// A listed file is found by its name after any folder or drive letter, in
// the parameter area and in the caller's table alike.
TEST_F(MediumTest, ListedNamesMatchAfterAFolderOrADriveLetter) {
  struct Case {
    const char* area;
    std::string tableName;  // a name that fills the field holds no NUL
  };
  // 2 + (field size - 12) + 10 = the field size exactly. "C:" is 2 characters and "\dados.txt" is
  // 10, so the name fills the field and has no NUL.
  const std::string fieldFull = "C:" + std::string(sizeof ArquivosEntrada{}.nome - 12, 'x') + "\\dados.txt";
  const Case cases[] = {
      {"C:dados.txt,TXT,1;\r", "C:dados.txt"},
      {"C:\\QEM\\dados.txt,TXT,1;\r", "C:\\QEM\\dados.txt"},
      {"/home/qem/dados.txt,TXT,1;\r", "dados.txt"},
      {"C:dados.txt,TXT,1;\r", fieldFull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tableName);
    Medium m = Base();
    m.areaPlain = c.area;
    const std::string path = Write(fixtures::Assemble(m));
    ArquivosEntrada table[2] = {};
    // Copies at most the field's size and so never writes past it. A shorter name keeps the zeroes
    // of the table's initialisation as its NUL.
    std::memcpy(table[0].nome, c.tableName.data(), std::min(c.tableName.size(), sizeof table[0].nome));
    table[0].tamanhoEsperado = static_cast<int32_t>(kData.size());
    char msg[300];
    EXPECT_EQ(TestaMidiaHov(C(path), C("CL_PADRAO"), C("QEM"), table, kLevel, msg), 0) << msg;
    EXPECT_EQ(table[0].encontrado, 1);
  }
}

// Passwords as the generator is given them: trailing blanks are no part of
// the password, and the field holds exactly 20 characters.
TEST_F(MediumTest, GeneratedPasswordsReadBackAtTheirLengthLimit) {
  const std::string twenty = "abcdefghij0123456789";
  struct Case {
    std::string generated;
    std::string read;
    int32_t generation;  // result of the generator
    int32_t reading;     // result of reading the member back
  };
  // "pw  " is kept as "pw": reading with "pw" succeeds and reading with "pw  " fails. Twenty
  // characters plus blanks are kept as the twenty. Twenty-one characters are refused by the
  // generator itself.
  const Case cases[] = {
      {"pw  ", "pw", 0, 0},   {"pw  ", "pw  ", 0, 1},  // a password longer than the kept one
      {twenty, twenty, 0, 0}, {twenty + "   ", twenty, 0, 0}, {twenty + "x", twenty + "x", 1, 0},
  };
  const std::string data = tmp.File("QEM_12345678000195.txt");
  WriteFileBytes(data, kData);
  for (const Case& c : cases) {
    SCOPED_TRACE("'" + c.generated + "' read as '" + c.read + "'");
    const std::string mediumPath = tmp.File("SP_senha.ZIP");
    // The generator runs for each case at one path, so an earlier medium is removed first.
    std::remove(mediumPath.c_str());
    char err[1000];
    ASSERT_EQ(ForvaskEx(C(data + ",TXT,1;"), C(mediumPath), C(""), C("CL_PADRAO"), C("QEM"), C(""), C(c.generated),
                        C("11"), C("1"), C("0"), C("7"), C("SP"), C(""), C(""), err, sizeof err),
              c.generation)
        << err;
    if (c.generation != 0) {
      EXPECT_STREQ(err,
                   "Senha da m\xED"
                   "dia muito longa");
      EXPECT_FALSE(Exists(mediumPath));
      continue;
    }
    Call mem;
    mem.medium = mediumPath;
    mem.senha = c.read.c_str();
    std::vector<char> buffer(kData.size() + 1, 'Z');
    int32_t size = static_cast<int32_t>(buffer.size());
    mem.ToMemory("QEM_12345678000195.txt", buffer.data(), &size);
    ASSERT_EQ(mem.Run(), c.reading) << mem.msg;
    if (c.reading == 0) {
      EXPECT_EQ(std::string(buffer.data()), kData);
    }
  }
}

TEST_F(MediumTest, PasswordFieldPaddedWithNulsEndsAtItsFirstNul) {
  Medium m = Base();
  // 7 characters and 13 NULs: the password field's 20 characters, with "segredo" ending at the
  // first NUL.
  m.header.senha = std::string("segredo") + std::string(13, '\0');
  const std::string path = Write(fixtures::Assemble(m));
  char buf[128];
  int32_t size = sizeof buf;
  Call call;
  call.medium = path;
  call.senha = "segredo";
  call.ToMemory("dados.txt", buf, &size);
  ASSERT_EQ(call.Run(), 0) << call.msg;
  EXPECT_EQ(std::string(buf), kData);
}

TEST_F(MediumTest, ZeroLengthMemberCannotBeExtractedToMemory) {
  Medium m = Base({{"vazio.txt", ""}});
  Call call;
  call.medium = Write(fixtures::Assemble(m));
  char buf[8];
  int32_t size = sizeof buf;
  call.senha = "segredo";
  call.ToMemory("vazio.txt", buf, &size);
  // Eight bytes of room are enough for a member of length 0, so the failure comes from the empty
  // member itself, not from the room.
  EXPECT_EQ(call.Run(), 1);
  EXPECT_STREQ(call.msg,
               "N\xE3"
               "o conseguiu descompactar vazio.txt");
}

TEST_F(MediumTest, MessagesAreBoundedAt300Bytes) {
  Call call;
  // 380 characters of name make the message longer than 300 bytes. It must come back as 299
  // characters and a NUL.
  call.medium = tmp.File(std::string(380, 'm'));
  EXPECT_EQ(call.Run(), 1);
  EXPECT_EQ(std::strlen(call.msg), 299u);
  EXPECT_EQ(call.msg[300], 'Z');  // nothing written past the bound
}

TEST_F(MediumTest, InfoCallRejectsUnknownClassAndIgnoresADamagedArchive) {
  Medium m = Base();
  std::string bytes = fixtures::Assemble(m);
  // XOR with 0x55 changes the archive's last byte. A success proves the information call never
  // reads the archive.
  bytes.back() ^= 0x55;  // the archive is not read by the information call
  const std::string path = Write(bytes);
  char info[513], version[10], msg[300];
  EXPECT_EQ(Lumadex_ObterInfoAdicionais(C(path), C("CL_PADRAO"), C("QEM"), info, version, msg), 0) << msg;
  EXPECT_STREQ(version, "1.0.3");

  LogWatch log;
  // The class name is compared with its case, so "cl_padrao" is refused with -1. The log line for
  // code 2402 is at level 0.
  EXPECT_EQ(Lumadex_ObterInfoAdicionais(C(path), C("cl_padrao"), C("QEM"), info, version, msg), -1);
  EXPECT_STREQ(msg,
               "Argumento TipoClasse \xE9"
               " inv\xE1"
               "lido! (cl_padrao)\n");
  EXPECT_NE(log.Added().find(".0]:E#C2402: "), std::string::npos);
}

TEST(MediaExports, VersaoGivesTheLibraryVersionAndEmptiesTheMessage) {
  char version[100];
  char msg[300] = "mensagem de antes";
  EXPECT_EQ(Lumadex_Versao(version, msg), 0);
  EXPECT_STREQ(version, "2.0.0");
  // The earlier text must be gone: a successful call leaves the message empty.
  EXPECT_STREQ(msg, "");
}

TEST_F(MediumTest, MemberMatchesByWholeOrBaseNameOnly) {
  Medium m = Base({{"pasta/sub/alvo.txt", "in a folder"}});
  const std::string path = Write(fixtures::Assemble(m));
  char buf[64];
  int32_t size;
  auto extract = [&](const char* wanted) {
    Call call;
    call.medium = path;
    call.senha = "segredo";
    // Reset before each call, because the call overwrites it with the written size.
    size = sizeof buf;
    call.ToMemory(wanted, buf, &size);
    int32_t result = call.Run();
    return std::make_pair(result, std::string(call.msg));
  };
  // A member stored under folders is found by its whole stored path or by its base name.
  for (const char* wanted : {"alvo.txt", "pasta/sub/alvo.txt"}) {
    SCOPED_TRACE(wanted);
    auto [result, msg] = extract(wanted);
    ASSERT_EQ(result, 0) << msg;
    EXPECT_STREQ(buf, "in a folder");
  }
  // A trailing part of the base name, the stem alone, or a partial path each fail to match.
  for (const char* wanted : {"lvo.txt", "alvo", "sub/alvo.txt"}) {
    SCOPED_TRACE(wanted);
    EXPECT_EQ(extract(wanted).first, 1);
  }
}

TEST_F(MediumTest, LargeMemberGoesToItsFileInOnePass) {
  std::string big(150000, 'a');
  // An LF every 100 bytes, 1500 in all, so any line-end conversion would change the size and the
  // bytes.
  for (std::size_t i = 0; i < big.size(); i += 100) big[i] = '\n';
  Medium m = Base({{"grande.txt", big}});
  const std::string path = Write(fixtures::Assemble(m));
  Call setLevel;  // Lumadex_ObterArquivo logs at the level the last main call set
  setLevel.Run();
  LogWatch log;
  char msg[300];
  const std::string target = tmp.File("grande.out");
  ASSERT_EQ(
      Lumadex_ObterArquivo(C(path), C("CL_PADRAO"), C("QEM"), nullptr, C("segredo"), C("grande.txt"), C(target), msg),
      0)
      << msg;
  // The bytes must match exactly; no CR may be added before any of the LFs.
  EXPECT_EQ(ReadFileBytes(target), big);
  // Streamed to the file: no area to size, so no second try.
  EXPECT_EQ(log.Added().find("E#C2234: "), std::string::npos);
  EXPECT_EQ(List(tmp.path()).size(), 2u);  // the medium and the file, no temporary
}

// Peak resident memory since the last reset; -1 where the system keeps none.
long PeakKiB(bool reset) {
  if (reset) {
    // Writing "5" to clear_refs resets the peak resident size that VmHWM reports. Where the file
    // cannot be opened or written, -1 means no measurement.
    FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (f == nullptr) return -1;
    const bool ok = std::fputs("5", f) >= 0;
    if (std::fclose(f) != 0 || !ok) return -1;
  }
  FILE* f = std::fopen("/proc/self/status", "r");
  if (f == nullptr) return -1;
  char line[256];
  long kib = -1;
  while (std::fgets(line, sizeof line, f) != nullptr) {
    // VmHWM is given in kB after the label, and atol skips the blanks before the number.
    if (std::strncmp(line, "VmHWM:", 6) == 0) kib = std::atol(line + 6);
  }
  std::fclose(f);
  return kib;
}

TEST_F(MediumTest, MemberToFileKeepsMemoryBoundedWhateverItsSize) {
  // 40 << 20 = 41943040 bytes.
  constexpr std::size_t kSize = 40u << 20;  // compresses to a few dozen KiB
  Medium m = Base({{"zeros.bin", std::string(kSize, '\0')}});
  const std::string path = Write(fixtures::Assemble(m));
  m = Medium();  // drops the member's plain bytes before measuring
  const std::string target = tmp.File("zeros.out");
  char msg[300];
  const long before = PeakKiB(true);
  // Without the reset, a peak could come from earlier tests, so the case is skipped rather than
  // guessed.
  if (before < 0) GTEST_SKIP() << "no peak memory reset here";
  ASSERT_EQ(
      Lumadex_ObterArquivo(C(path), C("CL_PADRAO"), C("QEM"), nullptr, C("segredo"), C("zeros.bin"), C(target), msg), 0)
      << msg;
  const long grown = PeakKiB(false) - before;
  struct stat st;
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(static_cast<std::size_t>(st.st_size), kSize);
  // Growth under 16 MiB for a 40 MiB member shows the member was never held whole in memory.
  EXPECT_LT(grown, 16 * 1024) << "KiB";
}

TEST_F(MediumTest, TableReportsSizeMismatchesAndEmptyTables) {
  Medium m = Base({{"pasta/b.txt", "bb"}});
  const std::string path = Write(fixtures::Assemble(m));
  char msg[300];
  ArquivosEntrada table[4] = {};
  std::strcpy(table[0].nome, "dados.txt");
  // It expects one byte more than the member holds (48 against 47), so the table check fails for
  // this entry.
  table[0].tamanhoEsperado = static_cast<int32_t>(kData.size()) + 1;
  std::strcpy(table[1].nome, "b.txt");  // stored with a folder: never matches
  table[1].tamanhoEsperado = 2;
  LogWatch log;
  EXPECT_EQ(TestaMidiaHov(C(path), C("CL_PADRAO"), C("QEM"), table, kLevel, msg), 1);
  EXPECT_EQ(table[0].encontrado, 0);
  // tamanhoNoZip is reported even for an entry that did not pass the check.
  EXPECT_EQ(table[0].tamanhoNoZip, static_cast<int32_t>(kData.size()));
  EXPECT_EQ(table[1].tamanhoNoZip, 0);
  char expected[200];
  std::snprintf(expected, sizeof expected, "E#C2236: Arquivo dados.txt com tamanho original %d e no ZIP tem %d bytes!",
                static_cast<int>(kData.size()) + 1, static_cast<int>(kData.size()));
  EXPECT_NE(log.Added().find(expected), std::string::npos);
  // The message names the first file that failed.
  EXPECT_EQ(std::string(msg), expected + 9);

  // One entry with an empty name counts as no entry at all.
  ArquivosEntrada empty[1] = {};
  EXPECT_EQ(TestaMidiaHov(C(path), C("CL_PADRAO"), C("QEM"), empty, kLevel, msg), 1);
  EXPECT_EQ(std::string(msg), "Nenhum arquivo foi informado para conferir em " + path + "!");
}

// ---- hostile archives -----------------------------------------------------------

// Sets the size that member `name` declares, in its local and central headers.
void DeclareSize(std::string& z, const std::string& name, uint32_t size) {
  auto put = [&z](std::size_t at, uint32_t v) {
    // Writes v in little-endian order, the byte order ZIP headers use.
    for (int b = 0; b < 4; ++b) z[at + b] = static_cast<char>((v >> (8 * b)) & 0xFF);
  };
  for (std::size_t i = 0; i + 30 < z.size(); ++i) {
    // In a ZIP local header, the name starts at offset 30 and the uncompressed size sits at offset
    // 22. In a central directory header, they sit at offsets 46 and 24. Both sizes are set so the
    // two headers agree, and the compressed size is left as it is.
    if (z.compare(i, 4, "PK\x03\x04") == 0 && z.compare(i + 30, name.size(), name) == 0) put(i + 22, size);
    if (i + 46 < z.size() && z.compare(i, 4, "PK\x01\x02") == 0 && z.compare(i + 46, name.size(), name) == 0) {
      put(i + 24, size);
    }
  }
}

// Renames every member called `from` to `to` (same length), so that an
// archive can hold a name twice.
void RenameMember(std::string& z, const std::string& from, const std::string& to) {
  // The names must be the same length so the name-length fields and every later offset stay right.
  // Every occurrence is replaced, so the name must not appear inside member data.
  for (std::size_t at = z.find(from); at != std::string::npos; at = z.find(from, at + 1)) z.replace(at, to.size(), to);
}

class HostileTest : public MediumTest {
 protected:
  // A medium without password holding `entries` and "ok.txt".
  std::string HostileMedium(const std::vector<Entry>& entries,
                            const std::function<void(std::string&)>& patch = nullptr) {
    Medium m;
    std::vector<Entry> all = entries;
    all.push_back({"ok.txt", "fine"});
    // The hostile medium has no password, so calls on it need none.
    m.zip = fixtures::MakeZip(all, "", tmp.File("scratch.zip"));
    // The patch runs before Assemble, which computes the archive digest from the patched bytes.
    // The digest check therefore passes, and the later checks are the ones reached.
    if (patch) patch(m.zip);
    m.header.senha = "";
    m.areaPlain = "ok.txt,TXT,1;\r";
    return Write(fixtures::Assemble(m));
  }
  // Extracts a medium of `entries` (plus "ok.txt") into the folder "out"
  // inside `tmp`; returns the result.
  int32_t Extract(const std::vector<Entry>& entries, const std::function<void(std::string&)>& patch = nullptr) {
    Call call;
    call.medium = HostileMedium(entries, patch);
    out = tmp.File("out");
    ::mkdir(out.c_str(), 0755);
    call.dir = out.c_str();
    const int32_t r = call.Run();
    // Copied out of the Call so that it outlives it.
    msg = call.msg;
    return r;
  }
  std::string out;
  std::string msg;
};

TEST_F(HostileTest, PathsAreReducedToBaseNamesInsideTheFolder) {
  // A parent step, an absolute path, a drive letter and backslash folders are each reduced to
  // their base name inside "out".
  ASSERT_EQ(Extract({{"../fora1.txt", "1"}, {"/tmp/fora2.txt", "2"}, {"C:fora3.txt", "3"}, {"a\\..\\fora4.txt", "4"}}),
            0)
      << msg;
  for (const char* name : {"fora1.txt", "fora2.txt", "fora3.txt", "fora4.txt", "ok.txt"}) {
    EXPECT_TRUE(Exists(out + "/" + name)) << name;
  }
  EXPECT_FALSE(Exists(tmp.File("fora1.txt")));
  EXPECT_EQ(List(out).size(), 5u);
}

TEST_F(HostileTest, DotNamesAreRefusedAndNothingIsWritten) {
  // Each name's last step is "." or "..", which is refused with code 2227 before anything, even
  // "ok.txt", is written.
  for (const Entry& bad : {Entry{"x/..", "dots"}, Entry{"x/.", "dot"}, Entry{"..", "dots"}, Entry{"C:..", "dots"}}) {
    SCOPED_TRACE(bad.name);
    LogWatch log;
    EXPECT_EQ(Extract({bad}), 1);
    EXPECT_EQ(msg, "Erro no arquivo " + tmp.File("medium.ZIP") + " !\nErro: 2 - erro no arquivo zip");
    EXPECT_NE(log.Added().find("E#C2227: "), std::string::npos);
    EXPECT_TRUE(List(out).empty());  // neither ok.txt nor a temporary
  }
}

TEST_F(HostileTest, PlantedLinkAtTheTargetIsReplacedNotFollowed) {
  const std::string victim = tmp.File("victim.txt");
  WriteFileBytes(victim, "keep me");
  ::mkdir(tmp.File("out").c_str(), 0755);
  // A link planted where "ok.txt" will go. Extraction must replace the link with a regular file
  // and leave the victim unchanged.
  ASSERT_EQ(::symlink(victim.c_str(), tmp.File("out/ok.txt").c_str()), 0);
  ASSERT_EQ(Extract({}), 0) << msg;
  EXPECT_EQ(ReadFileBytes(victim), "keep me");
  struct stat st;
  ASSERT_EQ(::lstat(tmp.File("out/ok.txt").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(ReadFileBytes(tmp.File("out/ok.txt")), "fine");
}

TEST_F(HostileTest, MemberLargerThanDeclaredStopsTheCall) {
  // Declare 10 bytes for a member of 4000.
  auto shrink = [](std::string& z) { DeclareSize(z, "big.txt", 10); };
  for (bool store : {false, true}) {
    SCOPED_TRACE(store ? "stored" : "deflated");
    LogWatch log;
    EXPECT_EQ(Extract({{"big.txt", std::string(4000, 'b'), false, store}}, shrink), 1);
    EXPECT_NE(log.Added().find("E#C2226: "), std::string::npos) << log.Added();
    EXPECT_TRUE(List(out).empty());
  }
}

// Every entry point that reads members: the check of a table, extraction to a
// folder, to memory and to a file. A medium they must refuse is refused by
// each, with `expected` as the message, and nothing is written.
TEST_F(HostileTest, AmbiguousNamesAndLinksAreRefusedByEveryEntryPoint) {
  struct Case {
    const char* what;
    std::vector<Entry> entries;
    std::function<void(std::string&)> patch;
    int code;
    std::string message;  // "@" stands for the medium's path
  };
  // "@" is replaced below with the medium's path.
  const std::string twice = "Arquivo @ possui mais de um arquivo de nome x.txt!";
  const std::vector<Case> cases = {
      // Both copies of one size: the table check would pass on the first
      // while extraction handed out the second.
      {"one name twice",
       {{"x.txt", "one"}, {"y.txt", "two"}},
       [](std::string& z) { RenameMember(z, "y.txt", "x.txt"); },
       2242,
       twice},
      {"one base name in two folders", {{"a/x.txt", "one"}, {"b/x.txt", "two"}}, nullptr, 2242, twice},
      {"a folder and the top", {{"sub/x.txt", "one"}, {"x.txt", "two"}}, nullptr, 2242, twice},
      {"a link",
       {{"x.txt", "/etc/passwd", true}},
       nullptr,
       2243,
       "Arquivo @ possui o link simb\xF3lico x.txt, que n\xE3o \xE9 aceito!"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const std::string path = HostileMedium(k.entries, k.patch);
    std::string expected = k.message;
    expected.replace(expected.find('@'), 1, path);
    char code[16];
    // The level inside the code text is kLevel, 1.
    std::snprintf(code, sizeof code, ".1]:E#C%04d: ", k.code);
    auto refused = [&](const char* entry, int32_t result, int32_t failure, const char* msg) {
      SCOPED_TRACE(entry);
      EXPECT_EQ(result, failure);
      EXPECT_EQ(std::string(msg), expected);
    };
    LogWatch log;

    char msg[300];
    ArquivosEntrada table[2] = {};
    std::strcpy(table[0].nome, "x.txt");
    // The table gives the first entry's true size, so a size mismatch cannot be what refuses the
    // medium.
    table[0].tamanhoEsperado = static_cast<int32_t>(k.entries[0].data.size());
    refused("table", TestaMidiaHov(C(path), C("CL_PADRAO"), C("QEM"), table, kLevel, msg), 1, msg);

    const std::string folder = tmp.File("out");
    ::mkdir(folder.c_str(), 0755);
    Call toFolder;
    toFolder.medium = path;
    toFolder.dir = folder.c_str();
    refused("folder", toFolder.Run(), 1, toFolder.msg);
    EXPECT_TRUE(List(folder).empty());

    char buffer[64];
    int32_t size = sizeof buffer;
    Call toMemory;
    toMemory.medium = path;
    toMemory.ToMemory("x.txt", buffer, &size);
    refused("memory", toMemory.Run(), 1, toMemory.msg);

    const std::string target = tmp.File("x.out");
    refused("file",
            Lumadex_ObterArquivo(C(path), C("CL_PADRAO"), C("QEM"), nullptr, nullptr, C("x.txt"), C(target), msg), -1,
            msg);
    EXPECT_FALSE(Exists(target));
    // One log watch covers all four calls; the code must appear in what they logged.
    EXPECT_NE(log.Added().find(code), std::string::npos) << log.Added();
  }
}

// A table entry bounds the member it names: one larger is refused before it
// is read, with its size told exactly.
TEST_F(HostileTest, TableSizeBoundsTheMemberItNames) {
  struct Case {
    const char* what;
    std::function<void(std::string&)> patch;
    const char* inZip;
  };
  const std::vector<Case> cases = {
      {"larger than the table says", nullptr, "4000"},
      // Its data is far shorter than that: reading it would fail the test pass.
      {"declares 4 GiB", [](std::string& z) { DeclareSize(z, "big.txt", 0xFFFFFFF0u); }, "4294967280"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const std::string path = HostileMedium({{"big.txt", std::string(4000, 'b')}}, k.patch);
    ArquivosEntrada table[2] = {};
    std::strcpy(table[0].nome, "big.txt");
    table[0].tamanhoEsperado = 10;
    char msg[300];
    LogWatch log;
    EXPECT_EQ(TestaMidiaHov(C(path), C("CL_PADRAO"), C("QEM"), table, kLevel, msg), 1);
    const std::string expected =
        std::string("Arquivo big.txt com tamanho original 10 e no ZIP tem ") + k.inZip + " bytes!";
    EXPECT_EQ(std::string(msg), expected);
    EXPECT_NE(log.Added().find(".0]:E#C2236: " + expected), std::string::npos) << log.Added();
    // No 2226 means the member was refused before a byte of it was read.
    EXPECT_EQ(log.Added().find("E#C2226"), std::string::npos);
    EXPECT_EQ(table[0].encontrado, 0);
  }
}

// Every extraction that writes files weighs what the members declare against
// the free space before its first byte, and refuses with the engine's "disco
// cheio". A declared size is believed before any data is read, so a member
// that declares far more than it holds is refused just the same. (Extraction
// to memory writes only into the caller's area, whose room it checks.)
TEST_F(HostileTest, ExtractionBeyondTheFreeSpaceIsRefusedBeforeWriting) {
  struct Case {
    const char* what;
    std::function<void(std::string&)> patch;
    long long freeBytes;
  };
  const std::vector<Case> cases = {
      {"4000 bytes, 2000 free", nullptr, 2000},
      // Its data is far shorter: writing would have begun and then failed the test pass.
      {"declares 2.6 GB, 1 GiB free", [](std::string& z) { DeclareSize(z, "big.txt", 2600000000u); }, 1LL << 30},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const std::string path = HostileMedium({{"big.txt", std::string(4000, 'b')}}, k.patch);
    out = tmp.File("out");
    ::mkdir(out.c_str(), 0755);
    // The limit covers both extractions below and is lifted when the loop body ends.
    FreeSpace limit(k.freeBytes);
    LogWatch log;

    Call toFolder;
    toFolder.medium = path;
    toFolder.dir = out.c_str();
    EXPECT_EQ(toFolder.Run(), 1);
    EXPECT_EQ(std::string(toFolder.msg), "Erro no arquivo " + path + " !\nErro: 50 - disco cheio");
    EXPECT_NE(log.Added().find("E#C2227: Erro no arquivo "), std::string::npos) << log.Added();

    char msg[300];
    const std::string target = out + "/big.out";
    EXPECT_EQ(Lumadex_ObterArquivo(C(path), C("CL_PADRAO"), C("QEM"), nullptr, nullptr, C("big.txt"), C(target), msg),
              -1);
    // Lumadex_ObterArquivo reports the same condition under code 2202 with its own wording.
    // Extraction to a folder uses 2227.
    EXPECT_EQ(std::string(msg), "Erro na descompacta\xE7\xE3o do " + path + "\nErro 50: disco cheio\n");
    EXPECT_NE(log.Added().find("E#C2202: Erro na descompacta"), std::string::npos) << log.Added();
    EXPECT_EQ(log.Added().find("E#C2226"), std::string::npos) << log.Added();
    // Both calls were refused before writing, so "out" is empty, with no partial file and no
    // temporary.
    EXPECT_TRUE(List(out).empty());  // not even a temporary
  }
}

TEST_F(HostileTest, FailedPlacementLeavesTheFolderAsItWas) {
  out = tmp.File("out");
  ::mkdir(out.c_str(), 0755);
  WriteFileBytes(out + "/a.txt", "old");
  ::mkdir((out + "/ok.txt").c_str(), 0755);  // "ok.txt" cannot be placed over a folder
  EXPECT_EQ(Extract({{"a.txt", "new"}}), 1);
  EXPECT_NE(msg.find("Erro no arquivo "), std::string::npos) << msg;
  // "a.txt" keeps its old bytes: placing "ok.txt" failed, and "a.txt" was not replaced with the
  // new one.
  EXPECT_EQ(ReadFileBytes(out + "/a.txt"), "old");
  std::vector<std::string> names = List(out);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "ok.txt"}));  // no temporary left either
}

// The media exports keep library-wide state; calls from several threads take
// turns. Meant for the sanitizer build, where a shared block freed under
// another thread shows.
TEST_F(MediumTest, ThreadsCallingTheExportsTakeTurns) {
  const std::string path = Write(fixtures::Assemble(Base()));
  constexpr int kThreads = 4;
  constexpr int kRounds = 6;
  // One counter per thread, each written only by its own thread, so the counts need no lock.
  std::vector<int> failures(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Each thread extracts into its own folder so the threads' files never collide.
      TempDir own;
      for (int round = 0; round < kRounds; ++round) {
        char msg[300];
        ArquivosEntrada table[2] = {};
        std::strcpy(table[0].nome, "dados.txt");
        table[0].tamanhoEsperado = static_cast<int32_t>(kData.size());
        if (TestaMidiaHov(C(path), C("CL_PADRAO"), C("QEM"), table, kLevel, msg) != 0) ++failures[t];

        Call toFolder;
        toFolder.medium = path;
        toFolder.dir = own.path().c_str();
        toFolder.senha = "segredo";
        char* area = nullptr;
        int32_t areaSize = 0;
        toFolder.area = &area;
        toFolder.areaSize = &areaSize;
        // The area pointers are given so the parameter area is handed back too on every round.
        if (toFolder.Run() != 0 || ReadFileBytes(own.File("dados.txt")) != kData) ++failures[t];

        char buffer[128];
        int32_t size = sizeof buffer;
        Call toMemory;
        toMemory.medium = path;
        toMemory.senha = "segredo";
        toMemory.ToMemory("dados.txt", buffer, &size);
        if (toMemory.Run() != 0 || std::string(buffer) != kData) ++failures[t];

        char info[513], version[10];
        if (Lumadex_ObterInfoAdicionais(C(path), C("CL_PADRAO"), C("QEM"), info, version, msg) != 0) ++failures[t];
        const std::string target = own.File("copia.txt");
        if (Lumadex_ObterArquivo(C(path), C("CL_PADRAO"), C("QEM"), nullptr, C("segredo"), C("dados.txt"), C(target),
                                 msg) != 0 ||
            ReadFileBytes(target) != kData) {
          ++failures[t];
        }
        if (Lumadex_Versao(version, msg) != 0) ++failures[t];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // Every thread must finish every round with no failure in any of the six calls.
  EXPECT_EQ(failures, std::vector<int>(kThreads, 0));
}

}  // namespace
