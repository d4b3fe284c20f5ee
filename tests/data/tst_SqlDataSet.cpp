// The SQL data set against a real SQLite file and a real PostgreSQL cluster:
// every case runs on both, and reads its results back through a second
// connection that knows nothing of the data set.

#include "platform/data/DataSource.h"
#include "platform/data/SqlDataSet.h"
#include "platform/rtl/FormatSettings.h"
#include "tests/testsupport/PostgresFixture.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

class TestSqlDataSet : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void typeMapping_data();
    void typeMapping();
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

private:
    void Backends();
    // Runs statements on the second connection of a backend; fails the test on error.
    bool Exec(const QString& backend, const QString& sql, const QVariantList& values = {});
    QVariant Scalar(const QString& backend, const QString& sql);
    void MakeItems(const QString& backend);

    TPostgresFixture FPostgres;
    QTemporaryDir FDir;
};

namespace {
QString Main(const QString& backend)
{
    return backend + QStringLiteral("-main");
}
QString Other(const QString& backend)
{
    return backend + QStringLiteral("-other");
}
} // namespace

void TestSqlDataSet::initTestCase()
{
    QVERIFY(FDir.isValid());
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
    for (int i = 0; i < names.size(); ++i)
        QVERIFY(Exec(backend, QStringLiteral("INSERT INTO items (id, name, price, made, note) VALUES (?, ?, ?, ?, ?)"),
                     {i + 1, names[i], QStringLiteral("%1.50").arg(10 * (i + 1)),
                      QDate(2024, 1, i + 1).toString(Qt::ISODate), i == 2 ? QVariant() : QVariant(u"備註"_qs)}));
}

