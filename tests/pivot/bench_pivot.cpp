// The pivot benchmark's program (scripts/bench-pivot.sh runs it):
//   bench_pivot make FILE ROWS      a sales table of ROWS rows in a new SQLite file
//   bench_pivot engine FILE RUNS    load through the SQL loader, then compute RUNS times
//   bench_pivot sqlite FILE RUNS    the same figures by SQLite's GROUP BY, RUNS times
//   bench_pivot once FILE           load and compute once: a whole process to time from outside
// Times are seconds, best of the runs after the first: wall (a steady clock)
// and cpu (the process's processor time, steadier on a shared machine).
#include "platform/pivot/PivotGrid.h"
#include "platform/pivot/sql/PivotSqlLoader.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <sqlite3.h>
#include <sys/resource.h>

namespace {

using TClock = std::chrono::steady_clock;

// Converts the steady clock's elapsed duration to seconds as a double. A steady clock cannot jump
// when the system time is set, so intervals never come out negative.
double Since(TClock::time_point start)
{
    return std::chrono::duration<double>(TClock::now() - start).count();
}

// Processor time used so far by the whole process, in seconds; a run's cpu figure is the
// difference of two calls. For example, tv_sec 2 and tv_nsec 500000000 give 2.5.
double CpuNow()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Peak resident memory of this process, ru_maxrss, printed as peak_kib; Linux reports it in
// kilobytes.
long PeakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Prints the failing step with SQLite's message and returns exit status 1. When open left no
// handle, "cannot open" stands in for the message. sqlite3_close accepts a null handle.
int Fail(const char* what, sqlite3* db)
{
    std::fprintf(stderr, "%s: %s\n", what, db ? sqlite3_errmsg(db) : "cannot open");
    sqlite3_close(db);
    return 1;
}

// Writes ROWS rows into a new sales table and returns 0, or 1 through Fail when open, create or an
// insert fails.
int Make(const char* file, long rows)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(file, &db) != SQLITE_OK)
        return Fail("open", db);
    // No journal and no syncing make the bulk insert fast, but the file is not crash-safe while it
    // is being written. The result of this call is not checked.
    sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;", nullptr, nullptr, nullptr);
    // BEGIN here and COMMIT at the end put every insert in one transaction; without it, each
    // insert would be its own transaction.
    if (sqlite3_exec(db, "CREATE TABLE sales (region TEXT, product TEXT, month INTEGER, amount REAL); BEGIN;", nullptr,
                     nullptr, nullptr) != SQLITE_OK)
        return Fail("create", db);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO sales VALUES (?, ?, ?, ?)", -1, &insert, nullptr);
    // A linear congruential generator with a fixed seed, so the same ROWS always yields the same
    // table. Shifting out the low 4 bits drops the bits with the shortest cycles.
    std::uint32_t seed = 12345;
    for (long i = 0; i < rows; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const std::uint32_t r = seed >> 4;
        // Worked example for r = 12345: the region is 12345 % 20 = 5, giving "區域5", and the
        // product is 617 % 200 = 17, zero-padded to "產品017" so text order follows number order.
        // The month is 12345 / 4000 % 12 + 1 = 4, and the amount is 123.45 − 200 = −76.55.
        const QByteArray region = QStringLiteral("區域%1").arg(r % 20).toUtf8();
        const QByteArray product = QStringLiteral("產品%1").arg((r / 20) % 200, 3, 10, QChar(u'0')).toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, because region and product are destroyed
        // at the end of each iteration.
        sqlite3_bind_text(insert, 1, region.constData(), int(region.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, product.constData(), int(product.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 3, int((r / 4000) % 12) + 1);
        // One r in 50 leaves the amount NULL, so SUM and COUNT see missing values. Other amounts
        // fall between −200 and 799.99.
        if (r % 50 == 0)
            sqlite3_bind_null(insert, 4);
        else
            sqlite3_bind_double(insert, 4, double(r % 100000) / 100.0 - 200.0);
        if (sqlite3_step(insert) != SQLITE_DONE)
            return Fail("insert", db);
        // Reset lets the one prepared statement run again; the next iteration rebinds all four
        // parameters.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return 0;
}

// Streams the table forward-only into the engine's in-memory data. The inner block destroys the
// database and query objects before removeDatabase, which Qt requires for a connection to be
// released. The open and exec results are not checked.
TPivotData Load(const char* file)
{
    TPivotData data;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
        db.setDatabaseName(QString::fromLocal8Bit(file));
        db.open();
        QSqlQuery query(db);
        query.setForwardOnly(true);
        query.exec(QStringLiteral("SELECT region, product, month, amount FROM sales"));
        data = LoadPivotData(query);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
    return data;
}

// Rows are region and product, columns are month, and the data is the sum and count of amount: the
// same groups the sqlite mode's GROUP BY computes.
void Lay(TPivotGrid& grid)
{
    grid.AddField(QStringLiteral("region"), faRow);
    grid.AddField(QStringLiteral("product"), faRow);
    grid.AddField(QStringLiteral("month"), faColumn);
    grid.AddField(QStringLiteral("amount"), faData, stSum);
    grid.AddField(QStringLiteral("amount"), faData, stCount);
}

// Times the load once. Run 0 is reported as first and runs 1..RUNS as best, which is the minimum.
// With RUNS 0, best and cpu print their starting value of 1e9.
int Engine(const char* file, int runs)
{
    auto start = TClock::now();
    const TPivotData data = Load(file);
    const double load = Since(start);
    TPivotGrid grid;
    Lay(grid);
    double first = 0, best = 1e9, bestCpu = 1e9;
    int lines = 0;
    for (int run = 0; run <= runs; ++run) {
        start = TClock::now();
        const double cpu = CpuNow();
        const TPivotResult result = grid.Compute(data);
        const double took = Since(start), tookCpu = CpuNow() - cpu;
        // Counts result cells, total lines included, so it is not the same figure as the sqlite
        // mode's group count.
        lines = result.RowCount() * result.ColumnCount();
        if (run == 0) {
            first = took; // includes grouping the numeric month column once
        } else {
            best = std::min(best, took);
            bestCpu = std::min(bestCpu, tookCpu);
        }
    }
    std::printf("engine rows=%lld load=%.4f first=%.4f best=%.4f cpu=%.4f cells=%d peak_kib=%ld\n",
                static_cast<long long>(data.RowCount()), load, first, best, bestCpu, lines, PeakKiB());
    return 0;
}

// Each run prepares, steps through every group and finalizes, so the prepare time is inside the
// timing. The file is opened read-only.
int Sqlite(const char* file, int runs)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file, &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return Fail("open", db);
    // Default page cache: the file itself stays in the system's cache after
    // the first run. (A page cache the size of the table made it slower.)
    const char* sql = "SELECT region, product, month, SUM(amount), COUNT(*) FROM sales GROUP BY region, product, month";
    double best = 1e9, bestCpu = 1e9, first = 0;
    long groups = 0;
    for (int run = 0; run <= runs; ++run) {
        const auto start = TClock::now();
        const double cpu = CpuNow();
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
            return Fail("prepare", db);
        groups = 0;
        // Reading the SUM column makes SQLite produce every value. checksum != checksum holds only
        // for NaN, and that test keeps the sum in use.
        double checksum = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            checksum += sqlite3_column_double(stmt, 3);
            ++groups;
        }
        sqlite3_finalize(stmt);
        const double took = Since(start), tookCpu = CpuNow() - cpu;
        if (run == 0) {
            first = took;
        } else {
            best = std::min(best, took);
            bestCpu = std::min(bestCpu, tookCpu);
        }
        if (checksum != checksum)
            std::printf("?");
    }
    std::printf("sqlite groups=%ld first=%.4f best=%.4f cpu=%.4f peak_kib=%ld\n", groups, first, best, bestCpu,
                PeakKiB());
    sqlite3_close(db);
    return 0;
}

// Exit status 0 when the result has at least one row line, otherwise 1, so an outside timer can
// also spot a failed load.
int Once(const char* file)
{
    const TPivotData data = Load(file);
    TPivotGrid grid;
    Lay(grid);
    const TPivotResult result = grid.Compute(data);
    return result.RowCount() > 0 ? 0 : 1;
}

} // namespace

// The Qt SQL driver is loaded as a plugin, which needs a QCoreApplication. Each mode needs its
// exact argument count. atol and atoi turn a non-number into 0, and any other call prints the
// usage and returns 2.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QByteArray mode = argc > 2 ? argv[1] : "";
    if (mode == "make" && argc == 4)
        return Make(argv[2], std::atol(argv[3]));
    if (mode == "engine" && argc == 4)
        return Engine(argv[2], std::atoi(argv[3]));
    if (mode == "sqlite" && argc == 4)
        return Sqlite(argv[2], std::atoi(argv[3]));
    if (mode == "once" && argc == 3)
        return Once(argv[2]);
    std::fprintf(stderr, "usage: bench_pivot make FILE ROWS | engine FILE RUNS | sqlite FILE RUNS | once FILE\n");
    return 2;
}
