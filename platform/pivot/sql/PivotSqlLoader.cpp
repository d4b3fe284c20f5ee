/*
 * Copies a query's rows into the column store, appending one value per field per row, with field
 * names read from the record before the first next(). The row count comes from the loop.
 */
#include "platform/pivot/sql/PivotSqlLoader.h"

#include <QSqlQuery>
#include <QSqlRecord>

TPivotData LoadPivotData(QSqlQuery& query)
{
    const QSqlRecord record = query.record();
    QStringList names;
    for (int f = 0; f < record.count(); ++f)
        names << record.fieldName(f);
    TPivotData data(names);
    qsizetype rows = 0;
    while (query.next()) {
        for (int f = 0; f < data.FieldCount(); ++f)
            data.Column(f).Append(query.value(f));
        ++rows;
    }
    data.SetRowCount(rows);
    return data;
}
