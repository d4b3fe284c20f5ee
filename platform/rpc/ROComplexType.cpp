#include "platform/rpc/ROComplexType.h"

#include "platform/rpc/ROException.h"

#include <QHash>
#include <mutex>

void TROComplexType::Assign(const TROComplexType&) {}

namespace {

struct TClassRegistry
{
    std::mutex Lock;
    QHash<QString, TROComplexTypeFactory> Classes;
};

TClassRegistry& Registry()
{
    static TClassRegistry registry;
    return registry;
}

} // namespace

void RegisterROClass(const QString& className, TROComplexTypeFactory factory)
{
    std::lock_guard lock(Registry().Lock);
    Registry().Classes.insert(className, std::move(factory));
}

void UnregisterROClass(const QString& className)
{
    std::lock_guard lock(Registry().Lock);
    Registry().Classes.remove(className);
}

std::unique_ptr<TROComplexType> CreateROClass(const QString& className)
{
    TROComplexTypeFactory factory;
    {
        std::lock_guard lock(Registry().Lock);
        factory = Registry().Classes.value(className);
    }
    return factory ? factory() : nullptr;
}

void RaiseUnexpectedClass(const QString& name, const QString& found)
{
    throw EROMessageError(QStringLiteral("Value \"%1\" holds a record of the unexpected class \"%2\"").arg(name, found));
}
