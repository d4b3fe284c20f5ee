#pragma once

#include "platform/pivot/PivotKeyMap.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <vector>

// One field's values, stored by kind: a column of numbers (and NULLs) keeps
// doubles, any other column keeps one code per row into its list of distinct
// values. Each kind derives the other view on first use and keeps it until the
// next append: codes to group by, numbers to summarise.
//
// Integers are held as doubles, exact up to 2^53; a wider integer makes the
// column a dictionary one and keeps its 64-bit value. A NaN is taken as NULL.
// The derived views are filled in by const readers: compute over one
// TPivotData from one thread at a time. At most 2^31 - 1 rows.
class TPivotColumn
{
public:
    static constexpr std::int32_t NullCode = -1;
    static constexpr std::int32_t Missing = -2;

    explicit TPivotColumn(QString name) : FName(std::move(name)) {}

    const QString& Name() const { return FName; }
    qsizetype Count() const { return FCount; }
    bool IsNumeric() const { return FNumeric; }

    void Append(const QVariant& value);
    void AppendNumber(double value);
    void AppendNull();

    // Row's group code, NullCode for NULL; codes index Distinct().
    const std::vector<std::int32_t>& Codes() const;
    const QVariantList& Distinct() const;
    // Position of each code in sort order: NULL first, numbers ascending,
    // texts by character code, other values last.
    const std::vector<std::int32_t>& Ranks() const;
    // Row's value as a number; NaN for NULL and for a text that is no number.
    const std::vector<double>& Numbers() const;

    // The code value has in this column, NullCode for a null value, Missing
    // when no row holds it.
    std::int32_t Find(const QVariant& value) const;

private:
    std::int32_t InternNumber(double value) const;
    std::int32_t InternText(const QString& text) const;
    std::int32_t InternOther(const QVariant& value) const;
    void BecomeDictionary();
    void Changed();

    QString FName;
    qsizetype FCount = 0;
    bool FNumeric = true;

    // Primary store of a numeric column; derived for a dictionary column.
    mutable std::vector<double> FNumbers;
    mutable bool FNumbersValid = true;

    // Primary store of a dictionary column; derived for a numeric column.
    mutable std::vector<std::int32_t> FCodes;
    mutable QVariantList FDistinct;
    mutable TPivotKeyMap FNumberIds; // number's bits to an index into FNumberCodes
    mutable std::vector<std::int32_t> FNumberCodes;
    mutable QHash<QString, std::int32_t> FTextIds;
    mutable QHash<QString, std::int32_t> FOtherIds;
    mutable bool FCodesValid = true;

    mutable std::vector<std::int32_t> FRanks;
    mutable bool FRanksValid = false;
};
