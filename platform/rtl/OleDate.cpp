/*
 * Converts between calendar dates with times and the TDateTime double. The day goes through Qt's
 * Julian day number, shifted so day 0 is 0. The time is milliseconds divided by a day's length.
 * Every decoder here starts from DecodeDateTime, and each Encode function throws EConvertError
 * where its Try form answers false.
 */
#include "platform/rtl/OleDate.h"

#include "platform/rtl/Exceptions.h"

#include <cmath>

namespace {
constexpr qint64 MSecsPerDay = 86400000;
// Julian day number of 30 December 1899, day 0 of the date-time scale.
constexpr qint64 JulianDayOfZero = 2415019;
} // namespace

bool TryEncodeDate(int year, int month, int day, TDateTime& result)
{
    if (year < 1 || year > 9999 || !QDate::isValid(year, month, day))
        return false;
    result = double(QDate(year, month, day).toJulianDay() - JulianDayOfZero);
    return true;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& result)
{
    if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999)
        return false;
    // 6:00 gives 21600000 / 86400000 = 0.25; the largest total, 86399999, fits an int.
    result = double(((hour * 60 + min) * 60 + sec) * 1000 + msec) / MSecsPerDay;
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime result = 0;
    if (!TryEncodeDate(year, month, day, result))
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return result;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec)
{
    TDateTime result = 0;
    if (!TryEncodeTime(hour, min, sec, msec, result))
        throw EConvertError(QStringLiteral("Invalid argument to time encode"));
    return result;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec)
{
    const TDateTime date = EncodeDate(year, month, day);
    const TDateTime time = EncodeTime(hour, min, sec, msec);
    // Before day 0 the fraction still counts forward from midnight.
    return date >= 0 ? date + time : date - time;
}

TDateTimeParts DecodeDateTime(TDateTime value)
{
    TDateTimeParts parts;
    // NaN or infinity decodes to the default parts, day 0 at 0:00.
    if (!std::isfinite(value))
        return parts;
    // trunc rounds toward zero, so for -1.25 the day is -1 and the fraction's size, 0.25, is 6:00,
    // matching how EncodeDateTime joins them.
    double whole = std::trunc(value);
    qint64 msecs = std::llround(std::fabs(value - whole) * MSecsPerDay);
    if (msecs >= MSecsPerDay) {
        // A fraction such as 0.9999999999 rounds to a whole day of milliseconds and is carried
        // into the day part.
        msecs -= MSecsPerDay;
        whole += value >= 0 ? 1 : -1;
    }
    const QDate date = QDate::fromJulianDay(qint64(whole) + JulianDayOfZero);
    parts.Year = date.year();
    parts.Month = date.month();
    parts.Day = date.day();
    parts.Hour = int(msecs / 3600000);
    parts.Min = int(msecs / 60000 % 60);
    parts.Sec = int(msecs / 1000 % 60);
    parts.MSec = int(msecs % 1000);
    return parts;
}

void DecodeDate(TDateTime value, int& year, int& month, int& day)
{
    const TDateTimeParts p = DecodeDateTime(value);
    year = p.Year;
    month = p.Month;
    day = p.Day;
}

void DecodeTime(TDateTime value, int& hour, int& min, int& sec, int& msec)
{
    const TDateTimeParts p = DecodeDateTime(value);
    hour = p.Hour;
    min = p.Min;
    sec = p.Sec;
    msec = p.MSec;
}

QDateTime DateTimeToQDateTime(TDateTime value, Qt::TimeSpec timeSpec)
{
    const TDateTimeParts p = DecodeDateTime(value);
    return QDateTime(QDate(p.Year, p.Month, p.Day), QTime(p.Hour, p.Min, p.Sec, p.MSec), timeSpec);
}

TDateTime QDateTimeToDateTime(const QDateTime& value)
{
    const QDate d = value.date();
    const QTime t = value.time();
    // An invalid QDateTime has year 0 and so raises EConvertError. The time spec is ignored, and
    // the fields are read as they stand.
    return EncodeDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec());
}

TDateTime Now()
{
    return QDateTimeToDateTime(QDateTime::currentDateTime());
}

TDateTime Date()
{
    return std::trunc(Now());
}

TDateTime DateOf(TDateTime value)
{
    // trunc and not floor, because below 0 the whole part is still the day: -1.25 gives -1.
    return std::trunc(value);
}
