/*
 * Qt Test suite that builds reports in code from pages, bands and memos over in-memory data sets,
 * exports them to PDF in a temporary directory, and reads the PDF back (page count, page size,
 * text, word boxes, fonts) to check the layout. Each test makes a TfrxReport, adds a
 * TfrxReportPage, places bands on it with AddBand, binds data sets to data bands and fills the
 * bands with memos. It then calls ExportToPDF, Print or the preview form and compares the result.
 * Data-driven tests pair a _data function that declares columns and rows with the test that
 * fetches them. All output paths come from Pdf, inside the directory that init checks before each
 * test.
 */
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include "MemoryDataSet.h"
#include "ReportTestTools.h"
#include "platform/print/CutMark.h"
#include "platform/report/frxBands.h"
#include "platform/report/frxPage.h"
#include "platform/report/frxPreview.h"
#include "platform/report/frxReport.h"
#include "platform/report/frxStyles.h"
#include "tests/testsupport/PdfTools.h"

namespace {

// Creates a band of the given class on the page and sets its designed top and height in report
// units. The name stays empty unless given; badInput names its bands because those names appear in
// the expected error messages.
template <class TBand> TBand* AddBand(TfrxReportPage* page, double top, double height, const QString& name = {})
{
    auto* band = new TBand(page);
    band->Top = top;
    band->Height = height;
    band->SetName(name);
    return band;
}

// Builds count rows of a code and an amount, e.g. row 7 gives "ROW0007" and "70". Zero padding
// keeps each code from being a substring of another (up to 9999 rows), so a search for ROW0001
// cannot also match ROW0010.
QList<QStringList> NumberedRows(int count)
{
    QList<QStringList> rows;
    for (int row = 1; row <= count; ++row)
        rows.append({QStringLiteral("ROW%1").arg(row, 4, 10, QLatin1Char('0')), QString::number(row * 10)});
    return rows;
}

} // namespace

class TestReport : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function; a directory that failed to be created would make every PDF
    // path invalid.
    void init() { QVERIFY(FDir.isValid()); }

    void paperSizes_data();
    void paperSizes();
    void bandsOnEveryPage();
    void groupsWhereTheValueChanges();
    void masterAndDetail();
    void stretchedBandPushesTheNextDown();
    void centredAutoWidthText();
    void chineseTextIsEmbeddedAndSearchable();
    void badInput_data();
    void badInput();
    void tallBandGoesOnOverPages_data();
    void tallBandGoesOnOverPages();
    void wordWiderThanItsBoxIsMarked();
    void totalPagesIsThePageCount_data();
    void totalPagesIsThePageCount();
    void groupFooterChildReadsTheGroup();
    void pdfFollowsTheUmask();
    void failedExportLeavesNoFile();
    void printerGetsTheSamePages();
    void previewShowsThePreparedPages();

private:
    // Data rows reuse the same name, so each row overwrites the previous row's file.
    QString Pdf(const QString& name) const { return FDir.filePath(name + QStringLiteral(".pdf")); }
    // Created with the test object and removed, with every PDF in it, when the object is
    // destroyed.
    QTemporaryDir FDir;
};

void TestReport::paperSizes_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<double>("userWidth");
    QTest::addColumn<double>("userHeight");
    QTest::addColumn<double>("widthMm");
    QTest::addColumn<double>("heightMm");

    // Expected sizes are in millimetres; the landscape rows expect width and height swapped from
    // the portrait size.
    QTest::newRow("A4 portrait") << 9 << false << 0.0 << 0.0 << 210.0 << 297.0;
    QTest::newRow("A4 landscape") << 9 << true << 0.0 << 0.0 << 297.0 << 210.0;
    QTest::newRow("A3") << 8 << false << 0.0 << 0.0 << 297.0 << 420.0;
    QTest::newRow("Letter") << 1 << false << 0.0 << 0.0 << 215.9 << 279.4;
    QTest::newRow("Legal landscape") << 5 << true << 0.0 << 0.0 << 355.6 << 215.9;
    QTest::newRow("A5") << 11 << false << 0.0 << 0.0 << 148.0 << 210.0;
    // For the user rows the code alone gives no size, so the test sets width and height explicitly
    // and expects them back unchanged.
    QTest::newRow("user wide") << 256 << false << 240.0 << 93.0 << 240.0 << 93.0;
    QTest::newRow("user tall") << 256 << false << 80.0 << 200.0 << 80.0 << 200.0;
}

