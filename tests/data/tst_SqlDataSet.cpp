// The SQL data set against a real SQLite file and a real PostgreSQL cluster:
// every case runs on both, and reads its results back through a second
// connection that knows nothing of the data set.

#include "platform/data/DataSource.h"
#include "platform/data/SqlDataSet.h"
#include "platform/rtl/FormatSettings.h"
#include "tests/testsupport/PostgresFixture.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

// Most cases take only the backend column from Backends(); cases with more columns build their own
// rows and name each one backend first, for example "pg deleted".
class TestSqlDataSet : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void typeMapping_data();
    void typeMapping();
    // The shared data function adds the backend column with one sqlite row and one pg row.
    void navigationAndBookmarks_data() { Backends(); }
    void navigationAndBookmarks();
    void editsApplyInOneTransaction_data() { Backends(); }
    void editsApplyInOneTransaction();
    void concurrentChangeKeepsPendingChanges_data();
    void concurrentChangeKeepsPendingChanges();
    void calculatedFieldsAndDisplayTexts_data() { Backends(); }
    void calculatedFieldsAndDisplayTexts();
    void masterDetail_data() { Backends(); }
    void masterDetail();
    void badInputLeavesDataSetUnchanged_data();
    void badInputLeavesDataSetUnchanged();
    void parametersAreBound_data() { Backends(); }
    void parametersAreBound();
    void parametersSkipQuotedTextAndComments_data();
    void parametersSkipQuotedTextAndComments();
    void writesOnlyTheTableTheDriverNames_data();
    void writesOnlyTheTableTheDriverNames();
    void dateTimesAreWallClockValues_data() { Backends(); }
    void dateTimesAreWallClockValues();
    void decimalsKeepEveryDigit_data();
    void decimalsKeepEveryDigit();
    void insertWritesNullsAndReadsTheRowBack_data() { Backends(); }
    void insertWritesNullsAndReadsTheRowBack();

private:
    void Backends();
    // Runs statements on the second connection of a backend; fails the test on error.
    bool Exec(const QString& backend, const QString& sql, const QVariantList& values = {});
    // Reads the first column of the first row through the other connection; on failure it returns
    // an "<error: ...>" text, so the comparison using it fails and shows the server's message.
    QVariant Scalar(const QString& backend, const QString& sql);
    // Drops and recreates items, so every case that calls it starts from the same five rows.
    void MakeItems(const QString& backend);
    // Every row of a table, every column as text, ordered by the first column.
    QStringList Rows(const QString& backend, const QString& table);
    // Recreates units, staff and the unit_staff view that joins them.
    void MakeUnits(const QString& backend);

    // Started in initTestCase and stopped in cleanupTestCase.
    TPostgresFixture FPostgres;
    // Holds the one SQLite file that both SQLite connections open.
    QTemporaryDir FDir;
};

namespace {
// Connection of the data set under test, for example "sqlite-main".
QString Main(const QString& backend)
{
    return backend + QStringLiteral("-main");
}
// Connection used for setup and read-back, for example "pg-other".
QString Other(const QString& backend)
{
    return backend + QStringLiteral("-other");
}
} // namespace

void TestSqlDataSet::initTestCase()
{
    QVERIFY(FDir.isValid());
    // Both SQLite connections share this file, so what the data set writes through main is read
    // through other.
    const QString file = FDir.filePath(QStringLiteral("test.db"));
    for (const QString& name : {Main(u"sqlite"_qs), Other(u"sqlite"_qs)}) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
    }
    // PostgreSQL must be there: a missing cluster fails the suite, it never skips it.
    QVERIFY2(FPostgres.Start(), qPrintable(FPostgres.LastError()));
    QVERIFY2(FPostgres.AddConnection(Main(u"pg"_qs)), qPrintable(FPostgres.LastError()));
    QVERIFY2(FPostgres.AddConnection(Other(u"pg"_qs)), qPrintable(FPostgres.LastError()));
}

void TestSqlDataSet::cleanupTestCase()
{
    // Every registered connection is removed, and then the cluster is stopped.
    for (const QString& name : QSqlDatabase::connectionNames())
        QSqlDatabase::removeDatabase(name);
    FPostgres.Stop();
}

void TestSqlDataSet::Backends()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("pg") << QStringLiteral("pg");
}

// Values are bound by position in the order given, one per ? placeholder; every failure is warned
// with its statement and returns false, which callers wrap in QVERIFY.
bool TestSqlDataSet::Exec(const QString& backend, const QString& sql, const QVariantList& values)
{
    QSqlQuery q(QSqlDatabase::database(Other(backend)));
    if (values.isEmpty()) { // statements the server cannot prepare (DDL) run as they are
        if (!q.exec(sql))
            qWarning() << sql << q.lastError().text();
        return !q.lastError().isValid();
    }
    if (!q.prepare(sql)) {
        qWarning() << sql << q.lastError().text();
        return false;
    }
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        qWarning() << sql << q.lastError().text();
        return false;
    }
    return true;
}

QVariant TestSqlDataSet::Scalar(const QString& backend, const QString& sql)
{
    QSqlQuery q(QSqlDatabase::database(Other(backend)));
    // A failed exec and a query that returns no row both end here.
    if (!q.exec(sql) || !q.next())
        return QStringLiteral("<error: %1>").arg(q.lastError().text());
    return q.value(0);
}

// Five items with a key, a Chinese name, a decimal price, a date and a NULL.
void TestSqlDataSet::MakeItems(const QString& backend)
{
    QVERIFY(Exec(backend, QStringLiteral("DROP TABLE IF EXISTS items")));
    QVERIFY(Exec(backend, QStringLiteral("CREATE TABLE items (id INTEGER PRIMARY KEY, name VARCHAR(20), "
                                         "price DECIMAL(10,2), made DATE, note TEXT)")));
    const QStringList names = {u"鋼筋"_qs, u"水泥"_qs, u"消防栓"_qs, u"梯子"_qs, u"水帶"_qs};
    // Worked row: i = 0 gives id 1, 鋼筋, price "10.50", made 2024-01-01 and a note; i = 2 (id 3,
    // 消防栓) gets a NULL note. Prices run from 10.50 to 50.50 and names from id 1 to 5.
    for (int i = 0; i < names.size(); ++i)
        QVERIFY(Exec(backend, QStringLiteral("INSERT INTO items (id, name, price, made, note) VALUES (?, ?, ?, ?, ?)"),
                     {i + 1, names[i], QStringLiteral("%1.50").arg(10 * (i + 1)),
                      QDate(2024, 1, i + 1).toString(Qt::ISODate), i == 2 ? QVariant() : QVariant(u"備註"_qs)}));
}

