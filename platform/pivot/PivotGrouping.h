#pragma once

#include "platform/pivot/PivotColumn.h"

#include <cstdint>
#include <vector>

// Rows grouped by the values of some columns: a dense group id a row (-1 for
// a row left out), in order of first appearance, and one row of each group
// to read its values from.
struct TPivotGroups
{
    std::vector<std::int32_t> Of;
    std::vector<std::int64_t> Representative;
    std::int32_t Count() const { return std::int32_t(Representative.size()); }
};

// keep: empty, or one flag a row (0: left out). No columns: every kept row in
// one group.
TPivotGroups GroupRows(const std::vector<const TPivotColumn*>& columns, std::int64_t rows,
                       const std::vector<std::uint8_t>& keep);