// The paper code and orientation give the page's size, and the PDF page has it.
void TestReport::paperSizes()
{
    QFETCH(int, code);
    QFETCH(bool, landscape);
    QFETCH(double, userWidth);
    QFETCH(double, userHeight);
    QFETCH(double, widthMm);
    QFETCH(double, heightMm);

    TfrxReport report;
    auto* page = new TfrxReportPage(&report);
    // The paper size is set before the orientation so that landscape swaps the dimensions the
    // paper code just gave.
    page->SetPaperSize(code);
    if (landscape)
        page->SetOrientation(poLandscape);
    // User sizes are assigned after orientation, so they are taken as given and not swapped.
    if (code == DMPAPER_USER) {
        page->PaperWidth = userWidth;
        page->PaperHeight = userHeight;
    }
    QCOMPARE(page->PaperWidth, widthMm);
    QCOMPARE(page->PaperHeight, heightMm);
    AddMemo(AddBand<TfrxReportTitle>(page, 0, 20), QStringLiteral("PAPER"));

    const QString pdf = Pdf(QStringLiteral("paper"));
    report.ExportToPDF(pdf);
    QCOMPARE(PdfPageCount(pdf), 1);
    const QSizeF size = PdfPageSize(pdf, 1);
    // The PDF reports points; a tolerance of one point absorbs rounding in the millimetre-to-point
    // conversion.
    QVERIFY2(qAbs(size.width() - widthMm * PointsPerMm) < 1, qPrintable(QString::number(size.width())));
    QVERIFY2(qAbs(size.height() - heightMm * PointsPerMm) < 1, qPrintable(QString::number(size.height())));
    QVERIFY(PdfText(pdf).contains(QStringLiteral("PAPER")));
}

// Title once, page header, column header and page footer on every page, the
// rows once each in order, the summary after the last row.
void TestReport::bandsOnEveryPage()
{
    TfrxReport report;
    // 150 rows of 20 units each cannot fit on one A4 page, which forces the multi-page checks
    // below.
    TMemoryDataSet data(QStringLiteral("Items"), {QStringLiteral("Code"), QStringLiteral("Amount")}, NumberedRows(150));
    auto* page = new TfrxReportPage(&report);
    page->SetPaperSize(DMPAPER_A4);
    AddMemo(AddBand<TfrxReportTitle>(page, 0, 30), QStringLiteral("THE TITLE"));
    AddMemo(AddBand<TfrxPageHeader>(page, 30, 20), QStringLiteral("HEAD [PAGE#]"));
    AddMemo(AddBand<TfrxColumnHeader>(page, 50, 20), QStringLiteral("CODE AMOUNT"));
    auto* master = AddBand<TfrxMasterData>(page, 70, 20);
    master->DataSet = &data;
    AddMemo(master, QStringLiteral("[Items.\"Code\"]"));
    // The leading "=" stays literal while the bracket expands, so row 3 prints "=30", which the
    // loop below looks for.
    AddMemo(master, QStringLiteral("=[Items.\"Amount\"]"), 420, 200);
    AddMemo(AddBand<TfrxReportSummary>(page, 90, 20), QStringLiteral("THE SUMMARY"));
    // TotalPages# only has its value once all pages are laid out, so every footer must show the
    // final count.
    AddMemo(AddBand<TfrxPageFooter>(page, 110, 20), QStringLiteral("FOOT [PAGE#] OF [TotalPages#]"));

    const QString pdf = Pdf(QStringLiteral("pages"));
    report.ExportToPDF(pdf);
    const int pages = PdfPageCount(pdf);
    QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
    // The exported page count must match the prepared pages, so export adds and drops no page.
    QCOMPARE(pages, int(report.PreparedPages().size()));

    QString all;
    for (int number = 1; number <= pages; ++number) {
        const QString text = PdfText(pdf, number);
        // The trailing newline keeps "HEAD 1" from matching inside "HEAD 10" or "HEAD 11".
        QVERIFY2(text.contains(QStringLiteral("HEAD %1\n").arg(number)), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("CODE AMOUNT")));
        QVERIFY(text.contains(QStringLiteral("FOOT %1 OF %2").arg(number).arg(pages)));
        QCOMPARE(text.contains(QStringLiteral("THE TITLE")), number == 1);
        QCOMPARE(text.contains(QStringLiteral("THE SUMMARY")), number == pages);
        // The title sits above the page header, the column header above the rows.
        if (number == 1)
            QVERIFY(text.indexOf(QStringLiteral("THE TITLE")) < text.indexOf(QStringLiteral("HEAD 1")));
        QVERIFY(text.indexOf(QStringLiteral("CODE AMOUNT")) < text.indexOf(QStringLiteral("ROW")));
        all += text;
    }
    // Starts at -1 so the first row's position only has to be non-negative; each later row must
    // sit after the one before in the text of all pages joined.
    int last = -1;
    for (int row = 1; row <= 150; ++row) {
        // Once is expected to give the position of the code's single occurrence, so a row printed
        // twice or never fails here.
        const int at = Once(all, QStringLiteral("ROW%1").arg(row, 4, 10, QLatin1Char('0')));
        QVERIFY2(at > last, qPrintable(QStringLiteral("row %1").arg(row)));
        QVERIFY(all.contains(QStringLiteral("=%1").arg(row * 10)));
        last = at;
    }
    // The summary must come after the last row's position, not merely on the last page.
    QVERIFY(all.indexOf(QStringLiteral("THE SUMMARY")) > last);
}

