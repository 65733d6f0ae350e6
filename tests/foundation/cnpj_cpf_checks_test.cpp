#include "foundation/cnpj_cpf_checks.h"

#include <gtest/gtest.h>

#include <cstdint>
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

// The check digits worked out as the rule states them, digit after digit:
// the reference for the checks above and their in-line forms.
int ReferenceCheckDigit(const std::string& digits, int firstWeight, bool cnpjWeights) {
  int sum = 0, weight = firstWeight;
  for (char c : digits) {
    sum += (c - '0') * weight;
    weight = weight == 2 && cnpjWeights ? 9 : weight - 1;
  }
  return sum % 11 < 2 ? 0 : 11 - sum % 11;
}

TEST(CnpjCpfChecks, AgreeWithTheRuleOnManyNumbers) {
  uint64_t x = 88172645463325252ull;
  auto next = [&] { return x ^= x << 13, x ^= x >> 7, x ^= x << 17; };
  int validCnpj = 0, validCpf = 0;
  for (int k = 0; k < 20000; ++k) {
    std::string base;
    for (int d = 0; d < 12; ++d) base += static_cast<char>('0' + next() % 10);
    if (k % 50 == 0) base.replace(0, static_cast<size_t>(k % 12), static_cast<size_t>(k % 12), '0');
    // Right check digits half the time, others the rest.
    const int c1 = ReferenceCheckDigit(base, 5, true);
    const int c2 = ReferenceCheckDigit(base + static_cast<char>('0' + c1), 6, true);
    std::string cnpj = base + static_cast<char>('0' + c1) + static_cast<char>('0' + c2);
    if (k % 2) cnpj[12 + next() % 2] = static_cast<char>('0' + next() % 10);
    const bool expected = cnpj[12] - '0' == c1 && cnpj[13] - '0' == c2 && base != std::string(12, '0');
    ASSERT_EQ(CheckCNPJ(cnpj), expected) << cnpj;
    ASSERT_EQ(CnpjDigitsValid(cnpj.data()), expected) << cnpj;
    validCnpj += expected;

    const std::string nine = base.substr(0, 9);
    const int d1 = ReferenceCheckDigit(nine, 10, false);
    const int d2 = ReferenceCheckDigit(nine + static_cast<char>('0' + d1), 11, false);
    std::string cpf = nine + static_cast<char>('0' + d1) + static_cast<char>('0' + d2);
    if (k % 2) cpf[9 + next() % 2] = static_cast<char>('0' + next() % 10);
    const bool cpfExpected = cpf[9] - '0' == d1 && cpf[10] - '0' == d2;
    ASSERT_EQ(CheckCPF(cpf), cpfExpected) << cpf;
    ASSERT_EQ(CpfDigitsValid(cpf.data()), cpfExpected) << cpf;
    validCpf += cpfExpected;
  }
  EXPECT_GT(validCnpj, 10000);
  EXPECT_GT(validCpf, 10000);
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
