/*
 * Converts between the raw values a data set stores for a field and the typed values, texts and
 * inputs callers work with. Each field class overrides three conversions: ValueOf turns a raw
 * value into the typed value, TextOf gives display or edit text, and RawOf checks and converts an
 * incoming value into what is stored, raising EDatabaseError when it cannot accept it. The base
 * TField accessors read and write through the owning data set's GetFieldRaw and SetFieldRaw and
 * route through these overrides, while a null input clears the field without reaching RawOf.
 * Helpers in the anonymous namespace share date parsing and formatting, CreateField picks the
 * class for a field type, and FormatFloat renders numbers from a picture format.
 */
#include "platform/data/Fields.h"

#include "platform/data/DataSet.h"
#include "platform/data/FieldTypeKinds.h"
#include "platform/rtl/FormatSettings.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Counts Qt's integer and floating metatypes only; Bool, strings and decimal texts are not numbers
// here, so callers that accept Bool test for it separately.
bool IsNumberType(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// Shortest text that reads back as the same double, never in exponent form.
QString NumberText(double value)
{
    // Fixed notation with the shortest round-trip digits: 0.1 gives "0.1" and 1e20 gives
    // "100000000000000000000"; the C locale keeps '.' as the separator whatever the user's locale.
    return QLocale::c().toString(value, 'f', QLocale::FloatingPointShortest);
}

// A raw value as a date-time; false when it is none.
bool RawToDateTime(const QVariant& raw, TDateTime& out)
{
    switch (raw.metaType().id()) {
    case QMetaType::QDateTime:
        out = QDateTimeToDateTime(raw.toDateTime());
        return true;
    case QMetaType::QDate: {
        // A date is its day at midnight, with no time zone to consult (a
        // local start of day looks the zone up for every value).
        const QDate d = raw.toDate();
        out = EncodeDate(d.year(), d.month(), d.day());
        return true;
    }
    case QMetaType::QTime: {
        const QTime t = raw.toTime();
        out = EncodeTime(t.hour(), t.minute(), t.second(), t.msec());
        return true;
    }
    case QMetaType::QString: {
        // Databases without date types keep ISO texts: "2024-01-31", "2024-01-31 08:00:00[.zzz]", "08:00:00".
        QString text = raw.toString().trimmed();
        // A 10-character text with '-' at index 4, such as "2024-01-31", is a date alone.
        if (text.size() == 10 && text.at(4) == u'-') {
            const QDate d = QDate::fromString(text, Qt::ISODate);
            if (!d.isValid())
                return false;
            out = EncodeDate(d.year(), d.month(), d.day());
            return true;
        }
        if (text.size() >= 19 && text.at(4) == u'-') {
            // The separator after the date becomes 'T' so Qt's ISO parser accepts it: "2024-01-31
            // 08:00:00" becomes "2024-01-31T08:00:00".
            text[10] = u'T';
            const QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
            if (!dt.isValid())
                return false;
            out = QDateTimeToDateTime(dt);
            return true;
        }
        // More than 8 characters means a fractional second, as in "08:00:00.250"; texts shorter
        // than five characters are not taken as times.
        const QTime t = QTime::fromString(text, text.size() > 8 ? Qt::ISODateWithMs : Qt::ISODate);
        if (text.size() >= 5 && t.isValid()) {
            out = EncodeTime(t.hour(), t.minute(), t.second(), t.msec());
            return true;
        }
        return false;
    }
    default:
        if (IsNumberType(raw)) {
            // A plain number is taken as the date-time value itself.
            out = raw.toDouble();
            return true;
        }
        return false;
    }
}

// Date fields get a QDate, time fields a QTime and every other type a QDateTime, so the stored
// form follows the field type.
QVariant DateTimeAs(TFieldType type, TDateTime value)
{
    const QDateTime dt = DateTimeToQDateTime(value);
    if (type == ftDate)
        return dt.date();
    if (type == ftTime)
        return dt.time();
    return dt;
}

QVariant DateValueOf(TFieldType type, const QVariant& raw)
{
    TDateTime value = 0;
    // A null or unreadable raw value reads as null rather than raising.
    if (raw.isNull() || !RawToDateTime(raw, value))
        return {};
    return DateTimeAs(type, value);
}

QString DateTextOf(const TField& field, const QVariant& raw, bool display)
{
    TDateTime value = 0;
    if (raw.isNull())
        return {};
    if (!RawToDateTime(raw, value))
        return raw.toString(); // a text the database holds that is no date: shown as it is
    // The display format applies only to display text; edit text uses the standard date, time or
    // date-time text for the field type.
    if (display && !field.DisplayFormat().isEmpty())
        return FormatDateTime(field.DisplayFormat(), value);
    switch (field.DataType()) {
    case ftDate:
        return DateToStr(value);
    case ftTime:
        return TimeToStr(value);
    default:
        return DateTimeToStr(value);
    }
}

bool TextToDateTime(TFieldType type, const QString& text, TDateTime& value)
{
    // Time fields try a time text first, other types the locale parser whose EConvertError is
    // swallowed; whatever fails still gets the ISO forms RawToDateTime reads, so "2024-01-31
    // 08:00:00" is accepted even where the locale parser refuses it.
    if (type == ftTime && TryStrToTime(text, value))
        return true;
    if (type != ftTime) {
        try {
            value = StrToDateTime(text);
            return true;
        } catch (const EConvertError&) {
        }
    }
    return RawToDateTime(QVariant(text), value);
}

} // namespace