// Each row is a declared column type, a value inserted through a bound parameter, and the
// TFieldType, size, precision and AsString text expected once it is read back.
void TestSqlDataSet::typeMapping_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("declared");
    QTest::addColumn<QVariant>("value");
    // TFieldType travels as an int and is cast back in typeMapping.
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("precision");
    QTest::addColumn<QString>("text"); // AsString of the value read back
    struct TRow
    {
        const char* declared;
        QVariant value;
        TFieldType type;
        int size, precision;
        const char* text;
    };
    // These rows run on both backends under names such as "pg BOOLEAN".
    const QList<TRow> common = {
        {"VARCHAR(20)", u"消防"_qs, ftString, 20, 0, "消防"},
        {"NUMERIC(1,0)", 1, ftFMTBcd, 0, 1, "1"},
        {"DATE", u"2024-02-29"_qs, ftDate, 0, 0, "2024/02/29"},
        {"TIMESTAMP", u"2024-02-29 13:45:10"_qs, ftTimeStamp, 0, 0, "2024/02/29 13:45:10"},
        {"BOOLEAN", true, ftBoolean, 0, 0, "True"},
        {"TEXT", u"長長的備註"_qs, ftMemo, 0, 0, "長長的備註"},
        {"INTEGER", 42, ftInteger, 0, 0, "42"},
        {"SMALLINT", 7, ftSmallint, 0, 0, "7"},
        {"BIGINT", 9000000000LL, ftLargeint, 0, 0, "9000000000"},
        {"DOUBLE PRECISION", 2.25, ftFloat, 0, 0, "2.25"},
    };
    for (const QString& backend : {u"sqlite"_qs, u"pg"_qs}) {
        for (const TRow& r : common)
            QTest::addRow("%s %s", qPrintable(backend), r.declared)
                << backend << QString::fromLatin1(r.declared) << r.value << int(r.type) << r.size << r.precision
                << QString::fromUtf8(r.text);
    }
    // SQLite keeps decimals as doubles; PostgreSQL's are read as their text, every digit kept.
    QTest::addRow("sqlite DECIMAL(10,2)")
        << u"sqlite"_qs << u"DECIMAL(10,2)"_qs << QVariant(u"1234.5"_qs) << int(ftFMTBcd) << 2 << 10 << u"1234.5"_qs;
    // For DECIMAL(10,2), size holds the scale 2 and precision holds the 10 digits; PostgreSQL's
    // text keeps the declared scale, hence 1234.50.
    QTest::addRow("pg DECIMAL(10,2)") << u"pg"_qs << u"DECIMAL(10,2)"_qs << QVariant(u"1234.5"_qs) << int(ftFMTBcd) << 2
                                      << 10 << u"1234.50"_qs;
    // DATETIME and BLOB are rows for SQLite only, and BYTEA for PostgreSQL only; a blob's text is
    // its two bytes read as Latin-1.
    QTest::addRow("sqlite DATETIME") << u"sqlite"_qs << u"DATETIME"_qs << QVariant(u"2024-03-01 08:00:00"_qs)
                                     << int(ftDateTime) << 0 << 0 << u"2024/03/01 08:00:00"_qs;
    QTest::addRow("sqlite BLOB") << u"sqlite"_qs << u"BLOB"_qs << QVariant(QByteArray("\x01\x02", 2)) << int(ftBlob)
                                 << 0 << 0 << QString::fromLatin1("\x01\x02");
    QTest::addRow("pg BYTEA") << u"pg"_qs << u"BYTEA"_qs << QVariant(QByteArray("\x01\x02", 2)) << int(ftBlob) << 0 << 0
                              << QString::fromLatin1("\x01\x02");
}

void TestSqlDataSet::typeMapping()
{
    QFETCH(QString, backend);
    QFETCH(QString, declared);
    QFETCH(QVariant, value);
    QFETCH(int, type);
    QFETCH(int, size);
    QFETCH(int, precision);
    QFETCH(QString, text);
    QVERIFY(Exec(backend, u"DROP TABLE IF EXISTS mapped"_qs));
    // A fresh table for each row, with the declared type spliced into the DDL.
    QVERIFY(Exec(backend, QStringLiteral("CREATE TABLE mapped (id INTEGER PRIMARY KEY, v %1)").arg(declared)));
    QVERIFY(Exec(backend, u"INSERT INTO mapped (id, v) VALUES (1, ?)"_qs, {value}));
    TSqlDataSet ds;
    ds.ConnectionName = Main(backend);
    ds.SetSQL(u"SELECT id, v FROM mapped"_qs);
    ds.Open();
    TField* field = ds.FieldByName(u"v"_qs);
    // Types are compared by name, so a failure prints readable type names.
    QCOMPARE(FieldTypeName(field->DataType()), FieldTypeName(TFieldType(type)));
    QCOMPARE(field->Size(), size);
    // Precision is checked only for fields that are TNumericField.
    if (auto* numeric = dynamic_cast<TNumericField*>(field))
        QCOMPARE(numeric->Precision(), precision);
    QCOMPARE(field->AsString(), text);
    // The primary key column must carry pfInKey, and the value column must not.
    QVERIFY(ds.FieldByName(u"id"_qs)->ProviderFlags().testFlag(pfInKey));
    QVERIFY(!field->ProviderFlags().testFlag(pfInKey));
    // What was read writes back unchanged: the row is found by every value it had.
    ds.Edit();
    // Changing the key makes the update find the row by its old values, v included; if v had not
    // read back as it was stored, the row would not be found and id would not become 2.
    ds.FieldByName(u"id"_qs)->SetAsInteger(2);
    ds.Post();
    ds.ApplyUpdates();
    QCOMPARE(Scalar(backend, u"SELECT id FROM mapped"_qs).toInt(), 2);
}

