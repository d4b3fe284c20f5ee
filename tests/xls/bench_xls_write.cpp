// Not a test: the timed side of scripts/bench-xls.sh. Writes ROWS rows of ten
// columns (texts, numbers, dates) to FILE through TXlsSheetSeries; the same
// cells as bench_xlwt.py writes.
//     bench_xls_write FILE [ROWS]
#include "platform/xls/XlsError.h"
#include "platform/xls/XlsSheetSeries.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        QTextStream(stderr) << "usage: bench_xls_write FILE [ROWS]\n";
        return 2;
    }
    const int rows = args.size() > 2 ? args.at(2).toInt() : 100000;
    const QStringList categories = {u"消防局"_qs, u"分隊"_qs, u"大隊"_qs, u"安全檢查"_qs, u"設備"_qs};
    const QDate firstDay(2020, 1, 1);
    // UTC: local-time arithmetic would cost a time-zone lookup per row, which is not the writer's work.
    const QDateTime firstMoment(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    try {
        TXlsWorkbook book;
        TXlsSheetSeries series(book, u"Data"_qs,
                               {u"Id"_qs, u"Name"_qs, u"Category"_qs, u"Amount"_qs, u"Day"_qs, u"Note"_qs, u"Qty"_qs,
                                u"When"_qs, u"Code"_qs, u"Ratio"_qs},
                               {50, 120, 80, 80, 80, 120, 50, 130, 70, 80});
        for (int i = 0; i < rows; ++i) {
            const TXlsSheetSeries::TRow at = series.NextRow();
            TXlsSheet& sheet = *at.Sheet;
            sheet.WriteNumber(at.Row, 0, i);
            sheet.WriteString(at.Row, 1, QStringLiteral("Name %1").arg(i));
            sheet.WriteString(at.Row, 2, categories.at(i % 5));
            sheet.WriteNumber(at.Row, 3, i * 1.25 + 0.1);
            sheet.WriteDate(at.Row, 4, firstDay.addDays(i % 2000));
            sheet.WriteString(at.Row, 5, QStringLiteral("備註 %1").arg(i % 1000));
            sheet.WriteNumber(at.Row, 6, i % 97);
            sheet.WriteDateTime(at.Row, 7, firstMoment.addSecs(qint64(i) * 37));
            sheet.WriteString(at.Row, 8, QStringLiteral("C%1").arg(i % 50000, 5, 10, QLatin1Char('0')));
            sheet.WriteNumber(at.Row, 9, i / 7.0);
        }
        book.SaveToFile(args.at(1));
    } catch (const EXlsError& e) {
        QTextStream(stderr) << e.Message() << "\n";
        return 1;
    }
    return 0;
}
