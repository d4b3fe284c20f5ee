/*
 * Stores a call's values as a JSON array of [name, value] pairs. Each write appends a pair, and
 * each read looks a pair up by name and checks the JSON type of its value. Ansi strings and byte
 * arrays become binary values, Unicode strings become text, and dates become floating-point day
 * counts. A complex value is a [class name, fields] pair whose fields are written and read by a
 * nested serializer.
 */
#include "platform/rpc/ROBinSerializer.h"

#include "platform/rpc/ROException.h"
#include "platform/rtl/AnsiText.h"

#include <cstring>
#include <limits>

namespace {

// Copies the bytes into a binary JSON value; memcpy is skipped for an empty array.
TROJson Bytes(const QByteArray& bytes)
{
    std::vector<std::uint8_t> copy(size_t(bytes.size()));
    if (!bytes.isEmpty())
        memcpy(copy.data(), bytes.constData(), copy.size());
    return TROJson::binary(std::move(copy));
}

QByteArray FromBytes(const TROJson& value)
{
    const auto& bytes = value.get_binary();
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

[[noreturn]] void WrongType(const QString& name, const char* expected)
{
    throw EROMessageError(QStringLiteral("Value \"%1\" is not %2").arg(name, QLatin1String(expected)));
}

} // namespace

// The writable constructor turns a null value into an empty array and refuses any other value that
// is not an array.
TROBinSerializer::TROBinSerializer(TROJson& pairs, bool strictOrder)
    : FOut(&pairs), FPairs(pairs), FStrictOrder(strictOrder)
{
    if (pairs.is_null())
        pairs = TROJson::array();
    if (!FPairs.is_array())
        throw EROMessageError(QStringLiteral("Malformed message: a value list is not an array"));
}

// The read-only constructor leaves FOut null, so Append throws for it.
TROBinSerializer::TROBinSerializer(const TROJson& pairs, bool strictOrder)
    : FOut(nullptr), FPairs(pairs), FStrictOrder(strictOrder)
{
    if (!FPairs.is_array())
        throw EROMessageError(QStringLiteral("Malformed message: a value list is not an array"));
}

void TROBinSerializer::Append(const QString& name, TROJson value)
{
    if (!FOut)
        throw EROException(QStringLiteral("Writing \"%1\" to a message being read").arg(name));
    // For example, WriteInteger("Count", 5) appends ["Count", 5].
    FOut->push_back(TROJson::array({name.toStdString(), std::move(value)}));
}

// Searches the pairs in order and returns the first one with that name. Every pair passed is
// checked for shape, so a malformed pair before the wanted one fails the read, and a missing name
// throws.
const TROJson& TROBinSerializer::Find(const QString& name) const
{
    const std::string key = name.toStdString();
    for (const TROJson& pair : FPairs) {
        if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string())
            throw EROMessageError(QStringLiteral("Malformed message: a value is not a [name, value] pair"));
        if (pair[0].get_ref<const std::string&>() == key)
            return pair[1];
    }
    throw EROMessageError(QStringLiteral("Value \"%1\" is missing").arg(name));
}

void TROBinSerializer::WriteAnsiString(const QString& name, const QString& value)
{
    // The Ansi form is stored as binary and the Unicode form as text, so each must be read back
    // with the matching reader.
    Append(name, Bytes(ToAnsi(value)));
}

void TROBinSerializer::WriteUnicodeString(const QString& name, const QString& value)
{
    Append(name, value.toStdString());
}

void TROBinSerializer::WriteBoolean(const QString& name, bool value)
{
    Append(name, value);
}

void TROBinSerializer::WriteInteger(const QString& name, qint32 value)
{
    // Widened to 64 bits; ReadInteger checks the range on the way back.
    Append(name, std::int64_t(value));
}

void TROBinSerializer::WriteDouble(const QString& name, double value)
{
    Append(name, value);
}

