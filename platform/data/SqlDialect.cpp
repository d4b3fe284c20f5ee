/*
 * Picks a dialect object from the connection's driver name and builds from it everything that
 * touches SQL text. ParseQuery turns ":name" parameters into "?" marks while stepping over quoted
 * runs and comments. Table and ColumnType learn a table's columns and field types. Insert, Update
 * and Delete assemble statements whose Values list follows the "?" order of their text. The SQLite
 * and PostgreSQL subclasses override only the hooks where those servers differ; any other driver
 * gets the base behaviour, and no dialect keeps state between calls.
 */
#include "platform/data/SqlDialect.h"

#include <QDateTime>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// Letters, digits and underscore: the characters of a parameter name, also used to tell whether a
// "$" or an "E'" starts a token or continues a word.
bool IsWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

class TSqliteDialect : public TSqlDialect
{
public:
    TKind Kind() const override { return dkSqlite; }
    // Forward-only keeps SQLite from caching every row a second time.
    bool ForwardOnly() const override { return true; }
    bool KnowsColumnTables() const override { return true; }
    bool ReturnsInserted() const override { return true; } // RETURNING, SQLite 3.35 on

    TTableInfo Table(const QSqlDatabase& db, const QString& table) const override
    {
        TTableInfo info;
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("PRAGMA table_info(%1)").arg(QuoteTable(table))))
            return info;
        while (query.next()) {
            const QString name = query.value(1).toString().toLower();
            info.Declared.insert(name, query.value(2).toString());
            if (query.value(3).toInt() != 0 && !query.value(4).isNull())
                info.Defaulted.append(name);
            if (query.value(5).toInt() > 0)
                info.Keys.append(name);
        }
        return info;
    }

    // The declared type from Table, looked up by lower-case name, comes first; for a column not
    // found there, the empty text makes ColumnTypeOf fall back to the driver's value type.
    TColumnType ColumnType(const QSqlField& column, const TTableInfo& table) const override
    {
        return ColumnTypeOf(table.Declared.value(column.name().toLower()), column.metaType());
    }
};

// Any other driver: no dollar quotes or E'' strings, low-precision doubles, no RETURNING, and
// table columns from Qt's own record and primary index.
class TGenericDialect : public TSqlDialect
{
public:
    TKind Kind() const override { return dkGeneric; }
};

class TPostgresDialect : public TSqlDialect
{
public:
    TKind Kind() const override { return dkPostgres; }
    // NUMERIC as its text: a double would lose digits and never match its row again.
    QSql::NumericalPrecisionPolicy Precision() const override { return QSql::HighPrecision; }
    // The driver looks table names up on the same connection, which would cut a stream of rows.
    bool ForwardOnly() const override { return false; }
    bool KnowsColumnTables() const override { return true; }
    bool ReturnsInserted() const override { return true; }

    // The declared type is rebuilt from the type id, length and precision the driver reports on
    // the field itself, so the table info is not consulted.
    TColumnType ColumnType(const QSqlField& column, const TTableInfo&) const override
    {
        return ColumnTypeOf(PostgresDeclaredType(column), column.metaType());
    }

    TTableInfo Table(const QSqlDatabase& db, const QString& table) const override
    {
        // Columns and primary key come from the base Qt lookup; only the Defaulted list needs the
        // catalog query below.
        TTableInfo info = TSqlDialect::Table(db, table);
        QSqlQuery query(db);
        // to_regclass turns the name into the table's id, or NULL when there is no such table, and
        // then no rows come back. attnum > 0 skips system columns. A column counts when it refuses
        // NULL and has either a default or an identity.
        query.prepare(QStringLiteral("SELECT a.attname FROM pg_attribute a WHERE a.attrelid = to_regclass(?) "
                                     "AND a.attnum > 0 AND NOT a.attisdropped AND a.attnotnull "
                                     "AND (a.atthasdef OR a.attidentity <> '')"));
        query.addBindValue(table);
        // A failed query only leaves Defaulted without these columns; no error is raised.
        if (query.exec())
            while (query.next())
                info.Defaulted.append(query.value(0).toString().toLower());
        return info;
    }

protected:
    bool DollarQuotes() const override { return true; }
    bool EscapeStrings() const override { return true; }

