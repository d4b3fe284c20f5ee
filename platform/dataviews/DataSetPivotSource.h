#pragma once

#include "platform/pivot/PivotSource.h"

class TDataSet;

// The records a data set shows (its filter applied) as a pivot source, each
// value as its field gives it. Not owning; the data set must stay open while
// the engine copies it (TPivotData::FromSource).
class TDataSetPivotSource : public TPivotSource
{
public:
    explicit TDataSetPivotSource(const TDataSet& dataSet) : FDataSet(dataSet) {}
    int FieldCount() const override;
    QString FieldName(int field) const override;
    qsizetype RowCount() const override;
    QVariant Value(qsizetype row, int field) const override;

private:
    const TDataSet& FDataSet;
};
