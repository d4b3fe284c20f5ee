/*
 * Opens and closes shared libraries, and looks up their symbols, through the system's dynamic
 * loader.
 */
#include "platform/os/OsBackend.h"

#include <QFile>
#include <dlfcn.h>

void* OsBackend::OpenLibrary(const QString& path, QString& error)
{
    // Binds all symbols at once, so a missing one fails the load here rather than at a later call.
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        error = QString::fromLocal8Bit(dlerror());
    return handle;
}

void OsBackend::CloseLibrary(void* handle)
{
    dlclose(handle);
}

void* OsBackend::LibrarySymbol(void* handle, const char* name)
{
    return dlsym(handle, name);
}
