#pragma once

// Field types for the columns of a SQL result: from the column's declared
// type ("VARCHAR(20)", "DECIMAL(10,2)", "TIMESTAMP" ...), else from the type
// the driver reports for its values.

#include "platform/data/DataTypes.h"

#include <QMetaType>
#include <QString>

class QSqlField;

struct TColumnType
{
    TFieldType DataType = ftUnknown;
    int Size = 0;      // strings: length; decimals: scale
    int Precision = 0; // decimals: digits
};

TColumnType ColumnTypeOf(const QString& declaredType, QMetaType driverType = {});
// The declared type of a PostgreSQL column from what its driver reports
// (type oid, length and precision), in the words ColumnTypeOf reads.
QString PostgresDeclaredType(const QSqlField& field);
