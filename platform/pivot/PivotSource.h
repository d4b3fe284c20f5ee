#pragma once

#include <QString>
#include <QVariant>

// What the pivot engine reads: a table of rows and named fields. A data set
// is adapted to it in a few lines; TPivotData::FromSource copies it into the
// engine's own column store once, so a layout change never reads it again.
class TPivotSource
{
public:
    virtual ~TPivotSource() = default;
    virtual int FieldCount() const = 0;
    virtual QString FieldName(int field) const = 0;
    virtual qsizetype RowCount() const = 0;
    // A null QVariant is NULL.
    virtual QVariant Value(qsizetype row, int field) const = 0;
};
