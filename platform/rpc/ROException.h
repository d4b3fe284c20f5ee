#pragma once

#include "platform/rtl/Exceptions.h"

#include <QString>
#include <functional>

// The RPC layer's error root. An error that crosses the wire travels as its
// class name and message; ClassName() is that name.
class EROException : public Exception
{
public:
    using Exception::Exception;
    virtual QString ClassName() const { return QStringLiteral("EROException"); }
};

// A message that does not follow the wire format: wrong type, missing name,
// trailing bytes, too large, too deeply nested.
class EROMessageError : public EROException
{
public:
    using EROException::EROException;
    QString ClassName() const override { return QStringLiteral("EROMessageError"); }
};

// The channel could not deliver a request or bring back its answer.
class EROTransportError : public EROException
{
public:
    enum class TKind
    {
        Connect,
        Timeout,
        HttpStatus,
        TooLarge,
        Other
    };

    EROTransportError(TKind kind, QString url, QString cause, int httpStatus = 0);
    QString ClassName() const override { return QStringLiteral("EROTransportError"); }
    TKind Kind() const { return FKind; }
    const QString& Url() const { return FUrl; }
    const QString& Cause() const { return FCause; }
    int HttpStatus() const { return FHttpStatus; }

private:
    TKind FKind;
    QString FUrl;
    QString FCause;
    int FHttpStatus;
};

// The class name an error carries on the wire and in read-field messages;
// errors of the run-time layer are named after their classes as well.
QString ExceptionClassName(const Exception& error);

// Exception classes by name, so that a server's error arrives as its own class.
using TROExceptionRaiser = std::function<void(const QString& message)>;
void RegisterExceptionClass(const QString& className, TROExceptionRaiser raiser);
void UnregisterExceptionClass(const QString& className);
bool IsExceptionClassRegistered(const QString& className);

template <class E> void RegisterExceptionClass(const QString& className)
{
    RegisterExceptionClass(className, [](const QString& message) { throw E(message); });
}

// Raises the class registered under the name, or EROException when none is.
[[noreturn]] void RaiseRemoteException(const QString& className, const QString& message);
