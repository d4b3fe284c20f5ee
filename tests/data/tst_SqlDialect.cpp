// The statements and query texts of each server's dialect, without a server:
// what the data set sends is decided here, so every case is a whole text.

#include "platform/data/SqlDialect.h"

#include <QtTest>

// Table-driven Qt test of TSqlDialect: each _data slot fills rows that its paired slot fetches,
// builds a dialect with ForKind and compares the output exactly. writeStatements runs Insert,
// Update and Delete against one table name and column list. parseQuery checks how named parameters
// become positional markers while quotes, comments and dollar strings are passed over.
// bindsWallClockText checks that Bind gives the same value for all three kinds. The metatype
// declaration lets the dialect enum serve as a test column.
Q_DECLARE_METATYPE(TSqlDialect::TKind)

class TestSqlDialect : public QObject
{
    Q_OBJECT
private slots:
    void writeStatements_data();
    void writeStatements();
    void parseQuery_data();
    void parseQuery();
    void bindsWallClockText_data();
    void bindsWallClockText();
};

namespace {
const TSqlDialect::TKind Sqlite = TSqlDialect::dkSqlite;
const TSqlDialect::TKind Postgres = TSqlDialect::dkPostgres;
const TSqlDialect::TKind Generic = TSqlDialect::dkGeneric;

// A where list: the key, a NULL and a time stamp.
QList<TSqlColumn> Where()
{
    // The key 7 is bound as a value, the NULL note turns into IS NULL with no value, and the 5 ms
    // of the stamp show up as .005 in the bound text.
    return {{u"id"_qs, ftInteger, 7},
            {u"note"_qs, ftString, QVariant()},
            {u"at"_qs, ftTimeStamp, QDateTime(QDate(2024, 5, 1), QTime(8, 30, 0, 5))}};
}
} // namespace

void TestSqlDialect::writeStatements_data()
{
    QTest::addColumn<TSqlDialect::TKind>("kind");
    QTest::addColumn<QString>("statement"); // insert, insert-empty, update, delete
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariantList>("values");
    // In an insert a NULL column is still bound as a null value, and the date is bound as its
    // text, as Bind gives it.
    const QVariantList insertValues = {QVariant(), u"台北"_qs, u"2024-05-01"_qs};
    // The table name main.t "x" is split at the dot into schema and table, and the quote inside
    // the name is doubled.
    const QString columns = uR"(INSERT INTO "main"."t ""x""" ("qty", "name", "day") VALUES (?, ?, ?))"_qs;
    // Sqlite and Postgres append RETURNING *, while the generic dialect does not.
    QTest::newRow("sqlite insert") << Sqlite << u"insert"_qs << columns + u" RETURNING *"_qs << insertValues;
    QTest::newRow("pg insert") << Postgres << u"insert"_qs << columns + u" RETURNING *"_qs << insertValues;
    QTest::newRow("generic insert") << Generic << u"insert"_qs << columns << insertValues;
    // An empty column list gives DEFAULT VALUES and binds nothing.
    QTest::newRow("generic insert nothing")
        << Generic << u"insert-empty"_qs << uR"(INSERT INTO "main"."t ""x""" DEFAULT VALUES)"_qs << QVariantList();
    // The SET values come first, then the where values; the NULL where column adds none.
    const QVariantList updateValues = {QVariant(), u"台北"_qs, 7, u"2024-05-01 08:30:00.005"_qs};
    const QString set =
        uR"(UPDATE "main"."t ""x""" SET "qty" = ?, "name" = ? WHERE "id" = ? AND "note" IS NULL AND )"_qs;
    QTest::newRow("sqlite update") << Sqlite << u"update"_qs << set + uR"("at" = ?)"_qs << updateValues;
    // Postgres matches the stamp within a millisecond through the epoch difference instead of by
    // equality.
    QTest::newRow("pg update") << Postgres << u"update"_qs
                               << set + uR"(abs(extract(epoch from ("at" - CAST(? AS TIMESTAMP)))) < 0.001)"_qs
                               << updateValues;
    // A delete binds only the where values.
    QTest::newRow("sqlite delete")
        << Sqlite << u"delete"_qs
        << uR"(DELETE FROM "main"."t ""x""" WHERE "id" = ? AND "note" IS NULL AND "at" = ?)"_qs
        << QVariantList({7, u"2024-05-01 08:30:00.005"_qs});
}

void TestSqlDialect::writeStatements()
{
    QFETCH(TSqlDialect::TKind, kind);
    QFETCH(QString, statement);
    QFETCH(QString, text);
    QFETCH(QVariantList, values);
    // ForKind hands back an owned dialect, released when the slot returns.
    const std::unique_ptr<TSqlDialect> dialect = TSqlDialect::ForKind(kind);
    const QString table = uR"(main.t "x")"_qs;
    const QList<TSqlColumn> columns = {
        {u"qty"_qs, ftInteger, QVariant()}, {u"name"_qs, ftString, u"台北"_qs}, {u"day"_qs, ftDate, QDate(2024, 5, 1)}};
    TSqlStatement s;
    if (statement == u"insert")
        s = dialect->Insert(table, columns);
    else if (statement == u"insert-empty")
        s = dialect->Insert(table, {});
    else if (statement == u"update")
        s = dialect->Update(table, columns.mid(0, 2), Where());
    else
        s = dialect->Delete(table, Where());
    QCOMPARE(s.Text, text);
    QCOMPARE(s.Values, values);
}

