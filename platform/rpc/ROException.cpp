/*
 * Builds the transport error's text and maps a run-time error to the class name it carries on the
 * wire. Also keeps the registry that turns a received class name back into a raised exception of
 * that class.
 */
#include "platform/rpc/ROException.h"

#include "platform/rpc/RORegistry.h"

EROTransportError::EROTransportError(TKind kind, QString url, QString cause, int httpStatus)
    : EROException(QStringLiteral("Request to \"%1\" failed: %2").arg(url, cause)), FKind(kind), FUrl(std::move(url)),
      FCause(std::move(cause)), FHttpStatus(httpStatus)
{}

QString ExceptionClassName(const Exception& error)
{
    // Checked first so that each RPC error reports its own ClassName() through the virtual call;
    // any other class falls back to "Exception".
    if (const auto* ro = dynamic_cast<const EROException*>(&error))
        return ro->ClassName();
    if (dynamic_cast<const EConvertError*>(&error))
        return QStringLiteral("EConvertError");
    if (dynamic_cast<const EListError*>(&error))
        return QStringLiteral("EListError");
    return QStringLiteral("Exception");
}

namespace {

TRORegistry<TROExceptionRaiser>& Registry()
{
    static TRORegistry<TROExceptionRaiser> registry;
    return registry;
}

} // namespace

void RegisterExceptionClass(const QString& className, TROExceptionRaiser raiser)
{
    Registry().Add(className, std::move(raiser));
}

void UnregisterExceptionClass(const QString& className)
{
    Registry().Remove(className);
}

bool IsExceptionClassRegistered(const QString& className)
{
    return bool(Registry().Find(className));
}

void RaiseRemoteException(const QString& className, const QString& message)
{
    // A registered raiser throws; should one return instead, the generic EROException below still
    // ends the call.
    if (const TROExceptionRaiser raiser = Registry().Find(className))
        raiser(message);
    throw EROException(message);
}
