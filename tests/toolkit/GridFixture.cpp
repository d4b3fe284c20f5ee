/*
 * Creates a SQLite file in the fixture's temporary folder holding a people table of generated
 * rows. It opens a TSqlDataSet on a uniquely named connection, wraps it in a TDataSource and
 * places a grid in a layout on a window. The destructor frees the window first, then the source,
 * then the data set, and removes the named connection last, once nothing uses it.
 */
#include "GridFixture.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

TGridFixture::TGridFixture(int rows, const QString& sql)
    : FConnection(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FConnection);
        db.setDatabaseName(DbPath());
        db.open();
        QSqlQuery query(db);
        query.exec(QStringLiteral("CREATE TABLE people (id INTEGER PRIMARY KEY, code VARCHAR(6), name "
                                  "NVARCHAR(10), amount REAL, born DATE, note TEXT)"));
        db.transaction();
        query.prepare(QStringLiteral("INSERT INTO people VALUES (?, ?, ?, ?, ?, ?)"));
        const QString names[] = {QStringLiteral("王小明"), QStringLiteral("陳美玲"), QStringLiteral("林志豪")};
        for (int i = 1; i <= rows; ++i) {
            // Every seventh row (7, 14, …) gets a NULL amount and note. Other amounts are i ×
            // 1.25, e.g. 2.5 for row 2. Names cycle with i % 3, and dates step one day per row,
            // wrapping after 365 rows.
            const bool empty = i % 7 == 0;
            query.addBindValue(i);
            query.addBindValue(Code(i));
            query.addBindValue(names[i % 3]);
            query.addBindValue(empty ? QVariant() : QVariant(i * 1.25));
            query.addBindValue(QDate(2024, 1, 1).addDays(i % 365).toString(Qt::ISODate));
            query.addBindValue(empty ? QVariant() : QVariant(QStringLiteral("備註 %1").arg(i)));
            query.exec();
        }
        db.commit();
    }
    FDataSet = std::make_unique<TSqlDataSet>();
    FDataSet->ConnectionName = FConnection;
    FDataSet->SetSQL(sql);
    FDataSet->Open();
    FSource = std::make_unique<TDataSource>();
    FSource->SetDataSet(FDataSet.get());
    FWindow = std::make_unique<QWidget>();
    FWindow->resize(900, 600);
    FLayout = TevLayOutControl::CreateByOwner(FWindow.get());
    FGrid = FLayout->Group()->NewGrid(avClient, ahClient, 800, 400);
}

TGridFixture::~TGridFixture()
{
    // The window, which holds the grid, goes before the source it shows, and the source before the
    // data set. Removing the connection comes last.
    FWindow.reset();
    FSource.reset();
    FDataSet.reset();
    QSqlDatabase::removeDatabase(FConnection);
}
