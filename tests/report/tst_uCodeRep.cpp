/*
 * Qt Test cases that build reports in code through TCodeRep and its pages, then check both the
 * object model and the PDFs that ExportToPDF writes. Page operations are checked for paper code,
 * margins, the report's printable PageWidth/PageHeight and the exported sheet size. Band
 * operations are checked for kind, height, stretch, where the next band's top lands and which band
 * a following child band hangs on. Style creation, class registration and a grouped 90-row listing
 * read back from the PDF text come after. Each test makes its own TCodeRep, and PDFs go into one
 * temporary directory shared by the test object.
 */
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "MemoryDataSet.h"
#include "platform/report/frxStyles.h"
#include "platform/rtl/Classes.h"
#include "tests/testsupport/PdfTools.h"
#include "toolkit/uCodeRep.h"

namespace {

// True only for an "x" followed by exactly 32 uppercase hex digits, the whole string anchored;
// lowercase digits or a 31-digit name fail.
bool IsComponentName(const QString& name)
{
    // Static, so the pattern is compiled once and reused by every call.
    static const QRegularExpression pattern(QStringLiteral("^x[0-9A-F]{32}$"));
    return pattern.match(name).hasMatch();
}

// Every memo gets a fixed height of 22; left and width are in the same units as band positions,
// not millimetres.
TfrxMemoView* AddMemo(TfrxBand* band, const QString& text, double left, double width, const QString& style = {})
{
    auto* memo = new TfrxMemoView(band);
    memo->Text = text;
    memo->Left = left;
    memo->Width = width;
    memo->Height = 22;
    memo->Style = style;
    return memo;
}

} // namespace

class TestCodeRep : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function; the directory itself is created once with the test object,
    // so each test only confirms it is usable.
    void init() { QVERIFY(FDir.isValid()); }

    void pageNames();
    void pageTable_data();
    void pageTable();
    void pageWidthFollowsTheLastPage();
    void bandTable_data();
    void bandTable();
    void childBandNeedsABandBefore();
    void masterDataWithoutDataSetPrintsOnce();
    void stylesAndFonts();
    void registration();
    void listingReport();

private:
    QTemporaryDir FDir;
};

void TestCodeRep::pageNames()
{
    TCodeRep report;
    TCodeReportPage* first = report.NewA3Page();
    TCodeReportPage* second = report.NewA3Page();
    // The failing name is printed so a mismatch against the 32-hex-digit pattern shows what was
    // generated instead.
    QVERIFY2(IsComponentName(first->Name()), qPrintable(first->Name()));
    QVERIFY(IsComponentName(second->Name()));
    QVERIFY(first->Name() != second->Name());
    // Pages come back in creation order, and both are the objects the New calls returned.
    QCOMPARE(report.Pages(), (QList<TfrxReportPage*>{first, second}));
    QVERIFY(IsComponentName(first->NewTitleBand(10)->Name()));
    // The page footers and the page-number text stay unnamed.
    TfrxPageFooter* footer = first->NewPageNumFooter();
    QVERIFY(footer->Name().isEmpty());
    QCOMPARE(footer->Objects().size(), 1);
    QVERIFY(footer->Objects().first()->Name().isEmpty());
}

