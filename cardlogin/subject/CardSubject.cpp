/*
 * Text work on certificate fields: a subject-type OID maps to a card type through a fixed table,
 * and a subject line is split into items whose values are joined into a holder name, which is then
 * shaped for display. SubjectValues builds on SplitSubject, and none of the functions keep state.
 */
#include "cardlogin/subject/CardSubject.h"

namespace {

struct TSubjectType
{
    const char* Oid;
    int32_t CardType;
};

// Compared as exact text, in this order; the first match wins.
constexpr TSubjectType SubjectTypes[] = {
    {"2.16.886.1.100.3.1.1", 1},      {"2.16.886.1.100.3.2.2.1.1", 2},  {"2.16.886.1.100.3.2.3.3.1", 3},
    {"2.16.886.1.100.3.2.3.1", 4},    {"2.16.886.1.100.3.2.1.1", 10},   {"2.16.886.1.100.3.2.1.2", 11},
    {"2.16.886.1.100.3.2.2.2.1", 20}, {"2.16.886.1.100.3.2.2.2.2", 21}, {"2.16.886.1.100.3.2.11", 22},
    {"2.16.886.1.100.3.2.49", 23},    {"2.16.886.1.100.3.2.3.4", 24},
};

// The range starts at from: 0 counts zero characters as blanks for trimming, 1 leaves them to
// SplitSubject, which has already cut the text at its first zero.
bool IsBlank(QChar c, char16_t from)
{
    return c.unicode() >= from && c.unicode() <= 0x20;
}

QString ReplaceHighPlanes(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // U+20000 arrives as the pair D840 DC00 and becomes one "?"; plane-1 pairs and lone
        // surrogates pass unchanged.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            if (QChar::surrogateToUcs4(text[i], text[i + 1]) >= 0x20000) {
                result += u'?';
            } else {
                result += text[i];
                result += text[i + 1];
            }
            ++i;
        } else {
            result += text[i];
        }
    }
    return result;
}

} // namespace

int32_t CardTypeOf(const QString& oid)
{
    for (const TSubjectType& type : SubjectTypes) {
        if (oid == QLatin1String(type.Oid))
            return type.CardType;
    }
    return 0;
}

QString TrimCardText(const QString& text)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && IsBlank(text[begin], 0))
        ++begin;
    while (end > begin && IsBlank(text[end - 1], 0))
        --end;
    return text.mid(begin, end - begin);
}

QStringList SplitSubject(const QString& subject)
{
    const QString text = subject.left(subject.indexOf(QChar(0)) < 0 ? subject.size() : subject.indexOf(QChar(0)));
    const qsizetype n = text.size();
    QStringList items;
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < n && IsBlank(text[i], 1))
            ++i;
    };
    skipBlanks();
    while (i < n) {
        QString item;
        // Quotes count only at an item's start; an unclosed quote runs to the end of the text.
        if (text[i] == u'"') {
            for (++i; i < n; ++i) {
                if (text[i] != u'"') {
                    item += text[i];
                } else if (i + 1 < n && text[i + 1] == u'"') {
                    item += u'"';
                    ++i;
                } else {
                    ++i;
                    break;
                }
            }
        } else {
            const qsizetype start = i;
            while (i < n && text[i].unicode() > 0x20 && text[i] != u',')
                ++i;
            item = text.mid(start, i - start);
        }
        // "a,,b" gives "a", "", "b", and "CN=A B" gives "CN=A" and "B", since no comma is needed
        // between items.
        items << item;
        skipBlanks();
        if (i < n && text[i] == u',') {
            // A comma ending the text adds one empty item: "a," gives "a" and "".
            if (i + 1 == n)
                items << QString();
            ++i;
            skipBlanks();
        }
    }
    return items;
}

QString SubjectValues(const QString& subject)
{
    QString values;
    for (const QString& item : SplitSubject(subject)) {
        if (item.isEmpty() || item == u"C=TW" || item.left(13) == u"serialNumber=")
            continue;
        // The value is everything after the first "="; "CN=Alpha, O=Beta, C=TW" gives "AlphaBeta",
        // without a separator.
        const qsizetype equals = item.indexOf(u'=');
        if (equals >= 0)
            values += item.mid(equals + 1);
    }
    return values;
}

QString CardDisplayName(const QString& name)
{
    QString shown = ReplaceHighPlanes(name);
    // "ABCD#<x>EF" has 10 characters and becomes "ABCD?EF"; at most 255 characters after the ">"
    // are kept.
    if (shown.size() > 8 && shown.contains(u'#') && shown.contains(u'<') && shown.contains(u'>'))
        shown = shown.left(shown.indexOf(u'#')) + u'?' + shown.mid(shown.indexOf(u'>') + 1, 255);
    return shown;
}
