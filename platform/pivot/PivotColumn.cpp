/*
 * Implements TPivotColumn's two stores. Appends go to doubles while every value is a number or
 * NULL. The first text, other value or wide integer converts the column to codes over a distinct
 * list, in which numbers, texts and other values are interned through separate tables. Codes,
 * Numbers and Ranks rebuild their derived data when Changed has marked it stale, and Find looks
 * values up through the same interning keys.
 */
#include "platform/pivot/PivotColumn.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numeric>

namespace {

bool IsNumberType(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

// An integer a double cannot hold exactly: it keeps its own 64-bit value, so
// that two such keys never merge and print whole.
bool IsWideInteger(const QVariant& value)
{
    // Exact is 2^53: that value itself is not wide, while 2^53 + 1 is.
    constexpr qint64 Exact = qint64(1) << 53;
    if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Long) {
        const qint64 v = value.toLongLong();
        return v > Exact || v < -Exact;
    }
    if (value.typeId() == QMetaType::ULongLong || value.typeId() == QMetaType::ULong)
        return value.toULongLong() > quint64(Exact);
    return false;
}

// A number as a long double: exact for every 64-bit integer and double here
// (an 80-bit long double; where it is a double, wide integers may tie).
long double ExactNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::ULongLong:
    case QMetaType::ULong:
    case QMetaType::UInt:
        return static_cast<long double>(value.toULongLong());
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Int:
    case QMetaType::Short:
        return static_cast<long double>(value.toLongLong());
    default:
        return value.toDouble();
    }
}

QString WideKey(const QVariant& value)
{
    // The "i" prefix keeps these keys apart from InternOther keys, which start with a type number.
    // The key carries no type, so a qint64 and a quint64 of the same value share one code.
    return QStringLiteral("i\x1f") + value.toString();
}

std::uint64_t NumberKey(double value)
{
    return std::bit_cast<std::uint64_t>(value == 0.0 ? 0.0 : value); // -0 and 0 are one group
}

int KindOrder(const QVariant& value)
{
    if (IsNumberType(value))
        return 0;
    return value.typeId() == QMetaType::QString ? 1 : 2;
}

bool SortsBefore(const QVariant& a, const QVariant& b)
{
    const int ka = KindOrder(a), kb = KindOrder(b);
    if (ka != kb)
        return ka < kb;
    if (ka == 0)
        return ExactNumber(a) < ExactNumber(b);
    if (ka == 1)
        return a.toString() < b.toString();
    // Other values compare through QVariant::compare, falling back to their text when that leaves
    // them unordered.
    const QPartialOrdering order = QVariant::compare(a, b);
    if (order != QPartialOrdering::Unordered)
        return order == QPartialOrdering::Less;
    return a.toString() < b.toString();
}

} // namespace

void TPivotColumn::Append(const QVariant& value)
{
    if (value.isNull())
        AppendNull();
    else if (IsWideInteger(value)) {
        // BecomeDictionary first turns the numbers stored so far into codes, so earlier rows keep
        // their groups.
        if (FNumeric)
            BecomeDictionary();
        auto it = FOtherIds.find(WideKey(value));
        if (it == FOtherIds.end()) {
            it = FOtherIds.insert(WideKey(value), std::int32_t(FDistinct.size()));
            FDistinct.push_back(value);
        }
        FCodes.push_back(*it);
        ++FCount;
        Changed();
    } else if (IsNumberType(value))
        AppendNumber(value.toDouble());
    else {
        if (FNumeric)
            BecomeDictionary();
        FCodes.push_back(value.typeId() == QMetaType::QString ? InternText(value.toString()) : InternOther(value));
        ++FCount;
        Changed();
    }
}

void TPivotColumn::AppendNumber(double value)
{
    if (std::isnan(value))
        return AppendNull();
    if (FNumeric)
        FNumbers.push_back(value);
    else
        FCodes.push_back(InternNumber(value));
    ++FCount;
    Changed();
}

void TPivotColumn::AppendNull()
{
    if (FNumeric)
        FNumbers.push_back(std::nan(""));
    else
        FCodes.push_back(NullCode);
    ++FCount;
    Changed();
}

void TPivotColumn::Changed()
{
    if (FNumeric)
        FCodesValid = false;
    else
        FNumbersValid = false;
    FRanksValid = false;
}

void TPivotColumn::BecomeDictionary()
{
    // Codes() must run before FNumbers is dropped, because it derives the codes from those
    // numbers. Clearing FNumbersValid makes Numbers() rebuild from the codes later.
    Codes();
    FNumeric = false;
    FNumbers = {};
    FNumbersValid = false;
}