void TestSqlDataSet::typeMapping_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("declared");
    QTest::addColumn<QVariant>("value");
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
    const QList<TRow> common = {
        {"VARCHAR(20)", u"消防"_qs, ftString, 20, 0, "消防"},
        {"DECIMAL(10,2)", u"1234.5"_qs, ftFMTBcd, 2, 10, "1234.5"},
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
    QVERIFY(Exec(backend, QStringLiteral("CREATE TABLE mapped (id INTEGER PRIMARY KEY, v %1)").arg(declared)));
    QVERIFY(Exec(backend, u"INSERT INTO mapped (id, v) VALUES (1, ?)"_qs, {value}));
    TSqlDataSet ds;
    ds.ConnectionName = Main(backend);
    ds.SetSQL(u"SELECT id, v FROM mapped"_qs);
    ds.Open();
    TField* field = ds.FieldByName(u"v"_qs);
    QCOMPARE(FieldTypeName(field->DataType()), FieldTypeName(TFieldType(type)));
    QCOMPARE(field->Size(), size);
    if (auto* numeric = dynamic_cast<TNumericField*>(field))
        QCOMPARE(numeric->Precision(), precision);
    QCOMPARE(field->AsString(), text);
    QVERIFY(ds.FieldByName(u"id"_qs)->ProviderFlags().testFlag(pfInKey));
    QVERIFY(!field->ProviderFlags().testFlag(pfInKey));
    // What was read writes back unchanged: the row is found by every value it had.
    ds.Edit();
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
    QCOMPARE(ds.RecordCount(), 5);
    QVERIFY(ds.Bof() && !ds.Eof());
    QList<int> walked;
    for (ds.First(); !ds.Eof(); ds.Next())
        walked.append(ds.FieldByName(u"id"_qs)->AsInteger());
    QCOMPARE(walked, QList<int>({1, 2, 3, 4, 5}));
    QCOMPARE(ds.RecNo(), 5);
    ds.Prior();
    QCOMPARE(ds.RecNo(), 4);
    QCOMPARE(ds.MoveBy(-10), -3);
    QVERIFY(ds.Bof());
    QVERIFY(ds.Locate(u"name"_qs, u"消防栓"_qs));
    QCOMPARE(ds.RecNo(), 3);
    QVERIFY(!ds.Locate(u"name"_qs, u"沒有"_qs));
    QCOMPARE(ds.RecNo(), 3);

    const TBookmark third = ds.GetBookmark();
    ds.First();
    const TBookmark first = ds.GetBookmark();
    QCOMPARE(ds.CompareBookmarks(first, third), -1);
    // Edits and deletes of other rows keep the bookmark on its row.
    ds.Edit();
    ds.FieldByName(u"name"_qs)->SetAsString(u"改名"_qs);
    ds.Post();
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
    ds.Cancel();
    ds.First();
    ds.Edit();
    ds.FieldByName(u"name"_qs)->SetAsString(u"不要"_qs);
    ds.Cancel();
    QCOMPARE(ds.FieldByName(u"name"_qs)->AsString(), u"鋼筋"_qs);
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
    QVERIFY(Scalar(backend, u"SELECT price FROM items WHERE id = 10"_qs).isNull());
    QCOMPARE(Scalar(backend, u"SELECT COUNT(*) FROM items"_qs).toInt(), 5);

    // The written rows are the data set's new starting point: another edit applies on top.
    ds.Locate(u"id"_qs, 2);
    ds.Edit();
    ds.FieldByName(u"price"_qs)->SetAsFloat(1);
    ds.Post();
    ds.ApplyUpdates();
    QCOMPARE(Scalar(backend, u"SELECT price FROM items WHERE id = 2"_qs).toDouble(), 1.0);
}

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

    try {
        ds.ApplyUpdates();
        QFAIL("the conflict was not reported");
    } catch (const EApplyUpdatesError& e) {
        QVERIFY2(e.Message().contains(u"id=2"_qs), qPrintable(e.Message()));
        QVERIFY2(e.Message().contains(u"items"_qs), qPrintable(e.Message()));
    }
    QCOMPARE(ds.ChangeCount(), 3);
    QCOMPARE(Scalar(backend, u"SELECT COUNT(*) FROM items WHERE id = 1"_qs).toInt(), 1);
    QCOMPARE(Scalar(backend, u"SELECT COUNT(*) FROM items WHERE id = 20"_qs).toInt(), 0);
    QVERIFY(ds.Locate(u"id"_qs, 2));
    QCOMPARE(ds.FieldByName(u"name"_qs)->AsString(), u"我改的"_qs);

    // After a refresh the typed change sits on the server's new row and applies.
    ds.Refresh();
    QCOMPARE(ds.ChangeCount(), 3);
    if (vanished) {
        QVERIFY_THROWS_EXCEPTION(EApplyUpdatesError, ds.ApplyUpdates());
        QCOMPARE(ds.ChangeCount(), 3);
        return;
    }
    QVERIFY(ds.Locate(u"id"_qs, 2));
    QCOMPARE(ds.FieldByName(u"name"_qs)->AsString(), u"我改的"_qs);
    QCOMPARE(ds.FieldByName(u"price"_qs)->AsFloat(), 77.0);
    ds.ApplyUpdates();
    QCOMPARE(ds.ChangeCount(), 0);
    QCOMPARE(Scalar(backend, u"SELECT name FROM items WHERE id = 2"_qs).toString(), u"我改的"_qs);
    QCOMPARE(Scalar(backend, u"SELECT price FROM items WHERE id = 2"_qs).toDouble(), 77.0);
    QCOMPARE(Scalar(backend, u"SELECT COUNT(*) FROM items WHERE id IN (1, 20)"_qs).toInt(), 1);
}

void TestSqlDataSet::calculatedFieldsAndDisplayTexts()
{
    QFETCH(QString, backend);
    MakeItems(backend);
    TSqlDataSet ds;
    ds.ConnectionName = Main(backend);
    ds.SetSQL(u"SELECT id, name, price, made, note FROM items ORDER BY id"_qs);
    auto* withTax = ds.AddField<TFloatField>(u"Doubled"_qs);
    withTax->SetFieldKind(fkCalculated);
    withTax->SetDisplayFormat(u"#,##0.00"_qs);
    ds.OnCalcFields = [](TDataSet& d) {
        if (!d.FieldByName(u"price"_qs)->IsNull())
            d.FieldByName(u"Doubled"_qs)->SetAsFloat(d.FieldByName(u"price"_qs)->AsFloat() * 2);
    };
    ds.Open();
    QCOMPARE(withTax->DisplayText(), u"21.00"_qs);     // 10.50 * 2
    QCOMPARE(ds.RecordText(4, withTax), u"101.00"_qs); // any row, without moving
    QCOMPARE(ds.RecNo(), 1);
    QCOMPARE(ds.FieldByName(u"made"_qs)->DisplayText(), u"2024/01/01"_qs);
    // The program-wide formats decide the text when the field sets none.
    const TFormatSettings saved = FormatSettings();
    FormatSettings().ShortDateFormat = u"dd.mm.yyyy"_qs;
    FormatSettings().DateSeparator = u'.';
    const QString dotted = ds.FieldByName(u"made"_qs)->DisplayText();
    FormatSettings() = saved;
    QCOMPARE(dotted, u"01.01.2024"_qs);
    ds.FieldByName(u"made"_qs)->SetDisplayFormat(u"yyyy年m月d日"_qs);
    QCOMPARE(ds.FieldByName(u"made"_qs)->DisplayText(), u"2024年1月1日"_qs);
    QCOMPARE(ds.FieldByName(u"made"_qs)->AsDateTime(), EncodeDate(2024, 1, 1));
    // NULLs: empty texts, IsNull, and a calculation that left its field empty.
    ds.Locate(u"id"_qs, 3);
    QVERIFY(ds.FieldByName(u"note"_qs)->IsNull());
    QCOMPARE(ds.FieldByName(u"note"_qs)->DisplayText(), QString());
    ds.Edit();
    ds.FieldByName(u"price"_qs)->Clear();
    QVERIFY(withTax->IsNull()); // recalculated while editing
    ds.FieldByName(u"price"_qs)->SetAsString(u"100"_qs);
    QCOMPARE(withTax->AsFloat(), 200.0);
    ds.Post();
    QCOMPARE(withTax->DisplayText(), u"200.00"_qs);
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds.Edit(), withTax->SetAsFloat(1));
}

