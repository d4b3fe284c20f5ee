/*
 * Checks the xls writer end to end against two independent readers. Each case builds a workbook
 * through TBookModel, which writes cells through the library and also records the intended cells,
 * column widths and DIMENSIONS in TSheetModel. SaveAndCompare saves the file and runs the xlrd
 * script and then the freexl dump program on it. CompareDump matches each JSON dump with the
 * model, and XlrdSees or FreexlSees judges each cell by what that reader can report. Other cases
 * check that a refused call raises EXlsError and leaves the workbook unchanged, how
 * TXlsSheetSeries spreads rows and columns over sheets and names them, and that a failed save
 * leaves the target folder as it was.
 */
#include "platform/xls/CompoundFile.h"
#include "platform/xls/XlsError.h"
#include "platform/xls/XlsSheetSeries.h"
#include "platform/xls/XlsWorkbook.h"
#include "tests/testsupport/JsonTool.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <functional>
#include <limits>

using TBookAction = std::function<void(TXlsWorkbook&)>;
// Registers the action type so refusals_data can hold one lambda per row in a QTest data column.
Q_DECLARE_METATYPE(TBookAction)

namespace {
// Date and DateTime are kept apart because xlrd must report a different number format for each,
// and freexl a different kind.
enum class TKind
{
    Text,
    Number,
    Bool,
    Blank,
    Date,
    DateTime,
};

// Only the member that matches Kind is read by the checks. Bold is set only for text or date cells
// written with the Bold style, and it stays set when an empty text becomes Blank.
struct TCell
{
    TKind Kind = TKind::Blank;
    QString Text;
    double Number = 0;
    bool Bool = false;
    QDateTime When;
    bool Bold = false;
};

struct TSheetModel
{
    QString Name;
    QHash<qint32, TCell> Cells; // row * 256 + column
    QMap<int, int> Widths;      // column -> width in 1/256 of a character
    int Rows = 0, Cols = 0;     // what DIMENSIONS must say
};

// Packs a position into the Cells key. With 256 columns, row 2 column 5 gives 517. CompareDump
// looks up each cell a reader lists through the same key.
qint32 Key(int row, int col)
{
    return row * TXlsSheet::MaxColumns + col;
}

// Day numbers of the 1900 date system, worked out apart from the writer.
double Serial(const QDateTime& when)
{
    // Counting from 1899-12-30 gives the right day number from 1 March 1900 on: 1900-03-01 is 61
    // days after it and stays 61. Earlier dates take one less, because the 1900 system also counts
    // a 29 February 1900: 1900-02-28 is 60 days after and becomes 59, and 1900-01-01 becomes 1.
    const qint64 days = QDate(1899, 12, 30).daysTo(when.date());
    // The time of day adds its share of 86 400 000 ms, so noon adds exactly 0.5.
    return double(days >= 61 ? days : days - 1) + when.time().msecsSinceStartOfDay() / 86400000.0;
}

// Writes through the library and remembers what it wrote, so the file can be
// checked against the intent rather than against the writer's own reading.
class TBookModel
{
public:
    TXlsWorkbook Book;
    // Kept in step with Book by index, so the s passed to each writing method names the same sheet
    // in both.
    QList<TSheetModel> Sheets;