    // The server keeps microseconds, the driver reads milliseconds (rounded):
    // a value read matches its own row within a millisecond.
    QString EqualTerm(const TSqlColumn& column) const override
    {
        // Only non-NULL time, date-time and timestamp values get the tolerant test. For example, a
        // stored 12:00:00.000400 read back as 12:00:00.000 differs by 0.0004 s, which is under
        // 0.001, so the row still matches. The term keeps exactly one "?", so the order built by
        // Values is unchanged.
        const bool time = column.Type == ftTime;
        if (column.Value.isNull() || !(time || column.Type == ftDateTime || column.Type == ftTimeStamp))
            return TSqlDialect::EqualTerm(column);
        return QStringLiteral("abs(extract(epoch from (%1 - CAST(? AS %2)))) < 0.001")
            .arg(Quote(column.Name), time ? QStringLiteral("TIME") : QStringLiteral("TIMESTAMP"));
    }
};

} // namespace

// dkGeneric, and any value outside the enum, fall through to the generic dialect.
std::unique_ptr<TSqlDialect> TSqlDialect::ForKind(TKind kind)
{
    switch (kind) {
    case dkSqlite:
        return std::make_unique<TSqliteDialect>();
    case dkPostgres:
        return std::make_unique<TPostgresDialect>();
    case dkGeneric:
        break;
    }
    return std::make_unique<TGenericDialect>();
}

// The driver name is matched exactly and case-sensitively against Qt's names.
std::unique_ptr<TSqlDialect> TSqlDialect::ForDriver(const QString& driverName)
{
    if (driverName == u"QSQLITE")
        return ForKind(dkSqlite);
    if (driverName == u"QPSQL")
        return ForKind(dkPostgres);
    return ForKind(dkGeneric);
}

