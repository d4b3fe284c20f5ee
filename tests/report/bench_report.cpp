// Not a test: the report of scripts/bench-report.sh. Builds a listing of
// ROWS rows (a title, a column header, framed cells, a group every 50 rows,
// a summary and the page-number footer, so two passes), writes it as PDF
// and prints the pages and the time of each step.
//     bench_report ROWS OUT.pdf
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <cstdio>

#include "MemoryDataSet.h"
#include "toolkit/uCodeRep.h"

// Builds a listing of the given number of rows, prepares it, exports it to PDF and prints the page
// count and the time of each step.
int main(int argc, char* argv[])
{
    // This is created before the argument check because laying out and exporting the report need a
    // GUI application.
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_report ROWS OUT.pdf\n");
        // A wrong argument count exits with 2; a report error exits with 1.
        return 2;
    }
    // A ROWS argument that is not a number reads as 0 and gives an empty listing.
    const int count = QString::fromLocal8Bit(argv[1]).toInt();
    QList<QStringList> rows;
    // The unit label changes every 50 rows: rows 1–50 are group 1 and row 51 starts group 2. The
    // quantity is row*37 mod 1000, so row 30 gives 110.
    for (int row = 1; row <= count; ++row)
        rows.append({QStringLiteral("第%1組").arg((row - 1) / 50 + 1), QString::number(row),
                     QStringLiteral("消防器材 %1").arg(row), QString::number(row * 37 % 1000)});
    TMemoryDataSet data(QStringLiteral("Gear"),
                        {QStringLiteral("Unit"), QStringLiteral("No"), QStringLiteral("Name"), QStringLiteral("Qty")},
                        rows);

    TCodeRep report;
    report.AddStyle(QStringLiteral("Cell"), 10, 0, true);
    TCodeReportPage* page = report.NewA4LandscapePage();
    auto memo = [](TfrxBand* band, const QString& text, double left, double width) {
        auto* view = new TfrxMemoView(band);
        view->Text = text;
        view->Left = left;
        view->Width = width;
        view->Height = 20;
        view->Style = QStringLiteral("Cell");
        return view;
    };
    memo(page->NewTitleBand(12), QStringLiteral("器材清冊"), 0, 600);
    TfrxColumnHeader* header = page->NewColumnHeaderBand(6);
    memo(header, QStringLiteral("編號"), 0, 100);
    memo(header, QStringLiteral("名稱"), 100, 400);
    memo(header, QStringLiteral("數量"), 500, 100);
    TfrxGroupHeader* group = page->NewGroupHeaderBand(6);
    // A group header and footer are printed each time the Unit field changes, that is once for
    // every 50 rows.
    group->Condition = QStringLiteral("Gear.\"Unit\"");
    memo(group, QStringLiteral("[Gear.\"Unit\"]"), 0, 600);
    TfrxMasterData* master = page->NewMasterDataBand(&data);
    memo(master, QStringLiteral("[Gear.\"No\"]"), 0, 100);
    memo(master, QStringLiteral("[Gear.\"Name\"]"), 100, 400);
    memo(master, QStringLiteral("[Gear.\"Qty\"]"), 500, 100)->HAlign = haRight;
    memo(page->NewGroupFooterBand(6), QStringLiteral("小計 [Gear.\"Unit\"]"), 0, 600);
    // The record total is fixed into the text when the report is built, not counted from the data.
    memo(page->NewReportSummaryBand(0), QStringLiteral("共 %1 筆").arg(count), 0, 600);
    page->NewPageNumFooter();

    try {
        QElapsedTimer timer;
        timer.start();
        report.PrepareReport();
        // restart returns the preparing time and resets the timer, so the next reading covers only
        // the export.
        const qint64 prepared = timer.restart();
        report.ExportToPDF(QString::fromLocal8Bit(argv[2]));
        const qint64 written = timer.elapsed();
        const qsizetype pages = report.PreparedPages().size();
        // Pages per second is taken over both steps together. The max of 1 ms keeps the division
        // away from zero on very fast runs.
        std::printf("rows %d pages %lld prepare %lld ms pdf %lld ms pages/s %.1f\n", count,
                    static_cast<long long>(pages), static_cast<long long>(prepared), static_cast<long long>(written),
                    pages * 1000.0 / std::max<qint64>(1, prepared + written));
    } catch (const Exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
