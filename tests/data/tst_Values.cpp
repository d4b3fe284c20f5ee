// The one order and equality of values the data layer and its views share.

#include "platform/data/Values.h"

#include <QDateTime>
#include <QTimeZone>
#include <QtTest>
#include <cmath>

// Each _data slot fills a table of named columns, and the slot with the same name runs once per
// row, fetching those columns by name.
class TestValues : public QObject
{
    Q_OBJECT
private slots:
    void order_data();
    void order();
    void caseInsensitive();
    void isNumber_data();
    void isNumber();
    void recordKeys_data();
    void recordKeys();
};

// Each row gives a pair and the sign that Compare must return; order() also checks the swapped
// pair and Equal. Across the rows the expected classes run null, then numbers, then text with
// dates and times among it, then blobs.
void TestValues::order_data()
{
    QTest::addColumn<QVariant>("a");
    QTest::addColumn<QVariant>("b");
    QTest::addColumn<int>("expected");
    // Both hold the same wall-clock reading in different zones; the row that uses them expects
    // equality, so the zone must not affect the order.
    const QDateTime taipei(QDate(2024, 5, 1), QTime(8, 30), QTimeZone("Asia/Taipei"));
    const QDateTime utc(QDate(2024, 5, 1), QTime(8, 30), QTimeZone::utc());
    // One side is a default QVariant and the other a typed QString that is null; both must count
    // as null, so the type alone does not decide.
    QTest::newRow("null = null") << QVariant() << QVariant(QMetaType(QMetaType::QString)) << 0;
    QTest::newRow("null before number") << QVariant() << QVariant(-1e300) << -1;
    // A quiet NaN must sort and compare as null, not as a number.
    QTest::newRow("NaN is null") << QVariant(std::nan("")) << QVariant() << 0;
    QTest::newRow("int = real") << QVariant(3) << QVariant(3.0) << 0;
    QTest::newRow("int < real") << QVariant(qint64(3)) << QVariant(3.5) << -1;
    QTest::newRow("negative real < int") << QVariant(-3.5) << QVariant(-3) << -1;
    // 2^53 + 1 has no double: through a double both sides would be equal.
    QTest::newRow("big int > its rounded real")
        << QVariant(qint64(9007199254740993)) << QVariant(9007199254740992.0) << 1;
    QTest::newRow("big ints") << QVariant(qint64(9007199254740993)) << QVariant(qint64(9007199254740992)) << 1;
    // 2^63 does not fit in qint64; a cast to it would make this value negative and put it first,
    // but the row expects it above LLONG_MAX.
    QTest::newRow("unsigned above signed") << QVariant(quint64(1) << 63) << QVariant(LLONG_MAX) << 1;
    // 1e19 is above LLONG_MAX (about 9.22e18), so the integer must come first even though neither
    // type holds the other exactly.
    QTest::newRow("real beyond int range") << QVariant(LLONG_MAX) << QVariant(1e19) << -1;
    QTest::newRow("bool is 1") << QVariant(true) << QVariant(1) << 0;
    QTest::newRow("number before text") << QVariant(1e300) << QVariant(u"0"_qs) << -1;
    // Text is ordered by characters, not by numeric value: '1' comes before '9', so "10" sorts
    // below "9".
    QTest::newRow("text '10' < '9'") << QVariant(u"10"_qs) << QVariant(u"9"_qs) << -1;
    QTest::newRow("text before blob") << QVariant(u"\uffff"_qs) << QVariant(QByteArray()) << -1;
    // U+FF5E against U+1F600 (a surrogate pair): by code point, not UTF-16 unit.
    QTest::newRow("code point order") << QVariant(u"\uff5e"_qs) << QVariant(u"\U0001F600"_qs) << -1;
    // The first characters match; the second differ, with 北 at U+5317 and 中 at U+4E2D, so by code
    // point 台北 comes after 台中.
    QTest::newRow("Chinese text") << QVariant(u"台北"_qs) << QVariant(u"台中"_qs) << 1;
    QTest::newRow("prefix first") << QVariant(u"ab"_qs) << QVariant(u"abc"_qs) << -1;
    // The first bytes, 0x01 and 0x02, decide; the later 0xff and the lengths play no part.
    QTest::newRow("blobs bytewise") << QVariant(QByteArray("\x01\xff", 2)) << QVariant(QByteArray("\x02", 1)) << -1;
    QTest::newRow("blob prefix first") << QVariant(QByteArray("ab")) << QVariant(QByteArray("abc")) << -1;
    QTest::newRow("date-times by wall clock") << QVariant(taipei) << QVariant(utc) << 0;
    // The values are half a second apart, so the order must keep milliseconds.
    QTest::newRow("date-time ms") << QVariant(QDateTime(QDate(2024, 5, 1), QTime(8, 30, 0, 500)))
                                  << QVariant(QDateTime(QDate(2024, 5, 1), QTime(8, 30, 1))) << -1;
    QTest::newRow("dates") << QVariant(QDate(2024, 12, 31)) << QVariant(QDate(2025, 1, 1)) << -1;
    QTest::newRow("times") << QVariant(QTime(9, 0)) << QVariant(QTime(10, 0)) << -1;
    // A date equals its ISO text, which fits the isNumber rows that class dates as Text.
    QTest::newRow("date = its ISO text") << QVariant(QDate(2024, 5, 1)) << QVariant(u"2024-05-01"_qs) << 0;
    // The expected text puts a space between date and time and gives three digits of milliseconds.
    QTest::newRow("date-time = its ISO text")
        << QVariant(QDateTime(QDate(2024, 5, 1), QTime(8, 30, 0, 250))) << QVariant(u"2024-05-01 08:30:00.250"_qs) << 0;
    // Midnight of the same day still sorts after the bare date, so a date is not read as the start
    // of its day.
    QTest::newRow("date before its date-time")
        << QVariant(QDate(2024, 5, 1)) << QVariant(QDateTime(QDate(2024, 5, 1), QTime(0, 0))) << -1;
    QTest::newRow("date-time after number")
        << QVariant(QDateTime(QDate(2024, 5, 1), QTime(8, 30))) << QVariant(1e300) << 1;
}

