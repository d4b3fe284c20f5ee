#pragma once

#include "platform/pivot/PivotColumn.h"
#include "platform/pivot/PivotSource.h"

#include <QStringList>
#include <vector>

// The engine's own copy of a table, column by column. Filled once from a
// source (or appended to row by row); every pivot layout is computed from it.
class TPivotData
{
public:
    TPivotData() = default;
    explicit TPivotData(const QStringList& fieldNames);

    static TPivotData FromSource(const TPivotSource& source);

    int FieldCount() const { return int(FColumns.size()); }
    qsizetype RowCount() const { return FRowCount; }
    const TPivotColumn& Column(int field) const { return FColumns.at(field); }
    TPivotColumn& Column(int field) { return FColumns.at(field); }
    // Field names are matched without regard to case; -1 when there is none.
    int IndexOf(const QString& fieldName) const;

    // One value per field, in field order; a shorter row is padded with NULLs.
    void AppendRow(const QVariantList& values);
    // For loaders that fill the columns themselves: every column must then
    // hold the same number of values.
    void SetRowCount(qsizetype count) { FRowCount = count; }

private:
    std::vector<TPivotColumn> FColumns;
    qsizetype FRowCount = 0;
};