// A group header before the first record and wherever the value changes; its
// footer after the group's last record, reading that record's fields.
void TestReport::groupsWhereTheValueChanges()
{
    TfrxReport report;
    TMemoryDataSet data(QStringLiteral("Staff"),
                        {QStringLiteral("Dept"), QStringLiteral("Name"), QStringLiteral("Unit")},
                        {{"Alpha", "Ann", "A1"},
                         {"Alpha", "Bob", "A1"},
                         {"Alpha", "Cid", "A2"},
                         {"Beta", "Dan", "B1"},
                         {"Gamma", "Eve", "G1"},
                         {"Gamma", "Fay", "G1"}});
    auto* page = new TfrxReportPage(&report);
    auto* outer = AddBand<TfrxGroupHeader>(page, 0, 20);
    // The outer condition is written without brackets and the inner one with them; both forms must
    // group by the field.
    outer->Condition = QStringLiteral("Staff.\"Dept\"");
    AddMemo(outer, QStringLiteral("GH [Staff.\"Dept\"]"));
    auto* inner = AddBand<TfrxGroupHeader>(page, 20, 20);
    inner->Condition = QStringLiteral("[Staff.\"Unit\"]");
    AddMemo(inner, QStringLiteral("UH [Staff.\"Unit\"]"));
    auto* master = AddBand<TfrxMasterData>(page, 40, 20);
    master->DataSet = &data;
    AddMemo(master, QStringLiteral("N [Staff.\"Name\"]"));
    // Footers pair with headers inside out: this first footer closes the inner (Unit) group and
    // still reads that group's last record, e.g. "UF A1 Bob".
    AddMemo(AddBand<TfrxGroupFooter>(page, 60, 20), QStringLiteral("UF [Staff.\"Unit\"] [Staff.\"Name\"]"));
    AddMemo(AddBand<TfrxGroupFooter>(page, 80, 20), QStringLiteral("GF [Staff.\"Dept\"]"));
    // The data footer prints once after all records and reads the last one, hence "END Fay".
    AddMemo(AddBand<TfrxFooter>(page, 100, 20), QStringLiteral("END [Staff.\"Name\"]"));

    const QString pdf = Pdf(QStringLiteral("groups"));
    report.ExportToPDF(pdf);
    const QStringList lines = PdfText(pdf).split(u'\n', Qt::SkipEmptyParts);
    const QStringList expected{"GH Alpha",  "UH A1",    "N Ann",   "N Bob", "UF A1 Bob", "UH A2",     "N Cid",
                               "UF A2 Cid", "GF Alpha", "GH Beta", "UH B1", "N Dan",     "UF B1 Dan", "GF Beta",
                               "GH Gamma",  "UH G1",    "N Eve",   "N Fay", "UF G1 Fay", "GF Gamma",  "END Fay"};
    QStringList seen;
    for (const QString& line : lines)
        if (!line.trimmed().isEmpty() && line.trimmed() != QStringLiteral("\f"))
            seen.append(line.trimmed());
    QCOMPARE(seen, expected);
}

namespace {
// Lines of the current master record only, as a linked detail table gives them.
class TLinkedDataSet : public TMemoryDataSet
{
public:
    // The base data set starts with no rows; First fills them from FAll for the master's current
    // record.
    TLinkedDataSet(TMemoryDataSet& master, QList<QStringList> all)
        : TMemoryDataSet(QStringLiteral("Lines"), {QStringLiteral("Order"), QStringLiteral("Item")}, {}),
          FMaster(master), FAll(std::move(all))
    {}
    // Re-filters each time the detail band opens: rows whose first column equals the master's
    // current Code are kept, then the base First moves to the first of them. An order with no
    // lines gets an empty set.
    void First() override
    {
        QList<QStringList> rows;
        for (const QStringList& row : FAll)
            if (row[0] == FMaster.DisplayText(QStringLiteral("Code")))
                rows.append(row);
        SetRows(rows);
        TMemoryDataSet::First();
    }

private:
    TMemoryDataSet& FMaster;
    QList<QStringList> FAll;
};
} // namespace

void TestReport::masterAndDetail()
{
    TfrxReport report;
    TMemoryDataSet orders(QStringLiteral("Orders"), {QStringLiteral("Code"), QStringLiteral("Amount")},
                          NumberedRows(3));
    // Order ROW0002 has no lines, so the expected output shows its ORDER line with no LINE or
    // CHILD after it.
    TLinkedDataSet lines(orders, {{"ROW0001", "apple"}, {"ROW0001", "pear"}, {"ROW0003", "plum"}});
    auto* page = new TfrxReportPage(&report);
    auto* master = AddBand<TfrxMasterData>(page, 0, 20);
    master->DataSet = &orders;
    AddMemo(master, QStringLiteral("ORDER [Orders.\"Code\"]"));
    auto* detail = AddBand<TfrxDetailData>(page, 20, 20);
    detail->DataSet = &lines;
    AddMemo(detail, QStringLiteral("LINE [Lines.\"Item\"]"));
    auto* child = AddBand<TfrxChild>(page, 40, 20);
    AddMemo(child, QStringLiteral("CHILD [Lines.\"Item\"]"));
    // The child band prints after each detail record and reads the same record, giving LINE then
    // CHILD for every item.
    detail->Child = child;

    const QString pdf = Pdf(QStringLiteral("detail"));
    report.ExportToPDF(pdf);
    QStringList seen = PdfText(pdf).split(u'\n', Qt::SkipEmptyParts);
    seen.removeIf([](const QString& line) { return line.trimmed().isEmpty(); });
    QCOMPARE(seen, (QStringList{"ORDER ROW0001", "LINE apple", "CHILD apple", "LINE pear", "CHILD pear",
                                "ORDER ROW0002", "ORDER ROW0003", "LINE plum", "CHILD plum"}));
}