// Expected values are exactly -1, 0 or 1, so Compare must return a sign rather than a difference.
// Swapping the arguments must negate it, and Equal must hold exactly when it is 0.
void TestValues::order()
{
    QFETCH(QVariant, a);
    QFETCH(QVariant, b);
    QFETCH(int, expected);
    QCOMPARE(Values::Compare(a, b), expected);
    QCOMPARE(Values::Compare(b, a), -expected);
    QCOMPARE(Values::Equal(a, b), expected == 0);
}

// By default case counts: 'A' (0x41) sorts before 'a' (0x61).
void TestValues::caseInsensitive()
{
    QCOMPARE(Values::Compare(u"Abc"_qs, u"abc"_qs), -1);
    QCOMPARE(Values::Compare(u"Abc"_qs, u"abc"_qs, Qt::CaseInsensitive), 0);
    QVERIFY(Values::Equal(u"O'BRIEN"_qs, u"o'brien"_qs, Qt::CaseInsensitive));
    // With case ignored, 'b' must still sort after 'A'.
    QCOMPARE(Values::Compare(u"b"_qs, u"A"_qs, Qt::CaseInsensitive), 1);
}

// Numeric text stays Text, so ClassOf does not parse strings. NaN and a typed null int are Null,
// not Number.
void TestValues::isNumber_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("number");
    QTest::addColumn<int>("cls");
    QTest::newRow("int") << QVariant(7) << true << int(Values::TClass::Number);
    QTest::newRow("uint64") << QVariant(quint64(7)) << true << int(Values::TClass::Number);
    QTest::newRow("float") << QVariant(1.5f) << true << int(Values::TClass::Number);
    QTest::newRow("bool") << QVariant(false) << true << int(Values::TClass::Number);
    QTest::newRow("NaN") << QVariant(std::nan("")) << false << int(Values::TClass::Null);
    QTest::newRow("null int") << QVariant(QMetaType(QMetaType::Int)) << false << int(Values::TClass::Null);
    QTest::newRow("numeric text") << QVariant(u"12"_qs) << false << int(Values::TClass::Text);
    QTest::newRow("date") << QVariant(QDate(2024, 1, 1)) << false << int(Values::TClass::Text);
    QTest::newRow("bytes") << QVariant(QByteArray("1")) << false << int(Values::TClass::Blob);
}

