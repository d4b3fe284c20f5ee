#include "platform/rtl/Classes.h"

#include <QHash>
#include <QMetaObject>

namespace {

// Filled and emptied by the modules' start and end steps, which run on the
// main thread before and after everything else.
QHash<QString, const QMetaObject*>& Registry()
{
    static QHash<QString, const QMetaObject*> registry;
    return registry;
}

} // namespace

void RegisterClasses(std::initializer_list<const QMetaObject*> classes)
{
    for (const QMetaObject* meta : classes)
        Registry().insert(QString::fromLatin1(meta->className()), meta);
}

void UnRegisterClasses(std::initializer_list<const QMetaObject*> classes)
{
    for (const QMetaObject* meta : classes) {
        const QString name = QString::fromLatin1(meta->className());
        if (Registry().value(name) == meta)
            Registry().remove(name);
    }
}

const QMetaObject* GetClass(const QString& className)
{
    return Registry().value(className);
}

const QMetaObject* FindClass(const QString& className)
{
    const QMetaObject* meta = GetClass(className);
    if (!meta)
        throw EClassNotFound(QStringLiteral("Class %1 not found").arg(className));
    return meta;
}
