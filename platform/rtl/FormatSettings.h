#pragma once

#include "platform/rtl/OleDate.h"

#include <QString>

// The program-wide date and time formats. Pattern letters: yyyy/yy year,
// m/mm month, d/dd day, h/hh hour, n/nn minute, s/ss second, z/zzz
// millisecond; "/" stands for DateSeparator and ":" for TimeSeparator; text in
// single or double quotes is copied as it stands.
struct TFormatSettings
{
    QString ShortDateFormat = QStringLiteral("yyyy/mm/dd");
    QString LongDateFormat = QStringLiteral("yyyy/mm/dd");
    QString ShortTimeFormat = QStringLiteral("hh:nn:ss");
    QString LongTimeFormat = QStringLiteral("hh:nn:ss");
    QChar DateSeparator = u'/';
    QChar TimeSeparator = u':';
};

// The one instance the whole program formats and reads dates with.
TFormatSettings& FormatSettings();

QString FormatDateTime(const QString& format, TDateTime value, const TFormatSettings& settings = FormatSettings());
QString DateToStr(TDateTime value);     // ShortDateFormat
QString TimeToStr(TDateTime value);     // LongTimeFormat
QString DateTimeToStr(TDateTime value); // date, a blank, time (the time left out at 0:00)

// Read back with the program-wide formats; EConvertError for a text that is
// not a valid date or time in them.
TDateTime StrToDate(const QString& text);
TDateTime StrToTime(const QString& text);
TDateTime StrToDateTime(const QString& text);
bool TryStrToDate(const QString& text, TDateTime& value);
bool TryStrToTime(const QString& text, TDateTime& value);