    // Returns the index to pass as s. The new model sheet starts with no cells, no widths and zero
    // DIMENSIONS.
    int AddSheet(const QString& name)
    {
        // The library call comes first: if it refuses the name and throws, no model sheet is
        // appended, so the model still matches the book.
        Book.AddSheet(name);
        Sheets.append({name, {}, {}, 0, 0});
        return int(Sheets.size()) - 1;
    }
    void Text(int s, int row, int col, const QString& text, TXlsStyle style = TXlsStyle::Normal)
    {
        Book.Sheet(s).WriteString(row, col, text, style);
        // An empty text is expected back as a blank cell that keeps the bold font, since XlrdSees
        // compares Bold before the kind.
        Put(s, row, col, {text.isEmpty() ? TKind::Blank : TKind::Text, text, 0, false, {}, style == TXlsStyle::Bold});
    }
    void Number(int s, int row, int col, double value)
    {
        Book.Sheet(s).WriteNumber(row, col, value);
        Put(s, row, col, {TKind::Number, {}, value, false, {}, false});
    }
    void Bool(int s, int row, int col, bool value)
    {
        Book.Sheet(s).WriteBool(row, col, value);
        Put(s, row, col, {TKind::Bool, {}, 0, value, {}, false});
    }
    void Blank(int s, int row, int col)
    {
        Book.Sheet(s).WriteBlank(row, col);
        Put(s, row, col, {TKind::Blank, {}, 0, false, {}, false});
    }
    void Date(int s, int row, int col, const QDate& date, TXlsStyle style = TXlsStyle::Normal)
    {
        Book.Sheet(s).WriteDate(row, col, date, style);
        // Stored at midnight, so Serial yields a whole day number and XlrdSees can compare it
        // exactly.
        Put(s, row, col, {TKind::Date, {}, 0, false, QDateTime(date, QTime(0, 0)), style == TXlsStyle::Bold});
    }
    void DateTime(int s, int row, int col, const QDateTime& when)
    {
        Book.Sheet(s).WriteDateTime(row, col, when);
        Put(s, row, col, {TKind::DateTime, {}, 0, false, when, false});
    }
    void WidthPixels(int s, int col, int pixels)
    {
        Book.Sheet(s).SetColumnWidthPixels(col, pixels);
        // The expected width assumes 7 pixels per character, in 1/256 of a character and rounded:
        // 40 pixels gives 10240 / 7 = 1462.86, so 1463.
        Sheets[s].Widths[col] = int(std::lround(pixels * 256 / 7.0));
    }

private:
    // QHash::insert replaces an earlier cell at the same key, so the last write of a position
    // wins. Rows and Cols only grow, and a blank cell widens them too.
    void Put(int s, int row, int col, const TCell& cell)
    {
        TSheetModel& sheet = Sheets[s];
        sheet.Cells.insert(Key(row, col), cell);
        sheet.Rows = std::max(sheet.Rows, row + 1);
        sheet.Cols = std::max(sheet.Cols, col + 1);
    }
};

// Runs the Python script on the file and returns the JSON it prints. SaveAndCompare takes an empty
// object as a failed read.
QJsonObject ReadWithXlrd(const QString& path)
{
    return RunJsonTool(QStringLiteral(XLS_PYTHON), {QStringLiteral(VELMORA_TEST_DATA_DIR "/read_xls.py"), path});
}

QJsonObject ReadWithFreexl(const QString& path)
{
    // Runs the program named by XLS_DUMP on the file and returns its JSON output.
    return RunJsonTool(QStringLiteral(XLS_DUMP), {path});
}

// Names a position in the failure messages of CompareDump.
QString Where(const TSheetModel& sheet, int row, int col)
{
    return QStringLiteral("sheet \"%1\" row %2 column %3").arg(sheet.Name).arg(row).arg(col);
}

// What one reader tells of a cell: kind, value and, from xlrd, the number
// format and whether the font is bold.
struct TReadCell
{
    // The reader's own name for the kind, such as "text", "number", "date", "int" or "datetime".
    QString Kind;
    // Left as raw JSON, because each check reads it as text, number or bool by kind.
    QJsonValue Value;
    // The freexl dump has no fifth or sixth element, so for it Format stays empty and Bold false.
    QString Format;
    bool Bold = false;
};
using TCellCheck = std::function<bool(const TCell& want, const TReadCell& got)>;

// Compares a reader's dump with the model: sheet names, DIMENSIONS, column
// widths (when the reader reports them), and every cell, none missing or extra.
void CompareDump(const TBookModel& model, const QJsonObject& dump, bool listsBlanks, bool hasWidths,
                 const TCellCheck& check)
{
    const QJsonArray sheets = dump.value(u"sheets").toArray();
    // QCOMPARE returns only from CompareDump, which is why SaveAndCompare asks currentTestFailed
    // afterwards.
    QCOMPARE(sheets.size(), model.Sheets.size());
    for (qsizetype s = 0; s < sheets.size(); ++s) {
        const TSheetModel& expected = model.Sheets.at(s);
        const QJsonObject sheet = sheets.at(s).toObject();
        QCOMPARE(sheet.value(u"name").toString(), expected.Name);
        // Rows and cols are the reader's view of DIMENSIONS: one past the farthest written row and
        // column, blanks included.
        QCOMPARE(sheet.value(u"rows").toInt(), expected.Rows);
        QCOMPARE(sheet.value(u"cols").toInt(), expected.Cols);
        if (hasWidths) {
            const QJsonObject widths = sheet.value(u"widths").toObject();
            // The same number of widths, and toInt(-1) turns a column the reader lacks into a
            // mismatch instead of a zero.
            QCOMPARE(widths.size(), expected.Widths.size());
            for (auto it = expected.Widths.cbegin(); it != expected.Widths.cend(); ++it)
                QCOMPARE(widths.value(QString::number(it.key())).toInt(-1), it.value());
        }
        // Blank cells count only for a reader that lists them. freexl does not, so they are left
        // out of the expected count for it.
        qsizetype listed = 0;
        for (const TCell& cell : expected.Cells)
            listed += listsBlanks || cell.Kind != TKind::Blank ? 1 : 0;
        const QJsonArray cells = sheet.value(u"cells").toArray();
        // A matching count, together with each listed cell being found in the model below, shows
        // that no written cell went unread.
        QCOMPARE(cells.size(), listed);
        for (const QJsonValue& item : cells) {
            const QJsonArray cell = item.toArray();
            // Each dumped cell is an array: row, column, kind, value, then, from xlrd only, number
            // format and bold.
            const int row = cell.at(0).toInt(), col = cell.at(1).toInt();
            const auto found = expected.Cells.constFind(Key(row, col));
            // A position the model never wrote means the writer produced a stray cell.
            if (found == expected.Cells.constEnd())
                QFAIL(qPrintable(u"a cell never written at "_qs + Where(expected, row, col)));
            const TReadCell got{cell.at(2).toString(), cell.at(3), cell.at(4).toString(), cell.at(5).toBool()};
            if (!check(*found, got))
                QFAIL(qPrintable(Where(expected, row, col) + u" reads "_qs +
                                 QString::fromUtf8(QJsonDocument(cell).toJson(QJsonDocument::Compact))));
        }
    }
}

// xlrd reads the number formats, fonts, column widths and blank cells as well.
bool XlrdSees(const TCell& want, const TReadCell& got)
{
    // Checked before the kind, so every kind, blanks included, must carry the font it was written
    // with.
    if (got.Bold != want.Bold)
        return false;
    switch (want.Kind) {
    case TKind::Text:
        return got.Kind == u"text" && got.Value.toString() == want.Text;
    case TKind::Number:
        // A non-finite number must come back as an error cell with code 0x24.
        if (!std::isfinite(want.Number))
            return got.Kind == u"error" && got.Value.toInt() == 0x24; // #NUM!
        // Exact equality, plus the General format. With ==, -0.0 and 0.0 compare equal.
        return got.Kind == u"number" && got.Value.toDouble() == want.Number && got.Format == u"General";
    case TKind::Bool:
        return got.Kind == u"bool" && got.Value.toBool() == want.Bool;
    case TKind::Blank:
        return got.Kind == u"blank";
    case TKind::Date:
        // Whole day numbers, so exact equality holds.
        return got.Kind == u"date" && got.Value.toDouble() == Serial(want.When) && got.Format == u"yyyy/mm/dd";
    case TKind::DateTime:
        // The time share is a binary fraction of a day, so a tolerance of 1e-9 day (under 0.1 ms)
        // is allowed.
        return got.Kind == u"date" && qAbs(got.Value.toDouble() - Serial(want.When)) < 1e-9 &&
               got.Format == u"yyyy/mm/dd hh:mm:ss";
    }
    return false;
}

// freexl reports no blank cells, fonts or widths; it turns dates into text itself.
bool FreexlSees(const TCell& want, const TReadCell& got)
{
    switch (want.Kind) {
    case TKind::Text:
        return got.Kind == u"text" && got.Value.toString() == want.Text;
    case TKind::Number:
        // freexl shows an error cell as the number 1; xlrd checks the #NUM! error.
        return (got.Kind == u"int" || got.Kind == u"double") &&
               (got.Value.toDouble() == want.Number || !std::isfinite(want.Number));
    case TKind::Bool:
        // freexl reports a boolean as the integer 1 or 0.
        return got.Kind == u"int" && got.Value.toInt() == (want.Bool ? 1 : 0);
    case TKind::Blank:
        // freexl never lists blank cells, so a listed cell where a blank was written fails.
        return false;
    case TKind::Date:
        // freexl formats the date itself, so it is compared with the same date as ISO text.
        return got.Kind == u"date" && got.Value.toString() == want.When.toString(u"yyyy-MM-dd");
    case TKind::DateTime:
        return got.Kind == u"datetime" && got.Value.toString() == want.When.toString(u"yyyy-MM-dd HH:mm:ss");
    }
    return false;
}

// Saves the model's workbook and checks it with both readers. Where freexl
// has a limit of its own (a text spread over more than two records, dates near
// the year 9999), a case checks with xlrd alone.
enum class TReaders
{
    // Check the file with xlrd, then with freexl.
    Both,
    // Check with xlrd alone, for cases past freexl's own limits.
    XlrdOnly,
};

void SaveAndCompare(TBookModel& model, const QString& path, TReaders readers = TReaders::Both)
{
    model.Book.SaveToFile(path);
    const QJsonObject xlrd = ReadWithXlrd(path);
    QVERIFY2(!xlrd.isEmpty(), "xlrd could not read the file");
    CompareDump(model, xlrd, true, true, XlrdSees);
    // Stops after an xlrd mismatch so that freexl does not add a second report of the same fault.
    if (QTest::currentTestFailed() || readers == TReaders::XlrdOnly)
        return;
    const QJsonObject freexl = ReadWithFreexl(path);
    QVERIFY2(!freexl.isEmpty(), "freexl could not read the file");
    // Without blanks and without widths, and judged by FreexlSees.
    CompareDump(model, freexl, false, false, FreexlSees);
}
} // namespace