void Abort()
{
    throw EAbort();
}

QString FieldTypeName(TFieldType type)
{
    static const char* const names[] = {
        "ftUnknown",   "ftString",   "ftWideString", "ftSmallint", "ftInteger", "ftLargeint", "ftBoolean",
        "ftFloat",     "ftCurrency", "ftBCD",        "ftFMTBcd",   "ftDate",    "ftTime",     "ftDateTime",
        "ftTimeStamp", "ftMemo",     "ftWideMemo",   "ftOraClob",  "ftBlob",    "ftGraphic",  "ftDataSet"};
    // The table lists the names in the order of TFieldType, so the enum value indexes it directly.
    return QString::fromLatin1(names[type]);
}

bool IsBlobType(TFieldType type)
{
    return type == ftMemo || type == ftWideMemo || type == ftOraClob || type == ftBlob || type == ftGraphic;
}

// ---- TField

TField::TField(TFieldType type, const QString& name, int size) : FFieldName(name), FSize(size), FDataType(type) {}

TField::~TField() = default;

void TField::RaiseBadValue(const QVariant& value) const
{
    throw EDatabaseError(QStringLiteral("'%1' is not a valid value for field '%2' (%3)")
                             .arg(value.toString(), FFieldName, FieldTypeName(FDataType)));
}

QVariant TField::Value() const
{
    // Without a data set the field reads as null.
    return ValueOf(FDataSet ? FDataSet->GetFieldRaw(this) : QVariant());
}

void TField::SetValue(const QVariant& value)
{
    if (!FDataSet)
        throw EDatabaseError(QStringLiteral("Field '%1' has no data set").arg(FFieldName));
    // Null clears without calling RawOf, so every field class accepts null; any other value is
    // checked and converted by the subclass first.
    FDataSet->SetFieldRaw(this, value.isNull() ? QVariant() : RawOf(value));
}

bool TField::IsNull() const
{
    return !FDataSet || FDataSet->GetFieldRaw(this).isNull();
}

void TField::Clear()
{
    SetValue(QVariant());
}

QString TField::AsString() const
{
    return TextOf(FDataSet ? FDataSet->GetFieldRaw(this) : QVariant(), false);
}

void TField::SetAsString(const QString& text)
{
    // An empty text clears a non-string field, so "" on an integer field stores null, while string
    // fields keep an empty string.
    SetValue(text.isEmpty() && FDataType != ftString && FDataType != ftWideString ? QVariant() : QVariant(text));
}

int TField::AsInteger() const
{
    const qint64 value = AsLargeInt();
    // A value such as 3000000000 raises EConvertError rather than wrapping around.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw EConvertError(QStringLiteral("Value of field '%1' is out of the integer range").arg(FFieldName));
    return int(value);
}

void TField::SetAsInteger(int value)
{
    SetValue(QVariant(qlonglong(value)));
}