void TestSqlDataSet::navigationAndBookmarks()
{
    QFETCH(QString, backend);
    MakeItems(backend);
    TSqlDataSet ds;
    ds.ConnectionName = Main(backend);
    ds.SetSQL(u"SELECT id, name, price, made, note FROM items ORDER BY id"_qs);
    ds.Open();
    // After Open the cursor is on the first row, so Bof already holds.
    QCOMPARE(ds.RecordCount(), 5);
    QVERIFY(ds.Bof() && !ds.Eof());
    QList<int> walked;
    for (ds.First(); !ds.Eof(); ds.Next())
        walked.append(ds.FieldByName(u"id"_qs)->AsInteger());
    QCOMPARE(walked, QList<int>({1, 2, 3, 4, 5}));
    // The walk ends with Eof set while RecNo still reports the last row, 5.
    QCOMPARE(ds.RecNo(), 5);
    ds.Prior();
    QCOMPARE(ds.RecNo(), 4);
    // From row 4, MoveBy(-10) stops at the first row and returns the rows actually moved, 3,
    // negative for moving back.
    QCOMPARE(ds.MoveBy(-10), -3);
    QVERIFY(ds.Bof());
    // 消防栓 is id 3, and a Locate that finds nothing leaves the cursor where it was.
    QVERIFY(ds.Locate(u"name"_qs, u"消防栓"_qs));
    QCOMPARE(ds.RecNo(), 3);
    QVERIFY(!ds.Locate(u"name"_qs, u"沒有"_qs));
    QCOMPARE(ds.RecNo(), 3);

    const TBookmark third = ds.GetBookmark();
    ds.First();
    const TBookmark first = ds.GetBookmark();
    // first lies before third, so the result is -1.
    QCOMPARE(ds.CompareBookmarks(first, third), -1);
    // Edits and deletes of other rows keep the bookmark on its row.
    ds.Edit();
    ds.FieldByName(u"name"_qs)->SetAsString(u"改名"_qs);
    ds.Post();
    // Deleting the renamed first row kills first; the appended id 6 and these changes are only
    // pending, yet third still names row 3.
    ds.Delete(); // the first row
    ds.Append();
    ds.FieldByName(u"id"_qs)->SetAsInteger(6);
    ds.Post();
    QVERIFY(ds.BookmarkValid(third));
    ds.GotoBookmark(third);
    QCOMPARE(ds.FieldByName(u"id"_qs)->AsInteger(), 3);
    ds.Delete();
    QVERIFY(!ds.BookmarkValid(third));
    QVERIFY(!ds.BookmarkValid(first));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds.GotoBookmark(third));
    // Freeing a bookmark that is no longer valid must not throw.
    ds.FreeBookmark(third);
}

void TestSqlDataSet::editsApplyInOneTransaction()
{
    QFETCH(QString, backend);
    MakeItems(backend);
    TSqlDataSet ds;
    ds.ConnectionName = Main(backend);
    ds.SetSQL(u"SELECT id, name, price, made, note FROM items ORDER BY id"_qs);
    ds.Open();
    // Pending after this: the edit of 2 (name, price, note to NULL), the edit of 3 (note and
    // date), the delete of 4 and the insert of 10.
    ds.Locate(u"id"_qs, 2);
    ds.Edit();
    ds.FieldByName(u"name"_qs)->SetAsString(u"消防車（紅）"_qs);
    ds.FieldByName(u"price"_qs)->SetAsString(u"99.95"_qs);
    ds.FieldByName(u"note"_qs)->Clear();
    ds.Post();
    ds.Locate(u"id"_qs, 3);
    ds.Edit();
    ds.FieldByName(u"note"_qs)->SetAsString(u"已補"_qs); // NULL to a value
    ds.FieldByName(u"made"_qs)->SetAsDateTime(EncodeDate(2025, 12, 31));
    ds.Post();
    ds.Locate(u"id"_qs, 4);
    ds.Delete();
    ds.Append();
    ds.FieldByName(u"id"_qs)->SetAsInteger(10);
    ds.FieldByName(u"name"_qs)->SetAsString(u"新品"_qs);
    ds.Post();
    // A cancelled insert and a cancelled edit leave nothing behind.
    ds.Insert();
    ds.FieldByName(u"id"_qs)->SetAsInteger(11);
    // Cancel drops the unposted insert of 11, and the next Cancel restores row 1's name.
    ds.Cancel();
    ds.First();
    ds.Edit();
    ds.FieldByName(u"name"_qs)->SetAsString(u"不要"_qs);
    ds.Cancel();
    QCOMPARE(ds.FieldByName(u"name"_qs)->AsString(), u"鋼筋"_qs);
    // Four pending changes: one per posted edit, delete and insert, and none for the cancelled
    // ones.
    QCOMPARE(ds.ChangeCount(), 4);
    QCOMPARE(Scalar(backend, u"SELECT name FROM items WHERE id = 2"_qs).toString(), u"水泥"_qs); // nothing written yet

    ds.ApplyUpdates();
    QCOMPARE(ds.ChangeCount(), 0);
    QCOMPARE(Scalar(backend, u"SELECT name FROM items WHERE id = 2"_qs).toString(), u"消防車（紅）"_qs);
    QCOMPARE(Scalar(backend, u"SELECT price FROM items WHERE id = 2"_qs).toDouble(), 99.95);
    QVERIFY(Scalar(backend, u"SELECT note FROM items WHERE id = 2"_qs).isNull());
    QCOMPARE(Scalar(backend, u"SELECT note FROM items WHERE id = 3"_qs).toString(), u"已補"_qs);
    QCOMPARE(Scalar(backend, u"SELECT made FROM items WHERE id = 3"_qs).toDate(), QDate(2025, 12, 31));
    QCOMPARE(Scalar(backend, u"SELECT COUNT(*) FROM items WHERE id = 4"_qs).toInt(), 0);
    QCOMPARE(Scalar(backend, u"SELECT name FROM items WHERE id = 10"_qs).toString(), u"新品"_qs);
    // Fields of row 10 that were never set are written as NULL.
    QVERIFY(Scalar(backend, u"SELECT price FROM items WHERE id = 10"_qs).isNull());
    // Five rows, one deleted, one inserted: still 5.
    QCOMPARE(Scalar(backend, u"SELECT COUNT(*) FROM items"_qs).toInt(), 5);

    // The written rows are the data set's new starting point: another edit applies on top.
    ds.Locate(u"id"_qs, 2);
    // This update must find row 2 by the values just written (消防車（紅）, 99.95 and a NULL note), not
    // by those first read.
    ds.Edit();
    ds.FieldByName(u"price"_qs)->SetAsFloat(1);
    ds.Post();
    ds.ApplyUpdates();
    QCOMPARE(Scalar(backend, u"SELECT price FROM items WHERE id = 2"_qs).toDouble(), 1.0);
}

// meddle is run by the other connection after the data set's changes are posted and before they
// are applied; vanished marks the delete, after which the edit has no row to land on.
void TestSqlDataSet::concurrentChangeKeepsPendingChanges_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("meddle"); // what someone else does to item 2 meanwhile
    QTest::addColumn<bool>("vanished");
    for (const QString& backend : {u"sqlite"_qs, u"pg"_qs}) {
        QTest::addRow("%s changed", qPrintable(backend))
            << backend << u"UPDATE items SET price = 77 WHERE id = 2"_qs << false;
        QTest::addRow("%s deleted", qPrintable(backend)) << backend << u"DELETE FROM items WHERE id = 2"_qs << true;
    }
}

