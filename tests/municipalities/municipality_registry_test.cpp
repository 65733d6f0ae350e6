/*
 * Tests the registry of municipality codes. munIbge keeps a 0 in slot 0 and the 5564 codes in
 * slots 1 to 5564, in ascending order. The tests check that table against the published list file
 * and against per-state counts and end codes, where the state is the code divided by 100000. They
 * also check the slot ranges each loading step fills, and that ValidaMunIBGE answers exactly as a
 * linear scan of the slots would.
 */
#include "municipalities/municipality_registry.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "municipalities/municipality_codes.h"

namespace tessivar {
namespace {

// Slot 0 holds 0 and is not counted, so the array is one longer than qtdCodMunIbge; every real
// code must have seven digits.
TEST(MunicipalityRegistry, HoldsTheWholeListInAscendingOrder) {
  munIbge reg;
  const auto& slots = reg.arrCodMunIbge();
  EXPECT_EQ(reg.qtdCodMunIbge(), 5564);
  ASSERT_EQ(slots.size(), 5565u);
  EXPECT_EQ(slots[0], 0);
  EXPECT_EQ(slots[1], 1100015);
  EXPECT_EQ(slots[5564], 5300108);
  // Strictly rising values also prove there are no duplicate codes.
  for (size_t i = 2; i < slots.size(); ++i) ASSERT_LT(slots[i - 1], slots[i]) << "slot " << i;
  for (size_t i = 1; i < slots.size(); ++i) {
    ASSERT_GE(slots[i], 1000000);
    ASSERT_LE(slots[i], 9999999);
  }
}

// Code for code against the published list, so one mistyped or dropped
// code fails here even when counts and ends still agree.
TEST(MunicipalityRegistry, EqualsThePublishedListCodeForCode) {
  std::ifstream in(MUNICIPALITY_LIST_FILE);
  ASSERT_TRUE(in) << MUNICIPALITY_LIST_FILE;
  std::vector<int32_t> published;
  std::string line;
  while (std::getline(in, line)) {
    // A list saved with CRLF line ends reads the same once the trailing CR is dropped, and blank
    // lines are skipped instead of reaching stoi.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) published.push_back(std::stoi(line));
  }
  munIbge reg;
  const auto& slots = reg.arrCodMunIbge();
  // The published list has no slot-0 placeholder, so its entry i sits in slot i + 1.
  ASSERT_EQ(published.size() + 1, slots.size());
  for (size_t i = 0; i < published.size(); ++i) {
    ASSERT_EQ(slots[i + 1], published[i]) << "slot " << i + 1;
    ASSERT_TRUE(reg.ValidaMunIBGE(published[i])) << published[i];
  }
}

TEST(MunicipalityRegistry, EachStateHasItsCountFirstAndLastCode) {
  struct State {
    int count;
    int32_t first, last;
  };
  const std::map<int, State> expected = {
      {11, {52, 1100015, 1101807}},  {12, {22, 1200013, 1200807}},  {13, {62, 1300029, 1304401}},
      {14, {15, 1400027, 1400704}},  {15, {143, 1500107, 1508407}}, {16, {16, 1600055, 1600808}},
      {17, {139, 1700251, 1722107}}, {21, {217, 2100055, 2114007}}, {22, {223, 2200053, 2211704}},
      {23, {184, 2300101, 2314102}}, {24, {167, 2400109, 2415008}}, {25, {223, 2500106, 2517407}},
      {26, {185, 2600054, 2616506}}, {27, {102, 2700102, 2709400}}, {28, {75, 2800100, 2807600}},
      {29, {417, 2900108, 2933604}}, {31, {853, 3100104, 3172202}}, {32, {78, 3200102, 3205309}},
      {33, {92, 3300100, 3306305}},  {35, {645, 3500105, 3557303}}, {41, {399, 4100103, 4128807}},
      {42, {293, 4200051, 4219853}}, {43, {496, 4300034, 4323804}}, {50, {78, 5000203, 5008404}},
      {51, {141, 5100102, 5108956}}, {52, {246, 5200050, 5222302}}, {53, {1, 5300108, 5300108}},
  };
  std::map<int, State> seen;
  munIbge reg;
  const auto& slots = reg.arrCodMunIbge();
  for (size_t i = 1; i < slots.size(); ++i) {
    // The state is the code's first two digits, for example 1100015 / 100000 = 11.
    int uf = slots[i] / 100000;
    // try_emplace inserts only on a state's first code, so first stays its lowest code, since the
    // slots ascend, while last is overwritten by every later code.
    auto [it, fresh] = seen.try_emplace(uf, State{0, slots[i], slots[i]});
    it->second.count++;
    it->second.last = slots[i];
  }
  // There are 27 states, so an extra or missing state fails here before the per-state checks.
  ASSERT_EQ(seen.size(), expected.size());
  for (const auto& [uf, s] : expected) {
    EXPECT_EQ(seen[uf].count, s.count) << "state " << uf;
    EXPECT_EQ(seen[uf].first, s.first) << "state " << uf;
    EXPECT_EQ(seen[uf].last, s.last) << "state " << uf;
  }
}

TEST(MunicipalityRegistry, LoadingStepsFillTheirSlots) {
  struct Step {
    const char* name;
    int count, firstSlot;
    int32_t first, last;
  };
  // Each step starts where the previous one ended, for example 1 + 666 = 667 and 667 + 797 = 1464;
  // the last step ends at 5318 + 247 - 1 = 5564, the final slot.
  const Step steps[] = {
      {"CarregaMunIbge_11_21", 666, 1, 1100015, 2114007},    {"CarregaMunIbge_22_25", 797, 667, 2200053, 2517407},
      {"CarregaMunIbge_26_29", 779, 1464, 2600054, 2933604}, {"CarregaMunIbge_31", 853, 2243, 3100104, 3172202},
      {"CarregaMunIbge_32_35", 815, 3096, 3200102, 3557303}, {"CarregaMunIbge_41_42", 692, 3911, 4100103, 4219853},
      {"CarregaMunIbge_43_51", 715, 4603, 4300034, 5108956}, {"CarregaMunIbge_52_53", 247, 5318, 5200050, 5300108},
  };
  munIbge reg;
  const auto& slots = reg.arrCodMunIbge();
  for (int i = 0; i < 8; ++i) {
    const auto& step = municipality_codes::kLoadingSteps[i];
    EXPECT_STREQ(step.name, steps[i].name);
    EXPECT_EQ(step.count, steps[i].count) << steps[i].name;
    EXPECT_EQ(slots[steps[i].firstSlot], steps[i].first) << steps[i].name;
    EXPECT_EQ(slots[steps[i].firstSlot + steps[i].count - 1], steps[i].last) << steps[i].name;
  }
}

TEST(MunicipalityRegistry, MembershipMatchesALinearScan) {
  munIbge reg;
  const auto& slots = reg.arrCodMunIbge();
  // The scan starts at slot 1, so the placeholder 0 is never a member.
  auto linear = [&](int32_t code) {
    for (int i = 1; i <= reg.qtdCodMunIbge(); ++i)
      if (slots[i] == code) return true;
    return false;
  };
  // Every code, its neighbours, the seams and the odd values.
  for (size_t i = 1; i < slots.size(); ++i)
    for (int32_t d : {-1, 0, 1}) ASSERT_EQ(reg.ValidaMunIBGE(slots[i] + d), linear(slots[i] + d)) << slots[i] + d;
  // These are negatives, gaps between codes, six- and eight-digit values, and the neighbours of
  // the Federal District's single code.
  for (int32_t code : {0, -1, -1100015, 1100016, 3400000, 3412345, 5300107, 5300109, 530010, 99999999})
    EXPECT_EQ(reg.ValidaMunIBGE(code), linear(code)) << code;
  // Each seam is the last code of one loading step or the first code of the next, where a lookup
  // split by step is likeliest to miss.
  for (int32_t seam : {2114007, 2200053, 2517407, 2600054, 2933604, 3100104, 3172202, 3200102, 3557303, 4100103,
                       4219853, 4300034, 5108956, 5200050})
    EXPECT_TRUE(reg.ValidaMunIBGE(seam)) << seam;
  EXPECT_FALSE(reg.ValidaMunIBGE(0));
  EXPECT_FALSE(reg.ValidaMunIBGE(1100015 + 1));
}

}  // namespace
}  // namespace tessivar
