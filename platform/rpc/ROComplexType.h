#pragma once

#include "platform/rtl/OleDate.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

class TROComplexType;

// Reads or writes named values of one level of a message: the parameters of a
// call, or the fields of one record. Texts are kept as QString; the AnsiString
// operations convert to and from the program's ANSI code page on the wire.
class TROSerializer
{
public:
    virtual ~TROSerializer() = default;

    // Whether records must keep their declared field order (else sorted by name).
    virtual bool StrictOrder() const = 0;
    // A record writing in strict order tells the serializer its class first.
    virtual void ChangeClass(const QString& className) = 0;

    virtual void WriteAnsiString(const QString& name, const QString& value) = 0;
    virtual void WriteUnicodeString(const QString& name, const QString& value) = 0;
    virtual void WriteBoolean(const QString& name, bool value) = 0;
    virtual void WriteInteger(const QString& name, qint32 value) = 0;
    virtual void WriteDouble(const QString& name, double value) = 0;
    virtual void WriteDateTime(const QString& name, TDateTime value) = 0;
    virtual void WriteBinary(const QString& name, const QByteArray& value) = 0;
    virtual void WriteComplex(const QString& name, const TROComplexType* value) = 0;

    virtual void ReadAnsiString(const QString& name, QString& value) = 0;
    virtual void ReadUnicodeString(const QString& name, QString& value) = 0;
    virtual void ReadBoolean(const QString& name, bool& value) = 0;
    virtual void ReadInteger(const QString& name, qint32& value) = 0;
    virtual void ReadDouble(const QString& name, double& value) = 0;
    virtual void ReadDateTime(const QString& name, TDateTime& value) = 0;
    virtual void ReadBinary(const QString& name, QByteArray& value) = 0;
    // Makes the object of the class the value names (empty for a null value).
    virtual void ReadComplex(const QString& name, std::unique_ptr<TROComplexType>& value) = 0;
};

// A record that travels by value: the serializer asks it for its fields.
class TROComplexType
{
public:
    virtual ~TROComplexType() = default;
    virtual QString ClassName() const = 0;
    // The base copies nothing: a record copies its fields only from its own class.
    virtual void Assign(const TROComplexType& source);
    virtual void ReadComplex(TROSerializer& serializer) = 0;
    virtual void WriteComplex(TROSerializer& serializer) const = 0;
};

// Reads a record of the expected class; a value of another class is a message error.
template <class T> std::unique_ptr<T> ReadComplexAs(TROSerializer& serializer, const QString& name);

// Record classes by name, so that a reader can make the object a message names.
using TROComplexTypeFactory = std::function<std::unique_ptr<TROComplexType>()>;
void RegisterROClass(const QString& className, TROComplexTypeFactory factory);
void UnregisterROClass(const QString& className);
std::unique_ptr<TROComplexType> CreateROClass(const QString& className); // empty when unknown

template <class T> void RegisterROClass(const QString& className)
{
    RegisterROClass(className, [] { return std::make_unique<T>(); });
}

[[noreturn]] void RaiseUnexpectedClass(const QString& name, const QString& found);

template <class T> std::unique_ptr<T> ReadComplexAs(TROSerializer& serializer, const QString& name)
{
    std::unique_ptr<TROComplexType> value;
    serializer.ReadComplex(name, value);
    if (!value)
        return nullptr;
    if (auto* typed = dynamic_cast<T*>(value.get())) {
        value.release();
        return std::unique_ptr<T>(typed);
    }
    RaiseUnexpectedClass(name, value->ClassName());
}