// A stretched band with a long wrapped text grows, and the next band starts
// below its last line.
void TestReport::stretchedBandPushesTheNextDown()
{
    TfrxReport report;
    auto* page = new TfrxReportPage(&report);
    auto* title = AddBand<TfrxReportTitle>(page, 0, 10);
    title->Stretched = true;
    QStringList words;
    for (int word = 1; word <= 80; ++word)
        words.append(QStringLiteral("w%1").arg(word));
    TfrxMemoView* memo = AddMemo(title, words.join(u' '), 0, 200);
    // smActualHeight lets the memo grow to its wrapped text, and the stretched band grows with it.
    memo->StretchMode = smActualHeight;
    AddMemo(AddBand<TfrxReportSummary>(page, 10, 20), QStringLiteral("AFTER"));

    const QString pdf = Pdf(QStringLiteral("stretch"));
    report.ExportToPDF(pdf);
    double lowest = 0;
    double after = -1;
    int wrapped = 0;
    for (const TPdfWord& word : PdfWords(pdf, 1)) {
        if (word.Text == QStringLiteral("AFTER"))
            after = word.Box.top();
        else if (word.Text.startsWith(u'w')) {
            ++wrapped;
            lowest = std::max(lowest, word.Box.bottom());
            // 200 screen units of width, from the left margin of 10 mm
            QVERIFY(word.Box.right() < (10 + 200 / 3.77953) * PointsPerMm + 1);
        }
    }
    // All 80 words must be drawn; a word dropped by clipping would lower the count.
    QCOMPARE(wrapped, 80);
    QVERIFY2(after > lowest, qPrintable(QStringLiteral("%1 <= %2").arg(after).arg(lowest)));
    QVERIFY(lowest > 10 * PointsPerMm + 60); // several lines, far below the designed 10 units
}

// A text of automatic width centred on its band sits in the middle of the
// printable width.
void TestReport::centredAutoWidthText()
{
    TfrxReport report;
    auto* page = new TfrxReportPage(&report);
    page->SetPaperSize(DMPAPER_A4);
    page->LeftMargin = 30;
    page->RightMargin = 10;
    TfrxMemoView* memo = AddMemo(AddBand<TfrxPageHeader>(page, 0, 20), QStringLiteral("MIDDLE"));
    // AutoWidth sizes the memo to its text, so centring depends on the band width rather than on a
    // designed memo width.
    memo->AutoWidth = true;
    memo->Align = baCenter;

    const QString pdf = Pdf(QStringLiteral("centre"));
    report.ExportToPDF(pdf);
    const QList<TPdfWord> words = PdfWords(pdf, 1);
    // Only one word may be on the page, so no other text can be mistaken for MIDDLE.
    QCOMPARE(words.size(), 1);
    // A4 is 210 mm wide; 210 - 30 - 10 = 170 mm of printable width, whose centre is 30 + 85 = 115
    // mm from the left edge, converted to points.
    const double centre = (30 + (210 - 30 - 10) / 2.0) * PointsPerMm;
    QVERIFY2(qAbs(words.first().Box.center().x() - centre) < 3,
             qPrintable(QString::number(words.first().Box.center().x())));
}

// Text in the two forms' fonts, with a style from the style sheet: the fonts
// are embedded and the Chinese text reads back.
void TestReport::chineseTextIsEmbeddedAndSearchable()
{
    TfrxReport report;
    TfrxStyleItem* style = report.Styles()->Add();
    style->Name = QStringLiteral("Cell");
    style->Font = QFont(QStringLiteral("標楷體"), 12);
    // The frame flags are combined bitwise to draw all four sides.
    style->Frame.Typ = ftLeft | ftRight | ftTop | ftBottom;
    auto* page = new TfrxReportPage(&report);
    page->Font = QFont(QStringLiteral("細明體"), 10);
    TfrxMemoView* styled = AddMemo(AddBand<TfrxReportTitle>(page, 0, 30), QStringLiteral("消防安全管理報表"));
    // The sheet names the style "Cell" and the memo asks for "cell"; the check on the style font's
    // family below only passes if the lookup ignores case.
    styled->Style = QStringLiteral("cell");
    // This memo has no style, so it takes the page font, the second family checked below.
    AddMemo(AddBand<TfrxPageHeader>(page, 30, 30), QStringLiteral("承辦人：王小明"));

    const QString pdf = Pdf(QStringLiteral("chinese"));
    report.ExportToPDF(pdf);
    const QString text = PdfText(pdf);
    QVERIFY2(text.contains(QStringLiteral("消防安全管理報表")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("承辦人：王小明")));
    const QList<TPdfFont> fonts = PdfFonts(pdf);
    QVERIFY(!fonts.isEmpty());
    QStringList names;
    for (const TPdfFont& font : fonts) {
        // Every font in the file must be embedded, not only the ones checked by name.
        QVERIFY2(font.Embedded, qPrintable(font.Name));
        names.append(font.Name);
    }
    QVERIFY2(names.join(u' ').contains(QStringLiteral("UKai")), qPrintable(names.join(u' ')));
    QVERIFY2(names.join(u' ').contains(QStringLiteral("UMing")), qPrintable(names.join(u' ')));
}