std::int32_t TPivotColumn::InternNumber(double value) const
{
    const std::int32_t id = FNumberIds.Intern(NumberKey(value));
    // A new bit pattern gets the next id, so that id equals FNumberCodes' size. FNumberCodes maps
    // the id to a position in FDistinct, which in a dictionary column also holds texts, so the two
    // can differ.
    if (id == std::int32_t(FNumberCodes.size())) {
        FNumberCodes.push_back(std::int32_t(FDistinct.size()));
        FDistinct.push_back(value == 0.0 ? 0.0 : value);
    }
    return FNumberCodes[id];
}

std::int32_t TPivotColumn::InternText(const QString& text) const
{
    auto it = FTextIds.find(text);
    if (it == FTextIds.end()) {
        it = FTextIds.insert(text, std::int32_t(FDistinct.size()));
        FDistinct.push_back(text);
    }
    return *it;
}

std::int32_t TPivotColumn::InternOther(const QVariant& value) const
{
    // The key joins the type number and the text, so values of different types with the same text
    // get different codes.
    const QString key = QString::number(value.typeId()) + u'\x1f' + value.toString();
    auto it = FOtherIds.find(key);
    if (it == FOtherIds.end()) {
        it = FOtherIds.insert(key, std::int32_t(FDistinct.size()));
        FDistinct.push_back(value);
    }
    return *it;
}

const std::vector<std::int32_t>& TPivotColumn::Codes() const
{
    // Codes are numbered in order of first appearance. Example: numbers [5, NaN, 2, 5] give codes
    // [0, -1, 1, 0] and Distinct [5, 2].
    if (!FCodesValid) {
        // Only a numeric column gets here: its codes are its numbers interned.
        FNumberIds = TPivotKeyMap(1024);
        FNumberCodes.clear();
        FDistinct.clear();
        FCodes.resize(FNumbers.size());
        for (std::size_t i = 0; i < FNumbers.size(); ++i)
            FCodes[i] = std::isnan(FNumbers[i]) ? NullCode : InternNumber(FNumbers[i]);
        FCodesValid = true;
    }
    return FCodes;
}

const QVariantList& TPivotColumn::Distinct() const
{
    // Calling Codes() first makes a numeric column's distinct list current.
    Codes();
    return FDistinct;
}

const std::vector<double>& TPivotColumn::Numbers() const
{
    if (!FNumbersValid) {
        // Only a dictionary column gets here: one conversion per distinct value.
        std::vector<double> byCode(FDistinct.size());
        for (qsizetype i = 0; i < FDistinct.size(); ++i) {
            bool ok = false;
            // A text that parses as a number counts as that number: "12" gives 12, while "abc"
            // gives NaN.
            const double v = FDistinct[i].toDouble(&ok);
            byCode[i] = ok ? v : std::nan("");
        }
        FNumbers.resize(FCodes.size());
        for (std::size_t i = 0; i < FCodes.size(); ++i)
            FNumbers[i] = FCodes[i] == NullCode ? std::nan("") : byCode[FCodes[i]];
        FNumbersValid = true;
    }
    return FNumbers;
}

const std::vector<std::int32_t>& TPivotColumn::Ranks() const
{
    if (!FRanksValid) {
        const QVariantList& values = Distinct();
        std::vector<std::int32_t> order(values.size());
        std::iota(order.begin(), order.end(), 0);
        // stable_sort orders the codes, and FRanks inverts that order. Example: Distinct ["b", 3,
        // "a"] sorts as 3, "a", "b", giving ranks [2, 0, 1].
        std::stable_sort(order.begin(), order.end(),
                         [&](std::int32_t a, std::int32_t b) { return SortsBefore(values[a], values[b]); });
        FRanks.assign(values.size(), 0);
        for (std::size_t i = 0; i < order.size(); ++i)
            FRanks[order[i]] = std::int32_t(i);
        FRanksValid = true;
    }
    return FRanks;
}

std::int32_t TPivotColumn::Find(const QVariant& value) const
{
    if (value.isNull())
        return NullCode;
    // Calling Codes() first rebuilds a numeric column's interning tables before any lookup.
    Codes();
    if (IsWideInteger(value))
        return FOtherIds.value(WideKey(value), Missing);
    if (IsNumberType(value)) {
        const double v = value.toDouble();
        // NaN finds the NULL code, since appends store NaN as NULL.
        if (std::isnan(v))
            return NullCode;
        const std::int32_t id = FNumberIds.Find(NumberKey(v));
        return id < 0 ? Missing : FNumberCodes[id];
    }
    if (value.typeId() == QMetaType::QString)
        return FTextIds.value(value.toString(), Missing);
    return FOtherIds.value(QString::number(value.typeId()) + u'\x1f' + value.toString(), Missing);
}