void TestSqlDataSet::concurrentChangeKeepsPendingChanges()
{
    QFETCH(QString, backend);
    QFETCH(QString, meddle);
    QFETCH(bool, vanished);
    MakeItems(backend);
    TSqlDataSet ds;
    ds.ConnectionName = Main(backend);
    ds.SetSQL(u"SELECT id, name, price, made, note FROM items ORDER BY id"_qs);
    ds.Open();
    // Changes before and after the conflicting row: none of them may reach the table.
    ds.Locate(u"id"_qs, 1);
    // Three pending changes with row 2 in the middle: the delete of 1, the edit of 2 and the
    // insert of 20.
    ds.Delete();
    ds.Locate(u"id"_qs, 2);
    ds.Edit();
    ds.FieldByName(u"name"_qs)->SetAsString(u"我改的"_qs);
    ds.Post();
    ds.Append();
    ds.FieldByName(u"id"_qs)->SetAsInteger(20);
    ds.FieldByName(u"name"_qs)->SetAsString(u"我加的"_qs);
    ds.Post();
    QVERIFY(Exec(backend, meddle));

    // QFAIL runs only if ApplyUpdates returns, and the error must name both the key and the table.
    try {
        ds.ApplyUpdates();
        QFAIL("the conflict was not reported");
    } catch (const EApplyUpdatesError& e) {
        QVERIFY2(e.Message().contains(u"id=2"_qs), qPrintable(e.Message()));
        QVERIFY2(e.Message().contains(u"items"_qs), qPrintable(e.Message()));
    }
    // Nothing is dropped and nothing is written: row 1 still exists, 20 is absent, and the edit of
    // 2 still shows.
    QCOMPARE(ds.ChangeCount(), 3);
    QCOMPARE(Scalar(backend, u"SELECT COUNT(*) FROM items WHERE id = 1"_qs).toInt(), 1);
    QCOMPARE(Scalar(backend, u"SELECT COUNT(*) FROM items WHERE id = 20"_qs).toInt(), 0);
    QVERIFY(ds.Locate(u"id"_qs, 2));
    QCOMPARE(ds.FieldByName(u"name"_qs)->AsString(), u"我改的"_qs);

    // After a refresh the typed change sits on the server's new row and applies.
    ds.Refresh();
    // Refresh keeps all three pending changes.
    QCOMPARE(ds.ChangeCount(), 3);
    if (vanished) {
        // With row 2 gone the edit cannot be placed, so applying fails again and every change is
        // kept.
        QVERIFY_THROWS_EXCEPTION(EApplyUpdatesError, ds.ApplyUpdates());
        QCOMPARE(ds.ChangeCount(), 3);
        return;
    }
    QVERIFY(ds.Locate(u"id"_qs, 2));
    QCOMPARE(ds.FieldByName(u"name"_qs)->AsString(), u"我改的"_qs);
    // The name typed here and the price written by the other connection both show on the refreshed
    // row.
    QCOMPARE(ds.FieldByName(u"price"_qs)->AsFloat(), 77.0);
    ds.ApplyUpdates();
    QCOMPARE(ds.ChangeCount(), 0);
    QCOMPARE(Scalar(backend, u"SELECT name FROM items WHERE id = 2"_qs).toString(), u"我改的"_qs);
    QCOMPARE(Scalar(backend, u"SELECT price FROM items WHERE id = 2"_qs).toDouble(), 77.0);
    // One of the two remains: 1 is deleted and 20 is inserted.
    QCOMPARE(Scalar(backend, u"SELECT COUNT(*) FROM items WHERE id IN (1, 20)"_qs).toInt(), 1);
}

void TestSqlDataSet::calculatedFieldsAndDisplayTexts()
{
    QFETCH(QString, backend);
    MakeItems(backend);
    TSqlDataSet ds;
    ds.ConnectionName = Main(backend);
    ds.SetSQL(u"SELECT id, name, price, made, note FROM items ORDER BY id"_qs);
    // A float field added before Open and made calculated, so only OnCalcFields fills it.
    auto* withTax = ds.AddField<TFloatField>(u"Doubled"_qs);
    withTax->SetFieldKind(fkCalculated);
    withTax->SetDisplayFormat(u"#,##0.00"_qs);
    // Leaves Doubled NULL whenever price is NULL.
    ds.OnCalcFields = [](TDataSet& d) {
        if (!d.FieldByName(u"price"_qs)->IsNull())
            d.FieldByName(u"Doubled"_qs)->SetAsFloat(d.FieldByName(u"price"_qs)->AsFloat() * 2);
    };
    ds.Open();
    // Shown with the display format #,##0.00.
    QCOMPARE(withTax->DisplayText(), u"21.00"_qs);     // 10.50 * 2
    // RecordText counts rows from zero: row 4 is id 5, price 50.50, doubled 101.00.
    QCOMPARE(ds.RecordText(4, withTax), u"101.00"_qs); // any row, without moving
    QCOMPARE(ds.RecNo(), 1);
    // With no display format of its own, the date takes the program-wide short format.
    QCOMPARE(ds.FieldByName(u"made"_qs)->DisplayText(), u"2024/01/01"_qs);
    // The program-wide formats decide the text when the field sets none.
    const TFormatSettings saved = FormatSettings();
    FormatSettings().ShortDateFormat = u"dd.mm.yyyy"_qs;
    FormatSettings().DateSeparator = u'.';
    const QString dotted = ds.FieldByName(u"made"_qs)->DisplayText();
    FormatSettings() = saved;
    QCOMPARE(dotted, u"01.01.2024"_qs);
    // The field's own display format overrides the program-wide one; m and d print without
    // padding.
    ds.FieldByName(u"made"_qs)->SetDisplayFormat(u"yyyy年m月d日"_qs);
    QCOMPARE(ds.FieldByName(u"made"_qs)->DisplayText(), u"2024年1月1日"_qs);
    // The display format changes only the text, never the value.
    QCOMPARE(ds.FieldByName(u"made"_qs)->AsDateTime(), EncodeDate(2024, 1, 1));
    // NULLs: empty texts, IsNull, and a calculation that left its field empty.
    ds.Locate(u"id"_qs, 3);
    QVERIFY(ds.FieldByName(u"note"_qs)->IsNull());
    QCOMPARE(ds.FieldByName(u"note"_qs)->DisplayText(), QString());
    ds.Edit();
    ds.FieldByName(u"price"_qs)->Clear();
    // Clearing price recalculates at once, and the handler leaves Doubled NULL.
    QVERIFY(withTax->IsNull()); // recalculated while editing
    ds.FieldByName(u"price"_qs)->SetAsString(u"100"_qs);
    QCOMPARE(withTax->AsFloat(), 200.0);
    ds.Post();
    QCOMPARE(withTax->DisplayText(), u"200.00"_qs);
    // The second argument is one comma expression: Edit runs first, then the write to the
    // calculated field, which must throw EDatabaseError; an EDatabaseError from either would
    // satisfy the check.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds.Edit(), withTax->SetAsFloat(1));
}

