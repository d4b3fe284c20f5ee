#include "platform/os/OsBackend.h"
#include "platform/os/win32/WinHandle.h"

#include <QDir>
#include <QFileInfo>

void* OsBackend::OpenLibrary(const QString& path, QString& error)
{
    // A name alone is looked for in the program and system folders, never in
    // the current folder or along PATH; a path is loaded as it is, its own
    // dependencies looked for beside it and in those folders.
    const bool bare = QFileInfo(path).fileName() == path;
    const std::wstring native =
        QDir::toNativeSeparators(bare ? path : QFileInfo(path).absoluteFilePath()).toStdWString();
    const DWORD search =
        bare ? LOAD_LIBRARY_SEARCH_DEFAULT_DIRS : LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;
    // No "cannot find the module" box from the system: the caller reports it.
    const UINT oldMode = ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE handle = ::LoadLibraryExW(native.c_str(), nullptr, search);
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
