// State registration (IE) check digits, one rule per state.
//
// The registration is taken as the state writes it without punctuation:
// digits only, except the rural-producer form of SP ("P" and 12 digits).
// Blanks around it are ignored (the program may pass its 14-character
// field as is); anything else that is not an allowed character makes it
// invalid. Lengths must be one of the state's own lengths: short numbers are
// not padded, since for RO, PE and MT the length chooses the rule.
// The caller's texts are only read, never written.
#include "interfaces/dllinsce32.h"

#include <cstddef>
#include <initializer_list>

namespace {

constexpr int kMaxLength = 14;

struct Number {
  int d[kMaxLength];  // digit values, left to right
  int n = 0;
};

// Digit at 1-based position p.
int At(const Number& x, int p) { return x.d[p - 1]; }

// The first k digits read as an integer.
long Lead(const Number& x, int k) {
  long v = 0;
  for (int i = 0; i < k; ++i) v = v * 10 + x.d[i];
  return v;
}

// Weighted sum of the positions first, first+1, ... with the given weights.
int Sum(const Number& x, int first, std::initializer_list<int> weights) {
  int s = 0;
  int p = first;
  for (int w : weights) s += At(x, p++) * w;
  return s;
}

// Weights 9..2 over positions 1-8, the most common sum.
int Sum9to2(const Number& x) { return Sum(x, 1, {9, 8, 7, 6, 5, 4, 3, 2}); }

// 11 minus the remainder, where 10 and 11 become 0.
int Dv11(int s) {
  const int r = s % 11;
  return r < 2 ? 0 : 11 - r;
}

// 10 minus the remainder, where 10 becomes 0.
int Dv10(int s) {
  const int r = s % 10;
  return r == 0 ? 0 : 10 - r;
}

// 9 digits, check digit from weights 9..2.
bool Plain9(const Number& x) { return x.n == 9 && At(x, 9) == Dv11(Sum9to2(x)); }

bool Plain9WithPrefix(const Number& x, long prefix) { return Plain9(x) && Lead(x, 2) == prefix; }

// AC and DF: 13 digits with two check digits.
bool TwoDigits13(const Number& x) {
  if (x.n != 13) return false;
  const int d1 = Dv11(Sum(x, 1, {4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}));
  const int d2 = Dv11(Sum(x, 1, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}));
  return At(x, 12) == d1 && At(x, 13) == d2;
}

bool CheckAC(const Number& x) { return TwoDigits13(x) && Lead(x, 2) == 1; }
bool CheckDF(const Number& x) { return TwoDigits13(x); }
bool CheckAL(const Number& x) { return Plain9WithPrefix(x, 24); }
bool CheckPlain9(const Number& x) { return Plain9(x); }
bool CheckMA(const Number& x) { return Plain9WithPrefix(x, 12); }
bool CheckMS(const Number& x) { return Plain9WithPrefix(x, 28); }

bool CheckAP(const Number& x) {
  if (x.n != 9 || Lead(x, 2) != 3) return false;
  const long base = Lead(x, 8);
  int p = 0;
  int d = 0;
  if (base >= 3000001 && base <= 3017000) {
    p = 5;
  } else if (base >= 3017001 && base <= 3019022) {
    p = 9;
    d = 1;
  }
  const int v = 11 - (p + Sum9to2(x)) % 11;
  const int digit = v == 10 ? 0 : (v == 11 ? d : v);
  return At(x, 9) == digit;
}

bool CheckBA(const Number& x) {
  if (x.n != 8 && x.n != 9) return false;
  const int family = x.n == 8 ? At(x, 1) : At(x, 2);
  const bool mod11 = family == 6 || family == 7 || family == 9;
  auto dv = [mod11](int s) { return mod11 ? Dv11(s) : Dv10(s); };
  // The last digit is computed first; the one before it then counts it in.
  int d2;
  int s1;
  if (x.n == 8) {
    d2 = dv(Sum(x, 1, {7, 6, 5, 4, 3, 2}));
    s1 = Sum(x, 1, {8, 7, 6, 5, 4, 3}) + d2 * 2;
  } else {
    d2 = dv(Sum(x, 1, {8, 7, 6, 5, 4, 3, 2}));
    s1 = Sum(x, 1, {9, 8, 7, 6, 5, 4, 3}) + d2 * 2;
  }
  return At(x, x.n) == d2 && At(x, x.n - 1) == dv(s1);
}

