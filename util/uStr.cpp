/*
 * Edits QString text in place by removing characters and wraps text at a fixed width.
 */
#include "util/uStr.h"

void RemoveChars(QString& text, const TCharSet& chars)
{
    // kept is the write position; each kept character moves down over the removed ones, and the
    // tail is cut once the loop ends.
    qsizetype kept = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (chars.Contains(c.unicode()))
            continue;
        if (kept != i)
            text[kept] = c;
        ++kept;
    }
    text.truncate(kept);
}

QString WrapText(const QString& text, int nWidth)
{
    QString result;
    result.reserve(text.size() + text.size() / qMax(nWidth, 1) + 1);
    int count = 0;
    for (const QChar c : text) {
        if (c == u'\r')
            continue;
        if (c == u'\n')
            count = 0;
        // With nWidth 3, "abcdef" gives "abc\ndef"; after a line feed the count starts at 1,
        // because the feed itself is counted.
        if (count + 1 > nWidth) {
            result += u'\n';
            result += c;
            count = 1;
        } else {
            result += c;
            ++count;
        }
    }
    return result;
}
