/*
 * Maps a column to a field type in two steps. The declared type text is upper-cased and split into
 * a base name with up to two numeric arguments, and that name is looked up in fixed name lists.
 * Only when no list matches does the driver's value type decide. PostgresDeclaredType supplies the
 * declared text for PostgreSQL, rebuilt from the driver's field type id, length and precision.
 */
#include "platform/data/SqlTypes.h"

#include <QRegularExpression>
#include <QSqlField>

TColumnType ColumnTypeOf(const QString& declaredType, QMetaType driverType)
{
    // Captures the name (letters, digits, underscores and inner spaces, trimmed) and an optional
    // "(n)" or "(n,m)": "decimal(10, 2)" gives DECIMAL, 10 and 2. Text of any other shape leaves
    // the name empty, so the driver type decides.
    static const QRegularExpression shape(
        QStringLiteral("^\\s*([A-Z][A-Z0-9_ ]*?)\\s*(?:\\(\\s*(\\d+)\\s*(?:,\\s*(\\d+)\\s*)?\\))?\\s*$"));
    const QRegularExpressionMatch m = shape.match(declaredType.toUpper());
    const QString name = m.hasMatch() ? m.captured(1) : QString();
    // Missing arguments read as 0, so a plain "VARCHAR" gets Size 0.
    const int first = m.captured(2).toInt();
    const int second = m.captured(3).toInt();
    auto is = [&](std::initializer_list<const char*> names) {
        for (const char* n : names)
            if (name == QLatin1String(n))
                return true;
        return false;
    };
    if (is({"VARCHAR", "CHARACTER VARYING", "CHAR", "CHARACTER", "VARYING CHARACTER", "NATIVE CHARACTER"}))
        return {ftString, first};
    if (is({"NVARCHAR", "NCHAR", "NATIONAL CHARACTER", "NATIONAL VARCHAR"}))
        return {ftWideString, first};
    if (is({"TEXT"}))
        return {ftMemo};
    if (is({"CLOB"}))
        return {ftOraClob};
    // Size takes the scale and Precision the digits: NUMERIC(10,2) gives scale 2 and precision 10.
    if (is({"DECIMAL", "NUMERIC", "NUMBER"}))
        return {ftFMTBcd, second, first};
    if (is({"SMALLINT", "INT2", "TINYINT"}))
        return {ftSmallint};
    if (is({"INT", "INTEGER", "INT4", "MEDIUMINT"}))
        return {ftInteger};
    if (is({"BIGINT", "INT8", "UNSIGNED BIG INT"}))
        return {ftLargeint};
    if (is({"REAL", "FLOAT", "DOUBLE", "DOUBLE PRECISION", "FLOAT4", "FLOAT8"}))
        return {ftFloat};
    if (is({"MONEY", "CURRENCY"}))
        return {ftCurrency};
    if (is({"BOOLEAN", "BOOL"}))
        return {ftBoolean};
    if (is({"DATE"}))
        return {ftDate};
    if (is({"TIME", "TIME WITHOUT TIME ZONE"}))
        return {ftTime};
    if (is({"DATETIME"}))
        return {ftDateTime};
    if (is({"TIMESTAMP", "TIMESTAMPTZ", "TIMESTAMP WITHOUT TIME ZONE", "TIMESTAMP WITH TIME ZONE"}))
        return {ftTimeStamp};
    if (is({"BLOB", "BYTEA", "BINARY", "VARBINARY"}))
        return {ftBlob};
    if (is({"IMAGE", "GRAPHIC"}))
        return {ftGraphic};
    // Reached only when the declared name is empty or in none of the lists.
    switch (driverType.id()) {
    case QMetaType::Bool:
        return {ftBoolean};
    case QMetaType::Short:
    case QMetaType::UShort:
        return {ftSmallint};
    case QMetaType::Int:
    case QMetaType::UInt:
        return {ftInteger};
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return {ftLargeint};
    case QMetaType::Double:
    case QMetaType::Float:
        return {ftFloat};
    case QMetaType::QDate:
        return {ftDate};
    case QMetaType::QTime:
        return {ftTime};
    case QMetaType::QDateTime:
        return {ftDateTime};
    case QMetaType::QByteArray:
        return {ftBlob};
    default:
        return {ftWideString}; // text of no declared length
    }
}

// Only the listed type ids map to names. Any other returns empty text, so ColumnTypeOf goes by the
// driver's value type.
QString PostgresDeclaredType(const QSqlField& field)
{
    // A missing or negative length counts as 0, which drops the argument from the name.
    const int length = field.length() > 0 ? int(field.length()) : 0;
    switch (field.typeID()) {
    case 16:
        return QStringLiteral("BOOLEAN");
    case 17:
        return QStringLiteral("BYTEA");
    case 20:
        return QStringLiteral("BIGINT");
    case 21:
        return QStringLiteral("SMALLINT");
    case 23:
        return QStringLiteral("INTEGER");
    case 25:
        return QStringLiteral("TEXT");
    case 700:
    case 701:
        return QStringLiteral("DOUBLE PRECISION");
    case 790:
        return QStringLiteral("MONEY");
    case 1042:
        return length ? QStringLiteral("CHAR(%1)").arg(length) : QStringLiteral("CHAR");
    case 1043:
        // A VARCHAR without a length becomes TEXT, so it maps to ftMemo rather than a string of
        // size 0.
        return length ? QStringLiteral("VARCHAR(%1)").arg(length) : QStringLiteral("TEXT");
    case 1082:
        return QStringLiteral("DATE");
    case 1083:
        return QStringLiteral("TIME");
    case 1114:
    case 1184:
        return QStringLiteral("TIMESTAMP");
    // The reported length serves as the digit count and the precision as the scale, clamped at 0.
    // A bare NUMERIC maps to ftFMTBcd with 0 and 0.
    case 1700:
        return length ? QStringLiteral("NUMERIC(%1,%2)").arg(length).arg(qMax(0, field.precision()))
                      : QStringLiteral("NUMERIC");
    default:
        return {};
    }
}