void TestCodeRep::pageTable_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("paper");
    // Order matters: the comparison below builds the list in this same top, left, right, bottom
    // order.
    QTest::addColumn<QList<double>>("margins"); // top, left, right, bottom
    QTest::addColumn<QSizeF>("printable");      // PageWidth, PageHeight
    QTest::addColumn<QSizeF>("sheet");          // the PDF page, millimetres

    // Printable size is the sheet less the margins: A3 gives 297 - 10 - 7 = 280 wide and 420 - 10
    // - 10 = 400 high.
    QTest::newRow("A3") << "A3" << 8 << QList<double>{10, 10, 7, 10} << QSizeF(280, 400) << QSizeF(297, 420);
    // Landscape swaps the A4 sides: 297 - 14 - 13 = 270 by 210 - 10 - 10 = 190.
    QTest::newRow("A4 landscape") << "A4L" << 9 << QList<double>{10, 14, 13, 10} << QSizeF(270, 190)
                                  << QSizeF(297, 210);
    QTest::newRow("A4 portrait") << "A4P" << 9 << QList<double>{17, 10, 10, 10} << QSizeF(190, 270) << QSizeF(210, 297);
    QTest::newRow("A4") << "A4" << 9 << QList<double>{17, 10, 10, 10} << QSizeF(190, 270) << QSizeF(210, 297);
    QTest::newRow("Letter") << "Letter" << 1 << QList<double>{17, 10, 10, 10} << QSizeF(195, 252)
                            << QSizeF(215.9, 279.4);
    // A custom page has zero margins, so the printable size and the PDF sheet are both the size
    // asked for.
    QTest::newRow("custom tall") << "80x120" << 256 << QList<double>{0, 0, 0, 0} << QSizeF(80, 120) << QSizeF(80, 120);
    QTest::newRow("custom wide") << "200x90" << 256 << QList<double>{0, 0, 0, 0} << QSizeF(200, 90) << QSizeF(200, 90);
}

// Paper, margins and the report's printable size per page operation, and the
// size of the page the PDF gets.
void TestCodeRep::pageTable()
{
    QFETCH(QString, operation);
    QFETCH(int, paper);
    QFETCH(QList<double>, margins);
    QFETCH(QSizeF, printable);
    QFETCH(QSizeF, sheet);

    TCodeRep report;
    TCodeReportPage* page = nullptr;
    if (operation == QStringLiteral("A3"))
        page = report.NewA3Page();
    else if (operation == QStringLiteral("A4L"))
        page = report.NewA4LandscapePage();
    else if (operation == QStringLiteral("A4P"))
        page = report.NewA4PortraitPage();
    else if (operation == QStringLiteral("A4"))
        page = report.NewA4Page();
    else if (operation == QStringLiteral("Letter"))
        page = report.NewLetterPortraitPage();
    else {
        // "80x120" splits into width 80 and height 120 in millimetres.
        const QStringList sizes = operation.split(u'x');
        page = report.NewCustomPage(sizes[0].toDouble(), sizes[1].toDouble());
    }
    QCOMPARE(page->PaperSize(), paper);
    QCOMPARE((QList<double>{page->TopMargin, page->LeftMargin, page->RightMargin, page->BottomMargin}), margins);
    // PageWidth and PageHeight sit on the report, not the page, so they describe the page made
    // last.
    QCOMPARE(report.PageWidth, printable.width());
    QCOMPARE(report.PageHeight, printable.height());
    QCOMPARE(page->Font.family(), QStringLiteral("標楷體"));
    // Puts one memo on the page so the exported PDF has content on its first page.
    AddMemo(page->NewTitleBand(10), QStringLiteral("SHEET"), 0, 200);

    const QString pdf = FDir.filePath(QStringLiteral("page.pdf"));
    report.ExportToPDF(pdf);
    const QSizeF size = PdfPageSize(pdf, 1);
    // PDF sizes are in points, so the sheet's millimetres are scaled by PointsPerMm and allowed
    // within one point.
    QVERIFY2(qAbs(size.width() - sheet.width() * PointsPerMm) < 1, qPrintable(QString::number(size.width())));
    QVERIFY2(qAbs(size.height() - sheet.height() * PointsPerMm) < 1, qPrintable(QString::number(size.height())));
}

void TestCodeRep::pageWidthFollowsTheLastPage()
{
    TCodeRep report;
    report.NewA4LandscapePage();
    // The A4 landscape values are replaced as soon as the Letter page is made.
    QCOMPARE(report.PageWidth, 270.0);
    QCOMPARE(report.PageHeight, 190.0);
    report.NewLetterPortraitPage();
    QCOMPARE(report.PageWidth, 195.0);
    QCOMPARE(report.PageHeight, 252.0);
}