void TestSqlDataSet::masterDetail()
{
    QFETCH(QString, backend);
    QVERIFY(Exec(backend, u"DROP TABLE IF EXISTS lines"_qs));
    QVERIFY(Exec(backend, u"DROP TABLE IF EXISTS orders"_qs));
    QVERIFY(Exec(backend, u"CREATE TABLE orders (id INTEGER PRIMARY KEY, customer VARCHAR(10))"_qs));
    QVERIFY(Exec(backend, u"CREATE TABLE lines (id INTEGER PRIMARY KEY, order_id INTEGER, qty INTEGER)"_qs));
    // Order 1 has two lines, order 2 has one and order 3 has none.
    QVERIFY(Exec(backend, u"INSERT INTO orders VALUES (1, 'A'), (2, 'B'), (3, 'C')"_qs));
    QVERIFY(Exec(backend, u"INSERT INTO lines VALUES (1, 1, 5), (2, 1, 6), (3, 2, 7)"_qs));
    TSqlDataSet orders, lines;
    orders.ConnectionName = lines.ConnectionName = Main(backend);
    orders.SetSQL(u"SELECT id, customer FROM orders ORDER BY id"_qs);
    lines.SetSQL(u"SELECT id, order_id, qty FROM lines ORDER BY id"_qs);
    // lines follows orders through this source, matching the master's id to its own order_id.
    TDataSource ordersSource;
    ordersSource.SetDataSet(&orders);
    lines.MasterFields = u"id"_qs;
    lines.DetailFields = u"order_id"_qs;
    lines.SetMasterSource(&ordersSource);
    orders.Open();
    lines.Open();
    // With orders on order 1, lines holds only that order's two lines.
    QCOMPARE(lines.RecordCount(), 2);
    // A report walks the master with its controls off: the details still follow.
    QList<int> counts;
    // The counts per order are 2, 1 and 0, even with controls disabled.
    orders.DisableControls();
    for (orders.First(); !orders.Eof(); orders.Next())
        counts.append(lines.RecordCount());
    orders.EnableControls();
    QCOMPARE(counts, QList<int>({2, 1, 0}));
    // A detail record made under order 3 belongs to it.
    lines.Append();
    lines.FieldByName(u"id"_qs)->SetAsInteger(4);
    lines.FieldByName(u"qty"_qs)->SetAsInteger(8);
    lines.Post();
    QCOMPARE(lines.FieldByName(u"order_id"_qs)->AsInteger(), 3);
    lines.ApplyUpdates();
    QCOMPARE(Scalar(backend, u"SELECT order_id FROM lines WHERE id = 4"_qs).toInt(), 3);
    // Back on order 1, the detail shows its two lines again.
    orders.First();
    QCOMPARE(lines.RecordCount(), 2);
}

// Eight kinds of bad input for each backend: the first two fail at Open, and the rest fail while
// an open row is being edited.
void TestSqlDataSet::badInputLeavesDataSetUnchanged_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("what");
    for (const QString& backend : {u"sqlite"_qs, u"pg"_qs})
        for (const char* what : {"bad sql", "missing parameter", "unknown parameter", "unknown field",
                                 "text into integer", "too long text", "bad date", "bad decimal"})
            QTest::addRow("%s %s", qPrintable(backend), what) << backend << QString::fromLatin1(what);
}

void TestSqlDataSet::badInputLeavesDataSetUnchanged()
{
    QFETCH(QString, backend);
    QFETCH(QString, what);
    MakeItems(backend);
    TSqlDataSet ds;
    ds.ConnectionName = Main(backend);
    // bad sql misspells SELECT, and missing parameter leaves :id unset; Open must throw with
    // "prepared" or the parameter's name and leave the data set closed with no fields.
    if (what == u"bad sql" || what == u"missing parameter") {
        ds.SetSQL(what == u"bad sql" ? u"SELEC id FROM items"_qs : u"SELECT id FROM items WHERE id = :id"_qs);
        try {
            ds.Open();
            QFAIL("opened");
        } catch (const EDatabaseError& e) {
            QVERIFY2(e.Message().contains(what == u"bad sql" ? u"prepared"_qs : u"'id'"_qs), qPrintable(e.Message()));
        }
        QVERIFY(!ds.Active());
        QCOMPARE(ds.FieldCount(), 0);
        return;
    }
    // With from = 2, items 2 to 5 open, four rows, positioned on id 2.
    ds.SetSQL(u"SELECT id, name, price, made FROM items WHERE id >= :from ORDER BY id"_qs);
    ds.SetParam(u"from"_qs, 2);
    ds.Open();
    ds.Edit();
    const QString before = ds.FieldByName(u"name"_qs)->AsString();
    try {
        // The attempts are an unknown parameter, an unknown field, abc for an integer, 21
        // characters for VARCHAR(20), 30 February and a price that is not a number, and each error
        // must name what it rejected.
        if (what == u"unknown parameter")
            ds.SetParam(u"nosuch"_qs, 1);
        else if (what == u"unknown field")
            ds.FieldByName(u"nosuch"_qs);
        else if (what == u"text into integer")
            ds.FieldByName(u"id"_qs)->SetAsString(u"abc"_qs);
        else if (what == u"too long text")
            ds.FieldByName(u"name"_qs)->SetAsString(QString(21, u'字'));
        else if (what == u"bad date")
            ds.FieldByName(u"made"_qs)->SetAsString(u"2024/02/30"_qs);
        else if (what == u"bad decimal")
            ds.FieldByName(u"price"_qs)->SetValue(u"12,5x"_qs);
        QFAIL("accepted");
    } catch (const EDatabaseError& e) {
        QVERIFY2(e.Message().contains(u"nosuch"_qs) || e.Message().contains(u"'id'"_qs) ||
                     e.Message().contains(u"'name'"_qs) || e.Message().contains(u"'made'"_qs) ||
                     e.Message().contains(u"'price'"_qs),
                 qPrintable(e.Message()));
    }
    // A rejected value leaves the edit open and the row unchanged, so Post adds no change.
    QCOMPARE(ds.State(), dsEdit);
    QVERIFY(!ds.Modified());
    QCOMPARE(ds.FieldByName(u"name"_qs)->AsString(), before);
    QCOMPARE(ds.FieldByName(u"id"_qs)->AsInteger(), 2);
    ds.Post();
    QCOMPARE(ds.ChangeCount(), 0);
    QCOMPARE(ds.RecordCount(), 4);
}

