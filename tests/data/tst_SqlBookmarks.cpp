// Bookmarks across a re-read of a SQL data set, with rows deleted and added by
// another connection in between, on SQLite and PostgreSQL: an old bookmark
// names its own row again or is invalid, never another row.

#include "platform/data/SqlDataSet.h"
#include "tests/testsupport/PostgresFixture.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// Each backend has two connections: main serves the data set under test, and other acts as a
// second user that changes rows and reads them back.
class TestSqlBookmarks : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void bookmarksOutliveReread_data();
    void bookmarksOutliveReread();

private:
    // Runs sql on the named connection, warns with the server's text on failure and returns
    // whether no error was left.
    bool Exec(const QString& connection, const QString& sql);
    // id -> name of every row of the table, read through the other connection.
    QMap<int, QString> Table(const QString& connection);

    // Owns the PostgreSQL cluster, started in initTestCase and stopped in cleanupTestCase.
    TPostgresFixture FPostgres;
    // Holds test.db for both SQLite connections.
    QTemporaryDir FDir;
};

// Both SQLite connections open the same file, so a change made through one is seen by the other;
// PostgreSQL gets the same pair, each named as the backend followed by -main or -other.
void TestSqlBookmarks::initTestCase()
{
    QVERIFY(FDir.isValid());
    for (const QString& name : {u"sqlite-main"_qs, u"sqlite-other"_qs}) {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_qs, name);
        db.setDatabaseName(FDir.filePath(u"test.db"_qs));
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
    }
    QVERIFY2(FPostgres.Start(), qPrintable(FPostgres.LastError()));
    QVERIFY2(FPostgres.AddConnection(u"pg-main"_qs), qPrintable(FPostgres.LastError()));
    QVERIFY2(FPostgres.AddConnection(u"pg-other"_qs), qPrintable(FPostgres.LastError()));
}

void TestSqlBookmarks::cleanupTestCase()
{
    // Every registered connection is removed before the cluster stops.
    for (const QString& name : QSqlDatabase::connectionNames())
        QSqlDatabase::removeDatabase(name);
    FPostgres.Stop();
}

bool TestSqlBookmarks::Exec(const QString& connection, const QString& sql)
{
    QSqlQuery q(QSqlDatabase::database(connection));
    if (!q.exec(sql))
        qWarning() << sql << q.lastError().text();
    return !q.lastError().isValid();
}

QMap<int, QString> TestSqlBookmarks::Table(const QString& connection)
{
    // A failed query leaves the map empty after the warning, so the comparison that uses it fails
    // on its contents.
    QMap<int, QString> rows;
    QSqlQuery q(QSqlDatabase::database(connection));
    if (!q.exec(u"SELECT id, name FROM marks"_qs))
        qWarning() << q.lastError().text();
    while (q.next())
        rows.insert(q.value(0).toInt(), q.value(1).toString());
    return rows;
}

// Each backend is re-read once by Refresh and once by Close followed by Open.
void TestSqlBookmarks::bookmarksOutliveReread_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<bool>("reopen");
    QTest::newRow("sqlite refresh") << u"sqlite"_qs << false;
    QTest::newRow("sqlite close and open") << u"sqlite"_qs << true;
    QTest::newRow("pg refresh") << u"pg"_qs << false;
    QTest::newRow("pg close and open") << u"pg"_qs << true;
}

void TestSqlBookmarks::bookmarksOutliveReread()
{
    QFETCH(QString, backend);
    QFETCH(bool, reopen);
    // Connection names are built from the row's backend, for example pg-main and pg-other.
    const QString main = backend + u"-main"_qs, other = backend + u"-other"_qs;
    // The table is rebuilt through other for every row, so each row starts from ids 1 to 5.
    QVERIFY(Exec(other, u"DROP TABLE IF EXISTS marks"_qs));
    QVERIFY(Exec(other, u"CREATE TABLE marks (id INTEGER PRIMARY KEY, name VARCHAR(20))"_qs));
    QVERIFY(
        Exec(other, u"INSERT INTO marks (id, name) VALUES (1, '一'), (2, '二'), (3, '三'), (4, '四'), (5, '五')"_qs));

    TSqlDataSet data;
    data.ConnectionName = main;
    data.SetSQL(u"SELECT id, name FROM marks ORDER BY id"_qs);
    data.Open();
    // Keyed by id, so each bookmark can later be checked against the row it was taken on.
    QMap<int, TBookmark> marks;
    for (data.First(); !data.Eof(); data.Next())
        marks.insert(data.FieldByName(u"id"_qs)->AsInteger(), data.GetBookmark());
    QCOMPARE(marks.size(), 5);

    // Another connection removes the first row and adds one at the end.
    QVERIFY(Exec(other, u"DELETE FROM marks WHERE id = 1"_qs));
    QVERIFY(Exec(other, u"INSERT INTO marks (id, name) VALUES (9, '九')"_qs));
    if (reopen) {
        data.Close();
        data.Open();
    } else {
        data.Refresh();
    }
    // Five rows again: 2 to 5 survived and 9 is new.
    QCOMPARE(data.RecordCount(), 5);
    for (auto it = marks.cbegin(); it != marks.cend(); ++it) {
        // After a close and open a bookmark may be invalid, but a valid one must still land on its
        // own id.
        const bool valid = data.BookmarkValid(it.value());
        // The deleted row's bookmark is dead; after a refresh the others live on.
        if (it.key() == 1)
            QVERIFY(!valid);
        else if (!reopen)
            QVERIFY2(valid, qPrintable(u"id %1"_qs.arg(it.key())));
        if (!valid) {
            // An invalid bookmark must make GotoBookmark throw rather than move to some other row.
            QVERIFY_THROWS_EXCEPTION(EDatabaseError, data.GotoBookmark(it.value()));
            continue;
        }
        data.GotoBookmark(it.value());
        QCOMPARE(data.FieldByName(u"id"_qs)->AsInteger(), it.key());
    }

    // Deleting at a bookmark removes that row and no other.
    const QMap<int, QString> expectedBefore = {
        {2, u"二"_qs}, {3, u"三"_qs}, {4, u"四"_qs}, {5, u"五"_qs}, {9, u"九"_qs}};
    // The table as the other connection sees it before the delete.
    QCOMPARE(Table(other), expectedBefore);
    // After a reopen the bookmark of row 3 may be dead, so the row is then found by value.
    if (data.BookmarkValid(marks[3]))
        data.GotoBookmark(marks[3]);
    else
        QVERIFY(data.Locate(u"id"_qs, 3));
    data.Delete();
    // ApplyUpdates writes the delete, and only id 3 may disappear from the table.
    data.ApplyUpdates();
    QMap<int, QString> expected = expectedBefore;
    expected.remove(3);
    QCOMPARE(Table(other), expected);
    // Once its row is deleted through the data set, the bookmark is no longer valid.
    QVERIFY(!data.BookmarkValid(marks[3]));
}

QTEST_GUILESS_MAIN(TestSqlBookmarks)
#include "tst_SqlBookmarks.moc"
