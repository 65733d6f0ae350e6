/*
 * Runs each table row through a fresh HiddenKeySequence, one KeyDown per key, and records '1' for
 * every call that returned true. A row passes when that string equals its expected digits. Keys
 * default to the full Shift, Ctrl and Alt mask on the Sobre tab, so rows spell out only what they
 * change. After each row the length of the sequence's tag is also bounded.
 */
#include "mainwindow/hidden_key_sequence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessivar::mainwindow {
namespace {

struct Key {
  int code;
  // All three modifiers held by default; the Alt rows pass kShiftCtrl to leave Alt out.
  int mask = kShiftMask | kCtrlMask | kAltMask;
  int tab = kSobreTabIndex;
};

struct Case {
  const char* name;
  std::vector<Key> keys;
  std::string revealed;  // one digit per key: 1 when that key reveals the label
};

TEST(HiddenKeySequence, RevealsAfterKawoTypedWithAllModifiersOnTheSobreTab) {
  constexpr int kShiftCtrl = kShiftMask | kCtrlMask;
  const int kModifierKey = 0x01000020;  // a key without a character
  const Case cases[] = {
      {"K A W O", {{'K'}, {'A'}, {'W'}, {'O'}}, "0001"},
      {"X K A W O", {{'X'}, {'K'}, {'A'}, {'W'}, {'O'}}, "00001"},
      {"keys after the sequence still reveal", {{'K'}, {'A'}, {'W'}, {'O'}, {'Z'}}, "00011"},
      {"a modifier key between is ignored", {{'K'}, {kModifierKey}, {'A'}, {'W'}, {'O'}}, "00001"},
      {"lower-case codes", {{'k'}, {'a'}, {'w'}, {'o'}}, "0000"},
      {"another tab", {{'K', 7, 4}, {'A', 7, 4}, {'W', 7, 4}, {'O', 7, 4}}, "0000"},
      {"Alt missing", {{'K', kShiftCtrl}, {'A', kShiftCtrl}, {'W', kShiftCtrl}, {'O', kShiftCtrl}}, "0000"},
      {"one key without Alt breaks nothing but is not typed", {{'K'}, {'A', kShiftCtrl}, {'W'}, {'O'}}, "0000"},
      {"interrupted", {{'K'}, {'A'}, {'X'}, {'W'}, {'O'}}, "00000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HiddenKeySequence seq;
    std::string got;
    // For example "0001" means only the fourth key, the O, revealed the label; "00011" means it
    // stays revealed for later keys.
    for (const Key& k : c.keys) got += seq.KeyDown(k.code, k.mask, k.tab) ? '1' : '0';
    EXPECT_EQ(got, c.revealed);
    // While hidden, the tag may hold at most three keys, one short of the four-key sequence; once
    // revealed it may hold up to one per key pressed.
    EXPECT_LE(seq.Tag().size(), got.back() == '1' ? c.keys.size() : 3u);
  }
}

}  // namespace
}  // namespace tessivar::mainwindow
