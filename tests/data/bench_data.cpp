// Load figures of the SQL data set on SQLite, timed from outside against the
// sqlite3 command by scripts/bench-data.sh:
//     bench_data make FILE ROWS   a table "bench" of ROWS rows x 10 columns; prints the raw data size
//     bench_data open FILE        Open of SELECT * FROM bench; prints rows, seconds and memory per row
//     bench_data apply FILE       changes every row's qty (qty + 1) and applies them in one transaction

#include "platform/data/SqlDataSet.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>

namespace {

// This process's resident and peak resident memory, in kB.
qint64 MemoryKb(const char* key)
{
    // Reads the status file that Linux keeps for the process and returns the first token after the
    // key. For a line "VmRSS:   12345 kB", the text after the key is trimmed to "12345 kB", split
    // at blanks, and "12345" is returned.
    QFile status(QStringLiteral("/proc/self/status"));
    // Returns -1 if the file cannot be read, and at the end if no line starts with the key.
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

bool Connect(const QString& file)
{
    // With no connection name this becomes Qt's default connection, which the bare QSqlQuery and
    // QSqlDatabase::database() in Make use.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(file);
    // On failure the driver's message goes to stderr, and main then prints the usage and exits
    // with 2.
    if (!db.open()) {
        std::fprintf(stderr, "%s\n", qPrintable(db.lastError().text()));
        return false;
    }
    return true;
}

int Make(int rows)
{
    QSqlQuery q;
    q.exec(QStringLiteral("DROP TABLE IF EXISTS bench"));
    q.exec(QStringLiteral("CREATE TABLE bench (id INTEGER PRIMARY KEY, name VARCHAR(20), city VARCHAR(20), "
                          "code VARCHAR(10), note TEXT, qty INTEGER, amount DECIMAL(10,2), rate REAL, made DATE, "
                          "flag BOOLEAN)"));
    // All inserts share one transaction, committed after the loop, so SQLite does not commit each
    // row on its own.
    QSqlDatabase::database().transaction();
    q.prepare(QStringLiteral("INSERT INTO bench VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    qint64 raw = 0;
    for (int i = 1; i <= rows; ++i) {
        // The values follow the table's column order. For row 1 the text values are "name 1" (6
        // bytes), the city (7 bytes in UTF-8), "C00001" (6), "note for row 1" (14) and the ISO
        // date (10). The five other values count 8 bytes each, giving 83 raw bytes.
        const QVariantList values = {i,
                                     QStringLiteral("name %1").arg(i),
                                     QStringLiteral("城市%1").arg(i % 97),
                                     QStringLiteral("C%1").arg(i % 10000, 5, 10, QLatin1Char('0')),
                                     QStringLiteral("note for row %1").arg(i),
                                     i % 1000,
                                     (i % 100000) / 100.0,
                                     i / 7.0,
                                     QDate(2024, 1, 1).addDays(i % 365).toString(Qt::ISODate),
                                     i % 2};
        for (const QVariant& v : values) {
            q.addBindValue(v);
            // Strings count by their UTF-8 length and every other value as 8 bytes. The date is
            // bound as ISO text, so it counts as a string.
            raw += v.metaType().id() == QMetaType::QString ? v.toString().toUtf8().size() : 8;
        }
        // A failed insert returns 1 before the commit is reached.
        if (!q.exec()) {
            std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
            return 1;
        }
    }
    QSqlDatabase::database().commit();
    std::printf("rows %d, raw data %lld bytes, %.1f bytes per row\n", rows, raw, double(raw) / rows);
    return 0;
}

int Open()
{
    // The resident size before opening is the baseline. After Open the peak (VmHWM) is measured
    // against it, so the figure covers all growth during Open, including buffers freed again
    // before it returned.
    const qint64 before = MemoryKb("VmRSS:");
    TSqlDataSet ds;
    ds.SetSQL(QStringLiteral("SELECT * FROM bench"));
    QElapsedTimer timer;
    // The timer starts after SetSQL, so only Open is measured.
    timer.start();
    ds.Open();
    const double seconds = timer.nsecsElapsed() / 1e9;
    const qint64 peak = MemoryKb("VmHWM:");
    std::printf("open: %d rows in %.3f s; peak memory %lld kB above the start, %.1f bytes per row\n", ds.RecordCount(),
                seconds, peak - before, (peak - before) * 1024.0 / qMax(1, ds.RecordCount()));
    return 0;
}

int Apply()
{
    TSqlDataSet ds;
    ds.SetSQL(QStringLiteral("SELECT * FROM bench"));
    ds.Open();
    // The field is looked up once, and the pointer is reused for every row.
    TField* qty = ds.FieldByName(QStringLiteral("qty"));
    // Each row goes through Edit, the change and Post, so every row is a pending change before
    // ApplyUpdates runs.
    for (ds.First(); !ds.Eof(); ds.Next()) {
        ds.Edit();
        qty->SetAsInteger(qty->AsInteger() + 1);
        ds.Post();
    }
    // The timer starts after the edit loop, so only the apply is measured.
    QElapsedTimer timer;
    timer.start();
    // Read before ApplyUpdates, so the figure is the number of changes waiting to be written.
    const int changed = ds.ChangeCount();
    ds.ApplyUpdates();
    std::printf("apply: %d rows in %.3f s\n", changed, timer.nsecsElapsed() / 1e9);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Every command needs FILE, so the connection is opened before dispatch. Too few arguments or
    // a failed open both give exit code 2.
    if (args.size() < 3 || !Connect(args.at(2))) {
        std::fprintf(stderr, "usage: bench_data make FILE ROWS | open FILE | apply FILE\n");
        return 2;
    }
    // An Exception raised by the data set classes is printed and gives exit code 1.
    try {
        if (args.at(1) == u"make")
            return Make(args.value(3).toInt());
        if (args.at(1) == u"open")
            return Open();
        if (args.at(1) == u"apply")
            return Apply();
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
        return 1;
    }
    // An unknown command name falls through to 2, after the connection has already been opened.
    return 2;
}