void TestSqlDataSet::masterDetail()
{
    QFETCH(QString, backend);
    QVERIFY(Exec(backend, u"DROP TABLE IF EXISTS lines"_qs));
    QVERIFY(Exec(backend, u"DROP TABLE IF EXISTS orders"_qs));
    QVERIFY(Exec(backend, u"CREATE TABLE orders (id INTEGER PRIMARY KEY, customer VARCHAR(10))"_qs));
    QVERIFY(Exec(backend, u"CREATE TABLE lines (id INTEGER PRIMARY KEY, order_id INTEGER, qty INTEGER)"_qs));
    QVERIFY(Exec(backend, u"INSERT INTO orders VALUES (1, 'A'), (2, 'B'), (3, 'C')"_qs));
    QVERIFY(Exec(backend, u"INSERT INTO lines VALUES (1, 1, 5), (2, 1, 6), (3, 2, 7)"_qs));
    TSqlDataSet orders, lines;
    orders.ConnectionName = lines.ConnectionName = Main(backend);
    orders.SetSQL(u"SELECT id, customer FROM orders ORDER BY id"_qs);
    lines.SetSQL(u"SELECT id, order_id, qty FROM lines ORDER BY id"_qs);
    TDataSource ordersSource;
    ordersSource.SetDataSet(&orders);
    lines.MasterFields = u"id"_qs;
    lines.DetailFields = u"order_id"_qs;
    lines.SetMasterSource(&ordersSource);
    orders.Open();
    lines.Open();
    QCOMPARE(lines.RecordCount(), 2);
    // A report walks the master with its controls off: the details still follow.
    QList<int> counts;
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
    orders.First();
    QCOMPARE(lines.RecordCount(), 2);
}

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
    ds.SetSQL(u"SELECT id, name, price, made FROM items WHERE id >= :from ORDER BY id"_qs);
    ds.SetParam(u"from"_qs, 2);
    ds.Open();
    ds.Edit();
    const QString before = ds.FieldByName(u"name"_qs)->AsString();
    try {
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
    ds.SetSQL(u"SELECT id, name FROM items WHERE name = :name OR name = :other -- :notaparam\n"_qs);
    QCOMPARE(ds.ParamNames(), QStringList({u"name"_qs, u"other"_qs}));
    ds.SetParam(u"name"_qs, u"x' OR '1'='1"_qs);
    ds.SetParam(u":other"_qs, u"水泥"_qs);
    ds.Open();
    QCOMPARE(ds.RecordCount(), 1);
    QCOMPARE(ds.FieldByName(u"id"_qs)->AsInteger(), 2);
    // A quote in a written value is data too.
    ds.Edit();
    ds.FieldByName(u"name"_qs)->SetAsString(u"O'Neil\"; --"_qs);
    ds.Post();
    ds.ApplyUpdates();
    QCOMPARE(Scalar(backend, u"SELECT name FROM items WHERE id = 2"_qs).toString(), u"O'Neil\"; --"_qs);
    QCOMPARE(Scalar(backend, u"SELECT COUNT(*) FROM items"_qs).toInt(), 5);
}

QTEST_GUILESS_MAIN(TestSqlDataSet)
#include "tst_SqlDataSet.moc"
