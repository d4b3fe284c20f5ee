/*
 * Checks the card-subject helpers against fixed text, with no card or reader. SplitSubject breaks
 * a subject into items, SubjectValues feeds CardDisplayName to get a holder name, CardTypeOf turns
 * a type identifier into a number, and TrimCardText strips the ends of card text. Each data
 * function's rows run through the single comparison in its test.
 */
#include "cardlogin/subject/CardSubject.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class TstCardSubject : public QObject
{
    Q_OBJECT
private slots:
    void split_data();
    void split();
    void holderName_data();
    void holderName();
    void cardType_data();
    void cardType();
    void trim();
};

void TstCardSubject::split_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QStringList>("items");

    QTest::newRow("blanks around items skipped") << u"  C=TW ,\tCN=A  "_s << QStringList{"C=TW", "CN=A"};
    // The blank splits the value, so a two-word name comes back as two items.
    QTest::newRow("an unquoted item ends at a blank")
        << u"CN=John Smith, O=X"_s << QStringList{"CN=John", "Smith", "O=X"};
    QTest::newRow("quotes keep commas and blanks; a doubled quote is one")
        << u"\"O=a, \"\"b\"\"\", CN=c"_s << QStringList{"O=a, \"b\"", "CN=c"};
    QTest::newRow("an unclosed quote runs to the end") << u"CN=a, \"O=b, c"_s << QStringList{"CN=a", "O=b, c"};
    QTest::newRow("a trailing comma gives an empty item") << u"CN=a,"_s << QStringList{"CN=a", ""};
    QTest::newRow("empty items between commas") << u"CN=a,,CN=b"_s << QStringList{"CN=a", "", "CN=b"};
    // The zero goes in at index 4, right after "CN=a", so " O=b" is never read.
    QTest::newRow("the text ends at its first zero") << u"CN=a, O=b"_s.insert(4, QChar(0)) << QStringList{"CN=a"};
    // A null subject yields no items at all, unlike a trailing comma, which yields an empty one.
    QTest::newRow("empty") << QString() << QStringList{};
}

void TstCardSubject::split()
{
    QFETCH(QString, subject);
    QFETCH(QStringList, items);
    QCOMPARE(SplitSubject(subject), items);
}

void TstCardSubject::holderName_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("name");

    // The wider table of names runs through the card library in tst_uCDC2;
    // these are the edges that need no card.
    QTest::newRow("a value may hold =") << u"CN=a=b"_s << u"a=b"_s;
    // The values of the O, L and CN items are joined, whatever their types.
    QTest::newRow("the type is not checked") << u"O=x, L=y, CN=z"_s << u"xyz"_s;
    // An unpaired high surrogate at the end is passed through unchanged.
    QTest::newRow("a lone surrogate stays") << u"CN=a"_s + QChar(0xD840) << u"a"_s + QChar(0xD840);
    QTest::newRow("a replaced high plane counts one") << u"CN=\U00020000\U00020000\U00020000#<x>yz"_s << u"????yz"_s;
    QTest::newRow("9 characters are fixed") << u"CN=A#<BC>EFG"_s << u"A?EFG"_s;
}

void TstCardSubject::holderName()
{
    QFETCH(QString, subject);
    QFETCH(QString, name);
    QCOMPARE(CardDisplayName(SubjectValues(subject)), name);
}

void TstCardSubject::cardType_data()
{
    QTest::addColumn<QString>("oid");
    QTest::addColumn<int>("type");

    QTest::newRow("citizen") << u"2.16.886.1.100.3.1.1"_s << 1;
    QTest::newRow("organisation") << u"2.16.886.1.100.3.2.3.1"_s << 4;
    QTest::newRow("entity, last of the list") << u"2.16.886.1.100.3.2.3.4"_s << 24;
    // Only a whole, exact match counts: a shorter prefix, a longer identifier or a leading blank
    // all give 0.
    QTest::newRow("a prefix of a known one") << u"2.16.886.1.100.3.2"_s << 0;
    QTest::newRow("a known one with more after it") << u"2.16.886.1.100.3.1.1.1"_s << 0;
    QTest::newRow("blanks are not trimmed here") << u" 2.16.886.1.100.3.1.1"_s << 0;
    QTest::newRow("empty") << QString() << 0;
}

void TstCardSubject::cardType()
{
    QFETCH(QString, oid);
    QFETCH(int, type);
    QCOMPARE(CardTypeOf(oid), type);
}

void TstCardSubject::trim()
{
    QString padded = u"\t A B \r\n"_s;
    // Zeros at both ends, as well as tabs, blanks and line ends.
    padded.append(QChar(0)).prepend(QChar(0));
    QCOMPARE(TrimCardText(padded), u"A B"_s);
    // A text made only of zeros trims to empty.
    QCOMPARE(TrimCardText(QString(3, QChar(0))), QString());
    QCOMPARE(TrimCardText(u"\u3000A\u3000"_s), u"\u3000A\u3000"_s); // only up to U+0020
}

QTEST_GUILESS_MAIN(TstCardSubject)
#include "tst_CardSubject.moc"
