#pragma once

#include "platform/rpc/ROComplexType.h"
#include "platform/rpc/ROWireFormat.h"

#include <QHash>
#include <functional>

// One call as a service method sees it: the caller's client id, the request's
// parameters to read and the answer's values to write ("Result" first).
class TROServerCall
{
public:
    TROServerCall(const TROWireMessage& request, TROSerializer& params, TROSerializer& results)
        : FRequest(request), FParams(params), FResults(results)
    {}
    const TGUID& ClientID() const { return FRequest.ClientID; }
    const TROWireMessage& Request() const { return FRequest; }
    TROSerializer& Params() { return FParams; }
    TROSerializer& Results() { return FResults; }

private:
    const TROWireMessage& FRequest;
    TROSerializer& FParams;
    TROSerializer& FResults;
};

using TROMethodHandler = std::function<void(TROServerCall&)>;

// A call that ended in an exception answer, for the server's log.
struct TROFailure
{
    TGUID ClientID;
    QString Library, Service, Method;
    QString ClassName, Message;
};

// The server side: decodes a request, runs the method registered under its
// library, service and method names, and encodes the answer. Every failure
// becomes an exception answer; nothing escapes to the HTTP layer.
class TRODispatcher
{
public:
    void AddMethod(const QString& library, const QString& service, const QString& method, TROMethodHandler handler);
    void SetMaxMessageSize(qint64 bytes) { FMaxMessageSize = bytes; }
    qint64 MaxMessageSize() const { return FMaxMessageSize; }
    void SetFailureLog(std::function<void(const TROFailure&)> log) { FFailureLog = std::move(log); }

    // Safe to call from several threads at once once the methods are added.
    QByteArray Dispatch(const QByteArray& request) const;

private:
    QByteArray ExceptionAnswer(const TROWireMessage& request, const QString& className, const QString& message,
                               const QString& logText) const;

    QHash<QString, QHash<QString, QHash<QString, TROMethodHandler>>> FLibraries;
    qint64 FMaxMessageSize = DefaultMaxMessageSize;
    std::function<void(const TROFailure&)> FFailureLog;
};
