#include "foundation/cnpj_cpf_checks.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace tessivar {
namespace {

struct Case {
  std::string value;
  bool valid;
};

TEST(CnpjCpfChecks, CheckCNPJ) {
  // Text that is not a number gives False; nothing ends the program.
  testing::FakeEnvironment env;
  const Case cases[] = {
      {"12312312300008", true},  // base 123123123000: check digits 0 and 8
      {"12312312300009", false},
      {"12312312300018", false},
      {"11222333000181", true},
      {"11222333000182", false},
      {"00000000000191", true},
      {"0000000000191", true},  // thirteen digits: a zero in front
      {"191", true},
      {"  11222333000181  ", true},
      {"112223330001819", true},  // judged on the first fourteen
      {"011222333000181", true},  // leading zeros are not digits of the number
      {"00000000000000", false},  // base all zero
      {"0", false},
      {"00000000000000000", false},
      {"-11222333000181", false},
      {"11.222.333/0001-81", false},
      {"11222333 000181", false},
      {"1122233300018a", false},
      {"\xB9"
       "1222333000181",
       false},
      {"", false},
      {"   ", false},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckCNPJ(c.value), c.valid) << '"' << c.value << '"';
  EXPECT_TRUE(env.prompts.shown.empty());
}

TEST(CnpjCpfChecks, CheckCPF) {
  testing::FakeEnvironment env;
  const Case cases[] = {
      {"12345678909", true},  // first check digit 0, second 9
      {"12345678900", false},   {"12345678919", false}, {"00000000000", true}, {"11111111111", true},
      {"123456789ab09", true},                           // only the first nine and the last two count
      {"123456789ab08", false}, {"1234567890a", false},  // check digits that are not digits
      {"123456789 9", false},   {"-2345678909", false},  // a sign among the base digits
      {" 2345678909", false},   {"1234.678909", false}, {"12345", false},      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckCPF(c.value), c.valid) << '"' << c.value << '"';
  EXPECT_TRUE(env.prompts.shown.empty());
}

TEST(CnpjText, ShowsTheRootAndTheBranchGroupedOrAsTheyAre) {
  struct Case {
    std::string root, branch, shown;
  } cases[] = {
      {"12345678", "000195", "12.345.678/0001-95"},
      {"00000001", "000001", "00.000.001/0000-01"},  // filled to eight and six digits
      {"1", "1", "00.000.001/0000-01"},
      {"123456789", "1234567", "123.456.789/12345-67"},  // longer numbers keep every digit
      {"1234567A", "0001 5", "1234567A/0001 5"},         // no number: as it is
      {"", "", "/"},
      {"\xC7"
       "A",
       "\xE7",
       "\xC3\x87"
       "A/\xC3\xA7"},  // Windows-1252 in, UTF-8 out
  };
  for (const Case& c : cases) EXPECT_EQ(CnpjRootText(c.root) + "/" + CnpjBranchText(c.branch), c.shown) << c.root;
}

}  // namespace
}  // namespace tessivar