void TestSqlDataSet::parametersAreBound()
{
    QFETCH(QString, backend);
    MakeItems(backend);
    TSqlDataSet ds;
    ds.ConnectionName = Main(backend);
    // ParamNames lists the named markers in order, and the one after -- is a comment.
    ds.SetSQL(u"SELECT id, name FROM items WHERE name = :name OR name = :other -- :notaparam\n"_qs);
    QCOMPARE(ds.ParamNames(), QStringList({u"name"_qs, u"other"_qs}));
    // The text with quotes is bound as a value, so it matches no name and only 水泥 (id 2) comes
    // back.
    ds.SetParam(u"name"_qs, u"x' OR '1'='1"_qs);
    // A leading colon on the name is accepted as well.
    ds.SetParam(u":other"_qs, u"水泥"_qs);
    ds.Open();
    QCOMPARE(ds.RecordCount(), 1);
    QCOMPARE(ds.FieldByName(u"id"_qs)->AsInteger(), 2);
    // A quote in a written value is data too.
    ds.Edit();
    // The new name holds a quote, a double quote, a semicolon and --; it must be stored as given,
    // and the row count must not change.
    ds.FieldByName(u"name"_qs)->SetAsString(u"O'Neil\"; --"_qs);
    ds.Post();
    ds.ApplyUpdates();
    QCOMPARE(Scalar(backend, u"SELECT name FROM items WHERE id = 2"_qs).toString(), u"O'Neil\"; --"_qs);
    QCOMPARE(Scalar(backend, u"SELECT COUNT(*) FROM items"_qs).toInt(), 5);
}

// table may be a name or a parenthesized subquery with an alias, as the date and decimal cases
// pass; cells are joined by |, NULL reads as "NULL" (for example "1|NULL|a|7"), and a failed query
// gives one "<error: ...>" entry.
QStringList TestSqlDataSet::Rows(const QString& backend, const QString& table)
{
    QSqlQuery q(QSqlDatabase::database(Other(backend)));
    if (!q.exec(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(table)))
        return {QStringLiteral("<error: %1>").arg(q.lastError().text())};
    QStringList rows;
    while (q.next()) {
        QStringList cells;
        for (int c = 0; c < q.record().count(); ++c)
            cells.append(q.isNull(c) ? QStringLiteral("NULL") : q.value(c).toString());
        rows.append(cells.join(u'|'));
    }
    return rows;
}

void TestSqlDataSet::MakeUnits(const QString& backend)
{
    // The view is dropped first because it depends on both tables.
    QVERIFY(Exec(backend, u"DROP VIEW IF EXISTS unit_staff"_qs));
    QVERIFY(Exec(backend, u"DROP TABLE IF EXISTS staff"_qs));
    QVERIFY(Exec(backend, u"DROP TABLE IF EXISTS units"_qs));
    QVERIFY(Exec(backend, u"CREATE TABLE units (code VARCHAR(4) PRIMARY KEY, name VARCHAR(20))"_qs));
    QVERIFY(Exec(backend, u"CREATE TABLE staff (id INTEGER PRIMARY KEY, unit VARCHAR(4), name VARCHAR(20))"_qs));
    QVERIFY(Exec(backend, u"INSERT INTO units VALUES ('U1', '中正分隊'), ('U2', '大同分隊')"_qs));
    QVERIFY(
        Exec(backend, u"INSERT INTO staff VALUES (1, 'U1', '王小明'), (2, 'U1', '中正分隊'), (3, 'U2', '李大華')"_qs));
    QVERIFY(Exec(backend, u"CREATE VIEW unit_staff AS SELECT units.code, units.name, staff.id, staff.unit "
                          "FROM units JOIN staff ON staff.unit = units.code"_qs));
}

void TestSqlDataSet::parametersSkipQuotedTextAndComments_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("sql");
    // Each statement ends with one real parameter, :id, after the markers that must be skipped.
    const QString tail = u"\nAND id = :id ORDER BY id"_qs;
    for (const QString& backend : {u"sqlite"_qs, u"pg"_qs}) {
        // Every WHERE prefix is true for item 2, so with id = 2 exactly one row comes back.
        QTest::addRow("%s quoted", qPrintable(backend))
            << backend << QStringLiteral("SELECT id, name FROM items WHERE name <> ':x' AND name <> 'it''s :y'") + tail;
        QTest::addRow("%s line comment", qPrintable(backend))
            << backend << QStringLiteral("SELECT id, name FROM items -- which ? :w\nWHERE 1 = 1") + tail;
        QTest::addRow("%s block comment", qPrintable(backend))
            << backend << QStringLiteral("SELECT id, name /* :v ? */ FROM items WHERE 1 = 1") + tail;
    }
    // PostgreSQL-only forms: dollar quotes with and without a tag, an E'' string in which \' does
    // not end the text, and a nested block comment.
    QTest::addRow("pg dollar") << u"pg"_qs
                               << QStringLiteral("SELECT id, name FROM items WHERE name <> $$:x ? '$$") + tail;
    QTest::addRow("pg dollar tag") << u"pg"_qs
                                   << QStringLiteral("SELECT id, name FROM items WHERE name <> $t$ :y $ $$ $t$") + tail;
    QTest::addRow("pg escape string") << u"pg"_qs
                                      << QStringLiteral(R"(SELECT id, name FROM items WHERE name <> E'\':z ?\\')") +
                                             tail;
    QTest::addRow("pg nested comment") << u"pg"_qs
                                       << QStringLiteral("SELECT id, name FROM items /* a /* :u */ ? */ WHERE 1 = 1") +
                                              tail;
}

void TestSqlDataSet::parametersSkipQuotedTextAndComments()
{
    QFETCH(QString, backend);
    QFETCH(QString, sql);
    MakeItems(backend);
    TSqlDataSet ds;
    ds.ConnectionName = Main(backend);
    ds.SetSQL(sql);
    // Checked both before and after Open, so opening must add no names.
    QCOMPARE(ds.ParamNames(), QStringList{u"id"_qs});
    ds.SetParam(u"id"_qs, 2);
    ds.Open();
    QCOMPARE(ds.ParamNames(), QStringList{u"id"_qs});
    QCOMPARE(ds.RecordCount(), 1);
    QCOMPARE(ds.FieldByName(u"name"_qs)->AsString(), u"水泥"_qs);
}