void TestCodeRep::bandTable_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("height"); // screen units
    QTest::addColumn<bool>("stretched");
    QTest::addColumn<double>("advance"); // how far the next band's top moves
    QTest::addColumn<bool>("tracked");   // becomes the parent of a following child band

    // Millimetres to the bands' screen units; a band asked for 12.5 mm is expected at 12.5 *
    // 3.77953 = 47.24.
    const double mm = 3.77953;
    // The column holds int, so each enum value is converted before it goes in the row.
    const auto kind = [](TfrxBandKind value) { return int(value); };
    QTest::newRow("title") << "Title" << kind(TfrxBandKind::ReportTitle) << 12.5 * mm << true << 12.5 * mm << true;
    QTest::newRow("page header") << "PageHeader" << kind(TfrxBandKind::PageHeader) << 30 * mm << true << 30 * mm
                                 << true;
    QTest::newRow("page footer") << "PageFooterBand" << kind(TfrxBandKind::PageFooter) << 30 * mm << false << 30 * mm
                                 << true;
    QTest::newRow("header") << "Header" << kind(TfrxBandKind::Header) << 30 * mm << true << 30 * mm << true;
    QTest::newRow("column header") << "ColumnHeader" << kind(TfrxBandKind::ColumnHeader) << 30 * mm << true << 30 * mm
                                   << true;
    QTest::newRow("data") << "Data" << kind(TfrxBandKind::MasterData) << 30 * mm << true << 30 * mm << true;
    QTest::newRow("master") << "Master" << kind(TfrxBandKind::MasterData) << mm << true << mm << true;
    QTest::newRow("detail") << "Detail" << kind(TfrxBandKind::DetailData) << mm << true << mm << true;
    QTest::newRow("sub-detail") << "SubDetail" << kind(TfrxBandKind::SubdetailData) << mm << true << mm << true;
    // Footer, column footer and summary are asked for 30 mm yet expected at height 0, so the next
    // band starts at the same top.
    QTest::newRow("footer") << "Footer" << kind(TfrxBandKind::Footer) << 0.0 << true << 0.0 << true;
    QTest::newRow("column footer") << "ColumnFooter" << kind(TfrxBandKind::ColumnFooter) << 0.0 << true << 0.0 << true;
    QTest::newRow("summary") << "Summary" << kind(TfrxBandKind::ReportSummary) << 0.0 << true << 0.0 << true;
    // Group bands are 30 mm high, yet the next band is expected only 20.0 units lower.
    QTest::newRow("group header") << "GroupHeader" << kind(TfrxBandKind::GroupHeader) << 30 * mm << true << 20.0
                                  << true;
    QTest::newRow("group footer") << "GroupFooter" << kind(TfrxBandKind::GroupFooter) << 30 * mm << true << 20.0
                                  << true;
    // These two footers are not tracked: a child made after them attaches to the header made
    // before instead.
    QTest::newRow("page footer, plain") << "PageFooter" << kind(TfrxBandKind::PageFooter) << mm << false << mm << false;
    QTest::newRow("page-number footer") << "PageNumFooter" << kind(TfrxBandKind::PageFooter) << mm << false << mm
                                        << false;
}