// Scans the text once, left to right, copying it into DriverText. Quoted runs go through whole,
// comments become one space, "::" casts stay, and each ":name" becomes "?" with its name recorded
// in Uses. Names match without regard to case, and the first spelling seen is kept: ":Id ... :ID
// ... :x" gives Names [Id, x] and Uses [Id, Id, x].
TSqlText TSqlDialect::ParseQuery(const QString& sql) const
{
    TSqlText out;
    QString& text = out.DriverText;
    const qsizetype n = sql.size();
    // Reads past the end give a null QChar, so lookahead needs no separate bounds checks.
    auto at = [&](qsizetype i) { return i < n ? sql.at(i) : QChar(); };
    // Copies a quoted run from i (at its opening quote); a doubled quote stays inside.
    auto copyQuoted = [&](qsizetype& i, QChar quote, bool backslashEscapes) {
        text += quote;
        ++i;
        while (i < n) {
            const QChar c = sql.at(i);
            // Inside an E'' string, a backslash and the character after it are copied as a pair,
            // so an escaped quote never ends the run.
            if (backslashEscapes && c == u'\\' && i + 1 < n) {
                // \' becomes '' so that scanners that know no escapes keep in step.
                text += sql.at(i + 1) == u'\'' ? QStringLiteral("''") : QString(sql.mid(i, 2));
                i += 2;
                continue;
            }
            text += c;
            ++i;
            // A quote followed by the same quote is an escaped quote: both are copied and the scan
            // goes on. Any other character after it ends the run. An unclosed run is copied to the
            // end of the text.
            if (c == quote) {
                if (at(i) != quote)
                    return;
                text += quote;
                ++i;
            }
        }
    };
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql.at(i);
        const bool wordBefore = i > 0 && IsWordChar(sql.at(i - 1));
        // A "$" opens a dollar quote only where DollarQuotes allows it, only at the start of a
        // word and never before a digit, which keeps "$1" as it is.
        if (c == u'$' && DollarQuotes() && !wordBefore && !at(i + 1).isDigit()) {
            qsizetype j = i + 1;
            while (j < n && IsWordChar(sql.at(j)))
                ++j;
            // When no "$" closes the tag, the "$" is no quote and is copied below as an ordinary
            // character.
            if (at(j) == u'$') {
                // $tag$...$tag$ goes to the driver as a plain literal, which its own scanner reads.
                const QString tag = sql.mid(i, j - i + 1);
                // Without a closing tag, the body runs to the end of the text. Quotes in the body
                // are doubled so the single-quoted literal holds the same characters: $$it's$$
                // becomes 'it''s'.
                const qsizetype end = sql.indexOf(tag, j + 1);
                QString body = sql.mid(j + 1, (end < 0 ? n : end) - j - 1);
                body.replace(u'\'', QStringLiteral("''"));
                text += u'\'' + body + u'\'';
                i = end < 0 ? n : end + tag.size();
                continue;
            }
        }
        if (c == u'\'') {
            // An opening quote right after a lone E or e starts an escape string, but not one that
            // ends a longer word: "E'a\'b'" gets backslash handling, while "type'x'" does not.
            const bool escapes = EscapeStrings() && i > 0 && (sql.at(i - 1) == u'E' || sql.at(i - 1) == u'e') &&
                                 !(i > 1 && IsWordChar(sql.at(i - 2)));
            copyQuoted(i, c, escapes);
        } else if (c == u'"') {
            copyQuoted(i, c, false);
        } else if (c == u'-' && at(i + 1) == u'-') {
            // Comments are left out: a "?" or ":name" in one must reach no driver.
            while (i < n && sql.at(i) != u'\n')
                ++i;
            // The comment becomes one space so the tokens on either side stay apart; the newline
            // ending a line comment is copied on the next pass.
            text += u' ';
        } else if (c == u'/' && at(i + 1) == u'*') {
            // PostgreSQL nests block comments, SQLite ends one at the first "*/".
            int depth = 0;
            do {
                if (sql.at(i) == u'/' && at(i + 1) == u'*' && (depth == 0 || DollarQuotes())) {
                    ++depth;
                    i += 2;
                } else if (sql.at(i) == u'*' && at(i + 1) == u'/') {
                    --depth;
                    i += 2;
                } else {
                    ++i;
                }
            } while (i < n && depth > 0);
            text += u' ';
        } else if (c == u':' && at(i + 1) == u':') {
            text += QStringLiteral("::");
            i += 2;
        } else if (c == u':' && (at(i + 1).isLetter() || at(i + 1) == u'_')) {
            qsizetype end = i + 1;
            while (end < n && IsWordChar(sql.at(end)))
                ++end;
            const QString name = sql.mid(i + 1, end - i - 1);
            QString known = name;
            // Names never holds two entries that are equal without regard to case, so at most one
            // earlier spelling matches, and that spelling is used.
            for (const QString& seen : std::as_const(out.Names))
                if (seen.compare(name, Qt::CaseInsensitive) == 0)
                    known = seen;
            if (known == name && !out.Names.contains(name))
                out.Names.append(name);
            out.Uses.append(known);
            text += u'?';
            i = end;
        } else {
            text += c;
            ++i;
        }
    }
    return out;
}

// Declared gets every column with an empty type, enough for Has. Defaulted stays empty. An unknown
// table yields an empty info.
TTableInfo TSqlDialect::Table(const QSqlDatabase& db, const QString& table) const
{
    TTableInfo info;
    const QSqlRecord columns = db.record(table);
    for (int c = 0; c < columns.count(); ++c)
        info.Declared.insert(columns.fieldName(c).toLower(), QString());
    const QSqlIndex primary = db.primaryIndex(table);
    for (int c = 0; c < primary.count(); ++c)
        info.Keys.append(primary.fieldName(c).toLower());
    return info;
}

// The base dialect has no declared type to read, so only the driver's value type decides.
TColumnType TSqlDialect::ColumnType(const QSqlField& column, const TTableInfo&) const
{
    return ColumnTypeOf(QString(), column.metaType());
}