void TestReport::badInput_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");

    // Each row names one fault applied to an otherwise valid report, and the exact message the
    // export must raise.
    QTest::newRow("closed data set") << "closed"
                                     << "Band xMaster: data set \"Items\" is not open";
    QTest::newRow("missing field") << "field"
                                   << "Field \"Price\" not found in data set \"Items\"";
    QTest::newRow("missing data set") << "dataset"
                                      << "Data set \"Nothing\" not found";
    QTest::newRow("zero-height page") << "zero"
                                      << "Page xPage has no paper size (210 x 0 mm)";
    QTest::newRow("margins eat the page") << "margins"
                                          << "Page xPage: the margins leave no printable area";
    QTest::newRow("headers fill the page") << "headers"
                                           << "Page xPage has no room for band xMaster";
    QTest::newRow("child loop") << "loop"
                                << "The child bands of band xMaster form a loop";
    QTest::newRow("group without field") << "group"
                                         << "Group header xGroup: condition \"Dept\" names no field";
}

// Input the report cannot be laid out from raises a clear error and leaves
// no file behind.
void TestReport::badInput()
{
    QFETCH(QString, fault);
    QFETCH(QString, message);

    TfrxReport report;
    TMemoryDataSet data(QStringLiteral("Items"), {QStringLiteral("Code")}, {{"one"}, {"two"}});
    auto* page = new TfrxReportPage(&report);
    page->SetName(QStringLiteral("xPage"));
    // The master starts at 100 units, so a large page header above it can leave it no room.
    auto* master = AddBand<TfrxMasterData>(page, 100, 20, QStringLiteral("xMaster"));
    master->DataSet = &data;
    TfrxMemoView* memo = AddMemo(master, QStringLiteral("[Items.\"Code\"]"));
    if (fault == QStringLiteral("closed"))
        data.Open = false;
    else if (fault == QStringLiteral("field"))
        memo->Text = QStringLiteral("[Items.\"Price\"]");
    else if (fault == QStringLiteral("dataset"))
        memo->Text = QStringLiteral("[Nothing.\"Code\"]");
    else if (fault == QStringLiteral("zero"))
        page->PaperHeight = 0;
    else if (fault == QStringLiteral("margins"))
        page->TopMargin = page->BottomMargin = 150;
    else if (fault == QStringLiteral("headers"))
        AddBand<TfrxPageHeader>(page, 0, 2000);
    else if (fault == QStringLiteral("loop")) {
        // The master's child is a band whose child is itself, the shortest possible loop.
        auto* child = AddBand<TfrxChild>(page, 200, 20);
        master->Child = child;
        child->Child = child;
    } else if (fault == QStringLiteral("group"))
        AddBand<TfrxGroupHeader>(page, 0, 20, QStringLiteral("xGroup"))->Condition = QStringLiteral("Dept");

    const QString pdf = Pdf(QStringLiteral("bad"));
    QString raised;
    // Only EfrxReportError is caught; if nothing is thrown, raised stays empty and the comparison
    // fails; any other exception fails the test.
    try {
        report.ExportToPDF(pdf);
    } catch (const EfrxReportError& error) {
        raised = error.Message();
    }
    QCOMPARE(raised, message);
    // A failed export must not leave a partial or empty PDF behind.
    QVERIFY(!QFileInfo::exists(pdf));
}

namespace {

// Numbered words with a prefix, e.g. ("r2w", 3) gives r2w0001, r2w0002, r2w0003; padding keeps
// them one word each and distinct.
QStringList Words(const QString& prefix, int count)
{
    QStringList words;
    for (int word = 1; word <= count; ++word)
        words.append(prefix + QStringLiteral("%1").arg(word, 4, 10, QLatin1Char('0')));
    return words;
}

// The words of the text that start with prefix, in reading order.
QStringList WordsRead(const QString& text, const QString& prefix)
{
    // Splitting on any whitespace lets words match across line and page breaks.
    QStringList words = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    words.removeIf([&](const QString& word) { return !word.startsWith(prefix); });
    return words;
}

} // namespace

void TestReport::tallBandGoesOnOverPages_data()
{
    QTest::addColumn<bool>("stretched");
    QTest::addColumn<int>("words");
    QTest::addColumn<int>("records");

    // Each row gives whether the body stretches, its word count and the record count; the fixed
    // row uses no body words.
    QTest::newRow("6000-word body, stretched") << true << 6000 << 1;
    QTest::newRow("three records of 1500 words") << true << 1500 << 3;
    QTest::newRow("fixed band taller than a page") << false << 0 << 3;
}