class TestXls : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void everyKindOfCell();
    void numbers_data();
    void numbers();
    void dates_data();
    void dates();
    void stringsAcrossRecords_data();
    void stringsAcrossRecords();
    void cellsInAnyOrder();
    void refusals_data();
    void refusals();
    void seriesSpreadsRowsOverSheets();
    void seriesCutsLongNames();
    void seriesKeepsWholeCharactersInNames();
    void seriesContinuesColumnsAcross();
    void largeFile();
    void unwritableTarget_data();
    void unwritableTarget();

private:
    // Every file of a test goes into the fresh folder that init creates.
    QString Path(const QString& name = QStringLiteral("book.xls")) const { return FDir->filePath(name); }
    // Replaced by init before each test function, so files never carry over between cases or data
    // rows.
    std::unique_ptr<QTemporaryDir> FDir;
};

void TestXls::init()
{
    // A new folder each time; the old one is removed with its files unless XLS_KEEP is set.
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
    // XLS_KEEP=1 keeps the files for a look with other tools.
    if (qEnvironmentVariableIsSet("XLS_KEEP")) {
        FDir->setAutoRemove(false);
        qInfo().noquote() << "files in" << FDir->path();
    }
}

void TestXls::everyKindOfCell()
{
    TBookModel model;
    // A sheet name with CJK characters, stored in UTF-16.
    const int people = model.AddSheet(QStringLiteral("人員名冊"));
    const int other = model.AddSheet(QStringLiteral("Ünïcode ½"));
    // Never written, so it must read back with zero rows and zero columns.
    const int empty = model.AddSheet(QStringLiteral("Empty"));
    Q_UNUSED(empty);
    const QStringList header = {u"姓名"_qs, u"Age"_qs, u"Active"_qs, u"Joined"_qs, u"Last seen"_qs, u"Note"_qs};
    for (int c = 0; c < header.size(); ++c) {
        model.Text(people, 0, c, header.at(c), TXlsStyle::Bold);
        // Widths of 40, 60, 80, 100, 120 and 140 pixels for the six header columns.
        model.WidthPixels(people, c, 40 + 20 * c);
    }
    model.Text(people, 1, 0, u"王小明"_qs);
    model.Number(people, 1, 1, 42);
    model.Bool(people, 1, 2, true);
    model.Date(people, 1, 3, QDate(2026, 12, 15));
    model.DateTime(people, 1, 4, QDateTime(QDate(2026, 12, 15), QTime(13, 45, 30)));
    // A tab, quotes and a new line must survive both readers unchanged.
    model.Text(people, 1, 5, u"tab\there, \"quotes\"\nand a new line"_qs);
    model.Text(people, 2, 0, u"Ann"_qs);
    model.Number(people, 2, 1, -0.5);
    model.Bool(people, 2, 2, false);
    model.Blank(people, 2, 3);
    model.Text(people, 2, 5, QString(), TXlsStyle::Bold); // an empty text becomes a blank cell
    model.Text(people, 3, 0, u"王小明"_qs);               // shared with row 1
    model.Date(people, 3, 3, QDate(2000, 2, 29), TXlsStyle::Bold);
    model.Text(other, 5, 7, u"alone at H6 😀"_qs);
    // A blank alone widens the second sheet to 10 rows; H6 sets its 8 columns.
    model.Blank(other, 9, 2);
    // NaN must read as a #NUM! error in xlrd; FreexlSees accepts any number for it.
    model.Number(other, 0, 3, std::numeric_limits<double>::quiet_NaN());
    SaveAndCompare(model, Path());
}

