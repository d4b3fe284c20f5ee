/*
 * Formats TDateTime values as text and reads text back, by a TFormatSettings (the program-wide one
 * unless FormatDateTime is given another). FormatDateTime walks the pattern in runs of one
 * repeated character, case ignored, and each run becomes a zero-padded field, separators or copied
 * text. Reading splits text at the separators into plain numbers, orders year, month and day as in
 * ShortDateFormat and widens short years. Range checks are left to TryEncodeDate and
 * TryEncodeTime.
 */
#include "platform/rtl/FormatSettings.h"

#include "platform/rtl/Exceptions.h"

#include <cmath>

TFormatSettings& FormatSettings()
{
    static TFormatSettings settings;
    return settings;
}

namespace {

// Appends value in decimal, at least width digits with leading zeros. Written
// out by hand: data grids format every date cell through here, and building a
// temporary string per part was most of that cost.
void AppendPadded(QString& out, int value, int width)
{
    // Negative values, which the digit loop cannot write, go through QString::arg with the same
    // width and '0' fill.
    if (value < 0) {
        out += QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
        return;
    }
    char16_t digits[12];
    int n = 0;
    // Digits are gathered last first and written back reversed. Width is a minimum, never a cut: 7
    // at width 2 gives 07, and 123 gives 123.
    do {
        digits[n++] = char16_t(u'0' + value % 10);
        value /= 10;
    } while (value > 0);
    for (int i = n; i < width; ++i)
        out += u'0';
    while (n > 0)
        out += QChar(digits[--n]);
}

int RunLength(const QString& format, qsizetype at)
{
    const QChar c = format.at(at).toLower();
    int n = 1;
    while (at + n < format.size() && format.at(at + n).toLower() == c)
        ++n;
    return n;
}

// The numbers of a date or time text, split at the separator.
bool SplitNumbers(const QString& text, QChar separator, QList<int>& numbers)
{
    numbers.clear();
    const QStringList parts = text.trimmed().split(separator);
    for (const QString& part : parts) {
        bool ok = false;
        const int value = part.toInt(&ok, 10);
        // A part must start with a digit, which rejects signs that toInt would accept and the
        // empty parts left by doubled separators.
        if (!ok || part.isEmpty() || !part.at(0).isDigit())
            return false;
        numbers.append(value);
    }
    return true;
}

int ExpandYear(int year, qsizetype digits)
{
    if (digits > 2)
        return year;
    // Two-digit years fall within 50 years of this one, as the platform reads them.
    const int current = QDate::currentDate().year();
    // The result lands in (current-50, current+50]: the current century plus the two digits, moved
    // back 100 when more than 50 years ahead, forward 100 when 50 or more behind.
    int century = current / 100 * 100 + year;
    if (century > current + 50)
        century -= 100;
    else if (century <= current - 50)
        century += 100;
    return century;
}

} // namespace

QString FormatDateTime(const QString& format, TDateTime value, const TFormatSettings& settings)
{
    const TDateTimeParts p = DecodeDateTime(value);
    QString out;
    out.reserve(format.size() + 8);
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        // An unclosed quote copies everything to the end; two quotes in a row add nothing.
        if (c == u'"' || c == u'\'') {
            const qsizetype end = format.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? format.size() : end;
            out += QStringView(format).mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        const int n = RunLength(format, i);
        switch (c.toLower().unicode()) {
        case 'y':
            // y or yy gives the last two digits; three or more letters give the full year padded
            // to four.
            AppendPadded(out, n <= 2 ? p.Year % 100 : p.Year, n <= 2 ? 2 : 4);
            break;
        case 'm':
            AppendPadded(out, p.Month, n >= 2 ? 2 : 1);
            break;
        case 'd':
            AppendPadded(out, p.Day, n >= 2 ? 2 : 1);
            break;
        case 'h':
            AppendPadded(out, p.Hour, n >= 2 ? 2 : 1);
            break;
        case 'n':
            AppendPadded(out, p.Min, n >= 2 ? 2 : 1);
            break;
        case 's':
            AppendPadded(out, p.Sec, n >= 2 ? 2 : 1);
            break;
        case 'z':
            // zz acts like z; only three or more letters pad to three digits (7 gives 007).
            AppendPadded(out, p.MSec, n >= 3 ? 3 : 1);
            break;
        case '/':
            for (int k = 0; k < n; ++k)
                out += settings.DateSeparator;
            break;
        case ':':
            for (int k = 0; k < n; ++k)
                out += settings.TimeSeparator;
            break;
        default:
            out += QStringView(format).mid(i, n);
            break;
        }
        i += n;
    }
    return out;
}