// A band taller than the room left goes on over the next pages, split
// between two lines: every word once, in order; what follows comes after.
void TestReport::tallBandGoesOnOverPages()
{
    QFETCH(bool, stretched);
    QFETCH(int, words);
    QFETCH(int, records);

    QList<QStringList> rows;
    QStringList expected;
    for (int record = 1; record <= records; ++record) {
        // The record number in each prefix lets the order check catch words from one record
        // printed inside another.
        const QString prefix = QStringLiteral("r%1w").arg(record);
        const QStringList body = Words(prefix, words);
        rows.append({QStringLiteral("r%1top").arg(record), body.join(u' '), QStringLiteral("r%1low").arg(record)});
        expected << QStringLiteral("r%1top").arg(record) << body;
        // The Low field is printed only in the fixed band, so only then is it expected.
        if (!stretched)
            expected << QStringLiteral("r%1low").arg(record);
    }
    TfrxReport report;
    TMemoryDataSet data(QStringLiteral("Items"), {QStringLiteral("Top"), QStringLiteral("Body"), QStringLiteral("Low")},
                        rows);
    auto* page = new TfrxReportPage(&report);
    page->SetPaperSize(DMPAPER_A4);
    AddMemo(AddBand<TfrxPageHeader>(page, 0, 20), QStringLiteral("HEAD [PAGE#]"));
    // The fixed band's 3000 units are taller than an A4 page, so it must split across pages.
    auto* master = AddBand<TfrxMasterData>(page, 20, stretched ? 40 : 3000);
    master->DataSet = &data;
    master->Stretched = stretched;
    AddMemo(master, QStringLiteral("[Items.\"Top\"]"));
    if (stretched) {
        TfrxMemoView* body = AddMemo(master, QStringLiteral("[Items.\"Body\"]"), 0, 600);
        body->Top = 20;
        // smMaxHeight lets the body grow to the full text, which the stretched band then has to
        // carry over pages.
        body->StretchMode = smMaxHeight;
        body->Frame.Typ = ftLeft | ftRight;
    } else
        AddMemo(master, QStringLiteral("[Items.\"Low\"]"))->Top = 2900;
    // The summary text starts with "r" so WordsRead keeps it, proving it prints after every
    // record.
    AddMemo(AddBand<TfrxReportSummary>(page, 3020, 20), QStringLiteral("rzsummary"));
    expected << QStringLiteral("rzsummary");

    const QString pdf = Pdf(QStringLiteral("tall"));
    report.ExportToPDF(pdf);
    // An empty Cuts list means no text was cut while splitting the band between lines.
    QVERIFY2(report.Cuts().isEmpty(), qPrintable(report.Cuts().join(u'\n')));
    const int pages = PdfPageCount(pdf);
    // Lower bound on pages: e.g. 6000 words on 1 record gives 6000 / 800 = 7 pages, 1500 on 3
    // records gives 5; the fixed rows need at least 4.
    QVERIFY2(pages >= (stretched ? words * records / 800 : 4), qPrintable(QString::number(pages)));
    QString all;
    for (int number = 1; number <= pages; ++number) {
        const QString text = PdfText(pdf, number);
        // Each page still gets its own header while a band continues across it.
        QVERIFY2(Once(text, QStringLiteral("HEAD %1").arg(number)) >= 0, qPrintable(text.left(200)));
        QVERIFY(!text.contains(CutMarkText()));
        all += text;
    }
    // Every prefixed word exactly once and in order across all pages, with the summary last.
    QCOMPARE(WordsRead(all, QStringLiteral("r")), expected);
}

// A word wider than its box is the one thing still cut: the page marks it
// and the report lists it.
void TestReport::wordWiderThanItsBoxIsMarked()
{
    TfrxReport report;
    auto* page = new TfrxReportPage(&report);
    auto* title = AddBand<TfrxReportTitle>(page, 0, 20);
    title->Stretched = true;
    TfrxMemoView* memo =
        AddMemo(title, QStringLiteral("short ") + QString(200, u'x') + QStringLiteral(" tail"), 0, 200);
    memo->StretchMode = smActualHeight;
    AddMemo(AddBand<TfrxReportSummary>(page, 20, 20), QStringLiteral("after"));

    const QString pdf = Pdf(QStringLiteral("wide"));
    report.ExportToPDF(pdf);
    // Only the over-wide word is listed, with text from its memo to identify it.
    QCOMPARE(report.Cuts().size(), 1);
    QVERIFY2(report.Cuts().first().contains(QStringLiteral("short xxx")), qPrintable(report.Cuts().first()));
    const QString text = PdfText(pdf);
    // The mark is drawn once on the page, beside the cut word.
    QCOMPARE(text.count(CutMarkText()), 1);
    // Text after the cut word and the band after the memo still print.
    QVERIFY(text.contains(QStringLiteral("tail")));
    QVERIFY(text.contains(QStringLiteral("after")));
}

