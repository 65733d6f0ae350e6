#pragma once
// The five record types of a data file, named once. A line states its type
// in its first two characters; the summary counters and the per-type tables
// keep the types in the order below.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tessivar::validation {

enum class RecordType : uint8_t { R10, R11, R65, R66, R90 };

inline constexpr std::array<RecordType, 5> kRecordTypes = {RecordType::R10, RecordType::R11, RecordType::R65,
                                                           RecordType::R66, RecordType::R90};

// "10", "11", "65", "66" or "90": what a line and a critique carry.
constexpr std::string_view RecordCode(RecordType t) {
  constexpr std::string_view kCodes[5] = {"10", "11", "65", "66", "90"};
  return kCodes[static_cast<size_t>(t)];
}

// The type's position, 0..4, among the summary counters and the per-type
// tables.
constexpr size_t SummaryIndex(RecordType t) { return static_cast<size_t>(t); }

// The type named by two characters; none for any other pair.
constexpr std::optional<RecordType> RecordTypeOf(char c0, char c1) {
  // Detail records first: nearly every line of a file is one.
  if (c0 == '6') {
    if (c1 == '5') return RecordType::R65;
    if (c1 == '6') return RecordType::R66;
  } else if (c0 == '1') {
    if (c1 == '0') return RecordType::R10;
    if (c1 == '1') return RecordType::R11;
  } else if (c0 == '9' && c1 == '0') {
    return RecordType::R90;
  }
  return std::nullopt;
}

// The type a line (or a stored code) begins with; none when it is shorter
// than two characters or names no type.
constexpr std::optional<RecordType> RecordTypeOf(std::string_view line) {
  return line.size() < 2 ? std::nullopt : RecordTypeOf(line[0], line[1]);
}

}  // namespace tessivar::validation
