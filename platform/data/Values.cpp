/*
 * Orders and matches loosely typed values. Each value is first put in a class (null, number, blob
 * or text), and classes order by that alone. Within a class, numbers compare exactly across
 * integer and real types, text compares by code point or without case, and dates and times compare
 * by their wall-clock parts. TRecordKey normalizes a row's key values so that, for example, an
 * integer 3 and a real 3.0 become equal, hashable parts. A NaN counts as null throughout.
 */
#include "platform/data/Values.h"

#include <QDate>
#include <QDateTime>
#include <QHashFunctions>
#include <QTime>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

// Bool and the char types count as integers, so true compares equal to 1.
bool IsIntegral(int type)
{
    switch (type) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool IsReal(int type)
{
    return type == QMetaType::Double || type == QMetaType::Float;
}

template <typename T> int Sign(T a, T b)
{
    return a < b ? -1 : b < a ? 1 : 0;
}

// An integer against a real, exactly: the real's integral part is compared in
// 64-bit integers, so no integer is rounded through a double.
int CompareIntReal(qint64 i, double d)
{
    // Reals at or beyond the qint64 range decide by sign alone, with no cast that could overflow.
    constexpr double limit = 9223372036854775808.0; // 2^63
    if (d >= limit)
        return -1;
    if (d < -limit)
        return 1;
    const double whole = std::trunc(d);
    const qint64 w = qint64(whole);
    if (i != w)
        return i < w ? -1 : 1;
    // With equal integral parts, the fraction decides. With i = 3 and d = 3.5, the fraction is
    // 0.5, giving -1. With i = -3 and d = -3.5, the whole part is -3 and the fraction -0.5, giving
    // 1.
    const double fraction = d - whole;
    return fraction > 0 ? -1 : fraction < 0 ? 1 : 0;
}

int CompareNumbers(const QVariant& a, const QVariant& b)
{
    const int ta = a.metaType().id(), tb = b.metaType().id();
    if (IsIntegral(ta) && IsIntegral(tb)) {
        // Unsigned values above the signed range stay above every signed one.
        const bool bigA = ta == QMetaType::ULongLong && a.toULongLong() > quint64(LLONG_MAX);
        const bool bigB = tb == QMetaType::ULongLong && b.toULongLong() > quint64(LLONG_MAX);
        if (bigA || bigB)
            return bigA && bigB ? Sign(a.toULongLong(), b.toULongLong()) : bigA ? 1 : -1;
        return Sign(a.toLongLong(), b.toLongLong());
    }
    if (IsReal(ta) && IsReal(tb))
        return Sign(a.toDouble(), b.toDouble());
    // Swaps to the integer-first case and negates the result.
    if (IsReal(ta))
        return -CompareNumbers(b, a);
    // a is an integer, b a real.
    if (ta == QMetaType::ULongLong && a.toULongLong() > quint64(LLONG_MAX))
        return Sign(double(a.toULongLong()), b.toDouble());
    return CompareIntReal(a.toLongLong(), b.toDouble());
}

// UTF-16 units ordered as code points: surrogates (U+10000 and up) after
// U+E000..U+FFFF, as the UTF-8 bytes SQLite compares would order them.
char16_t CodePointOrder(char16_t c)
{
    // U+FFFD maps to 0xF7FD, while the high surrogate 0xD83D maps to 0xF83D, so a character above
    // U+FFFF sorts after U+FFFD, as it does in UTF-8.
    if (c >= 0xD800 && c < 0xE000)
        return char16_t(c + 0x2000);
    if (c >= 0xE000)
        return char16_t(c - 0x800);
    return c;
}

int CompareText(const QString& a, const QString& b, Qt::CaseSensitivity cs)
{
    if (cs == Qt::CaseInsensitive) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        // Only the sign of QString::compare is kept, as -1, 0 or 1.
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a.at(i).unicode(), y = b.at(i).unicode();
        if (x != y)
            return Sign(CodePointOrder(x), CodePointOrder(y));
    }
    // When one text is a prefix of the other, the shorter sorts first.
    return Sign(a.size(), b.size());
}

} // namespace

namespace Values {

bool IsNull(const QVariant& value)
{
    // Invalid values, null values and NaN reals all count as null, so they compare equal to each
    // other.
    if (!value.isValid() || value.isNull())
        return true;
    return IsReal(value.metaType().id()) && std::isnan(value.toDouble());
}

bool IsNumber(const QVariant& value)
{
    if (IsNull(value))
        return false;
    const int type = value.metaType().id();
    return IsIntegral(type) || IsReal(type);
}

bool IsTemporal(const QVariant& value)
{
    const int type = value.metaType().id();
    return type == QMetaType::QDate || type == QMetaType::QTime || type == QMetaType::QDateTime;
}

TClass ClassOf(const QVariant& value)
{
    if (IsNull(value))
        return TClass::Null;
    if (IsNumber(value))
        return TClass::Number;
    // Byte arrays form their own class; any other non-null value that is not a number, dates and
    // times included, counts as text.
    if (value.metaType().id() == QMetaType::QByteArray)
        return TClass::Blob;
    return TClass::Text;
}

QString IsoText(const QVariant& value)
{
    auto timeText = [](const QTime& t) {
        return t.toString(t.msec() ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
    };
    switch (value.metaType().id()) {
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate);
    case QMetaType::QTime:
        return timeText(value.toTime());
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        return dt.date().toString(Qt::ISODate) + u' ' + timeText(dt.time());
    }
    default:
        return value.toString();
    }
}