// [TotalPages#] in a footer whose height depends on its digits: the count
// printed on every page is the count of pages.
void TestReport::totalPagesIsThePageCount_data()
{
    QTest::addColumn<int>("records");
    // About 45 rows a page: the count crosses from one digit to two.
    for (int records = 380; records <= 500; records += 15)
        QTest::addRow("%d records", records) << records;
}

void TestReport::totalPagesIsThePageCount()
{
    QFETCH(int, records);

    TfrxReport report;
    TMemoryDataSet data(QStringLiteral("Items"), {QStringLiteral("Code"), QStringLiteral("Amount")},
                        NumberedRows(records));
    auto* page = new TfrxReportPage(&report);
    page->SetPaperSize(DMPAPER_A4);
    auto* master = AddBand<TfrxMasterData>(page, 0, 20);
    master->DataSet = &data;
    AddMemo(master, QStringLiteral("[Items.\"Code\"]"));
    auto* footer = AddBand<TfrxPageFooter>(page, 40, 20);
    footer->Stretched = true;
    // Ten copies of the count in a narrow box: one more digit, more lines.
    QStringList copies(10, QStringLiteral("[TotalPages#]"));
    // The 60-unit width makes the ten copies wrap, so the footer's height, and with it the room
    // for rows, depends on how many digits the count has.
    TfrxMemoView* count = AddMemo(footer, QStringLiteral("P[PAGE#] ") + copies.join(u' '), 0, 60);
    count->StretchMode = smActualHeight;

    const QString pdf = Pdf(QStringLiteral("total"));
    report.ExportToPDF(pdf);
    const int pages = PdfPageCount(pdf);
    for (int number = 1; number <= pages; ++number) {
        const QStringList words =
            PdfText(pdf, number).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        // The page's own number must appear as a separate word, which locates the footer.
        const qsizetype at = words.indexOf(QStringLiteral("P%1").arg(number));
        QVERIFY2(at >= 0, qPrintable(words.join(u' ')));
        // The footer is the page's last text; its copies may run together.
        QCOMPARE(words.mid(at + 1).join(QString()), QString::number(pages).repeated(10));
    }
}

// A group footer's child band prints with the footer and reads the same
// record: the group's last, not the next group's first.
void TestReport::groupFooterChildReadsTheGroup()
{
    TfrxReport report;
    TMemoryDataSet data(QStringLiteral("Staff"), {QStringLiteral("Dept"), QStringLiteral("Name")},
                        {{"Alpha", "Ann"}, {"Alpha", "Bob"}, {"Beta", "Dan"}});
    auto* page = new TfrxReportPage(&report);
    auto* group = AddBand<TfrxGroupHeader>(page, 0, 20);
    group->Condition = QStringLiteral("Staff.\"Dept\"");
    AddMemo(group, QStringLiteral("GH [Staff.\"Dept\"]"));
    auto* master = AddBand<TfrxMasterData>(page, 20, 20);
    master->DataSet = &data;
    AddMemo(master, QStringLiteral("N [Staff.\"Name\"]"));
    auto* footer = AddBand<TfrxGroupFooter>(page, 40, 20);
    AddMemo(footer, QStringLiteral("GF [Staff.\"Dept\"]"));
    auto* child = AddBand<TfrxChild>(page, 60, 20);
    AddMemo(child, QStringLiteral("CF [Staff.\"Dept\"] [Staff.\"Name\"]"));
    // The footer's child prints after the footer and must still read the group's last record.
    footer->Child = child;

    const QString pdf = Pdf(QStringLiteral("groupchild"));
    report.ExportToPDF(pdf);
    QStringList seen = PdfText(pdf).split(u'\n', Qt::SkipEmptyParts);
    seen.removeIf([](const QString& line) { return line.trimmed().isEmpty(); });
    for (QString& line : seen)
        line = line.trimmed();
    QCOMPARE(seen, (QStringList{"GH Alpha", "N Ann", "N Bob", "GF Alpha", "CF Alpha Bob", "GH Beta", "N Dan", "GF Beta",
                                "CF Beta Dan"}));
}

// The PDF gets the permissions a new file gets (the umask's), not a
// temporary file's owner-only ones.
void TestReport::pdfFollowsTheUmask()
{
    TfrxReport report;
    auto* page = new TfrxReportPage(&report);
    AddMemo(AddBand<TfrxReportTitle>(page, 0, 20), QStringLiteral("X"));
    // Setting the umask to 022 fixes what a new file gets, whatever the test runner's umask; the
    // previous value is restored straight after the export.
    const mode_t previous = ::umask(022);
    const QString pdf = Pdf(QStringLiteral("mode"));
    report.ExportToPDF(pdf);
    ::umask(previous);
    // The mask keeps only the permission bits; the expected set is read and write for the owner
    // and read for group and others.
    QCOMPARE(QFileInfo(pdf).permissions() & 0x7777, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                                                        QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther);
}