bool CheckGO(const Number& x) {
  if (x.n != 9) return false;
  const long prefix = Lead(x, 2);
  if (prefix != 10 && prefix != 11 && (prefix < 20 || prefix > 29)) return false;
  const int r = Sum9to2(x) % 11;
  int digit;
  if (r == 0) {
    digit = 0;
  } else if (r == 1) {
    const long base = Lead(x, 8);
    digit = base >= 10103105 && base <= 10119997 ? 1 : 0;
  } else {
    digit = 11 - r;
  }
  return At(x, 9) == digit;
}

bool CheckMT(const Number& x) {
  if (x.n == 9) return Plain9(x);
  return x.n == 11 && At(x, 11) == Dv11(Sum(x, 1, {3, 2, 9, 8, 7, 6, 5, 4, 3, 2}));
}

bool CheckMG(const Number& x) {
  if (x.n != 13) return false;
  // First digit: positions 1-11 with a 0 after the third, weights 1, 2, 1, 2...,
  // adding the digits of each product.
  int s = 0;
  int k = 0;
  auto add = [&s, &k](int digit) {
    const int product = digit * (k % 2 == 0 ? 1 : 2);
    s += product / 10 + product % 10;
    ++k;
  };
  for (int p = 1; p <= 11; ++p) {
    add(At(x, p));
    if (p == 3) add(0);
  }
  const int d1 = Dv10(s);
  const int d2 = Dv11(Sum(x, 1, {3, 2, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2}));
  return At(x, 12) == d1 && At(x, 13) == d2;
}

bool CheckPA(const Number& x) {
  if (!Plain9(x)) return false;
  const long prefix = Lead(x, 2);
  return prefix == 15 || prefix == 75;
}

bool CheckPR(const Number& x) {
  if (x.n != 10) return false;
  const int d1 = Dv11(Sum(x, 1, {3, 2, 7, 6, 5, 4, 3, 2}));
  const int d2 = Dv11(Sum(x, 1, {4, 3, 2, 7, 6, 5, 4, 3, 2}));
  return At(x, 9) == d1 && At(x, 10) == d2;
}

bool CheckPE(const Number& x) {
  if (x.n == 9) {
    const int d1 = Dv11(Sum(x, 1, {8, 7, 6, 5, 4, 3, 2}));
    return At(x, 8) == d1 && At(x, 9) == Dv11(Sum9to2(x));
  }
  if (x.n != 14) return false;
  int v = 11 - Sum(x, 1, {5, 4, 3, 2, 1, 9, 8, 7, 6, 5, 4, 3, 2}) % 11;
  if (v > 9) v -= 10;
  return At(x, 14) == v;
}

bool CheckRJ(const Number& x) { return x.n == 8 && At(x, 8) == Dv11(Sum(x, 1, {2, 7, 6, 5, 4, 3, 2})); }

bool CheckRN(const Number& x) {
  if (x.n == 9) return Plain9WithPrefix(x, 20);
  return x.n == 10 && Lead(x, 2) == 20 && At(x, 10) == Dv11(Sum(x, 1, {10, 9, 8, 7, 6, 5, 4, 3, 2}));
}

bool CheckRS(const Number& x) { return x.n == 10 && At(x, 10) == Dv11(Sum(x, 1, {2, 9, 8, 7, 6, 5, 4, 3, 2})); }

bool CheckRO(const Number& x) {
  int s;
  if (x.n == 9) {
    s = Sum(x, 4, {6, 5, 4, 3, 2});  // the municipality code does not count
  } else if (x.n == 14) {
    s = Sum(x, 1, {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2});
  } else {
    return false;
  }
  int v = 11 - s % 11;
  if (v >= 10) v -= 10;
  return At(x, x.n) == v;
}

