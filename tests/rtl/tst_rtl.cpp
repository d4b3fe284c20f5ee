/*
 * Tests the runtime helpers: dates as day counts from 1899-12-30 with the time as the day's
 * fraction, formatting and parsing of dates under the global FormatSettings, conversion to and
 * from the program's ANSI code page, StrToInt, GUID text and bytes, and the check that the code
 * page's converter exists. Rows pin exact values, so a change in rounding, padding or byte mapping
 * shows up at once. formatsAndParses changes the global FormatSettings and puts the saved copy
 * back at its end.
 */
#include "platform/rtl/AnsiText.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Guid.h"
#include "platform/rtl/OleDate.h"

#include <QtTest>

class TestRtl : public QObject
{
    Q_OBJECT
private slots:
    void oleDate_data();
    void oleDate();
    void decodeRoundsToNextDay();
    void encodeRejectsImpossibleDates_data();
    void encodeRejectsImpossibleDates();
    void formatsAndParses();
    void parseRejects_data();
    void parseRejects();
    void ansi_data();
    void ansi();
    void ansiRoundTrip();
    void codePageConverter_data();
    void codePageConverter();
    void strToInt_data();
    void strToInt();
    void guidText();
};

void TestRtl::oleDate_data()
{
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("m");
    QTest::addColumn<int>("d");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("s");
    QTest::addColumn<double>("value");
    QTest::newRow("day zero") << 1899 << 12 << 30 << 0 << 0 << 0 << 0.0;
    // Day 1 is 1899-12-31, and noon adds half a day: 1.5.
    QTest::newRow("noon of day one") << 1899 << 12 << 31 << 12 << 0 << 0 << 1.5;
    QTest::newRow("2000-01-01") << 2000 << 1 << 1 << 0 << 0 << 0 << 36526.0;
    QTest::newRow("2099-12-31") << 2099 << 12 << 31 << 0 << 0 << 0 << 73050.0;
    QTest::newRow("leap day 2024 06:00") << 2024 << 2 << 29 << 6 << 0 << 0 << 45351.25;
    // Before day 0 the whole part counts back, the fraction still forward.
    QTest::newRow("1899-12-29 06:00") << 1899 << 12 << 29 << 6 << 0 << 0 << -1.25;
}

void TestRtl::oleDate()
{
    QFETCH(int, y);
    QFETCH(int, m);
    QFETCH(int, d);
    QFETCH(int, h);
    QFETCH(int, n);
    QFETCH(int, s);
    QFETCH(double, value);
    // Encoding gives the exact value and decoding gives every part back, with milliseconds 0.
    QCOMPARE(EncodeDateTime(y, m, d, h, n, s), value);
    const TDateTimeParts p = DecodeDateTime(value);
    QCOMPARE(QList<int>({p.Year, p.Month, p.Day, p.Hour, p.Min, p.Sec, p.MSec}), QList<int>({y, m, d, h, n, s, 0}));
}

void TestRtl::decodeRoundsToNextDay()
{
    // The fraction is under a millisecond short of midnight: 0.99999999999 of 86400000 ms is
    // 86399999.999 ms, which rounds up, so the carry runs through day, month and year to
    // 2025-01-01 00.
    const TDateTimeParts p = DecodeDateTime(EncodeDate(2024, 12, 31) + 0.99999999999);
    QCOMPARE(QList<int>({p.Year, p.Month, p.Day, p.Hour}), QList<int>({2025, 1, 1, 0}));
}

void TestRtl::encodeRejectsImpossibleDates_data()
{
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("m");
    QTest::addColumn<int>("d");
    QTest::newRow("29 Feb of a common year") << 2023 << 2 << 29;
    QTest::newRow("month 13") << 2023 << 13 << 1;
    QTest::newRow("day 0") << 2023 << 1 << 0;
    QTest::newRow("year 0") << 0 << 1 << 1;
}