// For a QDateTime, the field type picks the text: ftDate binds only the date, ftTime only the
// time, and any other type both, joined by a space. Milliseconds appear only when they are not
// zero, as in 08:30:00.250 but 08:30:00. Values of other types pass unchanged.
QVariant TSqlDialect::Bind(const QVariant& raw, TFieldType type) const
{
    // Dates and times are wall-clock readings: bound as text, no driver can
    // take them for instants and move them into the server's zone.
    auto timeText = [](const QTime& t) {
        return t.toString(t.msec() ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
    };
    switch (raw.metaType().id()) {
    case QMetaType::QDate:
        return raw.toDate().toString(Qt::ISODate);
    case QMetaType::QTime:
        return timeText(raw.toTime());
    case QMetaType::QDateTime: {
        const QDateTime dt = raw.toDateTime();
        if (type == ftDate)
            return dt.date().toString(Qt::ISODate);
        if (type == ftTime)
            return timeText(dt.time());
        return dt.date().toString(Qt::ISODate) + u' ' + timeText(dt.time());
    }
    default:
        return raw;
    }
}

// Wraps the name in double quotes and doubles any inner quote, so a name holding '"' or a keyword
// stays one identifier, with its case kept.
QString TSqlDialect::Quote(const QString& identifier) const
{
    QString quoted = identifier;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

// Each dot-separated part is quoted on its own: s.t becomes "s"."t".
QString TSqlDialect::QuoteTable(const QString& table) const
{
    QStringList parts;
    for (const QString& part : table.split(u'.'))
        parts.append(Quote(part));
    return parts.join(u'.');
}

// A NULL value is tested with IS NULL and binds nothing, which is why Values skips NULL where
// columns.
QString TSqlDialect::EqualTerm(const TSqlColumn& column) const
{
    if (column.Value.isNull())
        return Quote(column.Name) + QStringLiteral(" IS NULL");
    return Quote(column.Name) + QStringLiteral(" = ?");
}

// Always emits " WHERE ", so it expects at least one column.
QString TSqlDialect::Where(const QList<TSqlColumn>& where) const
{
    QStringList terms;
    for (const TSqlColumn& column : where)
        terms.append(EqualTerm(column));
    return QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
}

// Written columns bind NULL as an invalid QVariant so their "?" still gets a value. For example,
// sets (a=1, b=NULL) with where (id=7, v=NULL) give [1, null, 7].
QVariantList TSqlDialect::Values(const QList<TSqlColumn>& columns, const QList<TSqlColumn>& where) const
{
    QVariantList values;
    values.reserve(columns.size() + where.size());
    for (const TSqlColumn& column : columns)
        values.append(column.Value.isNull() ? QVariant() : Bind(column.Value, column.Type));
    for (const TSqlColumn& column : where)
        if (!column.Value.isNull())
            values.append(Bind(column.Value, column.Type));
    return values;
}

TSqlStatement TSqlDialect::Insert(const QString& table, const QList<TSqlColumn>& columns) const
{
    TSqlStatement s;
    s.Text = QStringLiteral("INSERT INTO ") + QuoteTable(table);
    // With no columns, DEFAULT VALUES leaves every column to the server.
    if (columns.isEmpty()) {
        s.Text += QStringLiteral(" DEFAULT VALUES");
    } else {
        QStringList names, marks;
        for (const TSqlColumn& column : columns) {
            names.append(Quote(column.Name));
            marks.append(QStringLiteral("?"));
        }
        s.Text += QStringLiteral(" (") + names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                  marks.join(QStringLiteral(", ")) + u')';
    }
    // RETURNING * hands back the stored row, including defaults the server filled in, as the
    // statement's result.
    if (ReturnsInserted())
        s.Text += QStringLiteral(" RETURNING *");
    s.Values = Values(columns, {});
    return s;
}

TSqlStatement TSqlDialect::Update(const QString& table, const QList<TSqlColumn>& sets,
                                  const QList<TSqlColumn>& where) const
{
    TSqlStatement s;
    QStringList assignments;
    // Every set column gets "= ?", NULL included: assigning NULL takes a bound value, while
    // testing for it needs IS NULL.
    for (const TSqlColumn& column : sets)
        assignments.append(Quote(column.Name) + QStringLiteral(" = ?"));
    s.Text = QStringLiteral("UPDATE ") + QuoteTable(table) + QStringLiteral(" SET ") +
             assignments.join(QStringLiteral(", ")) + Where(where);
    s.Values = Values(sets, where);
    return s;
}

TSqlStatement TSqlDialect::Delete(const QString& table, const QList<TSqlColumn>& where) const
{
    TSqlStatement s;
    s.Text = QStringLiteral("DELETE FROM ") + QuoteTable(table) + Where(where);
    s.Values = Values({}, where);
    return s;
}
