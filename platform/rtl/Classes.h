#pragma once

#include <QString>
#include <initializer_list>

#include "platform/rtl/Exceptions.h"

struct QMetaObject;

// The program's class registry: modules register the classes that are made
// by name (stored report and form descriptions) at start and remove them at end.
void RegisterClasses(std::initializer_list<const QMetaObject*> classes);
void UnRegisterClasses(std::initializer_list<const QMetaObject*> classes);
// The registered class of that name, or nullptr.
const QMetaObject* GetClass(const QString& className);
// The same, raising EClassNotFound when none is registered.
const QMetaObject* FindClass(const QString& className);

class EClassNotFound : public Exception
{
public:
    using Exception::Exception;
};
