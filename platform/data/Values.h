#pragma once

// How the data layer and the views over it order and match values: one rule
// for sorting, grouping, filtering, locating and keying records, so that a
// grid, a filter and a key lookup never disagree about two values.
//
// The order is the one SQLite gives a column of mixed values:
//   1. NULL (an invalid or null QVariant) before everything;
//   2. numbers: every integer type, bool (as 0 and 1), double and float,
//      compared by value across integer and real (3 == 3.0, and a 64-bit
//      integer is never rounded through a double); NaN counts as NULL;
//   3. text, by code point (as SQLite's BINARY collation: the UTF-8 byte
//      order), optionally ignoring case. Dates, times and date-times belong
//      here, since that is how SQLite stores them: two of one kind compare by
//      their wall-clock value (a date-time's time zone is not looked at), any
//      other pair by the ISO text SQLite would hold ("yyyy-MM-dd",
//      "HH:mm:ss[.zzz]", "yyyy-MM-dd HH:mm:ss[.zzz]"). Text that a user typed
//      for a date is converted by whoever knows the field (the filter does);
//   4. blobs (QByteArray), bytewise, a shorter prefix first.
// Exact decimals held as text (TBCDField) are text here: convert them first
// where their numeric order matters.

#include <QList>
#include <QVariant>

namespace Values {

enum class TClass
{
    Null,
    Number,
    Text,
    Blob
};

// Which of the four groups above a value belongs to.
TClass ClassOf(const QVariant& value);
bool IsNull(const QVariant& value);
// An integer, bool, double or float that is not NaN.
bool IsNumber(const QVariant& value);
// A QDate, QTime or QDateTime.
bool IsTemporal(const QVariant& value);
// The ISO text SQLite would hold for a date, time or date-time (see above);
// other values as QVariant::toString.
QString IsoText(const QVariant& value);

// -1, 0 or 1 by the order above. Total: two NULLs are equal.
int Compare(const QVariant& a, const QVariant& b, Qt::CaseSensitivity cs = Qt::CaseSensitive);
// Compare(a, b) == 0: two NULLs are equal (identity of values, not SQL's
// three-valued "=").
bool Equal(const QVariant& a, const QVariant& b, Qt::CaseSensitivity cs = Qt::CaseSensitive);

// The values that name one record (its key fields), usable as a hash key.
// Two keys are equal when their values are Equal one by one, and equal keys
// hash alike: 1 and 1.0 are one key, and so are a date and its ISO text as
// above.
class TRecordKey
{
public:
    TRecordKey() = default;
    explicit TRecordKey(const QVariantList& values);
    const QVariantList& Parts() const { return FParts; }
    bool IsEmpty() const { return FParts.isEmpty(); }
    bool operator==(const TRecordKey& other) const;
    bool operator!=(const TRecordKey& other) const { return !(*this == other); }

private:
    QVariantList FParts; // normalized: qint64, double, QString, QByteArray or null
};

size_t qHash(const TRecordKey& key, size_t seed = 0);

} // namespace Values
