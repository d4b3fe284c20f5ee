/*
 * Formats a number with up to three ';'-separated sections, used for positive, negative and zero
 * values. Each section splits into a literal prefix, a digit pattern of 0 # . and ",", and a
 * literal suffix. The number is rounded to the pattern's fraction digits.
 */
#include "platform/pivot/PivotFormat.h"

#include <QStringList>
#include <cmath>

namespace {

bool IsPlaceholder(QChar c)
{
    return c == u'0' || c == u'#' || c == u'.' || c == u',';
}

// Splits at ';' outside quotes.
QStringList Sections(const QString& format)
{
    // The list starts with one empty section, so sections.last() exists from the first character.
    // Quote characters stay in the section text. Example: "0;(0)" gives "0" and "(0)".
    QStringList sections(QString{});
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull())
            quote = c == quote ? QChar() : quote;
        else if (c == u'\'' || c == u'"')
            quote = c;
        else if (c == u';') {
            sections << QString();
            continue;
        }
        sections.last() += c;
    }
    return sections;
}

QString FormatSection(double magnitude, const QString& section, bool* roundsToZero = nullptr)
{
    QString prefix, suffix, pattern;
    bool inPattern = false, patternDone = false;
    QChar quote;
    for (QChar c : section) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                (inPattern || patternDone ? suffix : prefix) += c;
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            // Quoted text ends the pattern, so placeholders after it are kept as literal suffix.
            patternDone = patternDone || inPattern;
            inPattern = false;
        } else if (IsPlaceholder(c) && !patternDone) {
            inPattern = true;
            pattern += c;
        } else {
            patternDone = patternDone || inPattern;
            inPattern = false;
            (patternDone ? suffix : prefix) += c;
        }
    }
    if (pattern.isEmpty())
        return prefix + suffix;

    const qsizetype point = pattern.indexOf(u'.');
    const QString intPattern = point < 0 ? pattern : pattern.left(point);
    const QString fracPattern = point < 0 ? QString() : pattern.mid(point + 1).remove(u'.').remove(u',');
    const bool grouping = intPattern.contains(u',');
    const qsizetype minInt = intPattern.count(u'0');
    const qsizetype maxFrac = fracPattern.size();
    const qsizetype minFrac = fracPattern.count(u'0');

    // Example: "#,##0.00" with 1234.5 gives the digits "1234.50" and the result "1,234.50". With
    // "#.##", 0.5 drops its trailing fraction zero and its lone integer 0, giving ".5".
    QString digits = QString::number(magnitude, 'f', int(maxFrac));
    QString intPart = digits.section(u'.', 0, 0);
    QString fracPart = digits.section(u'.', 1, 1);
    if (roundsToZero)
        *roundsToZero = digits.toDouble() == 0.0;
    while (fracPart.size() > minFrac && fracPart.endsWith(u'0'))
        fracPart.chop(1);
    if (intPart == u"0" && minInt == 0)
        intPart.clear();
    while (intPart.size() < minInt)
        intPart.prepend(u'0');
    if (grouping)
        for (qsizetype i = intPart.size() - 3; i > 0; i -= 3)
            intPart.insert(i, u',');
    return prefix + intPart + (fracPart.isEmpty() ? QString() : u'.' + fracPart) + suffix;
}

} // namespace

QString FormatPivotValue(double value, const QString& format)
{
    if (format.isEmpty())
        return QString::number(value == 0.0 ? 0.0 : value, 'g', 15);
    const QStringList sections = Sections(format);
    if (value == 0.0 && sections.size() >= 3 && !sections[2].isEmpty())
        return FormatSection(0.0, sections[2]);
    // The negative section formats the magnitude, so that section supplies its own sign.
    if (value < 0 && sections.size() >= 2 && !sections[1].isEmpty())
        return FormatSection(-value, sections[1]);
    bool shownAsZero = false;
    const QString text = FormatSection(std::fabs(value), sections[0], &shownAsZero);
    // A negative number that rounds to nothing shows no sign.
    return value < 0 && !shownAsZero ? u'-' + text : text;
}
