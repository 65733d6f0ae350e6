#pragma once
// One run's summary counters and the grid they make, header row and column
// included: the result panes' cells and the "Resumo" tab's grid are both
// checked against this one table.
#include <array>
#include <cstdint>

namespace tessivar::testing {

// Warned, rejected and read for records 10, 11, 65, 66 and 90.
inline constexpr std::array<int32_t, 15> kSampleResumo = {0, 1, 1, 0, 0, 1, 3, 20, 500, 1, 2, 40, 0, 0, 1};

inline constexpr const char* kSampleGrid[7][5] = {
    {"Registros", "Válidos", "Advertências", "Rejeitados", "Total"},
    {"Registro 10", "0", "0", "1", "1"},
    {"Registro 11", "1", "0", "0", "1"},
    {"Registro 65", "477", "3", "20", "500"},
    {"Registro 66", "37", "1", "2", "40"},
    {"Registro 90", "1", "0", "0", "1"},
    {"Total", "516", "4", "23", "543"},
};

}  // namespace tessivar::testing