bool CheckRR(const Number& x) {
  return x.n == 9 && Lead(x, 2) == 24 && At(x, 9) == Sum(x, 1, {1, 2, 3, 4, 5, 6, 7, 8}) % 9;
}

// The last digit of the remainder by 11.
int SpDigit(int s) { return s % 11 % 10; }

bool CheckSP(const Number& x) {
  if (x.n != 12) return false;
  const int d1 = SpDigit(Sum(x, 1, {1, 3, 4, 5, 6, 7, 8, 10}));
  const int d2 = SpDigit(Sum(x, 1, {3, 2, 10, 9, 8, 7, 6, 5, 4, 3, 2}));
  return At(x, 9) == d1 && At(x, 12) == d2;
}

// The 12 digits after the "P"; the last three are not checked.
bool CheckSPRural(const Number& x) { return x.n == 12 && At(x, 9) == SpDigit(Sum(x, 1, {1, 3, 4, 5, 6, 7, 8, 10})); }

bool CheckTO(const Number& x) {
  if (x.n == 9) return Plain9(x);
  if (x.n != 11) return false;
  const int type = At(x, 3) * 10 + At(x, 4);
  if (type != 1 && type != 2 && type != 3 && type != 99) return false;
  const int s = At(x, 1) * 9 + At(x, 2) * 8 + Sum(x, 5, {7, 6, 5, 4, 3, 2});
  return At(x, 11) == Dv11(s);
}

struct StateRule {
  char uf[3];
  bool (*check)(const Number&);
};

constexpr StateRule kRules[] = {
    {"AC", CheckAC},     {"AL", CheckAL}, {"AP", CheckAP},     {"AM", CheckPlain9}, {"BA", CheckBA},
    {"CE", CheckPlain9}, {"DF", CheckDF}, {"ES", CheckPlain9}, {"GO", CheckGO},     {"MA", CheckMA},
    {"MT", CheckMT},     {"MS", CheckMS}, {"MG", CheckMG},     {"PA", CheckPA},     {"PB", CheckPlain9},
    {"PR", CheckPR},     {"PE", CheckPE}, {"PI", CheckPlain9}, {"RJ", CheckRJ},     {"RN", CheckRN},
    {"RS", CheckRS},     {"RO", CheckRO}, {"RR", CheckRR},     {"SC", CheckPlain9}, {"SE", CheckPlain9},
    {"SP", CheckSP},     {"TO", CheckTO},
};

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Exactly two letters, in either case.
const StateRule* FindRule(const char* uf) {
  if (uf[0] == '\0' || uf[1] == '\0' || uf[2] != '\0') return nullptr;
  const char a = Upper(uf[0]);
  const char b = Upper(uf[1]);
  for (const StateRule& rule : kRules) {
    if (rule.uf[0] == a && rule.uf[1] == b) return &rule;
  }
  return nullptr;
}

// Reads digits into `x`; false when any character is not a digit or the
// text is longer than any registration.
bool ReadDigits(const char* begin, const char* end, Number& x) {
  if (end - begin > kMaxLength) return false;
  x.n = 0;
  for (const char* p = begin; p != end; ++p) {
    if (*p < '0' || *p > '9') return false;
    x.d[x.n++] = *p - '0';
  }
  return true;
}

bool IsValid(const char* inscricao, const char* uf) {
  const StateRule* rule = FindRule(uf);
  if (rule == nullptr) return false;

  const char* begin = inscricao;
  while (*begin == ' ') ++begin;
  const char* end = begin;
  while (*end != '\0') ++end;
  while (end != begin && end[-1] == ' ') --end;
  if (begin == end) return false;

  Number x;
  if (rule->check == CheckSP && *begin == 'P') {
    return ReadDigits(begin + 1, end, x) && CheckSPRural(x);
  }
  return ReadDigits(begin, end, x) && rule->check(x);
}

}  // namespace

extern "C" DLLINSCE32_API short ConsisteInscricaoEstadual(char* inscricao, char* uf) {
  if (inscricao == nullptr || uf == nullptr) return 1;
  return IsValid(inscricao, uf) ? 0 : 1;
}
