/*
 * Serves a data set's records as pivot rows, reading each value through its field straight from
 * the raw record. RowCount is 0 while the data set is closed.
 */
#include "platform/dataviews/DataSetPivotSource.h"

#include "platform/data/DataSet.h"

int TDataSetPivotSource::FieldCount() const
{
    return FDataSet.FieldCount();
}

QString TDataSetPivotSource::FieldName(int field) const
{
    return FDataSet.Fields().at(field)->FieldName();
}

qsizetype TDataSetPivotSource::RowCount() const
{
    return FDataSet.Active() ? FDataSet.RecordCount() : 0;
}

QVariant TDataSetPivotSource::Value(qsizetype row, int field) const
{
    const TField* f = FDataSet.Fields().at(field);
    return f->ValueOf(FDataSet.RecordRaw(int(row), f));
}