void TestReport::failedExportLeavesNoFile()
{
    TfrxReport report;
    auto* page = new TfrxReportPage(&report);
    AddMemo(AddBand<TfrxReportTitle>(page, 0, 20), QStringLiteral("X"));
    // Exporting into a folder that does not exist must raise the report error and must not create
    // the folder.
    QVERIFY_THROWS_EXCEPTION(EfrxReportError,
                             report.ExportToPDF(FDir.filePath(QStringLiteral("no/such/folder/x.pdf"))));
    QVERIFY(!QFileInfo::exists(FDir.filePath(QStringLiteral("no"))));

    // A report with no pages is also an export error and must leave no file.
    TfrxReport empty;
    const QString pdf = Pdf(QStringLiteral("empty"));
    QVERIFY_THROWS_EXCEPTION(EfrxReportError, empty.ExportToPDF(pdf));
    QVERIFY(!QFileInfo::exists(pdf));
}

// Printing scales the 96-dpi layout to the printer's resolution: the words
// land where the PDF export puts them, at the same size.
void TestReport::printerGetsTheSamePages()
{
    TfrxReport report;
    TMemoryDataSet data(QStringLiteral("Items"), {QStringLiteral("Code"), QStringLiteral("Amount")}, NumberedRows(80));
    auto* page = new TfrxReportPage(&report);
    page->SetPaperSize(DMPAPER_A4);
    page->SetOrientation(poLandscape);
    auto* master = AddBand<TfrxMasterData>(page, 0, 20);
    master->DataSet = &data;
    // The memo sits 300 units from the left in a large font, so position and size errors in
    // scaling show clearly.
    AddMemo(master, QStringLiteral("[Items.\"Code\"]"), 300, 200)->SetFont(QFont(QStringLiteral("標楷體"), 14));

    const QString exported = Pdf(QStringLiteral("exported"));
    report.ExportToPDF(exported);
    // HighResolution gives the printer a resolution other than the 96-dpi layout, so the printed
    // output only matches the export if scaling works.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString printed = Pdf(QStringLiteral("printed"));
    printer.setOutputFileName(printed);
    report.Print(printer);

    const int pages = PdfPageCount(exported);
    QVERIFY(pages > 1);
    QCOMPARE(PdfPageCount(printed), pages);
    // Sizes are rounded to whole points before comparing.
    QCOMPARE(PdfPageSize(printed, 1).toSize(), PdfPageSize(exported, 1).toSize());
    // Only the first and last pages are compared word by word.
    for (int number : {1, pages}) {
        const QList<TPdfWord> expected = PdfWords(exported, number);
        const QList<TPdfWord> words = PdfWords(printed, number);
        QCOMPARE(words.size(), expected.size());
        for (qsizetype index = 0; index < words.size(); ++index) {
            QCOMPARE(words[index].Text, expected[index].Text);
            const QRectF a = words[index].Box;
            const QRectF b = expected[index].Box;
            // Left, top and height must agree within one point; the word's width is not compared.
            QVERIFY2(qAbs(a.left() - b.left()) < 1 && qAbs(a.top() - b.top()) < 1 && qAbs(a.height() - b.height()) < 1,
                     qPrintable(words[index].Text));
        }
    }
}

// The preview window opens maximised at page width with every prepared page,
// and saves the same report as PDF.
void TestReport::previewShowsThePreparedPages()
{
    TfrxReport report;
    // Options are set before the preview form is built, which reads them when it opens.
    report.PreviewOptions.Maximized = true;
    report.PreviewOptions.ZoomMode = zmPageWidth;
    TMemoryDataSet data(QStringLiteral("Items"), {QStringLiteral("Code"), QStringLiteral("Amount")}, NumberedRows(100));
    auto* page = new TfrxReportPage(&report);
    auto* master = AddBand<TfrxMasterData>(page, 0, 20);
    master->DataSet = &data;
    AddMemo(master, QStringLiteral("[Items.\"Code\"]"));
    // The report is prepared first so its page count is known before the preview shows it.
    report.PrepareReport();
    const int pages = int(report.PreparedPages().size());
    QVERIFY(pages > 1);

    TfrxPreviewForm preview(&report);
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    QVERIFY(preview.windowState() & Qt::WindowMaximized);
    QVERIFY(preview.PreviewWidget());
    // Retries until the widget's page count matches, since the widget may fill its pages after the
    // window appears.
    QTRY_COMPARE(preview.PreviewWidget()->pageCount(), pages);
    // zmPageWidth in the report options must map to the widget's fit-to-width zoom.
    QCOMPARE(preview.PreviewWidget()->zoomMode(), QPrintPreviewWidget::FitToWidth);
    // Moving to the last page shows the widget can reach every prepared page.
    preview.PreviewWidget()->setCurrentPage(pages);
    QCOMPARE(preview.PreviewWidget()->currentPage(), pages);
    QVERIFY(preview.SaveAction());

    const QString pdf = Pdf(QStringLiteral("preview"));
    QVERIFY(preview.SaveToPDF(pdf));
    QCOMPARE(PdfPageCount(pdf), pages);
    // The rows print in order, so the last record is on the last page of the saved file.
    QVERIFY(PdfText(pdf, pages).contains(QStringLiteral("ROW0100")));
}

// Supplies main, which runs every private slot above as a test, with init before each one.
QTEST_MAIN(TestReport)
#include "tst_report.moc"