// Each band operation below a 7 mm header: its kind, height, stretch, the
// next band's top, and whether a child band made next hangs on it.
void TestCodeRep::bandTable()
{
    QFETCH(QString, operation);
    QFETCH(int, kind);
    QFETCH(double, height);
    QFETCH(bool, stretched);
    QFETCH(double, advance);
    QFETCH(bool, tracked);

    TCodeRep report;
    TCodeReportPage* page = report.NewA4Page();
    TfrxHeader* before = page->NewHeaderBand(7);
    // The 7 mm header is the first band at top 0, so the band under test starts at its height,
    // 26.46 units.
    const double top = 7 * 3.77953;
    TfrxBand* band = nullptr;
    if (operation == QStringLiteral("Title"))
        band = page->NewTitleBand(12.5);
    else if (operation == QStringLiteral("PageHeader"))
        band = page->NewPageHeaderBand(30);
    else if (operation == QStringLiteral("PageFooterBand"))
        band = page->NewPageFooterBand(30);
    else if (operation == QStringLiteral("Header"))
        band = page->NewHeaderBand(30);
    else if (operation == QStringLiteral("ColumnHeader"))
        band = page->NewColumnHeaderBand(30);
    else if (operation == QStringLiteral("Data"))
        band = page->NewDataBand(30);
    else if (operation == QStringLiteral("Master"))
        band = page->NewMasterDataBand(nullptr);
    else if (operation == QStringLiteral("Detail"))
        band = page->NewDetailDataBand(nullptr);
    else if (operation == QStringLiteral("SubDetail"))
        band = page->NewSubDetailDataBand(nullptr);
    else if (operation == QStringLiteral("Footer"))
        band = page->NewFooterBand(30);
    else if (operation == QStringLiteral("ColumnFooter"))
        band = page->NewColumnFooterBand(30);
    else if (operation == QStringLiteral("Summary"))
        band = page->NewReportSummaryBand(30);
    else if (operation == QStringLiteral("GroupHeader"))
        band = page->NewGroupHeaderBand(30);
    else if (operation == QStringLiteral("GroupFooter"))
        band = page->NewGroupFooterBand(30);
    else if (operation == QStringLiteral("PageFooter"))
        band = page->NewPageFooter();
    else
        band = page->NewPageNumFooter();

    QCOMPARE(int(band->Kind()), kind);
    QCOMPARE(band->Top, top);
    QCOMPARE(band->Height, height);
    QCOMPARE(band->Stretched, stretched);
    // Only data bands carry these; made without a data set they are expected to hold one row.
    if (auto* data = qobject_cast<TfrxDataBand*>(band)) {
        QCOMPARE(data->RowCount, 1);
        QVERIFY(!data->DataSet);
    }
    TfrxChild* child = page->NewChildBand(5);
    // For the title row: 26.46 + 47.24 = 73.70.
    QCOMPARE(child->Top, top + advance);
    QCOMPARE(child->Height, 5 * 3.77953);
    // Exactly one of this and the next comparison holds, so the child hangs either on the band
    // under test or on the header before it.
    QCOMPARE(band->Child.data() == child, tracked);
    QCOMPARE(before->Child.data() == child, !tracked);
}

void TestCodeRep::childBandNeedsABandBefore()
{
    TCodeRep report;
    TCodeReportPage* page = report.NewA4Page();
    page->NewPageNumFooter();
    // The page holds only a page-number footer, which is never tracked, so there is no band for
    // the child to hang on.
    QVERIFY_THROWS_EXCEPTION(EfrxReportError, page->NewChildBand(5));
    // The failed call leaves the page as it was: the footer is still its only band.
    QCOMPARE(page->Bands().size(), 1);
}

void TestCodeRep::masterDataWithoutDataSetPrintsOnce()
{
    TCodeRep report;
    TCodeReportPage* page = report.NewA4Page();
    // No data set, so the master band is expected to print its single row once.
    AddMemo(page->NewMasterDataBand(nullptr), QStringLiteral("ONLY ONCE"), 0, 300);
    const QString pdf = FDir.filePath(QStringLiteral("once.pdf"));
    report.ExportToPDF(pdf);
    // Counting occurrences in the extracted text catches the band printing more than once as well
    // as not at all.
    QCOMPARE(PdfText(pdf).count(QStringLiteral("ONLY ONCE")), 1);
}

void TestCodeRep::stylesAndFonts()
{
    TCodeRep report;
    // A new TCodeRep is expected to preview maximised and zoomed to page width.
    QVERIFY(report.PreviewOptions.Maximized);
    QCOMPARE(report.PreviewOptions.ZoomMode, zmPageWidth);
    // The last argument frames the style on all four sides; the third holds the font style flags.
    TfrxStyleItem* framed = report.AddStyle(QStringLiteral("Cell"), 12, fsBold | fsItalic, true);
    TfrxStyleItem* plain = report.AddStyle(QStringLiteral("Text"), 9, 0, false);
    QCOMPARE(report.Styles()->Find(QStringLiteral("Cell")), framed);
    QCOMPARE(framed->Font.family(), QStringLiteral("標楷體"));
    QCOMPARE(framed->Font.pointSize(), 12);
    QVERIFY(framed->Font.bold() && framed->Font.italic() && !framed->Font.underline());
    QCOMPARE(framed->Frame.Typ, ftLeft | ftRight | ftTop | ftBottom);
    QVERIFY(!plain->Font.bold());
    // An unframed style has an empty frame-type set.
    QCOMPARE(plain->Frame.Typ, TfrxFrameTypes());
}

