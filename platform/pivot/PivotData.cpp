/*
 * Builds TPivotData column by column from field names, from a TPivotSource, or from appended rows,
 * and finds a field by name without regard to case.
 */
#include "platform/pivot/PivotData.h"

TPivotData::TPivotData(const QStringList& fieldNames)
{
    FColumns.reserve(fieldNames.size());
    for (const QString& name : fieldNames)
        FColumns.emplace_back(name);
}

TPivotData TPivotData::FromSource(const TPivotSource& source)
{
    QStringList names;
    for (int f = 0; f < source.FieldCount(); ++f)
        names << source.FieldName(f);
    TPivotData data(names);
    const qsizetype rows = source.RowCount();
    // Column by column: each column's interning tables stay hot in cache.
    for (int f = 0; f < data.FieldCount(); ++f) {
        TPivotColumn& column = data.FColumns[f];
        for (qsizetype r = 0; r < rows; ++r)
            column.Append(source.Value(r, f));
    }
    // The row count is set once, after every column is filled.
    data.FRowCount = rows;
    return data;
}

int TPivotData::IndexOf(const QString& fieldName) const
{
    // When two names differ only in case, the first one matches.
    for (int f = 0; f < FieldCount(); ++f)
        if (FColumns[f].Name().compare(fieldName, Qt::CaseInsensitive) == 0)
            return f;
    return -1;
}

void TPivotData::AppendRow(const QVariantList& values)
{
    for (int f = 0; f < FieldCount(); ++f)
        FColumns[f].Append(f < values.size() ? values[f] : QVariant());
    ++FRowCount;
}