void TestXls::numbers_data()
{
    QTest::addColumn<double>("value");
    QTest::newRow("zero") << 0.0;
    QTest::newRow("negative zero") << -0.0;
    QTest::newRow("one") << 1.0;
    QTest::newRow("minus one") << -1.0;
    // Values on either side of the signed 30-bit bounds, and ones with two decimals, cover
    // integers, fractions and the extremes of the double range; each must read back equal.
    QTest::newRow("largest 30-bit integer") << 536870911.0;
    QTest::newRow("just past it") << 536870912.0;
    QTest::newRow("smallest 30-bit integer") << -536870912.0;
    QTest::newRow("just below it") << -536870913.0;
    QTest::newRow("hundredths") << 1.23;
    QTest::newRow("negative hundredths") << -12345.67;
    QTest::newRow("a hundredth") << 0.01;
    QTest::newRow("thousandths") << 0.001;
    QTest::newRow("a tenth") << 0.1;
    QTest::newRow("half") << 0.5;
    QTest::newRow("pi") << 3.141592653589793;
    QTest::newRow("2^53") << 9007199254740992.0;
    QTest::newRow("large") << 1e300;
    QTest::newRow("tiny negative") << -1e-300;
    QTest::newRow("denormal") << 5e-324;
    QTest::newRow("money") << 1234567.89;
}

void TestXls::numbers()
{
    QFETCH(double, value);
    TBookModel model;
    const int s = model.AddSheet(u"Numbers"_qs);
    model.Number(s, 0, 0, value);
    // The negated value in B2 covers the other sign within the same file.
    model.Number(s, 1, 1, -value);
    SaveAndCompare(model, Path());
}

void TestXls::dates_data()
{
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<bool>("withTime");
    // False for the days before March 1900 and for 9999-12-31, which then check with xlrd alone.
    QTest::addColumn<bool>("freexlToo");
    QTest::newRow("first day") << QDateTime(QDate(1900, 1, 1), QTime(0, 0)) << false << false;
    // The day numbers jump from 59 here to 61 on 1 March, skipping the 60 of the counted 29
    // February.
    QTest::newRow("last day before the 29 February 1900 that never was")
        << QDateTime(QDate(1900, 2, 28), QTime(0, 0)) << false << false;
    QTest::newRow("first day after it") << QDateTime(QDate(1900, 3, 1), QTime(0, 0)) << false << true;
    QTest::newRow("leap day") << QDateTime(QDate(2000, 2, 29), QTime(0, 0)) << false << true;
    QTest::newRow("last day") << QDateTime(QDate(9999, 12, 31), QTime(0, 0)) << false << false;
    QTest::newRow("with time") << QDateTime(QDate(2026, 12, 15), QTime(13, 45, 30)) << true << true;
    QTest::newRow("just before midnight") << QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59)) << true << true;
    QTest::newRow("midnight") << QDateTime(QDate(2024, 1, 1), QTime(0, 0)) << true << true;
}

