/*
 * Checks the two page-splitting functions of the table printer against hand-worked layouts.
 * PageColumns splits column widths into spans across the page width, leaving out the repeated
 * leading columns. PageRows splits rows into pieces of whole lines across pages, given a
 * first-page room and a room for each later page. The toString specialisations print the lists so
 * that a failed QCOMPARE shows both sides.
 */
#include <QtTest>

#include "platform/print/TablePaging.h"

// These registrations let the custom list types serve as QTest data columns and be read back with
// QFETCH.
Q_DECLARE_METATYPE(QList<TColumnSpan>)
Q_DECLARE_METATYPE(QList<QList<TRowPiece>>)
Q_DECLARE_METATYPE(QList<TRowSpec>)

namespace {
// Writes each piece as row:firstLine+lines and brackets each page, so two pages print as "[0:0+1
// 1:0+2] [1:2+3]".
char* Text(const QList<QList<TRowPiece>>& pages)
{
    QStringList out;
    for (const auto& page : pages) {
        QStringList pieces;
        for (const TRowPiece& piece : page)
            pieces << QStringLiteral("%1:%2+%3").arg(piece.Row).arg(piece.FirstLine).arg(piece.Lines);
        out << QLatin1Char('[') + pieces.join(u' ') + QLatin1Char(']');
    }
    // QTest frees the returned text with delete[], so it is copied with qstrdup rather than
    // returned from a temporary.
    return qstrdup(qPrintable(out.join(u' ')));
}
} // namespace

namespace QTest {
template <> char* toString(const QList<QList<TRowPiece>>& pages)
{
    return Text(pages);
}
template <> char* toString(const QList<TColumnSpan>& spans)
{
    QStringList out;
    for (const TColumnSpan& span : spans)
        out << QStringLiteral("%1+%2").arg(span.First).arg(span.Count);
    return qstrdup(qPrintable(out.join(u' ')));
}
} // namespace QTest

class TestTablePaging : public QObject
{
    Q_OBJECT

private slots:
    void columns_data();
    void columns();
    void rows_data();
    void rows();
};

void TestTablePaging::columns_data()
{
    QTest::addColumn<QList<double>>("widths");
    QTest::addColumn<int>("repeated");
    QTest::addColumn<double>("page");
    QTest::addColumn<QList<TColumnSpan>>("expected");

    QTest::newRow("all fit") << QList<double>{100, 100, 100} << 0 << 300.0 << QList<TColumnSpan>{{0, 3}};
    QTest::newRow("third goes across") << QList<double>{100, 100, 101} << 0 << 300.0
                                       << QList<TColumnSpan>{{0, 2}, {2, 1}};
    // The two repeated columns take 140 of 340, which leaves 200 on each page: two 100-wide
    // columns per span, and the spans start at column 2.
    QTest::newRow("row labels repeated") << QList<double>{80, 60, 100, 100, 100, 100} << 2 << 340.0
                                         << QList<TColumnSpan>{{2, 2}, {4, 2}};
    // A column wider than the page still gets a span of its own; it is never split or dropped.
    QTest::newRow("one column wider than the page")
        << QList<double>{50, 900, 50} << 0 << 300.0 << QList<TColumnSpan>{{0, 1}, {1, 1}, {2, 1}};
    // Even with no columns to place, the result is one empty span after the repeated ones, never
    // an empty list.
    QTest::newRow("only repeated columns") << QList<double>{50, 50} << 2 << 300.0 << QList<TColumnSpan>{{2, 0}};
    QTest::newRow("no columns") << QList<double>{} << 0 << 300.0 << QList<TColumnSpan>{{0, 0}};
}

void TestTablePaging::columns()
{
    QFETCH(QList<double>, widths);
    QFETCH(int, repeated);
    QFETCH(double, page);
    QFETCH(QList<TColumnSpan>, expected);
    QCOMPARE(PageColumns(widths, repeated, page), expected);
}

void TestTablePaging::rows_data()
{
    // Line 10, pad 1: a row of n lines is 10n + 2 high.
    QTest::addColumn<QList<TRowSpec>>("rows");
    QTest::addColumn<double>("firstRoom");
    QTest::addColumn<double>("room");
    QTest::addColumn<QList<QList<TRowPiece>>>("expected");

    QTest::newRow("three rows on one page") << QList<TRowSpec>{{1, false}, {1, false}, {1, false}} << 36.0 << 36.0
                                            << QList<QList<TRowPiece>>{{{0, 0, 1}, {1, 0, 1}, {2, 0, 1}}};
    QTest::newRow("a row that fits a page starts the next")
        << QList<TRowSpec>{{1, false}, {3, false}} << 40.0 << 40.0 << QList<QList<TRowPiece>>{{{0, 0, 1}}, {{1, 0, 3}}};
    // The 7-line row gets 2 lines beside row 0 (12 + 22 = 34; 3 lines would need 44), then 3 lines
    // on page two (32), then its last 2 lines share page three with row 2.
    QTest::newRow("a row taller than a page continues")
        << QList<TRowSpec>{{1, false}, {7, false}, {1, false}} << 40.0 << 40.0
        << QList<QList<TRowPiece>>{{{0, 0, 1}, {1, 0, 2}}, {{1, 2, 3}}, {{1, 5, 2}, {2, 0, 1}}};
    QTest::newRow("first page smaller (title)") << QList<TRowSpec>{{1, false}, {1, false}, {1, false}} << 12.0 << 24.0
                                                << QList<QList<TRowPiece>>{{{0, 0, 1}}, {{1, 0, 1}, {2, 0, 1}}};
    // All three first rows would fit in 36, but a group row may not be the last on a page, so it
    // moves down with the row after it.
    QTest::newRow("a group row does not end a page")
        << QList<TRowSpec>{{1, false}, {1, false}, {1, true}, {1, false}} << 36.0 << 36.0
        << QList<QList<TRowPiece>>{{{0, 0, 1}, {1, 0, 1}}, {{2, 0, 1}, {3, 0, 1}}};
    // The group row stays on page one because one line of the tall row still fits after it (12 +
    // 12 + 12 = 36).
    QTest::newRow("a group row before a tall row keeps its first line")
        << QList<TRowSpec>{{1, false}, {1, true}, {5, false}} << 36.0 << 36.0
        << QList<QList<TRowPiece>>{{{0, 0, 1}, {1, 0, 1}, {2, 0, 1}}, {{2, 1, 3}}, {{2, 4, 1}}};
    // Room 5 holds no 12-high line, yet each page takes one line so the paging always moves on.
    QTest::newRow("a page too small still takes a line")
        << QList<TRowSpec>{{2, false}} << 5.0 << 5.0 << QList<QList<TRowPiece>>{{{0, 0, 1}}, {{0, 1, 1}}};
    // No rows still gives one page, which is empty.
    QTest::newRow("no rows") << QList<TRowSpec>{} << 36.0 << 36.0 << QList<QList<TRowPiece>>{{}};
}

void TestTablePaging::rows()
{
    QFETCH(QList<TRowSpec>, rows);
    QFETCH(double, firstRoom);
    QFETCH(double, room);
    QFETCH(QList<QList<TRowPiece>>, expected);
    QCOMPARE(PageRows(rows, TRowMetrics{10, 1}, firstRoom, room), expected);
}

// The paging is pure arithmetic, so no application object is created.
QTEST_APPLESS_MAIN(TestTablePaging)
#include "tst_TablePaging.moc"