void TestSqlDataSet::writesOnlyTheTableTheDriverNames_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("updateTable");
    QTest::addColumn<QString>("edit");  // the field given a new value on unit U1
    QTest::addColumn<QString>("error"); // empty: written to units
    // In subquery, n is a computed count; join takes columns from both units and staff; in
    // joinOneTable the only staff column is renamed.
    const QString subquery = u"SELECT code, name, (SELECT COUNT(*) FROM staff WHERE staff.unit = units.code) AS n "
                             "FROM units ORDER BY code"_qs;
    const QString join = u"SELECT units.code, units.name, staff.id, staff.unit FROM units "
                         "JOIN staff ON staff.unit = units.code ORDER BY staff.id"_qs;
    const QString joinOneTable = u"SELECT units.code, units.name, staff.name AS staff_name FROM units "
                                 "JOIN staff ON staff.unit = units.code ORDER BY staff.id"_qs;
    // For each backend, a base column of the subquery writes; the computed n, a join without
    // UpdateTableName, a staff column when units is named, and an aliased column each fail with
    // the text given.
    for (const QString& backend : {u"sqlite"_qs, u"pg"_qs}) {
        const QByteArray name = backend.toUtf8();
        const char* b = name.constData();
        QTest::addRow("%s correlated subquery", b) << backend << subquery << QString() << u"name"_qs << QString();
        QTest::addRow("%s subquery column", b)
            << backend << subquery << QString() << u"n"_qs << u"field 'n' of the record (code=U1) is not a column"_qs;
        QTest::addRow("%s join", b) << backend << join << QString() << u"name"_qs
                                    << u"Cannot tell which table to write: its columns come from the tables"_qs;
        QTest::addRow("%s join named", b) << backend << join << u"units"_qs << u"name"_qs << QString();
        QTest::addRow("%s join other table's column", b)
            << backend << join << u"units"_qs << u"unit"_qs << u"field 'unit'"_qs;
        // Only one table's columns can be written: that is the table.
        QTest::addRow("%s join of one table's columns", b)
            << backend << joinOneTable << QString() << u"name"_qs << QString();
        QTest::addRow("%s alias", b) << backend << u"SELECT code, name AS title FROM units ORDER BY code"_qs
                                     << QString() << u"title"_qs << u"field 'title'"_qs;
    }
    // SQLite names the view's two tables; PostgreSQL names the view, which cannot take the update.
    QTest::addRow("sqlite view") << u"sqlite"_qs << u"SELECT * FROM unit_staff"_qs << QString() << u"name"_qs
                                 << u"Cannot tell which table to write"_qs;
    QTest::addRow("pg view") << u"pg"_qs << u"SELECT * FROM unit_staff"_qs << QString() << u"name"_qs
                             << u"cannot update"_qs;
}

void TestSqlDataSet::writesOnlyTheTableTheDriverNames()
{
    QFETCH(QString, backend);
    QFETCH(QString, sql);
    QFETCH(QString, updateTable);
    QFETCH(QString, edit);
    QFETCH(QString, error);
    MakeUnits(backend);
    // Snapshots read through the other connection and compared after the apply.
    const QStringList units = Rows(backend, u"units"_qs);
    const QStringList staff = Rows(backend, u"staff"_qs);
    QCOMPARE(units.size(), 2);
    TSqlDataSet ds;
    // Every error message must carry this object name.
    ds.setObjectName(u"unitsQuery"_qs);
    ds.ConnectionName = Main(backend);
    ds.UpdateTableName = updateTable;
    ds.SetSQL(sql);
    ds.Open();
    // In the join queries U1 appears with staff rows 1 and 2, and Locate stops at the first.
    QVERIFY(ds.Locate(u"code"_qs, u"U1"_qs));
    ds.Edit();
    // Every case writes "9" to the field named by its row.
    ds.FieldByName(edit)->SetAsString(u"9"_qs);
    ds.Post();
    if (!error.isEmpty()) {
        try {
            ds.ApplyUpdates();
            QFAIL("ApplyUpdates wrote a change it cannot place");
        } catch (const EDatabaseError& e) {
            QVERIFY2(e.Message().contains(u"unitsQuery"_qs), qPrintable(e.Message()));
            QVERIFY2(e.Message().contains(error), qPrintable(e.Message()));
        }
        // A rejected write stays pending, and units is left untouched.
        QCOMPARE(ds.ChangeCount(), 1);
        QCOMPARE(Rows(backend, u"units"_qs), units);
    } else {
        ds.ApplyUpdates();
        QCOMPARE(ds.ChangeCount(), 0);
        // Only U1's name changes; the second unit row stays as read.
        QCOMPARE(Rows(backend, u"units"_qs), QStringList({u"U1|9"_qs, units.at(1)}));
        QCOMPARE(ds.FieldByName(u"code"_qs)->AsString() + u'|' + ds.FieldByName(u"name"_qs)->AsString(), u"U1|9"_qs);
    }
    // No case may write to staff.
    QCOMPARE(Rows(backend, u"staff"_qs), staff);
}

void TestSqlDataSet::dateTimesAreWallClockValues()
{
    QFETCH(QString, backend);
    // TZ must name a local zone other than UTC, so a value shifted between local time and UTC
    // would show up as a changed hour.
    QCOMPARE(qgetenv("TZ"), QByteArray("Asia/Taipei")); // the server keeps UTC
    QVERIFY(Exec(backend, u"DROP TABLE IF EXISTS stamps"_qs));
    QVERIFY(Exec(backend, u"CREATE TABLE stamps (id INTEGER PRIMARY KEY, at TIMESTAMP, day DATE, "
                          "note VARCHAR(10))"_qs));
    // PostgreSQL keeps microseconds; SQLite keeps the text it was given.
    const QString fine = backend == u"pg" ? u"2024-01-02 03:04:05.123456"_qs : u"2024-01-02 03:04:05.123"_qs;
    QVERIFY(Exec(backend, u"INSERT INTO stamps VALUES (1, ?, '2024-01-02', 'a')"_qs, {fine}));
    TSqlDataSet ds;
    ds.ConnectionName = Main(backend);
    ds.SetSQL(u"SELECT id, at, day, note FROM stamps ORDER BY id"_qs);
    ds.Open();
    // The text shows whole seconds only, while the fraction is still held for finding the row.
    QCOMPARE(ds.FieldByName(u"at"_qs)->AsString(), u"2024/01/02 03:04:05"_qs);
    // A row with a fine time stamp is found by it again.
    ds.Edit();
    // Pending after this: the note of row 1, which must be found by its fractional stamp, and the
    // insert of row 2 with its note left NULL.
    ds.FieldByName(u"note"_qs)->SetAsString(u"b"_qs);
    ds.Post();
    ds.Append();
    ds.FieldByName(u"id"_qs)->SetAsInteger(2);
    ds.FieldByName(u"at"_qs)->SetAsDateTime(EncodeDateTime(2024, 5, 1, 8, 30, 0, 0));
    ds.FieldByName(u"day"_qs)->SetAsDateTime(EncodeDate(2024, 5, 1));
    ds.Post();
    ds.ApplyUpdates();
    // Rows gets a derived table, so at and day come back as the server's own text, for example
    // "2024-05-01 08:30:00".
    QCOMPARE(Rows(backend, u"(SELECT id, CAST(at AS TEXT), CAST(day AS TEXT), note FROM stamps) AS t"_qs),
             QStringList({u"1|"_qs + fine + u"|2024-01-02|b"_qs, u"2|2024-05-01 08:30:00|2024-05-01|NULL"_qs}));
    // Both rows are found by their stamps again, after a re-read as well.
    for (int pass = 0; pass < 2; ++pass) {
        for (ds.First(); !ds.Eof(); ds.Next()) {
            ds.Edit();
            ds.FieldByName(u"note"_qs)->SetAsString(QStringLiteral("p%1").arg(pass));
            ds.Post();
        }
        ds.ApplyUpdates();
        // Both rows must have been found by their stamps and updated.
        QCOMPARE(Scalar(backend, QStringLiteral("SELECT COUNT(*) FROM stamps WHERE note = 'p%1'").arg(pass)).toInt(),
                 2);
        ds.Close();
        ds.Open();
        QCOMPARE(ds.FieldByName(u"at"_qs)->AsString(), u"2024/01/02 03:04:05"_qs);
        ds.Last();
        QCOMPARE(ds.FieldByName(u"at"_qs)->AsString(), u"2024/05/01 08:30:00"_qs);
        QCOMPARE(ds.FieldByName(u"day"_qs)->AsString(), u"2024/05/01"_qs);
    }
}