void TestRtl::encodeRejectsImpossibleDates()
{
    QFETCH(int, y);
    QFETCH(int, m);
    QFETCH(int, d);
    QVERIFY_THROWS_EXCEPTION(EConvertError, EncodeDate(y, m, d));
    // Checked in every row: hour 24 is refused, so the day ends at 23:59:59.
    QVERIFY_THROWS_EXCEPTION(EConvertError, EncodeTime(24, 0, 0));
}

void TestRtl::formatsAndParses()
{
    const TDateTime value = EncodeDateTime(2024, 5, 1, 8, 5, 9);
    // The default pattern pads month and day to two digits and uses "/" between the parts.
    QCOMPARE(DateToStr(value), QStringLiteral("2024/05/01"));
    QCOMPARE(TimeToStr(value), QStringLiteral("08:05:09"));
    QCOMPARE(FormatDateTime(QStringLiteral("yyyy/mm/dd hh:nn:ss"), value), QStringLiteral("2024/05/01 08:05:09"));
    // Quoted text in a pattern is copied as is, and single m and d are not padded.
    QCOMPARE(FormatDateTime(QStringLiteral("yyyy\"年\"m\"月\"d\"日\""), value), QStringLiteral("2024年5月1日"));
    // Padding and widths of every part, and a year of fewer than four digits.
    QCOMPARE(FormatDateTime(QStringLiteral("yy/m/d h:n:s.z|yyyy zzz"), EncodeDateTime(7, 1, 2, 3, 4, 5, 6)),
             QStringLiteral("07/1/2 3:4:5.6|0007 006"));
    // 999 ms is printed as is, not rounded up into the next second.
    QCOMPARE(FormatDateTime(QStringLiteral("hh:nn:ss.zzz"), EncodeDateTime(2024, 12, 31, 23, 59, 58, 999)),
             QStringLiteral("23:59:58.999"));
    QCOMPARE(StrToDate(QStringLiteral("2099/12/31")), EncodeDate(2099, 12, 31));
    QCOMPARE(StrToTime(QStringLiteral("08:05:09")), EncodeTime(8, 5, 9));
    QCOMPARE(StrToDateTime(QStringLiteral("2024/05/01 08:05:09")), value);
    QCOMPARE(StrToDateTime(DateTimeToStr(value)), value);

    // The separators are settings: the pattern's "/" and ":" follow them.
    TFormatSettings& settings = FormatSettings();
    // A copy is taken so the global settings can be put back for the other tests.
    const TFormatSettings saved = settings;
    // Only the date separator changes; the "/" in the pattern follows it both ways, in output and
    // in parsing.
    settings.DateSeparator = u'-';
    QCOMPARE(DateToStr(value), QStringLiteral("2024-05-01"));
    QCOMPARE(StrToDate(QStringLiteral("2024-05-01")), EncodeDate(2024, 5, 1));
    settings = saved;
}

void TestRtl::parseRejects_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("letters") << QStringLiteral("abc");
    QTest::newRow("two parts") << QStringLiteral("2024/05");
    // All numbers are in range, but April has only 30 days.
    QTest::newRow("31 April") << QStringLiteral("2024/04/31");
    QTest::newRow("sign") << QStringLiteral("2024/-5/01");
}

void TestRtl::parseRejects()
{
    QFETCH(QString, text);
    QVERIFY_THROWS_EXCEPTION(EConvertError, StrToDate(text));
}

void TestRtl::ansi_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ascii") << QStringLiteral("Abc 123") << QByteArray("Abc 123");
    QTest::newRow("chinese") << QStringLiteral("消防局") << QByteArray::fromHex("aef8a8bea7bd");
    QTest::newRow("beyond the code page")
        << QString::fromUtf8("王\xF0\xA0\x80\x80明") << QByteArray::fromHex("a4fd3fa9fa");
    // A character the code page cannot map becomes '?'.
    QTest::newRow("unmappable BMP") << QStringLiteral("a\u0E01b") << QByteArray("a?b");
}