QString DateToStr(TDateTime value)
{
    return FormatDateTime(FormatSettings().ShortDateFormat, value);
}

QString TimeToStr(TDateTime value)
{
    return FormatDateTime(FormatSettings().LongTimeFormat, value);
}

QString DateTimeToStr(TDateTime value)
{
    const TDateTimeParts p = DecodeDateTime(value);
    // Only an exact 0:00:00.000, after DecodeDateTime's rounding, leaves the time out.
    if (p.Hour == 0 && p.Min == 0 && p.Sec == 0 && p.MSec == 0)
        return DateToStr(value);
    return DateToStr(value) + u' ' + TimeToStr(value);
}

bool TryStrToDate(const QString& text, TDateTime& value)
{
    const TFormatSettings& settings = FormatSettings();
    QList<int> numbers;
    if (!SplitNumbers(text, settings.DateSeparator, numbers) || numbers.size() != 3)
        return false;
    // The order of year, month and day follows the short date format.
    const QString format = settings.ShortDateFormat.toLower();
    // The sorted first positions give the field order, so yyyy/mm/dd reads the first number as the
    // year.
    const qsizetype posY = format.indexOf(u'y'), posM = format.indexOf(u'm'), posD = format.indexOf(u'd');
    QList<std::pair<qsizetype, char>> order{{posY, 'y'}, {posM, 'm'}, {posD, 'd'}};
    std::sort(order.begin(), order.end());
    int year = 0, month = 0, day = 0;
    qsizetype yearDigits = 4;
    // Split again only to learn how many digits the year was typed with: 05 is widened like 5, but
    // 0005 is not.
    const QStringList parts = text.trimmed().split(settings.DateSeparator);
    for (int i = 0; i < 3; ++i) {
        switch (order[i].second) {
        case 'y':
            year = numbers[i];
            yearDigits = parts[i].size();
            break;
        case 'm':
            month = numbers[i];
            break;
        default:
            day = numbers[i];
            break;
        }
    }
    return TryEncodeDate(ExpandYear(year, yearDigits), month, day, value);
}

bool TryStrToTime(const QString& text, TDateTime& value)
{
    QString body = text.trimmed();
    int msec = 0;
    // The fraction is milliseconds scaled by its length: .5 gives 500 and .25 gives 250; an empty
    // fraction or one over three digits fails.
    if (const qsizetype dot = body.indexOf(u'.'); dot >= 0) {
        bool ok = false;
        const QString fraction = body.mid(dot + 1);
        msec = fraction.toInt(&ok, 10);
        if (!ok || fraction.size() > 3)
            return false;
        msec *= fraction.size() == 1 ? 100 : fraction.size() == 2 ? 10 : 1;
        body.truncate(dot);
    }
    QList<int> numbers;
    // Hours and minutes are required, and seconds default to 0.
    if (!SplitNumbers(body, FormatSettings().TimeSeparator, numbers) || numbers.size() < 2 || numbers.size() > 3)
        return false;
    return TryEncodeTime(numbers[0], numbers[1], numbers.size() > 2 ? numbers[2] : 0, msec, value);
}

TDateTime StrToDate(const QString& text)
{
    TDateTime value = 0;
    if (!TryStrToDate(text, value))
        throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(text));
    return value;
}

TDateTime StrToTime(const QString& text)
{
    TDateTime value = 0;
    if (!TryStrToTime(text, value))
        throw EConvertError(QStringLiteral("'%1' is not a valid time").arg(text));
    return value;
}

TDateTime StrToDateTime(const QString& text)
{
    const QString trimmed = text.trimmed();
    const qsizetype blank = trimmed.indexOf(u' ');
    TDateTime date = 0, time = 0;
    const bool ok = blank < 0 ? TryStrToDate(trimmed, date)
                              : TryStrToDate(trimmed.left(blank), date) && TryStrToTime(trimmed.mid(blank + 1), time);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(text));
    // For a day before day 0 the time is subtracted, as in EncodeDateTime, so day -1 at 6:00 gives
    // -1.25.
    return date >= 0 ? date + time : date - time;
}
