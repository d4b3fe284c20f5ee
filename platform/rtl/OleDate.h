#pragma once

#include <QDateTime>

// Date-time as the program keeps it: days since 30 December 1899 as a double,
// the fraction being the time of day (the OLE automation date).
using TDateTime = double;

// Raises EConvertError for a day or time that does not exist.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int min, int sec, int msec = 0);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec = 0);
bool TryEncodeDate(int year, int month, int day, TDateTime& result);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& result);

struct TDateTimeParts
{
    int Year = 1899, Month = 12, Day = 30;
    int Hour = 0, Min = 0, Sec = 0, MSec = 0;
};
// Rounded to the millisecond; a time of day that rounds to 24:00 moves to the next day.
TDateTimeParts DecodeDateTime(TDateTime value);
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& min, int& sec, int& msec);

TDateTime Now();  // local time
TDateTime Date(); // local today, 0:00
TDateTime DateOf(TDateTime value);

QDateTime DateTimeToQDateTime(TDateTime value, Qt::TimeSpec timeSpec = Qt::LocalTime);
TDateTime QDateTimeToDateTime(const QDateTime& value);
