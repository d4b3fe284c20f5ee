/*
 * Merges accumulators and turns them into figures. Merge combines two groups' counts, sums,
 * extremes and shifted moments so totals never revisit rows. Result picks the figure for a summary
 * type, and SummaryTypeName gives its caption.
 */
#include "platform/pivot/PivotSummary.h"

#include <algorithm>
#include <cmath>

namespace {

// Sum of squared deviations from the mean.
long double CentralM2(const TPivotAccumulator& a)
{
    // S2 - S1²/N is the sum of squared deviations from the mean, written in shifted sums. For
    // values 10 and 12 with shift 10, S1=2 and S2=4, giving 4-2=2. The clamp removes a small
    // negative left by rounding.
    return std::max<long double>(0, a.S2 - a.S1 * a.S1 / a.N);
}

} // namespace

void TPivotAccumulator::Merge(const TPivotAccumulator& other)
{
    // Rows is added before the early return, so groups that hold only NULLs still count.
    Rows += other.Rows;
    if (other.N == 0)
        return;
    if (N == 0) {
        // An empty side takes the other's moments and shift whole but keeps the row count already
        // summed.
        const std::int64_t rows = Rows;
        *this = other;
        Rows = rows;
        return;
    }
    // The two shifts can differ, so the means are rebuilt before the moments combine.
    const long double meanA = Shift + S1 / N, meanB = other.Shift + other.S1 / other.N;
    const long double n = N + other.N;
    const long double delta = meanB - meanA;
    const long double mean = meanA + delta * other.N / n;
    const long double m2 = CentralM2(*this) + CentralM2(other) + delta * delta * N * other.N / n;
    // Back to deviations from a new shift: the merged mean, rounded to double.
    Shift = static_cast<double>(mean);
    // S1 keeps the gap between the exact mean and the rounded shift. Adding S1²/n back gives S2
    // that CentralM2 turns into exactly m2 again.
    S1 = n * (mean - Shift);
    S2 = m2 + S1 * S1 / n;
    N += other.N;
    Sum += other.Sum;
    Min = std::min(Min, other.Min);
    Max = std::max(Max, other.Max);
}

std::optional<double> TPivotAccumulator::Result(TcxPivotGridSummaryType type) const
{
    // Count reads Rows and answers even for a group with no values.
    if (type == stCount)
        return double(Rows);
    if (N == 0)
        return std::nullopt;
    switch (type) {
    case stSum:
        return double(Sum);
    case stMin:
        return Min;
    case stMax:
        return Max;
    case stAverage:
        return double(Sum / N);
    case stVarianceP:
        return double(CentralM2(*this) / N);
    case stStdDevP:
        return double(std::sqrt(CentralM2(*this) / N));
    case stVariance:
        // The sample forms divide by N-1 and need at least two values.
        if (N < 2)
            return std::nullopt;
        return double(CentralM2(*this) / (N - 1));
    case stStdDev:
        if (N < 2)
            return std::nullopt;
        return double(std::sqrt(CentralM2(*this) / (N - 1)));
    // Handled above; listed so the switch names every enumerator.
    case stCount:
        break;
    }
    return std::nullopt;
}

QString SummaryTypeName(TcxPivotGridSummaryType type)
{
    switch (type) {
    case stCount:
        return QStringLiteral("Count");
    case stSum:
        return QStringLiteral("Sum");
    case stMin:
        return QStringLiteral("Min");
    case stMax:
        return QStringLiteral("Max");
    case stAverage:
        return QStringLiteral("Average");
    case stStdDev:
        return QStringLiteral("StdDev");
    case stStdDevP:
        return QStringLiteral("StdDevP");
    case stVariance:
        return QStringLiteral("Variance");
    case stVarianceP:
        return QStringLiteral("VarianceP");
    }
    return {};
}
