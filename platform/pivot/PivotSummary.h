#pragma once

#include "platform/pivot/PivotTypes.h"

#include <cstdint>
#include <limits>
#include <optional>

// Everything every summary type needs of one group, gathered in one pass and
// mergeable, so group totals are merged from their cells, never re-read.
//
// Variance: sums of deviations from a shift (the group's first value) in long
// double; a shift near the mean keeps the squares small, so large values with
// a small spread lose no digits as a plain sum of squares would. Merging uses
// the pairwise update of the second central moment.
struct TPivotAccumulator
{
    std::int64_t Rows = 0; // rows, NULLs included
    std::int64_t N = 0;    // non-NULL values
    long double Sum = 0;
    double Min = std::numeric_limits<double>::infinity();
    double Max = -std::numeric_limits<double>::infinity();
    double Shift = 0;
    long double S1 = 0; // sum of (x - Shift)
    long double S2 = 0; // sum of (x - Shift)^2

    // A row whose value is x (NaN: NULL); withMoments when a variance or a
    // standard deviation is asked for.
    void Add(double x, bool withMoments)
    {
        ++Rows;
        if (x != x)
            return;
        if (N == 0)
            Shift = x;
        ++N;
        Sum += x;
        Min = x < Min ? x : Min;
        Max = x > Max ? x : Max;
        if (withMoments) {
            const long double d = static_cast<long double>(x) - Shift;
            S1 += d;
            S2 += d * d;
        }
    }

    void Merge(const TPivotAccumulator& other);

    // The figure of type; empty when the group has no value for it.
    std::optional<double> Result(TcxPivotGridSummaryType type) const;
};