void TestSqlDialect::parseQuery_data()
{
    QTest::addColumn<TSqlDialect::TKind>("kind");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("uses");
    QTest::addColumn<QString>("driverText");
    // The :: cast is not taken as a parameter. :A reuses the spelling of the earlier :a, while :B
    // keeps its own.
    QTest::newRow("names and casts") << Generic << u"SELECT a::int FROM t WHERE a = :a AND b = :B OR c = :A"_qs
                                     << QStringList({u"a"_qs, u"B"_qs, u"a"_qs})
                                     << u"SELECT a::int FROM t WHERE a = ? AND b = ? OR c = ?"_qs;
    QTest::newRow("quotes") << Sqlite << uR"(SELECT ':x', "a:y", 'it''s :z' WHERE v = :v)"_qs << QStringList{u"v"_qs}
                            << uR"(SELECT ':x', "a:y", 'it''s :z' WHERE v = ?)"_qs;
    // A line comment becomes one space with its newline kept. The nested Postgres block comment
    // also becomes one space, so the ? marks inside it are dropped.
    QTest::newRow("comments") << Postgres << u"SELECT 1 -- what ? :x\nWHERE v = :v /* ? /* :y */ ? */ OR 1"_qs
                              << QStringList{u"v"_qs} << u"SELECT 1  \nWHERE v = ?   OR 1"_qs;
    QTest::newRow("sqlite comment does not nest")
        << Sqlite << u"SELECT /* /* */ :v"_qs << QStringList{u"v"_qs} << u"SELECT   ?"_qs;
    // Dollar-quoted bodies are rewritten as single-quoted literals with inner quotes doubled. A
    // different tag such as $t$ may contain $$ unchanged.
    QTest::newRow("pg dollar") << Postgres << u"SELECT $$ :x ? it's $$, $t$ $$ :y $t$ WHERE v = :v"_qs
                               << QStringList{u"v"_qs} << u"SELECT ' :x ? it''s ', ' $$ :y ' WHERE v = ?"_qs;
    // $1 and the $ inside the identifier a$b$ do not open dollar quotes.
    QTest::newRow("pg parameter number is no quote")
        << Postgres << u"SELECT $1, a$b$ FROM t WHERE v = :v"_qs << QStringList{u"v"_qs}
        << u"SELECT $1, a$b$ FROM t WHERE v = ?"_qs;
    QTest::newRow("pg escape string") << Postgres << uR"(SELECT E'\':x \\', e'\n' WHERE v = :v)"_qs
                                      << QStringList{u"v"_qs} << uR"(SELECT E''':x \\', e'\n' WHERE v = ?)"_qs;
    // Without escape strings, the quote closes right after the backslash.
    QTest::newRow("sqlite knows no escape string")
        << Sqlite << uR"(SELECT E'\' WHERE v = :v)"_qs << QStringList{u"v"_qs} << uR"(SELECT E'\' WHERE v = ?)"_qs;
}

void TestSqlDialect::parseQuery()
{
    QFETCH(TSqlDialect::TKind, kind);
    QFETCH(QString, sql);
    QFETCH(QStringList, uses);
    QFETCH(QString, driverText);
    const TSqlText text = TSqlDialect::ForKind(kind)->ParseQuery(sql);
    QCOMPARE(text.Uses, uses);
    QCOMPARE(text.DriverText, driverText);
    // The expected Names are the Uses with repeats removed, in order of first use.
    QStringList names;
    for (const QString& use : uses)
        if (!names.contains(use))
            names.append(use);
    QCOMPARE(text.Names, names);
}

void TestSqlDialect::bindsWallClockText_data()
{
    QTest::addColumn<QVariant>("raw");
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("bound");
    // The UTC stamp keeps its 23:30 wall time with no zone shift, and in these rows a fraction
    // appears only when the milliseconds are nonzero.
    const QDateTime utc(QDate(2024, 5, 1), QTime(23, 30), Qt::UTC);
    const QDateTime local(QDate(2024, 5, 1), QTime(8, 30, 15, 250), Qt::LocalTime);
    QTest::newRow("utc stamp") << QVariant(utc) << int(ftTimeStamp) << QVariant(u"2024-05-01 23:30:00"_qs);
    QTest::newRow("local stamp") << QVariant(local) << int(ftDateTime) << QVariant(u"2024-05-01 08:30:15.250"_qs);
    QTest::newRow("date of a stamp") << QVariant(utc) << int(ftDate) << QVariant(u"2024-05-01"_qs);
    QTest::newRow("date") << QVariant(QDate(2024, 2, 29)) << int(ftDate) << QVariant(u"2024-02-29"_qs);
    QTest::newRow("time") << QVariant(QTime(8, 0, 1)) << int(ftTime) << QVariant(u"08:00:01"_qs);
    // Decimal text is passed through as a string, keeping digits a double would lose.
    QTest::newRow("decimal text") << QVariant(u"12345678901234.5678"_qs) << int(ftFMTBcd)
                                  << QVariant(u"12345678901234.5678"_qs);
}

void TestSqlDialect::bindsWallClockText()
{
    QFETCH(QVariant, raw);
    QFETCH(int, type);
    QFETCH(QVariant, bound);
    // All three dialects must bind identical values.
    for (const TSqlDialect::TKind kind : {Sqlite, Postgres, Generic})
        QCOMPARE(TSqlDialect::ForKind(kind)->Bind(raw, TFieldType(type)), bound);
}

QTEST_GUILESS_MAIN(TestSqlDialect)
#include "tst_SqlDialect.moc"
