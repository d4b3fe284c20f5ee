#include "platform/os/OsBackend.h"
#include "platform/os/win32/WinHandle.h"

#include <QDir>

void* OsBackend::OpenLibrary(const QString& path, QString& error)
{
    const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
    // No "cannot find the module" box from the system: the caller reports it.
    const UINT oldMode = ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE handle = ::LoadLibraryW(native.c_str());
    const DWORD code = handle ? 0 : ::GetLastError();
    ::SetErrorMode(oldMode);
    if (!handle)
        error = QStringLiteral("%1: %2").arg(path, WinErrorText(code));
    return reinterpret_cast<void*>(handle);
}

void OsBackend::CloseLibrary(void* handle)
{
    ::FreeLibrary(reinterpret_cast<HMODULE>(handle));
}

void* OsBackend::LibrarySymbol(void* handle, const char* name)
{
    return reinterpret_cast<void*>(::GetProcAddress(reinterpret_cast<HMODULE>(handle), name));
}
