#pragma once

#include <QString>

// The four places a field can sit in; a field's order within its area is its
// AreaIndex.
enum TcxPivotGridFieldArea
{
    faColumn,
    faRow,
    faFilter,
    faData
};

// What a data field shows for a group. Count counts the group's rows, NULLs
// included; every other type looks at the non-NULL values only and is empty
// when a group has none. The sample forms (stStdDev, stVariance) divide by
// n - 1 and are empty for a group of one value; the population forms divide by n.
enum TcxPivotGridSummaryType
{
    stCount,
    stSum,
    stMin,
    stMax,
    stAverage,
    stStdDev,
    stStdDevP,
    stVariance,
    stVarianceP
};

// Where a group's total line stands: before its children (near) or after them
// (far). Grand totals always close the area.
enum TcxPivotGridRowTotalsLocation
{
    rtlFar,
    rtlNear
};

enum TcxPivotGridColumnTotalsLocation
{
    ctlFar,
    ctlNear
};

// The summary type's name as a caption shows it ("Sum", "StdDevP" ...).
QString SummaryTypeName(TcxPivotGridSummaryType type);