void TestXls::dates()
{
    QFETCH(QDateTime, when);
    QFETCH(bool, withTime);
    QFETCH(bool, freexlToo);
    TBookModel model;
    const int s = model.AddSheet(u"Dates"_qs);
    if (withTime)
        model.DateTime(s, 0, 0, when);
    else
        model.Date(s, 0, 0, when.date());
    SaveAndCompare(model, Path(), freexlToo ? TReaders::Both : TReaders::XlrdOnly);
}

void TestXls::stringsAcrossRecords_data()
{
    // A record holds 8224 bytes; the table's own two counts take 8 and each
    // string has a 3-byte header. A first text of 8213 - gap one-byte
    // characters leaves `gap` bytes for the second text's start.
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<bool>("freexlToo");
    const QString wide = u"中文字串，跨越記錄邊界。"_qs;
    const QString pair = u"😀😀😀"_qs;
    for (int gap : {0, 1, 2, 3, 4, 5, 6}) {
        // With 8213 bytes left for the first text, gap 0 fills the record exactly. Gaps 1 and 2
        // leave too little for the second text's 3-byte header, gap 3 room for the header only,
        // and gaps 4 to 6 one to three bytes of its characters. For a UTF-16 text, that split can
        // fall in the middle of a character.
        const QString filler = QString(8213 - gap, u'x');
        QTest::addRow("gap %d before a Latin-1 text", gap) << QStringList{filler, u"second text"_qs} << true;
        QTest::addRow("gap %d before a UTF-16 text", gap) << QStringList{filler, wide} << true;
        QTest::addRow("gap %d before surrogate pairs", gap) << QStringList{filler, pair} << true;
    }
    // wide has 12 UTF-16 characters, so 500 repeats make 12 000 bytes, over two records; 1700 make
    // 40 800 bytes, over five.
    QTest::newRow("Chinese text over two records") << QStringList{wide.repeated(500), u"after"_qs} << true;
    QTest::newRow("Chinese text over five records") << QStringList{wide.repeated(1700), u"after"_qs} << false;
    // 32 767 one-byte characters run over four records, past what freexl reads.
    QTest::newRow("longest Latin-1 text") << QStringList{QString(TXlsSheet::MaxTextLength, u'z'), u"after"_qs} << false;
    QString emoji;
    // A repeating "a", pair, pair pattern of 5 UTF-16 units, so the pairs sit at shifting offsets
    // as the text crosses each record boundary.
    for (int i = 0; i < 10000; ++i)
        emoji += i % 3 ? u"😀"_qs : u"a"_qs;
    QTest::newRow("surrogate pairs at every possible split")
        << QStringList{emoji.left(TXlsSheet::MaxTextLength), u"b"_qs} << false;
    QStringList many;
    // 5000 distinct texts with 0 to 36 é characters each make a long string table.
    for (int i = 0; i < 5000; ++i)
        many << QStringLiteral("字串 %1 %2").arg(i).arg(QString(i % 37, u'é'));
    QTest::newRow("thousands of short texts") << many << true;
}

void TestXls::stringsAcrossRecords()
{
    QFETCH(QStringList, texts);
    QFETCH(bool, freexlToo);
    TBookModel model;
    const int s = model.AddSheet(u"Texts"_qs);
    for (int i = 0; i < texts.size(); ++i)
        model.Text(s, i, i % 3, texts.at(i));
    SaveAndCompare(model, Path(), freexlToo ? TReaders::Both : TReaders::XlrdOnly);
}

void TestXls::cellsInAnyOrder()
{
    TBookModel model;
    const int s = model.AddSheet(u"Order"_qs);
    // Writing from the last row and column back to A1 checks that the file still lists cells in
    // order.
    for (int row = 30; row >= 0; --row)
        for (int col = 4; col >= 0; --col)
            model.Number(s, row, col, row * 10 + col);
    model.Text(s, 7, 2, u"rewritten"_qs); // the last write of a cell wins
    // A blank written over a number replaces it.
    model.Blank(s, 3, 3);
    model.Number(s, 0, 0, 99.5);
    // One far cell widens DIMENSIONS to 101 rows and 201 columns.
    model.Text(s, 100, 200, u"far"_qs);
    SaveAndCompare(model, Path());
}