qint64 TField::AsLargeInt() const
{
    const QVariant v = Value();
    if (v.isNull())
        return 0;
    bool ok = false;
    // Doubles round to the nearest whole number, halves away from zero (2.5 gives 3); other values
    // are parsed from their text, so "12" passes and "12.5" raises.
    const qint64 result = v.metaType().id() == QMetaType::Double ? qint64(std::llround(v.toDouble()))
                                                                 : v.toString().trimmed().toLongLong(&ok);
    if (v.metaType().id() != QMetaType::Double && !ok && v.metaType().id() != QMetaType::Bool)
        throw EConvertError(QStringLiteral("'%1' of field '%2' is not an integer").arg(v.toString(), FFieldName));
    // A Bool fails the text parse but is let through above and read here as 1 or 0.
    return v.metaType().id() == QMetaType::Bool ? (v.toBool() ? 1 : 0) : result;
}

void TField::SetAsLargeInt(qint64 value)
{
    SetValue(QVariant(qlonglong(value)));
}

double TField::AsFloat() const
{
    const QVariant v = Value();
    if (v.isNull())
        return 0;
    bool ok = false;
    const double result = v.toDouble(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' of field '%2' is not a number").arg(v.toString(), FFieldName));
    return result;
}

void TField::SetAsFloat(double value)
{
    SetValue(QVariant(value));
}

TDateTime TField::AsDateTime() const
{
    const QVariant raw = FDataSet ? FDataSet->GetFieldRaw(this) : QVariant();
    TDateTime value = 0;
    if (raw.isNull())
        return 0;
    // The ISO forms and plain numbers are tried first; a stored text that fails them is tried with
    // the locale-dependent parsers before raising.
    if (!RawToDateTime(raw, value) &&
        !(raw.metaType().id() == QMetaType::QString && TextToDateTime(FDataType, raw.toString(), value)))
        throw EConvertError(QStringLiteral("'%1' of field '%2' is not a date").arg(raw.toString(), FFieldName));
    return value;
}

void TField::SetAsDateTime(TDateTime value)
{
    // Types other than date and time are stored as a QDateTime.
    SetValue(DateTimeAs(FDataType == ftDate || FDataType == ftTime ? FDataType : ftDateTime, value));
}

bool TField::AsBoolean() const
{
    const QVariant v = Value();
    if (v.isNull())
        return false;
    // Bools and numbers count as true when nonzero, so 2 reads as true.
    if (v.metaType().id() == QMetaType::Bool || IsNumberType(v))
        return v.toDouble() != 0;
    const QString text = v.toString().trimmed().toLower();
    if (text == u"true" || text == u"1")
        return true;
    if (text == u"false" || text == u"0")
        return false;
    throw EConvertError(QStringLiteral("'%1' of field '%2' is not a Boolean").arg(v.toString(), FFieldName));
}

void TField::SetAsBoolean(bool value)
{
    SetValue(QVariant(value));
}

QByteArray TField::AsBytes() const
{
    const QVariant raw = FDataSet ? FDataSet->GetFieldRaw(this) : QVariant();
    // Stored texts come back as their UTF-8 bytes.
    return raw.metaType().id() == QMetaType::QString ? raw.toString().toUtf8() : raw.toByteArray();
}

QString TField::DisplayText() const
{
    return TextOf(FDataSet ? FDataSet->GetFieldRaw(this) : QVariant(), true);
}

QString TField::EditText() const
{
    const QVariant raw = FDataSet ? FDataSet->GetFieldRaw(this) : QVariant();
    // Without an edit format, or for a null value, edit text is the plain text.
    if (FEditFormat.isEmpty() || raw.isNull())
        return TextOf(raw, false);
    TDateTime when = 0;
    switch (FDataType) {
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp:
        return RawToDateTime(raw, when) ? FormatDateTime(FEditFormat, when) : TextOf(raw, false);
    default:
        // The edit format is used only for number field types; other types ignore it.
        return IsNumberFieldType(FDataType) ? FormatFloat(FEditFormat, raw.toDouble()) : TextOf(raw, false);
    }
}

QVariant TField::ValueOf(const QVariant& raw) const
{
    return raw;
}

QString TField::TextOf(const QVariant& raw, bool) const
{
    return raw.isNull() ? QString() : raw.toString();
}

QVariant TField::RawOf(const QVariant& value) const
{
    return value;
}

// ---- strings

QVariant TStringField::ValueOf(const QVariant& raw) const
{
    if (raw.isNull())
        return {};
    // Byte arrays are read as UTF-8 text.
    return raw.metaType().id() == QMetaType::QByteArray ? QString::fromUtf8(raw.toByteArray()) : raw.toString();
}

QVariant TStringField::RawOf(const QVariant& value) const
{
    // Byte arrays and values Qt cannot turn into text are refused.
    if (value.metaType().id() == QMetaType::QByteArray || !value.canConvert<QString>())
        RaiseBadValue(value);
    const QString text = value.toString();
    // A longer text would be cut by some servers and refused by others: refuse it here, whole.
    // Characters are counted as servers count them: a pair of UTF-16 surrogates is one.
    const qsizetype length =
        text.size() - std::count_if(text.cbegin(), text.cend(), [](QChar c) { return c.isLowSurrogate(); });
    // A size of 0 or less puts no limit on the length.
    if (Size() > 0 && length > Size())
        throw EDatabaseError(QStringLiteral("Text of %1 characters is too long for field '%2' (at most %3)")
                                 .arg(length)
                                 .arg(FieldName())
                                 .arg(Size()));
    return text;
}

// ---- integers

TIntegerField::TIntegerField(TFieldType type, const QString& name) : TField(type, name, 0)
{
    SetAlignment(taRightJustify);
}

int TIntegerField::DefaultDisplayWidth() const
{
    return DataType() == ftSmallint ? 6 : DataType() == ftLargeint ? 15 : 11;
}

QVariant TIntegerField::ValueOf(const QVariant& raw) const
{
    if (raw.isNull())
        return {};
    bool ok = false;
    // A raw value that does not convert is returned unchanged rather than raising.
    const qlonglong value = raw.toLongLong(&ok);
    return ok ? QVariant(value) : raw;
}

QString TIntegerField::TextOf(const QVariant& raw, bool display) const
{
    if (raw.isNull())
        return {};
    const QVariant value = ValueOf(raw);
    if (display && !DisplayFormat().isEmpty())
        return FormatFloat(DisplayFormat(), value.toDouble());
    return value.toString();
}

QVariant TIntegerField::RawOf(const QVariant& value) const
{
    qlonglong result = 0;
    bool ok = false;
    if (value.metaType().id() == QMetaType::Bool) {
        result = value.toBool() ? 1 : 0;
        ok = true;
    } else if (value.metaType().id() == QMetaType::Double || value.metaType().id() == QMetaType::Float) {
        const double d = value.toDouble();
        // Doubles must be finite whole numbers: 3.0 becomes 3 and 3.5 is refused; the 9.2e18 bound
        // lies below 2^63, so the cast to qlonglong cannot overflow.
        ok = std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.2e18;
        result = qlonglong(d);
    } else if (IsNumberType(value)) {
        result = value.toLongLong(&ok);
    } else if (value.metaType().id() == QMetaType::QString) {
        // Texts are trimmed, so " 42 " passes while "4.2" raises.
        result = value.toString().trimmed().toLongLong(&ok);
    }
    if (!ok)
        RaiseBadValue(value);
    // Smallint allows -32768 to 32767 and integer the 32-bit range; a largeint has limit 0 and is
    // not checked further. For example 40000 raises on a smallint field.
    const qlonglong limit = DataType() == ftSmallint ? 32767 : DataType() == ftInteger ? 2147483647LL : 0;
    if (limit && (result > limit || result < -limit - 1))
        throw EDatabaseError(QStringLiteral("%1 is out of range for field '%2' (%3)")
                                 .arg(result)
                                 .arg(FieldName(), FieldTypeName(DataType())));
    return result;
}

// ---- numbers with fractions

TNumericField::TNumericField(TFieldType type, const QString& name, int size) : TField(type, name, size)
{
    SetAlignment(taRightJustify);
}

int TNumericField::DefaultDisplayWidth() const
{
    // A precision of 10 gives a width of 12; without a precision the width is 10.
    return FPrecision > 0 ? FPrecision + 2 : 10;
}

QVariant TNumericField::ValueOf(const QVariant& raw) const
{
    if (raw.isNull())
        return {};
    bool ok = false;
    const double value = raw.toDouble(&ok);
    // A raw value that does not convert is returned unchanged rather than raising.
    return ok ? QVariant(value) : raw;
}

QString TNumericField::TextOf(const QVariant& raw, bool display) const
{
    if (raw.isNull())
        return {};
    if (display && !DisplayFormat().isEmpty())
        return FormatFloat(DisplayFormat(), raw.toDouble());
    // Currency without a display format shows two decimals with thousands separators: 1234.5 gives
    // "1,234.50".
    if (display && DataType() == ftCurrency)
        return FormatFloat(QStringLiteral("#,##0.00"), raw.toDouble());
    // Exact decimals read as text keep every digit.
    if (raw.metaType().id() == QMetaType::QString)
        return raw.toString();
    // Other values use the shortest text that reads back as the same double.
    return NumberText(raw.toDouble());
}

QVariant TNumericField::RawOf(const QVariant& value) const
{
    QVariant result;
    if (IsNumberType(value) || value.metaType().id() == QMetaType::Bool) {
        const double d = value.toDouble();
        if (!std::isfinite(d))
            RaiseBadValue(value);
        result = d;
    } else if (value.metaType().id() == QMetaType::QString) {
        // Accepts texts such as "12", "+12.", "-.5" and "12.50"; exponents, thousands separators
        // and empty texts are refused.
        static const QRegularExpression decimal(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
        const QString text = value.toString().trimmed();
        if (!decimal.match(text).hasMatch())
            RaiseBadValue(value);
        // Decimal fields keep the digits as given; floats take the number.
        result = DataType() == ftBCD || DataType() == ftFMTBcd ? QVariant(text) : QVariant(text.toDouble());
    } else {
        RaiseBadValue(value);
    }
    if ((DataType() == ftBCD || DataType() == ftFMTBcd) && FPrecision > 0) {
        // For decimal fields Size holds the scale, so the integer part may have Precision minus
        // Size digits: precision 5 and scale 2 give a limit of 10^3, so 999.99 passes and 1000
        // raises.
        const double limit = std::pow(10.0, FPrecision - Size());
        if (std::fabs(result.toDouble()) >= limit)
            throw EDatabaseError(QStringLiteral("%1 is out of range for field '%2' (%3 digits, %4 decimals)")
                                     .arg(value.toString(), FieldName())
                                     .arg(FPrecision)
                                     .arg(Size()));
    }
    return result;
}

// The scale is stored as the field's size, which RawOf reads back as the number of decimals.
TBCDField::TBCDField(TFieldType type, const QString& name, int precision, int scale) : TNumericField(type, name, scale)
{
    SetPrecision(precision);
}

// ---- dates and times

int TDateTimeField::DefaultDisplayWidth() const
{
    return DataType() == ftDate ? 10 : DataType() == ftTime ? 8 : 19;
}

QVariant TDateTimeField::ValueOf(const QVariant& raw) const
{
    return DateValueOf(DataType(), raw);
}

QString TDateTimeField::TextOf(const QVariant& raw, bool display) const
{
    return DateTextOf(*this, raw, display);
}

QVariant TDateTimeField::RawOf(const QVariant& value) const
{
    TDateTime result = 0;
    const bool ok = value.metaType().id() == QMetaType::QString ? TextToDateTime(DataType(), value.toString(), result)
                                                                : RawToDateTime(value, result);
    if (!ok)
        RaiseBadValue(value);
    // The value is stored as a date, time or date-time according to the field type.
    return DateTimeAs(DataType(), result);
}

QVariant TSQLTimeStampField::ValueOf(const QVariant& raw) const
{
    // Timestamp fields are read, shown and stored as date-times.
    return DateValueOf(ftDateTime, raw);
}

QString TSQLTimeStampField::TextOf(const QVariant& raw, bool display) const
{
    return DateTextOf(*this, raw, display);
}

QVariant TSQLTimeStampField::RawOf(const QVariant& value) const
{
    TDateTime result = 0;
    const bool ok = value.metaType().id() == QMetaType::QString ? TextToDateTime(ftDateTime, value.toString(), result)
                                                                : RawToDateTime(value, result);
    if (!ok)
        RaiseBadValue(value);
    return DateTimeAs(ftDateTime, result);
}

// ---- Boolean

TBooleanField::TBooleanField(const QString& name) : TField(ftBoolean, name, 0)
{
    SetAlignment(taCenter);
}

QVariant TBooleanField::ValueOf(const QVariant& raw) const
{
    if (raw.isNull())
        return {};
    if (raw.metaType().id() == QMetaType::QString) {
        const QString t = raw.toString().trimmed().toLower();
        // "t" also reads as true; any other text reads as false without raising.
        return t == u"true" || t == u"t" || t == u"1";
    }
    return raw.toDouble() != 0;
}

QString TBooleanField::TextOf(const QVariant& raw, bool display) const
{
    if (raw.isNull())
        return {};
    const bool value = ValueOf(raw).toBool();
    if (!display)
        return value ? QStringLiteral("True") : QStringLiteral("False");
    // DisplayValues such as "Yes;No" show true as "Yes" and false as "No"; a missing part gives
    // empty text.
    const QStringList texts = DisplayValues.split(u';');
    return value ? texts.value(0) : texts.value(1);
}

QVariant TBooleanField::RawOf(const QVariant& value) const
{
    if (value.metaType().id() == QMetaType::Bool)
        return value.toBool();
    if (IsNumberType(value)) {
        const double d = value.toDouble();
        // Only 0 and 1 are accepted from numbers.
        if (d != 0 && d != 1)
            RaiseBadValue(value);
        return d != 0;
    }
    if (value.metaType().id() == QMetaType::QString) {
        const QString t = value.toString().trimmed();
        const QStringList texts = DisplayValues.split(u';');
        // Inputs are matched case-insensitively against true, false, 1, 0 and the DisplayValues
        // texts, so with "Yes;No" the input "yes" stores true.
        if (t.compare(u"true", Qt::CaseInsensitive) == 0 || t == u"1" ||
            (!texts.value(0).isEmpty() && t.compare(texts.value(0), Qt::CaseInsensitive) == 0))
            return true;
        if (t.compare(u"false", Qt::CaseInsensitive) == 0 || t == u"0" ||
            (!texts.value(1).isEmpty() && t.compare(texts.value(1), Qt::CaseInsensitive) == 0))
            return false;
    }
    RaiseBadValue(value);
}

// ---- blobs

QVariant TBlobField::ValueOf(const QVariant& raw) const
{
    if (raw.isNull())
        return {};
    // A text stored in a blob reads as its UTF-8 bytes.
    return raw.metaType().id() == QMetaType::QString ? raw.toString().toUtf8() : raw.toByteArray();
}

QString TBlobField::TextOf(const QVariant& raw, bool display) const
{
    if (raw.isNull())
        return {};
    // Display text is only a placeholder; edit text shows the contents decoded as UTF-8.
    if (display)
        return DataType() == ftGraphic ? QStringLiteral("(GRAPHIC)") : QStringLiteral("(BLOB)");
    return raw.isNull() ? QString() : QString::fromUtf8(ValueOf(raw).toByteArray());
}

QVariant TBlobField::RawOf(const QVariant& value) const
{
    if (value.metaType().id() == QMetaType::QByteArray)
        return value;
    // Texts are stored as UTF-8 bytes; other types are refused.
    if (value.metaType().id() == QMetaType::QString)
        return value.toString().toUtf8();
    RaiseBadValue(value);
}

QVariant TMemoField::ValueOf(const QVariant& raw) const
{
    if (raw.isNull())
        return {};
    return raw.metaType().id() == QMetaType::QByteArray ? QString::fromUtf8(raw.toByteArray()) : raw.toString();
}

QString TMemoField::TextOf(const QVariant& raw, bool) const
{
    return ValueOf(raw).toString();
}

QVariant TMemoField::RawOf(const QVariant& value) const
{
    // Byte arrays are decoded as UTF-8 and stored as text.
    if (value.metaType().id() == QMetaType::QByteArray)
        return QString::fromUtf8(value.toByteArray());
    if (!value.canConvert<QString>())
        RaiseBadValue(value);
    return value.toString();
}

QVariant TDataSetField::RawOf(const QVariant& value) const
{
    // Every non-null value is refused; only clearing passes, since SetValue skips RawOf for null.
    RaiseBadValue(value);
}

// ---- helpers

std::unique_ptr<TField> CreateField(TFieldType type, const QString& name, int size, int precision)
{
    switch (type) {
    case ftString:
        return std::make_unique<TStringField>(name, size);
    case ftWideString:
        return std::make_unique<TWideStringField>(name, size);
    case ftSmallint:
        return std::make_unique<TSmallintField>(name);
    case ftInteger:
        return std::make_unique<TIntegerField>(name);
    case ftLargeint:
        return std::make_unique<TLargeintField>(name);
    case ftBoolean:
        return std::make_unique<TBooleanField>(name);
    case ftFloat:
        return std::make_unique<TFloatField>(name);
    case ftCurrency:
        return std::make_unique<TCurrencyField>(name);
    case ftBCD:
        return std::make_unique<TBCDField>(name, precision, size);
    case ftFMTBcd:
        return std::make_unique<TFMTBCDField>(name, precision, size);
    case ftDate:
        return std::make_unique<TDateField>(name);
    case ftTime:
        return std::make_unique<TTimeField>(name);
    case ftDateTime:
        return std::make_unique<TDateTimeField>(name);
    case ftTimeStamp:
        return std::make_unique<TSQLTimeStampField>(name);
    case ftMemo:
    case ftOraClob:
        return std::make_unique<TMemoField>(name);
    case ftWideMemo:
        return std::make_unique<TWideMemoField>(name);
    case ftBlob:
        return std::make_unique<TBlobField>(name);
    case ftGraphic:
        return std::make_unique<TGraphicField>(name);
    case ftDataSet:
        return std::make_unique<TDataSetField>(name);
    case ftUnknown:
        break;
    }
    // ftUnknown and any value not listed fall back to a string field of the given size.
    return std::make_unique<TStringField>(name, size);
}

QString FormatFloat(const QString& format, double value)
{
    // Sections are separated by ';': the first serves every value, and a non-empty second serves
    // negative values.
    const QStringList sections = format.split(u';');
    QString pattern = sections.value(0);
    bool negative = value < 0;
    if (negative && sections.size() > 1 && !sections.at(1).isEmpty()) {
        pattern = sections.at(1);
        negative = false; // the section writes its own sign
    }
    const double magnitude = std::fabs(value);
    qsizetype begin = -1, end = -1;
    // The number picture runs from the first to the last of the characters 0 # , and .; the text
    // before and after it is copied literally.
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (QStringView(u"0#,.").contains(pattern.at(i))) {
            if (begin < 0)
                begin = i;
            end = i + 1;
        }
    }
    // A pattern without any digit placeholder is returned as it stands.
    if (begin < 0)
        return pattern;
    const QString number = pattern.mid(begin, end - begin);
    const qsizetype point = number.indexOf(u'.');
    const QString intPart = point < 0 ? number : number.left(point);
    const QString fracPart = point < 0 ? QString() : number.mid(point + 1);
    // Example "#,##0.00": 2 decimals, at least 2 of them, at least 1 whole digit, with thousands
    // separators; 1234.5 becomes "1234.50", then "1,234.50".
    const int decimals = int(fracPart.count(u'0') + fracPart.count(u'#'));
    const int minDecimals = int(fracPart.count(u'0'));
    const int minDigits = int(intPart.count(u'0'));
    const bool thousands = intPart.contains(u',');
    QString digits = QString::number(magnitude, 'f', decimals);
    QString whole = digits.section(u'.', 0, 0);
    QString frac = digits.section(u'.', 1);
    // Optional '#' decimals drop trailing zeros: "0.##" with 2.5 gives "2.5".
    while (frac.size() > minDecimals && frac.endsWith(u'0'))
        frac.chop(1);
    // Without a '0' in the integer part a zero whole part is left out: "#.00" with 0.5 gives
    // ".50".
    if (whole == u"0" && minDigits == 0)
        whole.clear();
    while (whole.size() < minDigits)
        whole.prepend(u'0');
    if (thousands)
        for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
            whole.insert(i, u',');
    // Quote characters are removed from the literal text but the text between them is kept.
    QString result = pattern.left(begin).remove(u'"').remove(u'\'') + whole;
    if (!frac.isEmpty())
        result += u'.' + frac;
    result += pattern.mid(end).remove(u'"').remove(u'\'');
    // A value that rounds to all zeros, such as -0.001 with "0.00", is printed without a minus:
    // "0.00".
    const bool isZero =
        (whole.isEmpty() || whole.count(u'0') + whole.count(u',') == whole.size()) && frac.count(u'0') == frac.size();
    return negative && !isZero ? u'-' + result : result;
}