void TestCodeRep::registration()
{
    // GetClass returns null for an unknown name, while FindClass throws EClassNotFound, as the end
    // of this test checks.
    QVERIFY(!GetClass(QStringLiteral("TCodeRep")));
    CodeRepStartup();
    QCOMPARE(FindClass(QStringLiteral("TCodeRep")), &TCodeRep::staticMetaObject);
    const QMetaObject* pageClass = FindClass(QStringLiteral("TCodeReportPage"));
    // The page class must be constructible from its meta object alone; unique_ptr deletes the made
    // object when the test ends.
    std::unique_ptr<QObject> made(pageClass->newInstance());
    QVERIFY(qobject_cast<TCodeReportPage*>(made.get()));
    QCOMPARE(FindClass(QStringLiteral("TGridDataSet")), &TGridDataSet::staticMetaObject);
    // Shutdown removes every class that startup added, the grid data set included.
    CodeRepShutdown();
    QVERIFY(!GetClass(QStringLiteral("TCodeRep")));
    QVERIFY(!GetClass(QStringLiteral("TGridDataSet")));
    QVERIFY_THROWS_EXCEPTION(EClassNotFound, FindClass(QStringLiteral("TCodeReportPage")));
}

// A listing as code builds it: A4 landscape, title, column header, framed
// cells per row, groups, a summary and the page-number footer.
void TestCodeRep::listingReport()
{
    QList<QStringList> rows;
    const QStringList units{QStringLiteral("第一大隊"), QStringLiteral("第二大隊"), QStringLiteral("第三大隊")};
    // Rows 1-30 belong to the first unit, 31-60 to the second and 61-90 to the third; codes are
    // zero-padded, so row 7 is R007.
    for (int row = 1; row <= 90; ++row)
        rows.append({units[(row - 1) / 30], QStringLiteral("R%1").arg(row, 3, 10, QLatin1Char('0')),
                     QStringLiteral("消防車%1").arg(row)});
    // The data set's name and field names are what the memo expressions below refer to, as in
    // Gear."Unit".
    TMemoryDataSet data(QStringLiteral("Gear"),
                        {QStringLiteral("Unit"), QStringLiteral("Code"), QStringLiteral("Name")}, rows);

    TCodeRep report;
    report.AddStyle(QStringLiteral("Cell"), 11, 0, true);
    report.AddStyle(QStringLiteral("Title"), 16, fsBold, false);
    TCodeReportPage* page = report.NewA4LandscapePage();
    // The full printable width in screen units: 270 * 3.77953 = 1020.5, so the title spans the
    // page.
    const double width = report.PageWidth * 3.77953;
    AddMemo(page->NewTitleBand(12), QStringLiteral("器材清冊"), 0, width, QStringLiteral("Title"));
    TfrxColumnHeader* columns = page->NewColumnHeaderBand(8);
    AddMemo(columns, QStringLiteral("代碼"), 0, 200, QStringLiteral("Cell"));
    AddMemo(columns, QStringLiteral("名稱"), 200, 400, QStringLiteral("Cell"));
    TfrxGroupHeader* group = page->NewGroupHeaderBand(8);
    // The group breaks each time the unit changes.
    group->Condition = QStringLiteral("Gear.\"Unit\"");
    AddMemo(group, QStringLiteral("單位：[Gear.\"Unit\"]"), 0, 600);
    // Unlike the nullptr case above, this master band iterates the 90 rows of the data set.
    TfrxMasterData* master = page->NewMasterDataBand(&data);
    AddMemo(master, QStringLiteral("[Gear.\"Code\"]"), 0, 200, QStringLiteral("Cell"));
    AddMemo(master, QStringLiteral("[Gear.\"Name\"]"), 200, 400, QStringLiteral("Cell"));
    AddMemo(page->NewGroupFooterBand(8), QStringLiteral("小計 [Gear.\"Unit\"]"), 0, 600);
    AddMemo(page->NewReportSummaryBand(0), QStringLiteral("共 90 筆"), 0, 600);
    page->NewPageNumFooter();

    const QString pdf = FDir.filePath(QStringLiteral("listing.pdf"));
    report.ExportToPDF(pdf);
    const int pages = PdfPageCount(pdf);
    // 90 rows with titles and group bands are expected to need at least three landscape pages.
    QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
    QString all;
    for (int number = 1; number <= pages; ++number) {
        const QSizeF size = PdfPageSize(pdf, number);
        // Every page, not only the first, must be A4 landscape, 297 by 210 mm.
        QVERIFY(qAbs(size.width() - 297 * PointsPerMm) < 1 && qAbs(size.height() - 210 * PointsPerMm) < 1);
        const QString text = PdfText(pdf, number);
        // The page-number footer prints "------ n / total ------", so the count of pages is known
        // when each page is drawn.
        QVERIFY2(text.contains(QStringLiteral("------ %1 / %2 ------").arg(number).arg(pages)), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("代碼")));
        // The title prints on page 1 only, while the column header repeats on every page.
        QCOMPARE(text.contains(QStringLiteral("器材清冊")), number == 1);
        // The footer stands alone, centred in the printable width.
        for (const TPdfWord& word : PdfWords(pdf, number))
            if (word.Text == QStringLiteral("/"))
                QVERIFY(qAbs(word.Box.center().x() - (14 + 270 / 2.0) * PointsPerMm) < 4);
        // Page texts are joined in page order so positions across pages can be compared.
        all += text;
    }
    // Starts at -1 so the first row only needs to be found at all.
    int last = -1;
    for (int row = 1; row <= 90; ++row) {
        const QString code = QStringLiteral("R%1").arg(row, 3, 10, QLatin1Char('0'));
        const int at = int(all.indexOf(code));
        // Each code must appear after the row before it and only once, which catches both
        // reordering and rows printed twice.
        QVERIFY2(at > last && all.count(code) == 1, qPrintable(code));
        // The trailing newline stops a short name from matching inside a longer one, such as row
        // 1's inside row 10's.
        QVERIFY(all.indexOf(QStringLiteral("消防車%1\n").arg(row)) > last);
        last = at;
        if ((row - 1) % 30 == 0) {
            // The group's header comes between the row before and the group's first row.
            const int header = int(all.lastIndexOf(QStringLiteral("單位：") + units[(row - 1) / 30], at));
            // For row 1 the code R000 is never found, so index -1 and the header only needs to
            // exist.
            const int previous = int(all.indexOf(QStringLiteral("R%1").arg(row - 1, 3, 10, QLatin1Char('0'))));
            QVERIFY2(header >= 0 && header > previous, qPrintable(code));
        }
    }
    for (const QString& unit : units) {
        // One header and one subtotal per unit, as the units are in contiguous runs.
        QCOMPARE(all.count(QStringLiteral("單位：") + unit), 1);
        QCOMPARE(all.count(QStringLiteral("小計 ") + unit), 1);
    }
    // The first unit's subtotal closes its group before the second group's first row, R031.
    QVERIFY(all.indexOf(QStringLiteral("小計 第一大隊")) < all.indexOf(QStringLiteral("R031")));
    QVERIFY(all.indexOf(QStringLiteral("共 90 筆")) > all.indexOf(QStringLiteral("小計 第三大隊")));
    // Every font the PDF uses must be embedded in it.
    for (const TPdfFont& font : PdfFonts(pdf))
        QVERIFY2(font.Embedded, qPrintable(font.Name));
}

QTEST_MAIN(TestCodeRep)
#include "tst_uCodeRep.moc"