void TROBinSerializer::WriteDateTime(const QString& name, TDateTime value)
{
    // Stored as a float, which is the only type ReadDateTime accepts through ReadDouble.
    Append(name, double(value));
}

void TROBinSerializer::WriteBinary(const QString& name, const QByteArray& value)
{
    Append(name, Bytes(value));
}

void TROBinSerializer::WriteComplex(const QString& name, const TROComplexType* value)
{
    if (!value) {
        Append(name, nullptr);
        return;
    }
    // The fields are written into a local array by a nested serializer, and the result is stored
    // as [class name, fields].
    TROJson fields = TROJson::array();
    TROBinSerializer nested(fields, FStrictOrder);
    value->WriteComplex(nested);
    Append(name, TROJson::array({value->ClassName().toStdString(), std::move(fields)}));
}

void TROBinSerializer::ReadAnsiString(const QString& name, QString& value)
{
    const TROJson& v = Find(name);
    if (!v.is_binary())
        WrongType(name, "a byte string");
    value = FromAnsi(FromBytes(v));
}

void TROBinSerializer::ReadUnicodeString(const QString& name, QString& value)
{
    const TROJson& v = Find(name);
    if (!v.is_string())
        WrongType(name, "a text string");
    value = QString::fromStdString(v.get_ref<const std::string&>());
}

void TROBinSerializer::ReadBoolean(const QString& name, bool& value)
{
    const TROJson& v = Find(name);
    if (!v.is_boolean())
        WrongType(name, "a Boolean");
    value = v.get<bool>();
}

void TROBinSerializer::ReadInteger(const QString& name, qint32& value)
{
    const TROJson& v = Find(name);
    // A JSON number may be stored as unsigned or signed. For example, 3000000000 unsigned is above
    // 2147483647, and -2147483649 signed is below the minimum; both are refused, and so is any
    // non-integer.
    if (v.is_number_unsigned()) {
        if (v.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint32>::max()))
            WrongType(name, "a signed 32-bit integer");
    } else if (v.is_number_integer()) {
        const std::int64_t n = v.get<std::int64_t>();
        if (n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max())
            WrongType(name, "a signed 32-bit integer");
    } else {
        WrongType(name, "an integer");
    }
    // After these checks, the 64-bit value fits in 32 bits.
    value = qint32(v.get<std::int64_t>());
}

void TROBinSerializer::ReadDouble(const QString& name, double& value)
{
    const TROJson& v = Find(name);
    // Only a float is accepted; a value stored as the integer 2 is refused here.
    if (!v.is_number_float())
        WrongType(name, "a floating-point number");
    value = v.get<double>();
}

void TROBinSerializer::ReadDateTime(const QString& name, TDateTime& value)
{
    double days = 0;
    ReadDouble(name, days);
    value = days;
}

void TROBinSerializer::ReadBinary(const QString& name, QByteArray& value)
{
    const TROJson& v = Find(name);
    if (!v.is_binary())
        WrongType(name, "a byte string");
    value = FromBytes(v);
}

void TROBinSerializer::ReadComplex(const QString& name, std::unique_ptr<TROComplexType>& value)
{
    const TROJson& v = Find(name);
    // A null value reads as no object, which is the inverse of writing a null pointer.
    if (v.is_null()) {
        value.reset();
        return;
    }
    if (!v.is_array() || v.size() != 2 || !v[0].is_string() || !v[1].is_array())
        WrongType(name, "a record");
    const QString className = QString::fromStdString(v[0].get_ref<const std::string&>());
    // The object is created from its class name; a name that gives no object is refused.
    std::unique_ptr<TROComplexType> object = CreateROClass(className);
    if (!object)
        throw EROMessageError(QStringLiteral("Value \"%1\" is of the unknown class \"%2\"").arg(name, className));
    // The fields array is read through a nested read-only serializer.
    TROBinSerializer nested(v[1], FStrictOrder);
    object->ReadComplex(nested);
    value = std::move(object);
}