void TestXls::refusals_data()
{
    QTest::addColumn<TBookAction>("action");
    QTest::addColumn<QString>("message");
    // Sheet 0 is the "Keep" sheet that refusals adds before running the action.
    auto onSheet = [](std::function<void(TXlsSheet&)> write) {
        return TBookAction([write](TXlsWorkbook& book) { write(book.Sheet(0)); });
    };
    // Rows run from 0 to 65535, so 65536 is the first one past the sheet.
    QTest::newRow("row past the sheet") << onSheet([](TXlsSheet& s) { s.WriteNumber(65536, 0, 1); }) << u"Row 65536"_qs;
    QTest::newRow("negative row") << onSheet([](TXlsSheet& s) { s.WriteBool(-1, 0, true); }) << u"Row -1"_qs;
    QTest::newRow("column past the sheet")
        << onSheet([](TXlsSheet& s) { s.WriteString(0, 256, u"x"_qs); }) << u"Column 256"_qs;
    QTest::newRow("width of a column past the sheet")
        << onSheet([](TXlsSheet& s) { s.SetColumnWidth(300, 10); }) << u"Column 300"_qs;
    QTest::newRow("text too long") << onSheet([](TXlsSheet& s) {
        s.WriteString(0, 0, QString(TXlsSheet::MaxTextLength + 1, u'a'));
    }) << u"32768 characters"_qs;
    QTest::newRow("date before 1900") << onSheet([](TXlsSheet& s) { s.WriteDate(0, 0, QDate(1899, 12, 31)); })
                                      << u"1899-12-31"_qs;
    QTest::newRow("invalid date") << onSheet([](TXlsSheet& s) { s.WriteDate(0, 0, QDate()); }) << u"outside"_qs;
    QTest::newRow("date-time before 1900")
        << onSheet([](TXlsSheet& s) { s.WriteDateTime(0, 0, QDateTime(QDate(1800, 1, 1), QTime(12, 0))); })
        << u"1800-01-01"_qs;
    auto addSheet = [](const QString& name) {
        return TBookAction([name](TXlsWorkbook& book) { book.AddSheet(name); });
    };
    QTest::newRow("empty sheet name") << addSheet({}) << u"empty"_qs;
    QTest::newRow("sheet name of 32 characters") << addSheet(QString(32, u'名')) << u"longer than 31"_qs;
    QTest::newRow("slash in sheet name") << addSheet(u"a/b"_qs) << u"\"/\""_qs;
    QTest::newRow("bracket in sheet name") << addSheet(u"a[1]"_qs) << u"\"[\""_qs;
    QTest::newRow("apostrophe first") << addSheet(u"'quoted"_qs) << u"apostrophe"_qs;
    // "Keep" already exists, so names are compared without regard to case.
    QTest::newRow("same name, other case") << addSheet(u"KEEP"_qs) << u"already"_qs;
    QTest::newRow("control character in sheet name") << addSheet(u"a\tb"_qs) << u"control character"_qs;
    // A lone high surrogate at the end of the name.
    QTest::newRow("half a character in sheet name") << addSheet(u"ab"_qs + QChar(0xD83D)) << u"half of a character"_qs;
}

void TestXls::refusals()
{
    QFETCH(TBookAction, action);
    QFETCH(QString, message);
    TBookModel model;
    const int s = model.AddSheet(u"Keep"_qs);
    model.Text(s, 0, 0, u"before"_qs);
    model.Number(s, 2, 1, 5);
    try {
        // Must throw EXlsError whose message contains the row's text; any other exception escapes
        // the try.
        action(model.Book);
        QFAIL("no error raised");
    } catch (const EXlsError& e) {
        QVERIFY2(e.Message().contains(message), qPrintable(e.Message()));
    }
    // The refused call left nothing behind: no cell, no sheet, no wider DIMENSIONS.
    model.Text(s, 3, 0, u"after"_qs);
    SaveAndCompare(model, Path());
}

void TestXls::seriesSpreadsRowsOverSheets()
{
    TBookModel model;
    const QStringList header = {u"編號"_qs, u"Name"_qs, u"Amount"_qs};
    constexpr int Records = 70000;
    // The header row is bold on each sheet, and the widths of 50, 120 and 80 pixels apply to each
    // sheet.
    TXlsSheetSeries series(model.Book, u"報表"_qs, header, {50, 120, 80});
    for (int record = 0; record < Records; ++record) {
        const TXlsSheetSeries::TRow at = series.NextRow();
        at.Sheet->WriteNumber(at.Row, 0, record);
        at.Sheet->WriteString(at.Row, 1, QStringLiteral("第 %1 筆").arg(record));
        at.Sheet->WriteNumber(at.Row, 2, record + 0.25);
    }
    // The first sheet takes the header plus 65 535 records, 65 536 rows in all; the other 4465
    // records go to the second sheet.
    QCOMPARE(series.SheetCount(), 2);

    // The expected picture, built apart from the series: header on every sheet, then the records in order.
    for (int s = 0; s < 2; ++s) {
        TSheetModel sheet;
        // Each later sheet takes the base name with a " (n)" suffix.
        sheet.Name = s == 0 ? u"報表"_qs : u"報表 (2)"_qs;
        sheet.Widths = {{0, int(std::lround(50 * 256 / 7.0))},
                        {1, int(std::lround(120 * 256 / 7.0))},
                        {2, int(std::lround(80 * 256 / 7.0))}};
        for (int c = 0; c < header.size(); ++c)
            sheet.Cells.insert(Key(0, c), {TKind::Text, header.at(c), 0, false, {}, true});
        sheet.Cols = 3;
        model.Sheets.append(sheet);
    }
    for (int record = 0; record < Records; ++record) {
        const int s = record < 65535 ? 0 : 1;
        // Row 0 of each sheet is the header, so record 65 535 lands in row 1 of the second sheet.
        const int row = record < 65535 ? record + 1 : record - 65535 + 1;
        TSheetModel& sheet = model.Sheets[s];
        sheet.Cells.insert(Key(row, 0), {TKind::Number, {}, double(record), false, {}, false});
        sheet.Cells.insert(Key(row, 1), {TKind::Text, QStringLiteral("第 %1 筆").arg(record), 0, false, {}, false});
        sheet.Cells.insert(Key(row, 2), {TKind::Number, {}, record + 0.25, false, {}, false});
        sheet.Rows = row + 1;
    }
    QCOMPARE(model.Sheets.at(0).Rows, TXlsSheet::MaxRows);
    SaveAndCompare(model, Path());
}