void TestValues::isNumber()
{
    QFETCH(QVariant, value);
    QFETCH(bool, number);
    QFETCH(int, cls);
    QCOMPARE(Values::IsNumber(value), number);
    QCOMPARE(int(Values::ClassOf(value)), cls);
}

// Two keys are equal only when their lists have the same length and each pair of parts is Equal in
// order.
void TestValues::recordKeys_data()
{
    QTest::addColumn<QVariantList>("a");
    QTest::addColumn<QVariantList>("b");
    QTest::addColumn<bool>("equal");
    QTest::newRow("1 and 1.0") << QVariantList{1, u"x"_qs} << QVariantList{1.0, u"x"_qs} << true;
    QTest::newRow("1 and '1'") << QVariantList{1} << QVariantList{u"1"_qs} << false;
    QTest::newRow("1 and 1.5") << QVariantList{1} << QVariantList{1.5} << false;
    // An untyped null and a typed null int give equal keys, but null never equals 0 or an empty
    // string.
    QTest::newRow("nulls") << QVariantList{QVariant(), 2} << QVariantList{QVariant(QMetaType(QMetaType::Int)), 2}
                           << true;
    QTest::newRow("null and 0") << QVariantList{QVariant()} << QVariantList{0} << false;
    QTest::newRow("null and ''") << QVariantList{QVariant()} << QVariantList{QString(u""_qs)} << false;
    QTest::newRow("date and its text") << QVariantList{QDate(2024, 5, 1)} << QVariantList{u"2024-05-01"_qs} << true;
    QTest::newRow("big ints") << QVariantList{qint64(9007199254740993)} << QVariantList{qint64(9007199254740992)}
                              << false;
    QTest::newRow("order matters") << QVariantList{1, 2} << QVariantList{2, 1} << false;
    // A trailing null still makes the list longer, so these keys differ.
    QTest::newRow("shorter") << QVariantList{1} << QVariantList{1, QVariant()} << false;
    QTest::newRow("text and bytes") << QVariantList{u"a"_qs} << QVariantList{QByteArray("a")} << false;
}

void TestValues::recordKeys()
{
    QFETCH(QVariantList, a);
    QFETCH(QVariantList, b);
    QFETCH(bool, equal);
    const Values::TRecordKey x(a), y(b);
    QCOMPARE(x == y, equal);
    // Equal keys must be found in a hash by each other.
    QHash<Values::TRecordKey, int> hash;
    // Looking up y after inserting x tests qHash and operator== together: y finds x only when both
    // agree.
    hash.insert(x, 1);
    QCOMPARE(hash.contains(y), equal);
    // Hashes are compared only for equal keys, because unequal keys may collide; both sides use
    // the same seed.
    if (equal)
        QCOMPARE(qHash(x, 7), qHash(y, 7));
    // A key agrees with Equal part by part.
    bool partsEqual = a.size() == b.size();
    // The loop stops at the first unequal part, and different sizes skip it entirely.
    for (qsizetype i = 0; partsEqual && i < a.size(); ++i)
        partsEqual = Values::Equal(a[i], b[i]);
    QCOMPARE(partsEqual, equal);
}

QTEST_GUILESS_MAIN(TestValues)
#include "tst_Values.moc"