int Compare(const QVariant& a, const QVariant& b, Qt::CaseSensitivity cs)
{
    const TClass ca = ClassOf(a), cb = ClassOf(b);
    if (ca != cb)
        return ca < cb ? -1 : 1;
    switch (ca) {
    case TClass::Null:
        return 0;
    case TClass::Number:
        return CompareNumbers(a, b);
    case TClass::Blob: {
        const QByteArray x = a.toByteArray(), y = b.toByteArray();
        // Bytes compare unsigned through memcmp, and on a shared prefix the shorter sorts first.
        const int c = std::memcmp(x.constData(), y.constData(), size_t(std::min(x.size(), y.size())));
        return c != 0 ? (c < 0 ? -1 : 1) : Sign(x.size(), y.size());
    }
    case TClass::Text:
        break;
    }
    // Text-class values of the same temporal type compare by their parts. Mixed types, such as a
    // QDate against a string, compare through their ISO text, so a date equals its own ISO string.
    const int ta = a.metaType().id(), tb = b.metaType().id();
    if (ta == tb && ta == QMetaType::QDate)
        return Sign(a.toDate(), b.toDate());
    if (ta == tb && ta == QMetaType::QTime)
        return Sign(a.toTime(), b.toTime());
    if (ta == tb && ta == QMetaType::QDateTime) {
        // Wall-clock values: the zone a QDateTime carries is not part of them.
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        const int c = Sign(x.date(), y.date());
        return c != 0 ? c : Sign(x.time(), y.time());
    }
    return CompareText(IsoText(a), IsoText(b), cs);
}

bool Equal(const QVariant& a, const QVariant& b, Qt::CaseSensitivity cs)
{
    return Compare(a, b, cs) == 0;
}

namespace {

// Brings every member of a class to one type so that equal values hash alike. Integers become
// qint64, except unsigned values above the signed range, which become double. Whole reals within
// range become qint64 (3.0 to 3), and other reals stay double. Blobs become QByteArray, and text,
// dates and times become their ISO text.
QVariant Normalized(const QVariant& value)
{
    switch (ClassOf(value)) {
    case TClass::Null:
        return {};
    case TClass::Number: {
        const int type = value.metaType().id();
        if (IsIntegral(type)) {
            if (type == QMetaType::ULongLong && value.toULongLong() > quint64(LLONG_MAX))
                return QVariant(double(value.toULongLong()));
            return QVariant(value.toLongLong());
        }
        const double d = value.toDouble();
        if (d == std::trunc(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0)
            return QVariant(qint64(d));
        return QVariant(d);
    }
    case TClass::Blob:
        return QVariant(value.toByteArray());
    case TClass::Text:
        break;
    }
    return QVariant(IsoText(value));
}

} // namespace

TRecordKey::TRecordKey(const QVariantList& values)
{
    FParts.reserve(values.size());
    for (const QVariant& v : values)
        FParts.append(Normalized(v));
}

bool TRecordKey::operator==(const TRecordKey& other) const
{
    if (FParts.size() != other.FParts.size())
        return false;
    for (qsizetype i = 0; i < FParts.size(); ++i) {
        const QVariant &x = FParts.at(i), &y = other.FParts.at(i);
        // Parts must agree in nullness and type, then in value. After Normalized, 3 and 3.0 are
        // both qint64 3 and match, while 3 and "3" differ in type and do not.
        if (x.isNull() != y.isNull() || x.metaType() != y.metaType() || (!x.isNull() && x != y))
            return false;
    }
    return true;
}

// Each part is hashed by its normalized type. Null parts, the only other kind Normalized yields,
// add a fixed constant, so keys that are equal hash alike.
size_t qHash(const TRecordKey& key, size_t seed)
{
    QtPrivate::QHashCombine combine;
    for (const QVariant& part : key.Parts()) {
        switch (part.metaType().id()) {
        case QMetaType::LongLong:
            seed = combine(seed, part.toLongLong());
            break;
        case QMetaType::Double:
            seed = combine(seed, part.toDouble());
            break;
        case QMetaType::QString:
            seed = combine(seed, part.toString());
            break;
        case QMetaType::QByteArray:
            seed = combine(seed, part.toByteArray());
            break;
        default:
            seed = combine(seed, 0x9e3779b9u);
            break;
        }
    }
    return seed;
}

} // namespace Values