void TestXls::seriesCutsLongNames()
{
    TXlsWorkbook book;
    const QString base = u"A very long report caption: 2026/12"_qs;
    // No header, so each sheet takes the full MaxRows rows and 2 * MaxRows + 1 rows need three
    // sheets.
    TXlsSheetSeries series(book, base, {});
    for (int i = 0; i < 2 * TXlsSheet::MaxRows + 1; ++i)
        series.NextRow().Sheet->WriteBlank(i % TXlsSheet::MaxRows, 0);
    QCOMPARE(book.SheetCount(), 3);
    // The colon becomes "_" and the name is cut to 31 units: 26 for "A very long report caption",
    // then "_", a space and "202".
    QCOMPARE(book.Sheet(0).Name(), u"A very long report caption_ 202"_qs);
    // The 4-unit suffix leaves 27 units of the base, which end at the "_".
    QCOMPARE(book.Sheet(1).Name(), u"A very long report caption_ (2)"_qs);
    QCOMPARE(book.Sheet(2).Name(), u"A very long report caption_ (3)"_qs);
}

// Names cut at 31 UTF-16 units never split a character of two, and control
// characters become "_": xlrd and libfreexl read every name back.
void TestXls::seriesKeepsWholeCharactersInNames()
{
    const QString emoji = QStringLiteral("\U0001F525");
    // 30 units of 火, then a pair at units 30 and 31. A cut at 31 would split the pair, so the
    // whole pair goes, and with it everything after it.
    const QString base = QString(30, u'火') + emoji + QStringLiteral("\x01尾");
    QCOMPARE(TXlsWorkbook::SafeSheetName(base), QString(30, u'火'));
    QCOMPARE(TXlsWorkbook::SafeSheetName(QStringLiteral("a\x07"
                                                        "b\nc")),
             QStringLiteral("a_b_c"));
    // A lone low surrogate is replaced by "_" like a control character.
    QCOMPARE(TXlsWorkbook::SafeSheetName(u"x"_qs + QChar(0xDC00) + u"y"_qs), QStringLiteral("x_y"));
    TBookModel model;
    const QString odd = QString(26, u'報') + emoji + emoji; // 30 units, the suffix cuts into the second pair
    TXlsSheetSeries series(model.Book, odd, {});
    // MaxRows + 1 rows, so exactly one more sheet opens.
    for (int i = 0; i <= TXlsSheet::MaxRows; ++i)
        series.NextRow().Sheet->WriteBlank(i % TXlsSheet::MaxRows, 0);
    QCOMPARE(model.Book.Sheet(0).Name(), odd);
    // The suffix leaves 31 - 4 = 27 units. The first pair takes units 26 and 27, so unit 27 would
    // split it, and both pairs are dropped.
    QCOMPARE(model.Book.Sheet(1).Name(), QString(26, u'報') + u" (2)"_qs);
    model.Book.SaveToFile(Path());
    for (const QJsonObject& dump : {ReadWithXlrd(Path()), ReadWithFreexl(Path())}) {
        const QJsonArray sheets = dump.value(u"sheets").toArray();
        QCOMPARE(sheets.size(), 2);
        QCOMPARE(sheets.at(0).toObject().value(u"name").toString(), odd);
        QCOMPARE(sheets.at(1).toObject().value(u"name").toString(), QString(26, u'報') + u" (2)"_qs);
    }
}