void TestRtl::ansi()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    // Checked on every row, because the expected bytes hold only for the program's code page.
    QCOMPARE(AnsiCodePage(), 950);
    QCOMPARE(ToAnsi(text), bytes);
    // AnsiLength counts the bytes ToAnsi produces, not the QChars of the text.
    QCOMPARE(AnsiLength(text), bytes.size());
}

void TestRtl::ansiRoundTrip()
{
    const QString text = QStringLiteral("臺北市政府消防局 ABC");
    // Only text the code page can map comes back whole; an unmappable character would come back as
    // '?'.
    QCOMPARE(FromAnsi(ToAnsi(text)), text);
}

void TestRtl::strToInt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("value");
    QTest::newRow("plain") << QStringLiteral("41495") << true << 41495;
    QTest::newRow("leading zero") << QStringLiteral("01") << true << 1;
    QTest::newRow("negative") << QStringLiteral("-7") << true << -7;
    QTest::newRow("empty") << QString() << false << 0;
    QTest::newRow("letters") << QStringLiteral("1a") << false << 0;
    // 4294967296 is 2^32, beyond any 32-bit value signed or not.
    QTest::newRow("beyond 32 bits") << QStringLiteral("4294967296") << false << 0;
}

void TestRtl::strToInt()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, value);
    if (valid) {
        QCOMPARE(StrToInt(text), value);
    } else {
        try {
            StrToInt(text);
            QFAIL("no error");
        } catch (const EConvertError& e) {
            // The error quotes the input in single quotes, so an empty input shows as ''.
            QVERIFY(e.Message().contains(u'\'' + text + u'\''));
        }
    }
}

void TestRtl::guidText()
{
    // StringToGUID gives an empty result for text it refuses, which is what the last two checks
    // rely on.
    const auto guid = StringToGUID(QStringLiteral("{9e4c1b07-d2a5-4836-b7f0-3c5a61e8d29b}"));
    QVERIFY(guid);
    // D1 holds the first eight hex digits and D4[7] the last byte.
    QCOMPARE(guid->D1, 0x9E4C1B07u);
    QCOMPARE(guid->D4[7], quint8(0x9B));
    // Printed in upper case whatever the case of the input.
    QCOMPARE(GUIDToString(*guid), QStringLiteral("{9E4C1B07-D2A5-4836-B7F0-3C5A61E8D29B}"));
    // The bytes follow the text order, the same layout the wire message uses for a client id.
    QCOMPARE(GUIDToBytes(*guid).toHex(), QByteArray("9e4c1b07d2a54836b7f03c5a61e8d29b"));
    QCOMPARE(BytesToGUID(GUIDToBytes(*guid)), guid);
    // Without the braces the text is refused.
    QVERIFY(!StringToGUID(QStringLiteral("9E4C1B07-D2A5-4836-B7F0-3C5A61E8D29B")));
    // The last character is 'G', not a hex digit.
    QVERIFY(!StringToGUID(QStringLiteral("{9E4C1B07-D2A5-4836-B7F0-3C5A61E8D29G}")));
}

void TestRtl::codePageConverter_data()
{
    QTest::addColumn<int>("codePage");
    QTest::addColumn<bool>("available");
    QTest::newRow("the program's") << AnsiCodePage() << true;
    QTest::newRow("one no system has") << 99999 << false;
}

// Without its converter every 8-bit text would be question marks: the start
// refuses to run with a message naming the code page.
void TestRtl::codePageConverter()
{
    QFETCH(int, codePage);
    QFETCH(bool, available);
    // An empty text means the converter is there; otherwise the text names the code page.
    const QString problem = CodePageProblem(codePage);
    QCOMPARE(problem.isEmpty(), available);
    if (!available)
        QVERIFY2(problem.contains(QString::number(codePage)), qPrintable(problem));
    CheckAnsiCodePage(); // this build's converter is there
}

// APPLESS_MAIN runs the tests without any application object; nothing here needs one.
QTEST_APPLESS_MAIN(TestRtl)
#include "tst_rtl.moc"
