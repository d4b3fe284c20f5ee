/*
 * Opens a SQLite file read-only under a connection name made unique by a random UUID, so no two
 * such objects share a Qt connection. The destructor removes that name again.
 */
#include "platform/data/SqliteFile.h"

#include "platform/rtl/Exceptions.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QUuid>

TReadOnlySqliteFile::TReadOnlySqliteFile(const QString& file)
    : FName(QStringLiteral("read-only-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    // SQLite would make an empty database of a missing name.
    if (!QFileInfo(file).isFile())
        throw Exception(QStringLiteral("no such database file: %1").arg(file));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FName);
    db.setDatabaseName(file);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    // On failure, the local handle is cleared before removeDatabase, since Qt warns when a
    // connection still in use is removed. The name is freed before the throw.
    if (!db.open()) {
        const QString error = db.lastError().text();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(FName);
        throw Exception(QStringLiteral("cannot open %1: %2").arg(file, error));
    }
}

TReadOnlySqliteFile::~TReadOnlySqliteFile()
{
    QSqlDatabase::removeDatabase(FName);
}