// A table of 600 columns goes over three sheets side by side, each repeating
// the two key columns; a text longer than a cell is cut with the mark.
void TestXls::seriesContinuesColumnsAcross()
{
    constexpr int Columns = 600, Rows = 3, Keys = 2;
    QStringList header;
    for (int c = 0; c < Columns; ++c)
        header << QStringLiteral("h%1").arg(c);
    TXlsWorkbook book;
    TXlsSheetSeries series(book, u"寬"_qs, header, {}, Keys);
    // Each sheet has 256 columns; 2 repeat the keys, leaving 254 for the rest. The 598 other
    // columns need three sheets.
    QCOMPARE(series.SheetsAcross(), 3);
    const QString longText = QString(40000, u'長');
    for (int r = 0; r < Rows; ++r) {
        series.NextRow();
        for (int c = 0; c < Columns; ++c)
            QCOMPARE(series.WriteText(c, r == 1 && c == 599 ? longText : QStringLiteral("%1/%2").arg(r).arg(c)),
                     r == 1 && c == 599);
    }
    QCOMPARE(series.CutTexts(), 1);
    QVERIFY(series.CutWarning(u"f.xls"_qs).contains(u"1 text(s)"_qs));
    book.SaveToFile(Path());
    const QString cut =
        QString(TXlsSheet::MaxTextLength - TXlsSheetSeries::CutMark.size(), u'長') + TXlsSheetSeries::CutMark;
    // Sheet s holds the keys, then columns Keys + s * 254 on. Read by xlrd
    // alone: libfreexl refuses some shared strings that run on over several
    // CONTINUE records, in files python3-xlwt writes as well (a Latin-1 text
    // of 16 500 characters; 32 767 Chinese ones after a hundred short texts).
    for (const QJsonObject& dump : {ReadWithXlrd(Path())}) {
        const QJsonArray sheets = dump.value(u"sheets").toArray();
        QCOMPARE(sheets.size(), 3);
        QHash<QString, QString> seen; // "row/column of the table" -> text, from every sheet
        for (int s = 0; s < 3; ++s)
            for (const QJsonValue& item : sheets.at(s).toObject().value(u"cells").toArray()) {
                const QJsonArray cell = item.toArray();
                const int col = cell.at(1).toInt();
                // Maps a sheet column back to its table column: the key columns stay as they are,
                // and the rest shift by 254 per sheet, so column 2 of sheet 1 is table column 256.
                const int tableCol = col < Keys ? col : Keys + s * (256 - Keys) + col - Keys;
                // Sheet row 0 is the header, so it is keyed as table row -1.
                const QString key = QStringLiteral("%1/%2/%3").arg(s).arg(cell.at(0).toInt() - 1).arg(tableCol);
                seen.insert(key, cell.at(3).toString());
            }
        for (int s = 0; s < 3; ++s)
            for (int r = -1; r < Rows; ++r)
                for (int c = 0; c < Columns; ++c) {
                    // The key columns appear on every sheet; any other column appears on sheet (c
                    // - 2) / 254 only, so sheet 2 holds columns 510 to 599.
                    const bool here = c < Keys || (c - Keys) / (256 - Keys) == s;
                    const QString key = QStringLiteral("%1/%2/%3").arg(s).arg(r).arg(c);
                    const QString want = r < 0                ? header.at(c)
                                         : r == 1 && c == 599 ? cut
                                                              : QStringLiteral("%1/%2").arg(r).arg(c);
                    // A missing key reads as an empty string, so a lost cell fails as surely as a
                    // wrong one.
                    QCOMPARE(seen.value(key), here ? want : QString());
                }
    }
}

void TestXls::largeFile()
{
    // Well past 109 FAT sectors (about 7 MB), so the FAT is listed in DIFAT sectors too.
    TBookModel model;
    const int first = model.AddSheet(u"Large"_qs);
    const int second = model.AddSheet(u"Large 2"_qs);
    // Two sheets of 60 000 rows, each with a number, a large negative number, a text and a date,
    // make a file larger than 7 MB.
    for (int s : {first, second})
        for (int row = 0; row < 60000; ++row) {
            model.Number(s, row, 0, row + 1.0 / 3);
            model.Number(s, row, 1, -row * 1e10 - 0.7);
            model.Text(s, row, 2, QStringLiteral("%1 列 %2").arg(s).arg(row));
            model.Date(s, row, 3, QDate(2000, 1, 1).addDays(row % 9000));
        }
    SaveAndCompare(model, Path());
    const qint64 size = QFileInfo(Path()).size();
    QVERIFY2(size > 7 * 1024 * 1024, qPrintable(QString::number(size)));
    // Takes the sector layout for that file size and requires DIFAT sectors in it.
    QVERIFY(CompoundFileLayout(size).DifatSectors > 0);
}

void TestXls::unwritableTarget_data()
{
    QTest::addColumn<QString>("target"); // relative to the test's folder
    QTest::addColumn<QString>("lookAt"); // what must not exist afterwards
    // No folder called "missing" may be created.
    QTest::newRow("folder does not exist") << u"missing/book.xls"_qs << u"missing"_qs;
    // The target is an existing folder; no book.xls may appear inside it.
    QTest::newRow("target is a folder") << u"folder"_qs << u"folder/book.xls"_qs;
    // A file stands where the parent folder should be.
    QTest::newRow("parent is a file") << u"file.txt/book.xls"_qs << u"file.txt/book.xls"_qs;
}

void TestXls::unwritableTarget()
{
    QFETCH(QString, target);
    QFETCH(QString, lookAt);
    QVERIFY(QDir(FDir->path()).mkdir(u"folder"_qs));
    QFile file(Path(u"file.txt"_qs));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // The listing before the save; afterwards it must be the same, with no temporary or partial
    // file left behind.
    const QStringList before = QDir(FDir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

    TXlsWorkbook book;
    book.AddSheet(u"Sheet"_qs).WriteString(0, 0, u"text"_qs);
    const QString path = Path(target);
    try {
        book.SaveToFile(path);
        QFAIL("no error raised");
    } catch (const EXlsError& e) {
        // The message must begin with the path in quotes.
        QVERIFY2(e.Message().startsWith(QStringLiteral("Cannot write \"%1\": ").arg(path)), qPrintable(e.Message()));
        // `Cannot write "` and `": ` take 17 characters besides the path, so anything longer
        // carries a reason.
        QVERIFY2(e.Message().size() > path.size() + 17, qPrintable(e.Message())); // a reason follows
    }
    // The path to check may exist only as a folder, as "folder" does in the second row.
    QVERIFY(!QFileInfo::exists(Path(lookAt)) || QFileInfo(Path(lookAt)).isDir());
    QCOMPARE(QDir(FDir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
    // A save aimed at the folder must leave nothing in it.
    QVERIFY(QDir(Path(u"folder"_qs)).isEmpty());
}

QTEST_GUILESS_MAIN(TestXls)
#include "tst_xls.moc"