void TestSqlDataSet::decimalsKeepEveryDigit_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("declared");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("changed");
    // SQLite keeps decimals as doubles: what a double holds round-trips.
    QTest::addRow("sqlite") << u"sqlite"_qs << u"DECIMAL(10,4)"_qs << u"1234.5678"_qs << u"8765.4321"_qs;
    // These values have 18 significant digits, more than a double holds exactly; the eight digits
    // of the SQLite row fit.
    QTest::addRow("pg") << u"pg"_qs << u"NUMERIC(18,4)"_qs << u"12345678901234.5678"_qs << u"98765432109876.5432"_qs;
    QTest::addRow("pg negative") << u"pg"_qs << u"NUMERIC(18,4)"_qs << u"-99999999999999.9999"_qs << u"0.0001"_qs;
}

void TestSqlDataSet::decimalsKeepEveryDigit()
{
    QFETCH(QString, backend);
    QFETCH(QString, declared);
    QFETCH(QString, value);
    QFETCH(QString, changed);
    QVERIFY(Exec(backend, u"DROP TABLE IF EXISTS amounts"_qs));
    QVERIFY(Exec(
        backend,
        QStringLiteral("CREATE TABLE amounts (id INTEGER PRIMARY KEY, amount %1, note VARCHAR(10))").arg(declared)));
    // Inserted as a literal rather than bound, so the server parses the digits itself.
    QVERIFY(Exec(backend, QStringLiteral("INSERT INTO amounts VALUES (1, %1, 'a')").arg(value)));
    TSqlDataSet ds;
    ds.ConnectionName = Main(backend);
    ds.SetSQL(u"SELECT id, amount, note FROM amounts"_qs);
    ds.Open();
    // AsString must give the digits exactly as written.
    QCOMPARE(ds.FieldByName(u"amount"_qs)->AsString(), value);
    ds.Edit();
    ds.FieldByName(u"note"_qs)->SetAsString(u"b"_qs); // the row is found by its exact amount
    ds.Post();
    ds.ApplyUpdates();
    QCOMPARE(Rows(backend, u"(SELECT id, CAST(amount AS TEXT), note FROM amounts) AS t"_qs),
             QStringList{u"1|"_qs + value + u"|b"_qs});
    ds.Edit();
    // The new amount is set as text, so none of its digits pass through a double.
    ds.FieldByName(u"amount"_qs)->SetAsString(changed);
    ds.Post();
    ds.ApplyUpdates();
    QCOMPARE(Rows(backend, u"(SELECT id, CAST(amount AS TEXT), note FROM amounts) AS t"_qs),
             QStringList{u"1|"_qs + changed + u"|b"_qs});
}

void TestSqlDataSet::insertWritesNullsAndReadsTheRowBack()
{
    QFETCH(QString, backend);
    QVERIFY(Exec(backend, u"DROP TABLE IF EXISTS counts"_qs));
    // PostgreSQL generates id from SERIAL; in SQLite an INTEGER PRIMARY KEY that is left out takes
    // the next rowid; both start at 1.
    QVERIFY(Exec(backend, backend == u"pg" ? u"CREATE TABLE counts (id SERIAL PRIMARY KEY, qty INTEGER DEFAULT 0, "
                                             "label VARCHAR(10) DEFAULT 'x', made INTEGER NOT NULL DEFAULT 7)"_qs
                                           : u"CREATE TABLE counts (id INTEGER PRIMARY KEY, qty INTEGER DEFAULT 0, "
                                             "label VARCHAR(10) DEFAULT 'x', made INTEGER NOT NULL DEFAULT 7)"_qs));
    TSqlDataSet ds;
    ds.ConnectionName = Main(backend);
    ds.SetSQL(u"SELECT id, qty, label, made FROM counts ORDER BY id"_qs);
    ds.Open();
    ds.Append();
    ds.FieldByName(u"label"_qs)->SetAsString(u"a"_qs); // qty left NULL; made (NOT NULL) takes its default
    ds.Post();
    ds.Append();
    ds.FieldByName(u"qty"_qs)->SetAsInteger(3); // label left NULL
    ds.FieldByName(u"made"_qs)->SetAsInteger(4);
    ds.Post();
    // Row 1 stores qty as NULL although it defaults to 0, and row 2 stores label as NULL although
    // it defaults to 'x'.
    ds.ApplyUpdates();
    const QStringList stored = {u"1|NULL|a|7"_qs, u"2|3|NULL|4"_qs};
    QCOMPARE(Rows(backend, u"counts"_qs), stored);
    // Renders the data set's rows the way Rows renders the table, and leaves the cursor at Eof.
    auto shown = [&] {
        QStringList rows;
        for (ds.First(); !ds.Eof(); ds.Next()) {
            QStringList cells;
            for (const QString& name : {u"id"_qs, u"qty"_qs, u"label"_qs, u"made"_qs}) {
                const TField* field = ds.FieldByName(name);
                cells.append(field->IsNull() ? u"NULL"_qs : field->AsString());
            }
            rows.append(cells.join(u'|'));
        }
        return rows;
    };
    // After ApplyUpdates the data set holds the ids the server generated and the default of made.
    QCOMPARE(shown(), stored); // the generated keys read back
    // The inserted rows are found again by what they hold.
    ds.First();
    ds.Edit();
    ds.FieldByName(u"qty"_qs)->SetAsInteger(5);
    ds.Post();
    // The update must find row 1 by the values read back, id 1 and made 7 included.
    ds.ApplyUpdates();
    QCOMPARE(Rows(backend, u"counts"_qs), QStringList({u"1|5|a|7"_qs, u"2|3|NULL|4"_qs}));
    QCOMPARE(shown(), Rows(backend, u"counts"_qs));
}

QTEST_GUILESS_MAIN(TestSqlDataSet)
#include "tst_SqlDataSet.moc"
