/*
 * Keeps a process-wide registry of record classes by name, so that a reader can build the object a
 * message names, and raises the message error for a record of the wrong class.
 */
#include "platform/rpc/ROComplexType.h"

#include "platform/rpc/ROException.h"

#include "platform/rpc/RORegistry.h"

void TROComplexType::Assign(const TROComplexType&) {}

namespace {

// The registry is built on first use, so registrations made during other modules' start-up find it
// ready.
TRORegistry<TROComplexTypeFactory>& Registry()
{
    static TRORegistry<TROComplexTypeFactory> registry;
    return registry;
}

} // namespace

void RegisterROClass(const QString& className, TROComplexTypeFactory factory)
{
    Registry().Add(className, std::move(factory));
}

void UnregisterROClass(const QString& className)
{
    Registry().Remove(className);
}

std::unique_ptr<TROComplexType> CreateROClass(const QString& className)
{
    const TROComplexTypeFactory factory = Registry().Find(className);
    // The factory is copied out under the registry's lock and called after the lock is released;
    // an unknown name gives an empty pointer.
    return factory ? factory() : nullptr;
}

void RaiseUnexpectedClass(const QString& name, const QString& found)
{
    throw EROMessageError(
        QStringLiteral("Value \"%1\" holds a record of the unexpected class \"%2\"").arg(name, found));
}
