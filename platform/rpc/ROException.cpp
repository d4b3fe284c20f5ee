#include "platform/rpc/ROException.h"

#include <QHash>
#include <mutex>

EROTransportError::EROTransportError(TKind kind, QString url, QString cause, int httpStatus)
    : EROException(QStringLiteral("Request to \"%1\" failed: %2").arg(url, cause)), FKind(kind), FUrl(std::move(url)),
      FCause(std::move(cause)), FHttpStatus(httpStatus)
{
}

QString ExceptionClassName(const Exception& error)
{
    if (const auto* ro = dynamic_cast<const EROException*>(&error))
        return ro->ClassName();
    if (dynamic_cast<const EConvertError*>(&error))
        return QStringLiteral("EConvertError");
    if (dynamic_cast<const EListError*>(&error))
        return QStringLiteral("EListError");
    return QStringLiteral("Exception");
}

namespace {

struct TExceptionRegistry
{
    std::mutex Lock;
    QHash<QString, TROExceptionRaiser> Classes;
};

TExceptionRegistry& Registry()
{
    static TExceptionRegistry registry;
    return registry;
}

} // namespace

void RegisterExceptionClass(const QString& className, TROExceptionRaiser raiser)
{
    std::lock_guard lock(Registry().Lock);
    Registry().Classes.insert(className, std::move(raiser));
}

void UnregisterExceptionClass(const QString& className)
{
    std::lock_guard lock(Registry().Lock);
    Registry().Classes.remove(className);
}

bool IsExceptionClassRegistered(const QString& className)
{
    std::lock_guard lock(Registry().Lock);
    return Registry().Classes.contains(className);
}

void RaiseRemoteException(const QString& className, const QString& message)
{
    TROExceptionRaiser raiser;
    {
        std::lock_guard lock(Registry().Lock);
        raiser = Registry().Classes.value(className);
    }
    if (raiser)
        raiser(message);
    throw EROException(message);
}
