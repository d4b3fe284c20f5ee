#pragma once

// What differs between the SQL servers a data set talks to, chosen once from
// the connection's driver when the data set opens: how a query's text is
// scanned for parameters, how a table's columns and keys are learnt, how
// values are bound (date-times as wall-clock text, never as instants that a
// driver may move into another zone) and how a row is read back after an
// insert. The write statements are built here too, from names and values
// only, so they can be checked without a server.

#include "platform/data/SqlTypes.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>
#include <memory>

class QSqlField;

// A query's text with its ":name" parameters found.
struct TSqlText
{
    QStringList Names;  // each name once, in order of first use
    QStringList Uses;   // the name of each "?" of DriverText, in order
    QString DriverText; // parameters as "?", comments left out, quoting the driver's own scanner reads right
};

// The columns of one table: declared types and the primary key, by lower-case name.
struct TTableInfo
{
    QHash<QString, QString> Declared;
    QStringList Keys;
    // Columns that refuse NULL but have a default (or an identity): a new
    // row's NULL there is left to the server, which stores the default.
    QStringList Defaulted;
    bool Has(const QString& column) const { return Declared.contains(column.toLower()); }
};

// One column of a write statement: its name, field type and value.
struct TSqlColumn
{
    QString Name;
    TFieldType Type = ftUnknown;
    QVariant Value;
};

struct TSqlStatement
{
    QString Text;
    QVariantList Values; // in the order of the "?" marks
};

class TSqlDialect
{
public:
    enum TKind
    {
        dkSqlite,
        dkPostgres,
        dkGeneric
    };

    virtual ~TSqlDialect() = default;
    static std::unique_ptr<TSqlDialect> ForDriver(const QString& driverName);
    static std::unique_ptr<TSqlDialect> ForKind(TKind kind);

    virtual TKind Kind() const = 0;

    // ---- reading
    TSqlText ParseQuery(const QString& sql) const;
    virtual QSql::NumericalPrecisionPolicy Precision() const { return QSql::LowPrecisionDouble; }
    // Whether a query may stream its rows while other statements run on the connection.
    virtual bool ForwardOnly() const { return false; }
    // Whether the driver names the table each result column comes from (empty: an expression).
    virtual bool KnowsColumnTables() const { return false; }
    virtual TTableInfo Table(const QSqlDatabase& db, const QString& table) const;
    virtual TColumnType ColumnType(const QSqlField& column, const TTableInfo& table) const;

    // ---- writing
    // A field's raw value as it is bound: date and time values as ISO text of
    // their wall-clock reading, everything else as it is.
    QVariant Bind(const QVariant& raw, TFieldType type) const;
    QString Quote(const QString& identifier) const;
    QString QuoteTable(const QString& table) const;
    // INSERT of the columns given (none: DEFAULT VALUES); with ReturnsInserted
    // it hands back the row as stored.
    TSqlStatement Insert(const QString& table, const QList<TSqlColumn>& columns) const;
    // UPDATE of sets on the one row whose where columns hold their values (NULL: IS NULL).
    TSqlStatement Update(const QString& table, const QList<TSqlColumn>& sets, const QList<TSqlColumn>& where) const;
    TSqlStatement Delete(const QString& table, const QList<TSqlColumn>& where) const;
    // The values a statement binds, in order: the columns written (NULL as
    // NULL), then each where column that is not NULL. Statements of one
    // shape (the same columns, the same NULLs in where) share their text, so
    // a caller that keeps them prepared needs only these.
    QVariantList Values(const QList<TSqlColumn>& columns, const QList<TSqlColumn>& where) const;
    virtual bool ReturnsInserted() const { return false; }

protected:
    virtual bool DollarQuotes() const { return false; }  // $tag$ ... $tag$ strings
    virtual bool EscapeStrings() const { return false; } // E'...\'...' strings
    // The test of one where column against its value: one "?" unless the value is NULL.
    virtual QString EqualTerm(const TSqlColumn& column) const;

private:
    QString Where(const QList<TSqlColumn>& where) const;
};
